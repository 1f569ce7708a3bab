#pragma once
// The kernel's IPv4 neighbour (ARP) table: what the sweep reads to learn hosts' hardware addresses,
// also of hosts that drop pings, and what it clears before a sweep.
//
// Entry types keep the numbering the sweep's rules are written in: 1 other, 2 invalid, 3 dynamic,
// 4 static. Linux neighbour states map onto them as follows:
//   NUD_INCOMPLETE, NUD_FAILED                           -> 2 invalid (no answer, or not yet)
//   NUD_REACHABLE, NUD_STALE, NUD_DELAY, NUD_PROBE        -> 3 dynamic (learned from an ARP answer)
//   NUD_PERMANENT, NUD_NOARP                              -> 4 static (set by hand, or needing no ARP)
//   NUD_NONE and anything else                            -> 1 other

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace NeighbourTable {

constexpr int TypeOther = 1;
constexpr int TypeInvalid = 2;
constexpr int TypeDynamic = 3;
constexpr int TypeStatic = 4;

struct Entry {
    int InterfaceIndex = 0;
    std::vector<std::uint8_t> HardwareAddress; // empty for an entry still resolving
    std::uint32_t Address = 0;                 // host byte order
    int Type = TypeOther;
    std::uint16_t State = 0; // the kernel's NUD_* bits, for whoever needs more than the type

    QString AddressText() const;
    QString HardwareAddressText() const; // "AA-BB-CC-DD-EE-FF"; empty for no address
};

// The entry type of a neighbour state (table above).
int TypeOfState(std::uint16_t nudState);

// Dotted decimal text of an address in host byte order.
QString Ipv4Text(std::uint32_t address);

// Bytes as two upper-case hexadecimal digits each, joined by "-"; empty for no bytes.
QString HardwareText(std::span<const std::uint8_t> bytes);

// All IPv4 entries, sorted by address (then interface). False when the table could not be read.
bool Read(std::vector<Entry>& entries);

// Deletes the resolving and learned entries of the /24 network that holds `anyAddressInNetwork`
// (host order), on every interface. Entries set by hand (permanent, no-ARP) stay. Without
// CAP_NET_ADMIN the kernel refuses and nothing changes; that is not an error. Returns the number
// of entries deleted.
int DeleteNetwork(std::uint32_t anyAddressInNetwork);

} // namespace NeighbourTable
