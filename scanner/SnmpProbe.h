#pragma once
// A host's SNMP system group (sysDescr, sysObjectID, sysUpTime, sysName), asked on UDP 161 with
// the communities the user set, one after another. An agent stays silent to a community it does
// not know, so silence moves on to the next try, while a refused port ends the probe at once.
// Communities are passwords: nothing here writes one anywhere but into the request datagram.

#include <QString>
#include <QStringList>

#include <cstdint>

class ProbeContext;
struct DeviceFacts;

namespace SnmpProbe {

// Bounds of the communities setting: more or longer ones are not sent.
inline constexpr int MaxCommunities = 8;
inline constexpr int MaxCommunityBytes = 64; // as UTF-8

// "public|private" -> {"public","private"}: empty entries are dropped, and so is an entry longer than
// MaxCommunityBytes (cutting a password would only send a wrong one); at most MaxCommunities are
// kept, in the order given.
QStringList SplitCommunities(const QString& setting);

// Gets sysDescr, sysObjectID, sysUpTime and sysName: SNMPv2c with every community at once, then
// SNMPv1 the same way when v2c stays silent; stops at the first well-formed answer. Each round
// takes one count of "UDPSema" and waits timeoutMs; every question has its own random request id.
// A refused port, an unreachable host, an abort or the deadline ends the probe at once. Fills
// SnmpAnswered and the Sys* facts; false when no agent answered.
bool Run(std::uint32_t address, const QStringList& communities, int timeoutMs, const ProbeContext& context,
         DeviceFacts& facts);

} // namespace SnmpProbe
