#pragma once
// Where the neighbour-table reader gets its entries and sends its deletions: the kernel's table in
// the program, a recorded table in the tests.

#include "platform/netinfo/NeighbourTable.h"

#include <vector>

class NeighbourSource {
public:
    virtual ~NeighbourSource() = default;
    // All IPv4 entries in table order. False when the table could not be read.
    virtual bool Read(std::vector<NeighbourTable::Entry>& entries) = 0;
    // Removes one entry. False when refused (no CAP_NET_ADMIN, or already gone).
    virtual bool Delete(const NeighbourTable::Entry& entry) = 0;
};

// The kernel's neighbour table over rtnetlink.
class SystemNeighbourSource final : public NeighbourSource {
public:
    bool Read(std::vector<NeighbourTable::Entry>& entries) override;
    bool Delete(const NeighbourTable::Entry& entry) override;
};
