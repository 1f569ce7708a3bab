#pragma once
// Looking one address up in the neighbour (ARP) table.

#include "platform/netinfo/NeighbourTable.h"

#include <QString>

#include <vector>

namespace GetMACFromARPTable {

// The hardware address ("AA-BB-CC-DD-EE-FF") the table holds for the dotted address, or "" when the
// table cannot be read or holds no usable entry for it. Entries without a learned address (still
// resolving, failed) are passed over, so they never read as a zero address. When the entry before
// the match in table order shows the same hardware address, the result is "" too: one device
// answering for neighbouring addresses says nothing about this one.
QString GetMACFromARP(const QString& ipText);

// The same look-up over entries already read.
QString MACFromEntries(const std::vector<NeighbourTable::Entry>& entries, const QString& ipText);

} // namespace GetMACFromARPTable
