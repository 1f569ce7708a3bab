#pragma once
// One question to a UDP service and its answer: the datagram is sent on a socket connected to the
// service, so only datagrams from that address and port are read; each one is offered to the
// caller's check until one is accepted, the time-out passes or the probe stops. A port that is
// closed is told by the ICMP error the host sends back.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>

class ProbeContext;

namespace UdpExchange {

enum class Outcome { Answered, Silent, Refused, Unreachable, Stopped };

struct Result {
    Outcome Kind = Outcome::Silent;
    QByteArray Answer;
};

// The largest datagram read; longer ones are cut to it (and then rarely pass the check).
inline constexpr qsizetype MaxDatagram = 65535;

Result Exchange(std::uint32_t address, std::uint16_t port, const QByteArray& question,
                const std::function<bool(QByteArrayView)>& accept, int timeoutMs, const ProbeContext& context);
// The same with several questions sent one after another at once; the first answer the check
// accepts, to any of them, ends the exchange.
Result Exchange(std::uint32_t address, std::uint16_t port, const QList<QByteArray>& questions,
                const std::function<bool(QByteArrayView)>& accept, int timeoutMs, const ProbeContext& context);

} // namespace UdpExchange
