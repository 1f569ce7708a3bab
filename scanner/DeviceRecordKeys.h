#pragma once
// The device record as a keyed collection of variants, under the keys a recorded scan spells them
// with ("1stFoundBy", "OSEditon", ...): the form a recorded scan keeps it in. One table maps each key to
// its field, both ways.
//
// Reading never fails. A key that is missing, or holds a value its field cannot take (an array
// where a text belongs, "maybe" for a Boolean), reads as the neutral value (empty text, 0, False,
// the zero date) and is named in `unread`. Three keys may be absent: "UniqueKey", "WMIError", and
// "SNMPoid", which counts only when the record also holds the marker key "NBSNMPOID".

#include "core/KeyedCollection.h"
#include "scanner/DeviceRecord.h"

#include <QStringList>

namespace DeviceRecordKeys {

KeyedCollection ToKeyed(const DeviceRecord& record);
DeviceRecord FromKeyed(const KeyedCollection& keyed, QStringList* unread = nullptr);

} // namespace DeviceRecordKeys
