#pragma once
// The SSH step of a probe: the identification line an SSH server sends as soon as it accepts
// ("SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3"), which names its software. Nothing is sent; the
// connection is closed once the line is read.

#include "scanner/DeviceFacts.h"

#include <cstdint>

class ProbeContext;

namespace SshProbe {

// Reads the identification line of the server at `address` (host byte order) and `port`, holding
// one count of "TCPSema" (none in time skips the step), within `timeoutMs` in all. On a
// well-formed line sets facts.SshAnswered, SshSoftware and SshComments and returns true; otherwise
// returns false and leaves `facts` as it was.
bool Run(std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context, DeviceFacts& facts);

} // namespace SshProbe
