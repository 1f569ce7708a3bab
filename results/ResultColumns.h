#pragma once
// The network browser columns a finished record writes, by key, beyond the few the browser itself
// names (NetBrowserColumns::Key), and the 9 x 17 keys of the address cell's web marks.

#include "browser/NetBrowserColumns.h"

#include <QString>

namespace ResultColumns {

using namespace NetBrowserColumns::Key;

inline const QString AssetKey = QStringLiteral("NBAssetKey");
inline const QString OSOk = QStringLiteral("NBOSOk");
inline const QString OS = QStringLiteral("NBOS");
inline const QString OSAlias = QStringLiteral("OSAliasNB");
inline const QString OSEdition = QStringLiteral("NBOSEdition");
inline const QString ServicePack = QStringLiteral("NBServPack");
inline const QString OSBits = QStringLiteral("NBOSBits");
inline const QString WMIError = QStringLiteral("NBWMIErr");
inline const QString SNMPOid = QStringLiteral("NBSNMPOID");
inline const QString EstimatedHops = QStringLiteral("NBEstHops");
inline const QString DiscoveryShort = QStringLiteral("NBDiscShortMeth");
inline const QString DeviceType = QStringLiteral("NBDevType");
inline const QString DeviceSubType = QStringLiteral("NBDevSubType");
inline const QString DeviceTypeAccuracy = QStringLiteral("NBDevTypeAcc");
inline const QString VMType = QStringLiteral("NBVMType");
inline const QString IsWinPC = QStringLiteral("NBIsWinPC");
inline const QString Firewalled = QStringLiteral("NBIsFWed");
inline const QString GroupName = QStringLiteral("NBGroupName");
inline const QString Clock = QStringLiteral("NBClock");
inline const QString NetBIOSName = QStringLiteral("NBNetBIOSName");
inline const QString Ports = QStringLiteral("NBPorts");
inline const QString ShareTime = QStringLiteral("NBShrTime");
inline const QString ShareGBTotal = QStringLiteral("NBGBTotal");
inline const QString IPList = QStringLiteral("NBIPList");
inline const QString ReverseDNS = QStringLiteral("NBRevDNS");

// Pictures of the 9 x 17 list in the address cell.
inline const QString Blank17 = QStringLiteral("Blank17");

} // namespace ResultColumns
