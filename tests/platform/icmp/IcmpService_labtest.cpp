// The echo service in the lab: answering, ICMP-silent and absent hosts, errors from routers, and
// whole four-pass sweeps of a /24 at 128 requests in flight.

#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/NeighbourTable.h"

#include "support/EventLoopWait.h"
#include "support/Lab.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace {

using Preference = IcmpService::Preference;

struct Collector {
    explicit Collector(IcmpService& service)
    {
        QObject::connect(&service, &IcmpService::EchoCompleted, [this](const IcmpEchoReply& r) { Replies[r.Context].push_back(r); });
    }
    std::size_t Count() const
    {
        std::size_t count = 0;
        for (const auto& [context, replies] : Replies)
            count += replies.size();
        return count;
    }
    std::map<std::uint64_t, std::vector<IcmpEchoReply>> Replies;
};

// Sends one request to each address (context = index), each with its own time-out, and waits for
// every completion.
Collector PingEach(IcmpService& service, const std::vector<std::uint32_t>& targets, const std::vector<int>& timeoutsMs)
{
    Collector collector(service);
    for (std::size_t i = 0; i < targets.size(); ++i)
        service.SendEcho(targets[i], QByteArray(32, '\0'), timeoutsMs.at(i), i);
    const int longest = *std::max_element(timeoutsMs.begin(), timeoutsMs.end());
    EXPECT_TRUE(RunEventsUntil([&] { return collector.Count() == targets.size(); }, longest + 60000));
    QCoreApplication::processEvents();
    return collector;
}

class IcmpLab : public ::testing::TestWithParam<Preference> {
protected:
    void SetUp() override
    {
        QUARVELIN_REQUIRE_LAB();
        // An absent host pinged by an earlier test stays in the failed state for a while, and the
        // kernel then reports it unreachable at once instead of letting the request time out.
        NeighbourTable::DeleteNetwork(Lab::Net(0));
        NeighbourTable::DeleteNetwork(Lab::Empty(0));
        Service = std::make_unique<IcmpService>(GetParam());
        if (!Service->IsValid())
            GTEST_SKIP() << "this kind of ICMP socket is not allowed here (errno " << Service->OpenErrno() << ")";
    }
    std::unique_ptr<IcmpService> Service;
};

TEST_P(IcmpLab, AnsweringHostsReplyAndSilentOnesTimeOut)
{
    const std::vector<std::uint32_t> targets = {Lab::Net(10), Lab::Net(39), Lab::Net(50), Lab::Net(54),
                                                Lab::Net(77), Lab::Empty(77)};
    // An answer comes at once, but is read only when the event loop next runs: the answering hosts'
    // requests wait long enough for any machine. The others must end by their time-out, well before
    // ARP gives up on the absent hosts (3 s).
    const std::vector<int> timeouts = {30000, 30000, 1000, 1000, 1000, 1000};
    const auto collector = PingEach(*Service, targets, timeouts);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto& replies = collector.Replies.at(i);
        ASSERT_EQ(replies.size(), 1u) << i;
        const auto& reply = replies[0];
        EXPECT_EQ(reply.Destination, targets[i]);
        if (i < 2) {
            EXPECT_EQ(reply.Status, IcmpStatus::Success) << i;
            EXPECT_EQ(reply.Address, targets[i]);
            EXPECT_EQ(reply.Ttl, 64);
            EXPECT_EQ(reply.DataSize, 32);
        } else {
            // ICMP-silent hosts and absent ones (ARP gets no answer for 3 s) end by the time-out.
            EXPECT_EQ(reply.Status, IcmpStatus::TimedOut) << i;
            EXPECT_EQ(reply.Address, 0u);
        }
    }
    EXPECT_EQ(Service->InFlight(), 0u);
}

TEST_P(IcmpLab, RoutersReportUnreachableNetworksAndExpiredTtl)
{
    const std::vector<std::uint32_t> targets = {Lab::NoRouteAddress, Lab::LoopingAddress};
    const auto collector = PingEach(*Service, targets, {30000, 30000});
    const auto& noRoute = collector.Replies.at(0).at(0);
    EXPECT_EQ(noRoute.Status, IcmpStatus::DestinationNetUnreachable);
    EXPECT_EQ(noRoute.Address, Lab::Router);
    const auto& looping = collector.Replies.at(1).at(0);
    EXPECT_EQ(looping.Status, IcmpStatus::TtlExpiredInTransit);
    EXPECT_TRUE(looping.Address == Lab::Router || looping.Address == Lab::LoopRouter) << looping.Address;
}

