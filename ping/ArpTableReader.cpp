/*
 * Reads the kernel's IPv4 neighbour table for one /24 sweep network and picks the most telling
 * entry for each host. It keeps a per-sweep cache of the first MAC seen for each host and a record
 * of which hosts only ARP revealed. StartSweep must come first: it sets the network from a prefix
 * and clears all sweep state, and an invalid prefix leaves Flush, Read and CachedMAC doing
 * nothing. Read is called repeatedly; each call recounts MACs, may name one shared MAC, and
 * switches checking off when a later read finds no entries. Flush removes the sweep-owned entries
 * of the network from the table.
 */
#include "ping/ArpTableReader.h"

#include "core/IP_Addresses.h"
#include "core/MACText.h"

#include <linux/neighbour.h>

#include <algorithm>
#include <array>

namespace {

constexpr int BroadcastHost = 255;

bool IsValidType(int type)
{
    return type == NeighbourTable::TypeDynamic || type == NeighbourTable::TypeStatic;
}

// How much an entry tells about its address; of several entries for one address (one per
// interface) only the most telling one is read.
int Rank(const NeighbourTable::Entry& entry, const QString& mac)
{
    // Valid entries with a usable MAC rank 3 and without one rank 2. Invalid entries rank 1, so
    // they are still counted. Any other type ranks 0 and is dropped.
    if (IsValidType(entry.Type))
        return mac.isEmpty() ? 2 : 3;
    return entry.Type == NeighbourTable::TypeInvalid ? 1 : 0;
}

QString UsableMAC(const NeighbourTable::Entry& entry)
{
    // Only a valid six-byte hardware address becomes text, and only if MACText accepts it as a
    // host address; otherwise the entry is kept without a MAC.
    if (!IsValidType(entry.Type) || entry.HardwareAddress.size() != 6)
        return {};
    QString mac = MACText::BytesToText(entry.HardwareAddress);
    return MACText::IsHostAddress(mac) ? mac : QString();
}

} // namespace

ArpTableReader::ArpTableReader(NeighbourSource& table, MACVendorSource& vendors) : Table(table), Vendors(vendors) {}

bool ArpTableReader::StartSweep(const QString& prefix)
{
    SweepPrefix = prefix;
    const auto network = prefix.endsWith(u'.') ? IP_Addresses::ParseDottedQuad(QString(prefix + u'0'))
                                               : std::optional<std::uint32_t>();
    PrefixValid = network.has_value();
    Network = network.value_or(0);
    ARPCheckingOn = PrefixValid;
    ARPEntriesSeen = false;
    ARPReadCount = 0;
    SharedMACText.clear();
    CacheRows.clear();
    CacheByHost.clear();
    // Clearing ArpVisible lets each host be reported as found by ARP once per sweep.
    std::fill(ArpVisible.begin(), ArpVisible.end(), false);
    MACCounts.clear();
    return PrefixValid;
}

bool ArpTableReader::InNetwork(std::uint32_t address) const
{
    return PrefixValid && (address & 0xFFFFFF00u) == Network;
}

int ArpTableReader::Flush()
{
    if (!PrefixValid)
        return 0;
    std::vector<NeighbourTable::Entry> entries;
    if (!Table.Read(entries))
        return 0;
    int deleted = 0;
    for (const auto& entry : entries) {
        // Only dynamic and invalid entries are candidates for removal; static ones stay.
        const bool sweepOwned = entry.Type == NeighbourTable::TypeDynamic || entry.Type == NeighbourTable::TypeInvalid;
        // The state bits decide too: an entry set by hand is never the sweep's to remove, whatever
        // type it was summarised as.
        const bool setByHand = (entry.State & (NUD_PERMANENT | NUD_NOARP)) != 0;
        if (!InNetwork(entry.Address) || !sweepOwned || setByHand)
            continue;
        if (Table.Delete(entry))
            ++deleted;
    }
    return deleted;
}

std::vector<ArpTableReader::Chosen>
ArpTableReader::EntriesOfNetwork(const std::vector<NeighbourTable::Entry>& entries) const
{
    std::vector<Chosen> chosen;
    // Maps a host octet to its index in chosen, with -1 meaning not seen yet. A later entry for
    // the same host replaces the first only with a strictly higher rank. Chosen holds pointers
    // into entries, so entries must outlive the result.
    std::array<int, 256> slotOfHost;
    slotOfHost.fill(-1);
    for (const auto& entry : entries) {
        const int host = int(entry.Address & 0xFFu);
        if (!InNetwork(entry.Address) || host == 0 || host == BroadcastHost)
            continue;
        QString mac = UsableMAC(entry);
        const int rank = Rank(entry, mac);
        if (rank == 0)
            continue;
        int& slot = slotOfHost[std::size_t(host)];
        if (slot < 0) {
            slot = int(chosen.size());
            chosen.push_back({&entry, std::move(mac)});
        } else if (rank > Rank(*chosen[std::size_t(slot)].Entry, chosen[std::size_t(slot)].MAC)) {
            chosen[std::size_t(slot)] = {&entry, std::move(mac)};
        }
    }
    return chosen;
}

