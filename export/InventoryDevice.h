#pragma once
// One device of the inventory database as the export reads it: the columns of its devices table,
// all as text (a NULL is the empty text), and the key the analysis finds it by.

#include <QString>

struct InventoryDevice {
    QString Name;
    QString IpAddress;
    QString MacAddress;
    QString Type;
    QString DeviceType;
    QString OperatingSystem;
    QString Manufacturer;
    QString SerialNumber;
    QString Description;
    QString Id;
    QString Key; // "" when the device could not be keyed
};
