#pragma once
// The icon a device row shows in front of its name, chosen from the device's type text. The icons
// are keys of the 16-pixel image list; the list itself names the icon of any type the rules below
// do not know ("Router" shows "Router16" as soon as the list holds one).

#include <QString>
#include <functional>

class KeyedImageList;

namespace DeviceTypeIcons {

// Whether the 16-pixel list holds a key.
using HasKeyFn = std::function<bool(const QString& key)>;

// The key for a device type. Type texts are compared exactly (case-sensitive); the first matching
// rule wins: a type containing "Windows", "Linux", "Unknown" or "Android" (in that order), an empty
// type, then the known types ("Desktop" and "Server" also tell online from offline, and a "Server"
// whose `subType` is "Primary Domain Controller" shows "ServerPDC" either way), and finally
// `devType` + "16" when `hasKey` knows it, else "UnderCon16".
QString DevTypeIconKey(const QString& devType, bool online, const QString& subType, const HasKeyFn& hasKey);

// The 1-based position in `vbaIL16` of the key DevTypeIconKey chooses; 0 when the list lacks it (a
// list file from an older installation), which the caller writes as "no icon".
int DevTypeIconIndex(const QString& devType, bool online, const QString& subType, const KeyedImageList& vbaIL16);

} // namespace DeviceTypeIcons
