#pragma once
// The scanner's finished device record as the window reads it: every key typed the way the device
// row uses it. The scanner hands over a keyed collection of variants; Read turns it into this
// struct once, at the boundary, so the row writer never touches a variant it has to second-guess.
//
// Reading never fails. A key that is missing, or holds a value of a kind its field cannot take (an
// array where a text belongs, "maybe" for a Boolean), reads as the neutral value (empty text, 0,
// False, the zero date, Empty) and is named in Unread. Only three keys may legitimately be absent,
// and they are optional here: `UniqueKey`, `WMIError`, and `SNMPoid`, which counts only when the
// record also holds the marker key `NBSNMPOID`.
//
// Fields typed `Value` are copied into their cells "as delivered": they keep the type the scanner
// gave them (text, number, date or Boolean), which sorting and the CSV export rely on.

#include "core/KeyedCollection.h"
#include "core/OleDate.h"
#include "core/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct DeviceRecord {
    // ---- Identity and operating system ----
    std::optional<QString> UniqueKey;
    bool IsAPhantom = false;
    QString Brand;
    QString OSAlias;     // the key of an operating-system icon
    QString LongOS;
    QString DeviceType;
    QString OSEditon;    // sic: the scanner's key
    std::int32_t ServPack = 0;
    std::int32_t OSBits = 0;
    std::int32_t DevTypeAcc = 0; // percent
    QString VMTypeOut;   // empty unless the device is a virtual machine
    bool IsWinPC = false;
    Value OSGeneral;
    Value OSString;
    Value OSBuild;
    Value Comment;
    Value OSType;
    Value Conn;
    Value ADMIN;         // "ADMIN$"
    std::optional<Value> WMIError;
    std::optional<Value> SNMPoid; // set only when the marker key is there too

    // ---- Presence and discovery ----
    bool FoundMaybe = false;
    std::int32_t coPingTTL = 0; // 0 or less: no ping reply
    QString FirstFoundBy;       // "1stFoundBy": "Ping", "ARP", ...
    Value ScanEase;
    Value FoundBy;
    Value MAC;
    Value MACVendor;
    OleDate MACDate;
    QString EstDateMadeAcc;     // "OK", "Probably", "Maybe", "Made after", "Unknown"

    // ---- Type, marks and names ----
    QString SecondaryType;      // "2ndaryType"
    Value DeviceGenType;
    bool IsFirewalled = false;
    Value RevDNS;
    Value NewRevDNSStat;
    QString NBGroup;            // domain or workgroup
    bool NBIsDomain = false;
    Value FQDN;
    Value SQLInfo;
    Value Mfg;
    Value Chassis;
    Value UserName;
    Value Model;
    Value UUID;
    Value Serial;
    Value BehindRouter;
    Value FirstRouterIP;
    Value TraceRtOk;
    Value TraceRtMS;
    Value TraceRtRetries;
    OleDate DeviceClock;        // "Clock"; the zero date when unknown
    Value ClockDiff;
    Value BootDate;
    Value Uptime;
    Value Timezone;
    Value sAssetName;
    Value AssetNameSrc;
    Value BootUUID;
    QString NBMach;             // the NetBIOS name
    Value NetBIOSStat;
    Value HTTPServ;
    Value OpenPorts;            // "80-HTTP, 443-HTTPS, ..."
    Value TCPRenews;
    Value AccessBy;
    double ShrConnTime = 0;
    double ShrGBTotal = 0;
    Value MiscNote;
    Value SpeedTest;
    QStringList IPs;            // every element as text, the trailing empty one included
    Value DoneStat;
    bool Aborted = false;

    // Keys that were missing or could not be read as their field's kind, in reading order.
    QStringList Unread;

    static DeviceRecord Read(const KeyedCollection& record);
};
