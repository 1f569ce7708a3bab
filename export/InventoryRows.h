#pragma once
// What the export learns from the inventory's device rows once they are read: a key per device,
// and the signs of an earlier enhancement.
//
// A device with a MAC address is keyed by it in the program's own form (upper-case hex pairs
// joined by "-"), whatever form the inventory stored, so it matches the scanned device with that
// MAC; a second device with the same MAC gets a running number appended (and matches nothing).
// Without a MAC the address keys it, else the name; a taken address or name leaves it without key.
// Keys are unique ignoring letter case, as the grids that show them compare keys.

#include "export/EnhancementTag.h"
#include "export/InventoryDevice.h"

#include <QList>
#include <QString>

namespace InventoryRows {

// "00:1a:2B-33.44 55" style texts holding exactly twelve hex digits (with ":", "-", "." or blanks
// between them, or none) become "00-1A-2B-33-44-55"; any other text is upper-cased with ":" made
// "-", so it still compares like the program's own form.
QString NormalizedMac(const QString& text);

// Gives every device its key, in table order.
void KeyRows(QList<InventoryDevice>& devices);

// The signs of an earlier enhancement: a device type that only an enhancement writes, and the
// tag in a description (read until one tag is usable). Returns the key of the last device whose
// description starts with the tag's head when a usable tag was read, else "".
QString ReadEnhancementMarks(const QList<InventoryDevice>& devices, EnhancementState& state);

// Whether a device type is one only an enhancement writes.
bool IsEnhancedDeviceType(const QString& deviceType);

} // namespace InventoryRows
