/*
 * Gives each inventory device a key and reads the signs of an earlier enhancement, working on the
 * device rows once they are read. KeyRows walks the devices once in table order and keeps a set of
 * case-folded keys already given out, so a later device never takes a key that an earlier one
 * holds. NormalizedMac puts MAC-keyed devices into one common form. ReadEnhancementMarks scans the
 * device types and descriptions, fills the shared EnhancementState and returns the key of the row
 * that carries the old tag.
 */
#include "export/InventoryRows.h"

#include "core/IP_Addresses.h"
#include "core/MACText.h"
#include "core/TextHelpers.h"

#include <QSet>

namespace InventoryRows {

namespace {

// Keys the way the grids compare them.
QString Folded(const QString& key)
{
    return key.toCaseFolded();
}

} // namespace

QString NormalizedMac(const QString& text)
{
    if (const std::optional<MACText::Bytes> bytes = MACText::ParseLoose(text))
        return MACText::BytesToText(*bytes);
    // Text that is not twelve hex digits is only trimmed and upper-cased, with ':' made '-', so
    // "ab:cd" becomes "AB-CD".
    return text.trimmed().toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
}

void KeyRows(QList<InventoryDevice>& devices)
{
    QSet<QString> taken;
    int counter = 0; // one count for the whole load, so suffixes never repeat
    for (InventoryDevice& device : devices) {
        device.Key.clear();
        if (!device.MacAddress.isEmpty()) {
            // A MAC of blanks keys the device by its own text, as any other text would.
            QString mac = NormalizedMac(device.MacAddress);
            if (mac.isEmpty())
                mac = device.MacAddress;
            QString key = mac;
            // The counter is shared across MACs: the first repeat of one MAC gets suffix 1, and a
            // later repeat of another MAC goes on at 2. The loop repeats while the suffixed key is
            // also taken.
            while (taken.contains(Folded(key)))
                key = mac + QString::number(++counter);
            device.Key = key;
        } else if (IP_Addresses::IsValidIP(device.IpAddress)) {
            // A taken address leaves the device with no key; it does not fall back to the name.
            if (!taken.contains(Folded(device.IpAddress)))
                device.Key = device.IpAddress;
        } else if (!device.Name.isEmpty() && !taken.contains(Folded(device.Name))) {
            device.Key = device.Name;
        }
        if (!device.Key.isEmpty())
            taken.insert(Folded(device.Key));
    }
}

bool IsEnhancedDeviceType(const QString& deviceType)
{
    for (const char* mark : {"%)", "VM", "Windows Desktop", "Gateway"})
        if (TextHelpers::Contains(deviceType, QString::fromLatin1(mark), false))
            return true;
    return false;
}

QString ReadEnhancementMarks(const QList<InventoryDevice>& devices, EnhancementState& state)
{
    bool usableTag = false;
    for (const InventoryDevice& device : devices) {
        if (IsEnhancedDeviceType(device.DeviceType))
            state.PrevEnhanced = true;
        if (!usableTag && EnhancementTag::StartsWithHead(device.Description))
            usableTag = EnhancementTag::Parse(device.Description, state);
    }
    // Every matching row overwrites the key, so the last row whose description starts with the
    // tag's head wins.
    QString oldTagRowKey;
    if (usableTag)
        for (const InventoryDevice& device : devices)
            if (EnhancementTag::StartsWithHead(device.Description))
                oldTagRowKey = device.Key;
    return oldTagRowKey;
}

} // namespace InventoryRows
