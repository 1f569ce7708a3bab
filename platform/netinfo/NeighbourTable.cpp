/*
 * Turns the kernel's neighbour dump into Entry records sorted by address, classifies each by its
 * NUD state bits, and deletes the non-static entries of one /24 network. Read goes through
 * RtNetlink::Dump and ParseNeighbour. DeleteNetwork reads the table first and then removes
 * matching entries one at a time through RtNetlink::DeleteNeighbour.
 */
#include "platform/netinfo/NeighbourTable.h"

#include "core/MACText.h"
#include "platform/netinfo/RtNetlink.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <tuple>

namespace NeighbourTable {

QString Entry::AddressText() const
{
    return Ipv4Text(Address);
}

QString Entry::HardwareAddressText() const
{
    return HardwareText(HardwareAddress);
}

int TypeOfState(std::uint16_t nudState)
{
    // The checks run from static to invalid, so a state carrying bits of two groups takes the
    // first group that matches; for example, NUD_PERMANENT together with NUD_REACHABLE gives
    // TypeStatic.
    if (nudState & (NUD_PERMANENT | NUD_NOARP))
        return TypeStatic;
    if (nudState & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE))
        return TypeDynamic;
    if (nudState & (NUD_INCOMPLETE | NUD_FAILED))
        return TypeInvalid;
    return TypeOther;
}

QString Ipv4Text(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QString HardwareText(std::span<const std::uint8_t> bytes)
{
    return MACText::BytesToText(bytes);
}

bool Read(std::vector<Entry>& entries)
{
    // Entries delivered before a failed dump stay in the vector and are still sorted, and false is
    // returned.
    entries.clear();
    const bool read = RtNetlink::Dump(RTM_GETNEIGH, [&](std::span<const std::uint8_t> message) {
        const auto neighbour = RtNetlink::ParseNeighbour(message);
        if (!neighbour)
            return;
        Entry entry;
        entry.InterfaceIndex = neighbour->InterfaceIndex;
        entry.HardwareAddress = neighbour->HardwareAddress;
        entry.Address = neighbour->Address;
        entry.State = neighbour->State;
        entry.Type = TypeOfState(neighbour->State);
        entries.push_back(std::move(entry));
    });
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.Address, a.InterfaceIndex) < std::tie(b.Address, b.InterfaceIndex);
    });
    return read;
}

int DeleteNetwork(std::uint32_t anyAddressInNetwork)
{
    std::vector<Entry> entries;
    if (!Read(entries))
        return 0;
    const std::uint32_t network = anyAddressInNetwork & 0xFFFFFF00u;
    int deleted = 0;
    for (const auto& entry : entries) {
        // Only invalid and dynamic entries get past this test.
        if ((entry.Address & 0xFFFFFF00u) != network || entry.Type == TypeStatic || entry.Type == TypeOther)
            continue;
        // A refused delete is neither counted nor allowed to stop the loop, so the remaining
        // entries are still tried.
        if (RtNetlink::DeleteNeighbour(entry.InterfaceIndex, entry.Address))
            ++deleted;
    }
    return deleted;
}

} // namespace NeighbourTable
