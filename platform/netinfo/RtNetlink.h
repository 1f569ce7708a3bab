#pragma once
// Reading rtnetlink messages as bytes, and the one dump loop every table read here goes through.
// The parsers are pure, so literal messages test them; the socket part is a thin libmnl loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace RtNetlink {

// One neighbour (ARP) entry as the kernel reports it in RTM_NEWNEIGH.
struct NeighbourMessage {
    int InterfaceIndex = 0;
    std::uint16_t State = 0; // NUD_* bits
    std::uint32_t Address = 0; // host byte order
    std::vector<std::uint8_t> HardwareAddress;
};

// One IPv4 address of an interface (RTM_NEWADDR).
struct AddressMessage {
    int InterfaceIndex = 0;
    int PrefixLength = 0;
    std::uint32_t Address = 0; // host byte order
};

// One interface (RTM_NEWLINK): its flags (IFF_*) and name.
struct LinkMessage {
    int InterfaceIndex = 0;
    unsigned Flags = 0;
    std::vector<char> Name;
};

// A next hop of a default IPv4 route of the main table (RTM_NEWROUTE); a multipath route gives one each.
struct GatewayMessage {
    int InterfaceIndex = 0;
    std::uint32_t Gateway = 0; // host byte order
    std::uint32_t Metric = 0;
};

// Each parser takes one whole netlink message, header included, and gives nothing for a message of
// another kind or family, or one that is cut short.
std::optional<NeighbourMessage> ParseNeighbour(std::span<const std::uint8_t> message);
std::optional<AddressMessage> ParseAddress(std::span<const std::uint8_t> message);
std::optional<LinkMessage> ParseLink(std::span<const std::uint8_t> message);
std::vector<GatewayMessage> ParseDefaultRoute(std::span<const std::uint8_t> message);

// Dumps one kernel table (RTM_GETNEIGH, RTM_GETADDR, RTM_GETLINK, RTM_GETROUTE) for AF_INET and
// hands every message to the visitor. False when the table could not be read.
bool Dump(std::uint16_t requestType, const std::function<void(std::span<const std::uint8_t>)>& visit);

// Removes one neighbour entry. False when the kernel refused (no CAP_NET_ADMIN, or already gone).
bool DeleteNeighbour(int interfaceIndex, std::uint32_t address);

} // namespace RtNetlink
