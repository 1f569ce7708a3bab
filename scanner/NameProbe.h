#pragma once
// The names of an address: its PTR records asked of the machine's name servers directly (one after
// another, each within the time-out, under the scanner's "DNSSema"), and the name a host gives
// for itself over multicast DNS when asked at its own port 5353. Both go through the probe's
// abort-aware waits, unlike the system resolver, which no abort can interrupt.

#include "scanner/ReverseLookup.h"
#include "scanner/UdpExchange.h"

#include <QString>

#include <cstdint>
#include <vector>

class ProbeContext;

namespace NameProbe {

// The system resolver asks at most this many servers.
inline constexpr int MaxNameServers = 3;
inline constexpr std::uint16_t DnsPort = 53;

// The IPv4 "nameserver" entries of a resolv.conf text, in order, at most MaxNameServers.
std::vector<std::uint32_t> NameServersOf(const QString& resolvConf);
// Those of /etc/resolv.conf.
std::vector<std::uint32_t> SystemNameServers();

struct Lookup {
    UdpExchange::Outcome Kind = UdpExchange::Outcome::Silent; // of the last server asked
    ReverseLookup::Answer Names;                               // empty when none was given
};

// Asks each server in turn until one answers (an answer without names counts as an answer). Only
// the names are kept: addresses the server adds for them are left out.
Lookup ReverseDns(std::uint32_t address, const std::vector<std::uint32_t>& servers, int timeoutMs,
                  const ProbeContext& context, std::uint16_t port = DnsPort);
// Asks the host itself on port 5353; the addresses it gives for its own name are its own word.
Lookup MulticastName(std::uint32_t address, int timeoutMs, const ProbeContext& context);

} // namespace NameProbe
