#pragma once
// A host's NetBIOS name table, asked with a node-status question on UDP 137: its computer name,
// workgroup or domain, a logged-on user, whether it is a domain's controller, and the hardware
// address its adapter reports. The reading is a pure function over the answer's bytes; the asking
// goes through the probe's abort-aware UDP exchange under the scanner's "UDPSema".

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

class ProbeContext;
struct DeviceFacts;

namespace NetBiosProbe {

// What one node-status answer says of its host. Names are as the table holds them, made printable.
struct NodeStatus {
    QString Name;  // the first registered unique <00> name: the computer
    QString Group; // the first registered group <00> name: its workgroup or domain
    QString User;  // a logged-on user's messenger name <03>, "" when none
    bool IsDomain = false;           // the group is registered as a domain's controllers (<1C>)
    bool IsDomainController = false; // the host holds a domain master browser name (<1B>)
    QString UnitId;                  // "00-1A-2B-3C-4D-5E" as the answer gives it
};

// The node status in a datagram answering our question `transactionId`; nullopt when it is not a
// response with that id, its name table cannot be read, or it names neither computer nor group.
std::optional<NodeStatus> ReadNodeStatus(QByteArrayView datagram, std::uint16_t transactionId);

// Writes a node status into the facts. The hardware address is taken only where none is known yet
// and the unit id is not all zero (hosts without a real adapter address report zeros).
void Fill(const NodeStatus& status, DeviceFacts& facts);

// Asks address (host order) for its node status on UDP 137 under "UDPSema": up to `attempts`
// questions (at least one), each waiting timeoutMs, each with its own random transaction id. A
// refused port, an unreachable host, an abort or the probe's deadline ends the asking at once.
// Fills facts.NetBiosAnswered, the NetBios* names and flags, and facts.Mac (as Fill does). False
// when nothing usable came back.
bool Run(std::uint32_t address, int attempts, int timeoutMs, const ProbeContext& context, DeviceFacts& facts);

} // namespace NetBiosProbe
