#pragma once
// The neighbour (ARP) entries that speak for their addresses now: those on an interface holding an
// address of a network that contains theirs. Taking an address off an interface leaves the kernel's
// entries of that network behind (learned, resolving, failed) until the kernel collects them, which
// it does when its table is crowded, across all namespaces of the machine. Packets to a network the
// computer now reaches through a router never pass those entries, so they tell nothing of who is
// there: a sweep that counted them would take a network left full of failed entries for one whose
// hosts answer ARP, and check none of its silent addresses.

#include "platform/netinfo/NeighbourTable.h"
#include "platform/netinfo/NetworkAdapters.h"

#include <vector>

namespace OnLinkNeighbours {

// The entries of `entries` that sit on an interface holding one of `addresses` whose network
// contains the entry's address, in their order.
std::vector<NeighbourTable::Entry> Filter(const std::vector<NeighbourTable::Entry>& entries,
                                          const std::vector<NetworkAdapters::Address>& addresses);

// The kernel's neighbour table with only those entries. When the computer's addresses cannot be
// read, every entry is kept: nothing tells which are left behind. False when the table could not
// be read.
bool Read(std::vector<NeighbourTable::Entry>& entries);

} // namespace OnLinkNeighbours
