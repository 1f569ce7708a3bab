#include "scanner/OnLinkNeighbours.h"

#include <algorithm>

namespace OnLinkNeighbours {

namespace {

bool Contains(const NetworkAdapters::Address& own, std::uint32_t address)
{
    const int length = std::clamp(own.PrefixLength, 0, 32);
    const std::uint32_t mask = length == 0 ? 0u : ~std::uint32_t{0} << (32 - length);
    return ((own.Ip ^ address) & mask) == 0;
}

} // namespace

std::vector<NeighbourTable::Entry> Filter(const std::vector<NeighbourTable::Entry>& entries,
                                          const std::vector<NetworkAdapters::Address>& addresses)
{
    std::vector<NeighbourTable::Entry> onLink;
    for (const NeighbourTable::Entry& entry : entries) {
        const bool reached = std::any_of(addresses.begin(), addresses.end(), [&](const NetworkAdapters::Address& own) {
            return own.InterfaceIndex == entry.InterfaceIndex && Contains(own, entry.Address);
        });
        if (reached)
            onLink.push_back(entry);
    }
    return onLink;
}

bool Read(std::vector<NeighbourTable::Entry>& entries)
{
    if (!NeighbourTable::Read(entries))
        return false;
    std::vector<NetworkAdapters::Address> addresses;
    if (NetworkAdapters::ReadAddresses(addresses))
        entries = Filter(entries, addresses);
    return true;
}

} // namespace OnLinkNeighbours
