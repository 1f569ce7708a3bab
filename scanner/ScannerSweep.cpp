/*
 * Pings every host address 1 to 254 of one /24 through an IcmpService and collects who answered.
 * Sweep sends at most one echo per host and pass and drains the service after each send. The
 * EchoCompleted handler matches each reply to the echo in flight by its context number and gathers
 * successes into a batch, which flush adds to the outcome and hands to the sink. The handler is a
 * direct connection holding references to this function's locals, so it is disconnected before
 * Sweep returns.
 */
#include "scanner/ScannerSweep.h"

#include "core/Clock.h"
#include "platform/icmp/IcmpService.h"
#include "scanner/ProbeContext.h"

#include <QObject>
#include <algorithm>
#include <array>
#include <poll.h>

namespace ScannerSweep {

namespace {

constexpr int Hosts = 254;
constexpr int PayloadBytes = 32;
// Replies are handed on at least this often, and at the latest after this many.
constexpr std::int64_t BatchEveryMs = 100;
constexpr std::size_t BatchReplies = 32;

} // namespace

Outcome Sweep(IcmpService& service, std::uint32_t anyAddress, int timeoutMs, int passes,
              const ProbeContext& context, const ReplySink& sink)
{
    const std::uint32_t base = anyAddress & 0xFFFFFF00u;
    const std::int64_t started = Clock::Current().NowMs();
    Outcome outcome;
    // These arrays are indexed by host number 1 to 254; index 0 is never used, hence Hosts + 1
    // entries.
    std::array<bool, Hosts + 1> answered{};
    std::array<int, Hosts + 1> tries{};
    std::array<std::uint64_t, Hosts + 1> pending{}; // context of the echo in flight, 0 when none
    // Each echo carries a number of its own, so a late answer of an earlier sweep never counts.
    thread_local std::uint64_t lastContext = 0;
    std::vector<Reply> batch;
    std::int64_t lastBatch = started;
    int sent = 0;
    const int total = Hosts * std::max(1, passes);

    const QMetaObject::Connection connection = QObject::connect(
        &service, &IcmpEchoSender::EchoCompleted, &service,
        [&](const IcmpEchoReply& reply) {
            const std::uint32_t h = reply.Destination - base;
            // The network address (h 0) and the broadcast address (h 255) fall outside 1 to 254
            // and are dropped, as is any reply whose context is not the one in flight.
            if (reply.Destination < base || h < 1 || h > Hosts || pending[h] != reply.Context)
                return;
            pending[h] = 0;
            // Only a success from the very address asked counts, and only its first time; any
            // matched reply still frees the host for the next pass.
            if (reply.Status == IcmpStatus::Success && reply.Address == reply.Destination && !answered[h]) {
                answered[h] = true;
                batch.push_back({reply.Destination, reply.Status, static_cast<int>(reply.RoundTripMs), reply.Ttl,
                                 tries[h]});
            }
        },
        Qt::DirectConnection);

    const auto flush = [&](bool force) {
        const std::int64_t now = Clock::Current().NowMs();
        // Without force a batch goes out once it holds 32 replies or 100 ms have passed since the
        // last one. The percent counts positions visited, skipped hosts included: with two passes
        // total is 508, and the end of the first pass reports 50.
        if (batch.empty() || (!force && batch.size() < BatchReplies && now - lastBatch < BatchEveryMs))
            return;
        outcome.Replies.insert(outcome.Replies.end(), batch.begin(), batch.end());
        if (sink)
            sink(batch, std::min(100, sent * 100 / total));
        batch.clear();
        lastBatch = now;
    };
    // Takes in what arrived within `waitMs`; false once the probe is stopped.
    const auto drain = [&](std::int64_t waitMs) {
        // Without a descriptor to wait on, the sweep sleeps instead, and a sleep cut short counts
        // as an aborted wait.
        const ProbeContext::WaitResult waited = service.Descriptor() >= 0
                                                    ? context.WaitFd(service.Descriptor(), POLLIN, waitMs)
                                                    : (context.Sleep(waitMs) ? ProbeContext::WaitResult::TimedOut
                                                                             : ProbeContext::WaitResult::Aborted);
        if (waited == ProbeContext::WaitResult::Ready)
            service.ReadAvailable();
        service.DeliverRefused();
        service.CheckTimeouts();
        flush(false);
        return !context.Stopped();
    };
    const auto anyPending = [&] { return std::any_of(pending.begin(), pending.end(), [](std::uint64_t c) { return c != 0; }); };

    const QByteArray payload(PayloadBytes, '\0');
    bool stopped = false;
    for (int pass = 1; pass <= std::max(1, passes) && !stopped; ++pass) {
        for (int h = 1; h <= Hosts && !stopped; ++h) {
            ++sent;
            // A host that has answered, or still awaits an earlier echo, gets no new one in this
            // pass.
            if (answered[h] || pending[h] != 0)
                continue;
            pending[h] = ++lastContext;
            ++tries[h];
            service.SendEcho(base + static_cast<std::uint32_t>(h), payload,
                             std::max(1, static_cast<int>(context.Bounded(timeoutMs))), pending[h]);
            // One echo a millisecond: the wait between two sends takes in the answers.
            stopped = !drain(1);
        }
        // After each pass the loop waits in 20 ms steps until the handler has cleared every echo
        // in flight, so the next pass knows which hosts are still silent.
        while (!stopped && anyPending())
            stopped = !drain(20);
        if (std::all_of(answered.begin() + 1, answered.end(), [](bool a) { return a; }))
            break;
    }
    flush(true);
    QObject::disconnect(connection);

    outcome.Stopped = stopped;
    // Every host without a success is listed, including those whose echo was still in flight when
    // the sweep stopped.
    for (int h = 1; h <= Hosts; ++h)
        if (!answered[h])
            outcome.Silent.push_back(base + static_cast<std::uint32_t>(h));
    outcome.DurationMs = Clock::Current().NowMs() - started;
    return outcome;
}

} // namespace ScannerSweep
