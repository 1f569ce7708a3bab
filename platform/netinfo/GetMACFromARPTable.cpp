/*
 * Finds the hardware address the neighbour table holds for one dotted address: GetMACFromARP reads
 * the table, and MACFromEntries walks the entries in table order, skipping those without a learned
 * address.
 */
#include "platform/netinfo/GetMACFromARPTable.h"

namespace GetMACFromARPTable {

namespace {

bool HasLearnedAddress(const NeighbourTable::Entry& entry)
{
    return (entry.Type == NeighbourTable::TypeDynamic || entry.Type == NeighbourTable::TypeStatic) &&
           !entry.HardwareAddress.empty();
}

} // namespace

QString MACFromEntries(const std::vector<NeighbourTable::Entry>& entries, const QString& ipText)
{
    QString previous;
    for (const auto& entry : entries) {
        if (!HasLearnedAddress(entry))
            continue;
        const QString mac = entry.HardwareAddressText();
        if (entry.AddressText() == ipText)
            return mac == previous ? QString() : mac;
        // Only learned entries update previous, so unlearned ones in between do not hide a
        // repeated address. The first matching entry decides the result.
        previous = mac;
    }
    return {};
}

QString GetMACFromARP(const QString& ipText)
{
    std::vector<NeighbourTable::Entry> entries;
    if (!NeighbourTable::Read(entries))
        return {};
    return MACFromEntries(entries, ipText);
}

} // namespace GetMACFromARPTable