ArpReadResult ArpTableReader::Read(std::int64_t nowMs, const std::function<bool(int hostNumber)>& answered)
{
    ArpReadResult result;
    if (!ARPCheckingOn)
        return result;
    LastARPReadTick = nowMs;
    MACCounts.clear();
    std::vector<NeighbourTable::Entry> entries;
    if (!Table.Read(entries))
        return result;
    result.Counted = true;

    for (const Chosen& chosen : EntriesOfNetwork(entries)) {
        const NeighbourTable::Entry& entry = *chosen.Entry;
        ARPEntriesSeen = true;
        // Invalid entries count toward activity but produce no host.
        if (entry.Type == NeighbourTable::TypeInvalid) {
            ++result.InvalidCount;
            continue;
        }
        ++result.ValidCount;
        if (chosen.MAC.isEmpty())
            continue;

        auto count = std::find_if(MACCounts.begin(), MACCounts.end(),
                                  [&](const MACCount& c) { return c.MAC == chosen.MAC; });
        if (count == MACCounts.end())
            MACCounts.push_back({chosen.MAC, 1});
        else
            ++count->Count;

        ArpHost host;
        host.HostNumber = int(entry.Address & 0xFFu);
        host.Address = NeighbourTable::Ipv4Text(entry.Address);
        host.InterfaceIndex = entry.InterfaceIndex;
        // A host that answered is never marked in ArpVisible, so FoundByArp stays false for it.
        // Otherwise only the first read that shows the host sets FoundByArp.
        host.Answered = answered && answered(host.HostNumber);
        const bool wasVisible = host.Answered || ArpVisible[std::size_t(host.HostNumber)];
        if (!wasVisible) {
            ArpVisible[std::size_t(host.HostNumber)] = true;
            host.FoundByArp = true;
        }
        const auto cached = CacheByHost.find(host.HostNumber);
        if (cached == CacheByHost.end()) {
            // The vendor is looked up only when a host first enters the cache.
            CacheByHost.emplace(host.HostNumber, CacheRows.size());
            CacheRows.push_back({host.Address, entry.InterfaceIndex, chosen.MAC});
            host.MAC = chosen.MAC;
            host.Vendor = Vendors.Lookup(chosen.MAC);
            host.NewlyCached = true;
        } else {
            // The first MAC of a sweep stays: the hand-over and the vendor were made with it.
            host.MAC = CacheRows[cached->second].MAC;
        }
        result.Hosts.push_back(std::move(host));
    }

    // A stable sort keeps first-seen order among equal counts, so the earliest of several tied
    // MACs heads the list.
    std::stable_sort(MACCounts.begin(), MACCounts.end(),
                     [](const MACCount& a, const MACCount& b) { return a.Count > b.Count; });
    // Once set, SharedMACText is kept for the rest of the sweep.
    if (SharedMACText.isEmpty() && !MACCounts.empty() && MACCounts.front().Count > SharedMACLimit)
        SharedMACText = MACCounts.front().MAC;

    ++ARPReadCount;
    // An empty first read is tolerated; an empty second or later successful read turns checking
    // off. Failed table reads return earlier and do not advance ARPReadCount.
    if (result.ValidCount + result.InvalidCount == 0 && ARPReadCount > 1) {
        ARPEntriesSeen = false;
        ARPCheckingOn = false;
        result.SwitchedOff = true;
    }
    return result;
}

ArpActivity ArpTableReader::Activity() const
{
    if (!ARPCheckingOn)
        return ArpActivity::Off;
    return ARPEntriesSeen ? ArpActivity::Seen : ArpActivity::Waiting;
}

QString ArpTableReader::CachedMAC(const QString& address) const
{
    const auto parsed = IP_Addresses::ParseDottedQuad(address);
    if (!parsed || !InNetwork(*parsed))
        return {};
    const auto cached = CacheByHost.find(int(*parsed & 0xFFu));
    return cached == CacheByHost.end() ? QString() : CacheRows[cached->second].MAC;
}

bool ArpTableReader::FoundByArp(int hostNumber) const
{
    return hostNumber >= 0 && hostNumber < 256 && ArpVisible[std::size_t(hostNumber)];
}
