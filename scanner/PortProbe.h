#pragma once
// TCP connects to a host's service ports, all at once, each within one time-out: a port that
// accepts is open, one that refuses (the host answered with a reset) is closed, one that stays
// silent is filtered. A host that refuses some ports and stays silent on others sits behind a
// firewall; a host that only ever stays silent may be gone.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

class ProbeContext;

namespace PortProbe {

enum class PortState { Open, Refused, Silent, Unreachable };

struct ServicePort {
    std::uint16_t Port;
    const char* Name; // as the device record names an open port: "80-HTTP"
};

// The ports a probe tries, in this order.
std::span<const ServicePort> ServicePorts();

struct PortResult {
    std::uint16_t Port = 0;
    PortState State = PortState::Silent;
};

// At most this many connects are open at a time.
inline constexpr int ParallelConnects = 16;

// Connects to each port of `address` (host byte order); ports still connecting when `timeoutMs`
// has passed (or the probe stopped) are Silent. The results keep the order of `ports`.
std::vector<PortResult> ConnectPorts(std::uint32_t address, std::span<const std::uint16_t> ports, int timeoutMs,
                                     const ProbeContext& context);

// "80-HTTP" for a service port, "8443-TCP" for any other.
QString PortText(std::uint16_t port);

// What the results say of the host.
struct PortSummary {
    QStringList Open;      // PortText of each open port, in order
    bool AnyAnswer = false;// some port was open or refused: the host is there
    bool Firewalled = false; // some ports refused or accepted while others stayed silent
};
PortSummary Summarise(std::span<const PortResult> results);

} // namespace PortProbe