TEST_P(IcmpLab, AnAbsentHostEndsAsUnreachableOnceArpGivesUp)
{
    // The kernel asks three times, a second apart, then reports the host unreachable to us.
    const auto collector = PingEach(*Service, {Lab::Empty(200)}, {30000});
    const auto& reply = collector.Replies.at(0).at(0);
    EXPECT_EQ(reply.Status, IcmpStatus::DestinationHostUnreachable);
    EXPECT_GE(reply.RoundTripMs, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpLab, ::testing::Values(Preference::RawOnly, Preference::DatagramOnly),
                         [](const auto& kind) { return kind.param == Preference::RawOnly ? "Raw" : "Datagram"; });

// Four passes over a /24 the way the sweep runs them: pass 1 pings every host, later passes ping
// again the hosts that have not answered, never more than 128 requests in flight. An answer comes at
// once but is read only when the event loop next runs: each request waits three seconds, so that every
// answering host answers in the first pass on a busy machine too.
constexpr int SweepTimeoutMs = 3000;
struct SweepOutcome {
    std::set<int> Answered;
    std::size_t Sent = 0;
    std::size_t Completed = 0;
};

SweepOutcome SweepFourPasses(IcmpService& service, std::uint32_t network, int timeoutMs)
{
    constexpr std::size_t InFlightLimit = 128;
    SweepOutcome outcome;
    std::deque<int> queue;
    QObject::connect(&service, &IcmpService::EchoCompleted, [&](const IcmpEchoReply& reply) {
        ++outcome.Completed;
        if (reply.Status == IcmpStatus::Success)
            outcome.Answered.insert(int(reply.Context));
    });
    auto sendQueued = [&] {
        while (!queue.empty() && service.InFlight() < InFlightLimit) {
            const int host = queue.front();
            queue.pop_front();
            service.SendEcho(network | std::uint32_t(host), QByteArray(32, '\0'), timeoutMs, std::uint64_t(host));
            ++outcome.Sent;
        }
    };
    QObject::connect(&service, &IcmpService::EchoCompleted, [&](const IcmpEchoReply&) { sendQueued(); });
    for (int pass = 1; pass <= 4; ++pass) {
        for (int host = 1; host <= 254; ++host) {
            if (!outcome.Answered.contains(host))
                queue.push_back(host);
        }
        sendQueued();
        EXPECT_TRUE(RunEventsUntil([&] { return queue.empty() && service.InFlight() == 0; }, 120000)) << pass;
    }
    QCoreApplication::processEvents();
    return outcome;
}

TEST(IcmpLabSweep, FourPassesOverBothNetworksNeverFillTheSendBuffer)
{
    QUARVELIN_REQUIRE_LAB();
    IcmpService service;
    ASSERT_TRUE(service.IsValid());

    const auto lan = SweepFourPasses(service, Lab::Net(0), SweepTimeoutMs);
    std::set<int> expected = {1, 253, 254};
    for (int host = Lab::FirstAnswering; host <= Lab::LastAnswering; ++host)
        expected.insert(host);
    EXPECT_EQ(lan.Answered, expected);
    EXPECT_EQ(lan.Completed, lan.Sent);
    EXPECT_EQ(lan.Sent, 254u + 3u * (254u - expected.size()));

    const auto empty = SweepFourPasses(service, Lab::Empty(0), SweepTimeoutMs);
    EXPECT_EQ(empty.Answered, std::set<int>{1});
    EXPECT_EQ(empty.Completed, empty.Sent);
    EXPECT_EQ(empty.Sent, 254u + 3u * 253u);

    EXPECT_EQ(service.SendBufferFullCount(), 0u) << "sends refused with ENOBUFS";
    EXPECT_EQ(service.InFlight(), 0u);
    RecordProperty("SendBufferBytes", service.SendBufferBytes());
}

TEST(IcmpLabSweep, TheKernelDefaultSendBufferIsWhatOverflows)
{
    // The same sweep with the kernel's default send buffer shows what the larger buffer is for; the
    // sweep still completes every request, those refused with ENOBUFS as time-outs.
    QUARVELIN_REQUIRE_LAB();
    IcmpService service(IcmpService::Preference::Automatic, 0);
    ASSERT_TRUE(service.IsValid());
    const auto empty = SweepFourPasses(service, Lab::Empty(0), SweepTimeoutMs);
    EXPECT_EQ(empty.Completed, empty.Sent);
    EXPECT_EQ(empty.Answered, std::set<int>{1});
    RecordProperty("SendBufferFullWithDefaultBuffer", int(service.SendBufferFullCount()));
    std::printf("sends refused with ENOBUFS under the default %d-byte buffer: %llu\n", service.SendBufferBytes(),
                static_cast<unsigned long long>(service.SendBufferFullCount()));
}

} // namespace
