#pragma once
// Host name to IPv4 addresses through the system's name service (hosts file, DNS, whatever the
// system is configured for).

#include <QString>
#include <QStringList>

namespace GetNameAndAddrInfo {

// The IPv4 addresses of a host name in the order the name service gives them, as dotted-quad
// texts. Duplicates stay; "0.0.0.0" and empty entries are dropped; other families are ignored. A
// failed lookup, or one without IPv4 answers, gives an empty list. Blocks while the lookup runs.
QStringList ResolveHostIPs(const QString& hostName);

} // namespace GetNameAndAddrInfo
