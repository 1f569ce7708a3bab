#include "scanner/EchoProbe.h"

#include "platform/icmp/IcmpService.h"
#include "scanner/ProbeContext.h"

#include <QObject>

#include <poll.h>

#include <algorithm>
#include <optional>

namespace {

// How often a wait looks at the deadlines of the echo in flight.
constexpr std::int64_t CheckEveryMs = 20;
// The echo's payload: as long as the sweep's first-pass echoes.
constexpr int PayloadBytes = 32;

} // namespace

EchoOutcome PingHost(IcmpService& service, std::uint32_t destination, int count, int timeoutMs,
                     const ProbeContext& context)
{
    // Echoes a stopped probe left in flight complete later, during another probe's wait: each echo
    // carries a number of its own, and only its own completion counts.
    thread_local std::uint64_t lastContext = 0;
    EchoOutcome outcome;
    std::uint64_t expected = 0;
    std::optional<IcmpEchoReply> completed;
    const QMetaObject::Connection connection = QObject::connect(
        &service, &IcmpEchoSender::EchoCompleted, &service,
        [&completed, &expected](const IcmpEchoReply& reply) {
            if (reply.Context == expected)
                completed = reply;
        },
        Qt::DirectConnection);
    const QByteArray payload(PayloadBytes, '\0');
    for (int attempt = 1; attempt <= std::max(1, count) && !outcome.Answered; ++attempt) {
        if (context.Stopped()) {
            outcome.Aborted = true;
            break;
        }
        completed.reset();
        ++outcome.Attempts;
        expected = ++lastContext;
        service.SendEcho(destination, payload, std::max(1, static_cast<int>(context.Bounded(timeoutMs))), expected);
        service.DeliverRefused();
        while (!completed) {
            const ProbeContext::WaitResult waited =
                service.Descriptor() >= 0 ? context.WaitFd(service.Descriptor(), POLLIN, CheckEveryMs)
                                          : ProbeContext::WaitResult::TimedOut;
            if (waited == ProbeContext::WaitResult::Ready)
                service.ReadAvailable();
            service.CheckTimeouts();
            if (!completed && context.Stopped()) {
                outcome.Aborted = true;
                break;
            }
        }
        if (!completed)
            break;
        outcome.Status = completed->Status;
        outcome.ReplyAddress = completed->Address;
        if (completed->Status == IcmpStatus::Success) {
            outcome.Answered = true;
            outcome.RoundTripMs = static_cast<int>(completed->RoundTripMs);
            outcome.Ttl = completed->Ttl;
        }
    }
    QObject::disconnect(connection);
    return outcome;
}
