#pragma once
// One short TCP conversation with a service: connect, send a request (or nothing, for a service
// that speaks first), and read until the reader says the answer is complete or malformed, the
// answer grows past a limit, the time-out passes or the probe stops. A service that never
// answers, or answers without end, costs at most the time-out and the limit.

#include "scanner/ReadState.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

class ProbeContext;

namespace TcpExchange {

enum class Outcome { Answered, Malformed, TooLong, Silent, Refused, Unreachable, Stopped };

struct Result {
    Outcome Kind = Outcome::Silent;
    QByteArray Bytes; // what was read, at most the limit
};

// `answerState` tells how far the bytes read so far go. The time-out covers the whole exchange.
Result Exchange(std::uint32_t address, std::uint16_t port, const QByteArray& request,
                const std::function<ReadState(QByteArrayView)>& answerState, qsizetype maxBytes, int timeoutMs,
                const ProbeContext& context);

} // namespace TcpExchange
