#pragma once
// Reading the neighbour (ARP) table while the sweep of one /24 runs. Every entry of the swept
// network tells the sweep a host's MAC, also of hosts that drop pings. The reader keeps the
// sweep's MAC cache and its ARP switches; each read reports, per host of the network, what the
// sweep has to do with it (hand an answering host over, show a host found only here), so the
// tables and the hand-over stay with the sweep and the reader is tested on recorded tables.

#include "ping/NeighbourSource.h"
#include "scanner/MACVendorLookup.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// One host of the swept network as one read saw it.
struct ArpHost {
    QString Address;
    int HostNumber = 0; // 1 to 254
    int InterfaceIndex = 0;
    QString MAC;        // "AA-BB-CC-DD-EE-FF"
    MACVendor Vendor;   // looked up when the MAC is first cached, empty otherwise
    bool NewlyCached = false; // this read cached the host's MAC first in this sweep
    bool Answered = false;    // the host has answered an echo of this sweep
    // This read made the host a found host (visible) although it never answered.
    bool FoundByArp = false;
    // The host answered before its MAC was known: hand it over now as pingable.
    bool HandOver() const { return NewlyCached && Answered; }
};

struct ArpReadResult {
    bool Counted = false;  // the read ran; a read that is off or fails does not count
    int ValidCount = 0;    // learned or set entries of the network (one per address)
    int InvalidCount = 0;  // entries of the network still resolving or failed
    std::vector<ArpHost> Hosts; // every usable entry of the network, once per address, in table order
    bool SwitchedOff = false;   // this read switched reading off for the rest of the sweep
};

// Shown by the sweep's "ARP" label: waiting for the first entry of the network, entries seen,
// reading switched off.
enum class ArpActivity { Waiting, Seen, Off };

class ArpTableReader {
public:
    // More addresses than this behind one MAC in one read means a proxy or gateway answers for
    // them; that MAC says nothing about any single host.
    static constexpr int SharedMACLimit = 16;

    struct CachedEntry {
        QString Address;
        int InterfaceIndex = 0;
        QString MAC;
    };
    struct MACCount {
        QString MAC;
        int Count = 0;
    };

    ArpTableReader(NeighbourSource& table, MACVendorSource& vendors);

    // Starts the reads of a sweep of `prefix` ("192.168.1.", strictly three decimal octets and a
    // trailing dot): reading on, nothing seen, no reads, no shared MAC, the cache empty. False, and
    // every later read and flush does nothing, for any other prefix.
    bool StartSweep(const QString& prefix);

    // Clears what the table knows of the swept network so only fresh entries are read: entries that
    // are resolving, failed or learned. Entries set by hand (permanent, no-ARP), of other networks
    // or of unknown type stay: they are the machine's configuration, not the sweep's. Refusals (no
    // CAP_NET_ADMIN) leave entries in place. Returns the number deleted.
    int Flush();

    // One read. `answered(hostNumber)` tells whether the host has answered an echo of this sweep.
    // The first read never switches reading off; a later read that sees no entry of the network at
    // all does, for the rest of the sweep.
    ArpReadResult Read(std::int64_t nowMs, const std::function<bool(int hostNumber)>& answered);

    const QString& Prefix() const { return SweepPrefix; }
    bool CheckingOn() const { return ARPCheckingOn; }
    bool EntriesSeen() const { return ARPEntriesSeen; }
    // A MAC shown for more than SharedMACLimit addresses in one read; once set, it stays for the sweep.
    const QString& SharedMAC() const { return SharedMACText; }
    std::int64_t LastReadTick() const { return LastARPReadTick; }
    ArpActivity Activity() const;

    // The MAC cached for an address of the sweep, or "".
    QString CachedMAC(const QString& address) const;
    // Whether a read made the host visible without an answer.
    bool FoundByArp(int hostNumber) const;
    // The MAC cache in the order hosts were cached.
    const std::vector<CachedEntry>& Cache() const { return CacheRows; }
    // Addresses per MAC in the last read, most first (ties in table order).
    const std::vector<MACCount>& LastMACCounts() const { return MACCounts; }

private:
    struct Chosen {
        const NeighbourTable::Entry* Entry = nullptr;
        QString MAC; // empty when the entry has no usable hardware address
    };
    std::vector<Chosen> EntriesOfNetwork(const std::vector<NeighbourTable::Entry>& entries) const;
    bool InNetwork(std::uint32_t address) const;

    NeighbourSource& Table;
    MACVendorSource& Vendors;

    QString SweepPrefix;
    bool PrefixValid = false;
    std::uint32_t Network = 0;
    bool ARPCheckingOn = false;
    bool ARPEntriesSeen = false;
    int ARPReadCount = 0;
    QString SharedMACText;
    std::int64_t LastARPReadTick = 0;

    std::vector<CachedEntry> CacheRows;
    std::unordered_map<int, std::size_t> CacheByHost;
    std::vector<bool> ArpVisible = std::vector<bool>(256, false);
    std::vector<MACCount> MACCounts;
};
