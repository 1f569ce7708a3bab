/*
 * Builds the computer's address and gateway lists from three rtnetlink dumps. ReadAddresses dumps
 * the links first and then the addresses, joining each address to its link's name and flags by
 * interface index. ReadDefaultGateways flattens each default route, multipath routes included,
 * into one Gateway per next hop. LocalIPv4Addresses filters ReadAddresses' result down to usable
 * dotted texts.
 */
#include "platform/netinfo/NetworkAdapters.h"

#include "platform/netinfo/NeighbourTable.h"
#include "platform/netinfo/RtNetlink.h"

#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace NetworkAdapters {

bool ReadAddresses(std::vector<Address>& addresses)
{
    addresses.clear();
    // The links are read first so that each address can look up its link; an address whose link is
    // missing keeps an empty name with Up and Loopback false.
    std::map<int, RtNetlink::LinkMessage> links;
    const bool linksRead = RtNetlink::Dump(RTM_GETLINK, [&](std::span<const std::uint8_t> message) {
        if (auto link = RtNetlink::ParseLink(message))
            links[link->InterfaceIndex] = std::move(*link);
    });
    const bool addressesRead = RtNetlink::Dump(RTM_GETADDR, [&](std::span<const std::uint8_t> message) {
        const auto parsed = RtNetlink::ParseAddress(message);
        if (!parsed)
            return;
        Address address;
        address.InterfaceIndex = parsed->InterfaceIndex;
        address.Ip = parsed->Address;
        address.PrefixLength = parsed->PrefixLength;
        if (const auto link = links.find(parsed->InterfaceIndex); link != links.end()) {
            address.InterfaceName = QString::fromUtf8(link->second.Name.data(), qsizetype(link->second.Name.size()));
            address.Up = (link->second.Flags & IFF_UP) != 0;
            address.Loopback = (link->second.Flags & IFF_LOOPBACK) != 0;
        }
        addresses.push_back(address);
    });
    // The sort is stable, so addresses of one interface keep the kernel's dump order.
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const Address& a, const Address& b) { return a.InterfaceIndex < b.InterfaceIndex; });
    // False if either dump failed; the addresses parsed so far are still in the vector.
    return linksRead && addressesRead;
}

bool ReadDefaultGateways(std::vector<Gateway>& gateways)
{
    gateways.clear();
    const bool read = RtNetlink::Dump(RTM_GETROUTE, [&](std::span<const std::uint8_t> message) {
        for (const auto& hop : RtNetlink::ParseDefaultRoute(message))
            gateways.push_back({hop.InterfaceIndex, hop.Gateway, hop.Metric});
    });
    // The sort is stable, so hops with equal interface and metric keep the order in which the
    // routes were dumped.
    std::stable_sort(gateways.begin(), gateways.end(), [](const Gateway& a, const Gateway& b) {
        return std::tie(a.InterfaceIndex, a.Metric) < std::tie(b.InterfaceIndex, b.Metric);
    });
    return read;
}

QStringList LocalIPv4Addresses()
{
    std::vector<Address> addresses;
    // The result is ignored: a failed read yields whatever addresses were gathered, possibly none.
    ReadAddresses(addresses);
    QStringList texts;
    for (const auto& address : addresses) {
        if (address.Up && !address.Loopback && (address.Ip >> 24) != 127)
            texts.append(NeighbourTable::Ipv4Text(address.Ip));
    }
    return texts;
}

} // namespace NetworkAdapters
