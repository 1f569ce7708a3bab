#pragma once
// The computer's own IPv4 addresses and default gateways, read from the kernel over rtnetlink. The
// computer's addresses come from its interfaces, never from resolving its host name: Debian maps the
// host name to 127.0.1.1, which says nothing about the networks the computer is on.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace NetworkAdapters {

struct Address {
    int InterfaceIndex = 0;
    QString InterfaceName;
    std::uint32_t Ip = 0; // host byte order
    int PrefixLength = 0;
    bool Up = false;       // administratively up (IFF_UP)
    bool Loopback = false; // IFF_LOOPBACK
};

struct Gateway {
    int InterfaceIndex = 0;
    std::uint32_t Ip = 0; // host byte order
    std::uint32_t Metric = 0;
};

// Every IPv4 address of every interface, in interface order. False when it could not be read.
bool ReadAddresses(std::vector<Address>& addresses);

// The gateways of the main table's default IPv4 routes, in interface order and, within an
// interface, by route metric. False when the routes could not be read.
bool ReadDefaultGateways(std::vector<Gateway>& gateways);

// The dotted addresses of interfaces that are up and not loopback, in interface order.
QStringList LocalIPv4Addresses();

} // namespace NetworkAdapters
