// The echo service against loopback: on Linux every address of 127.0.0.0/8 answers, so these run
// inside a network namespace with nothing but loopback.

#include "platform/icmp/IcmpService.h"

#include "support/EventLoopWait.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

constexpr std::uint32_t Loopback(int host) { return 0x7F000000u | std::uint32_t(host); }

bool RunUntil(const std::function<bool()>& done)
{
    return RunEventsUntil(done, 60000);
}

// Loopback answers at once; a reply is read only when the event loop next runs, which a busy
// machine may put off, so a request here waits long enough for any of them.
constexpr int EchoTimeoutMs = 30000;

struct Collector {
    explicit Collector(IcmpService& service)
    {
        QObject::connect(&service, &IcmpService::EchoCompleted, [this](const IcmpEchoReply& r) { Replies.push_back(r); });
    }
    std::vector<IcmpEchoReply> Replies;
};


TEST(IcmpService, PingsTheWholeLoopbackNetworkWith128InFlight)
{
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here (errno " << service.OpenErrno() << ")";
    Collector collector(service);
    constexpr std::uint64_t InFlightLimit = 128;
    const QByteArray payload(32, '\0');
    int next = 1;
    auto sendMore = [&] {
        while (next <= 254 && service.InFlight() < InFlightLimit) {
            EXPECT_TRUE(service.SendEcho(Loopback(next), payload, EchoTimeoutMs, std::uint64_t(next)));
            ++next;
        }
    };
    QObject::connect(&service, &IcmpService::EchoCompleted, [&](const IcmpEchoReply&) { sendMore(); });
    sendMore();
    ASSERT_TRUE(RunUntil([&] { return collector.Replies.size() == 254; }));

    std::map<std::uint64_t, int> seen;
    for (const auto& reply : collector.Replies) {
        ++seen[reply.Context];
        EXPECT_EQ(reply.Status, IcmpStatus::Success) << reply.Context;
        EXPECT_EQ(reply.Address, Loopback(int(reply.Context)));
        EXPECT_EQ(reply.Destination, reply.Address);
        EXPECT_EQ(reply.DataSize, 32);
        EXPECT_EQ(reply.Ttl, 64);
        EXPECT_LT(reply.RoundTripMs, unsigned(EchoTimeoutMs));
    }
    EXPECT_EQ(seen.size(), 254u);
    EXPECT_EQ(service.InFlight(), 0u);
    EXPECT_EQ(service.SendBufferFullCount(), 0u);
    // Nothing more may come: no request completes twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(collector.Replies.size(), 254u);
}

TEST(IcmpService, TwoServicesEachCountOnlyTheirOwnReplies)
{
    // Raw ICMP sockets see every reply the host receives; each service must take only its own.
    IcmpService first;
    IcmpService second;
    if (!first.IsValid() || !second.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    Collector a(first);
    Collector b(second);
    for (int host = 1; host <= 40; ++host) {
        first.SendEcho(Loopback(host), "first", EchoTimeoutMs, 1000 + host);
        second.SendEcho(Loopback(host), "second!", EchoTimeoutMs, 2000 + host);
    }
    ASSERT_TRUE(RunUntil([&] { return a.Replies.size() == 40 && b.Replies.size() == 40; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(a.Replies.size(), 40u);
    EXPECT_EQ(b.Replies.size(), 40u);
    for (const auto& reply : a.Replies) {
        EXPECT_EQ(reply.DataSize, 5);
        EXPECT_EQ(reply.Address, Loopback(int(reply.Context - 1000)));
    }
    for (const auto& reply : b.Replies) {
        EXPECT_EQ(reply.DataSize, 7);
        EXPECT_EQ(reply.Address, Loopback(int(reply.Context - 2000)));
    }
}

TEST(IcmpService, ARequestThatTimedOutIgnoresItsLateReply)
{
    FakeClock clock;
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    Collector collector(service);
    ASSERT_TRUE(service.SendEcho(Loopback(9), "late", 500, 77));
    // The reply is already on its way; the deadline passes before the event loop reads it.
    clock.Advance(500);
    service.CheckTimeouts();
    ASSERT_EQ(collector.Replies.size(), 1u);
    EXPECT_EQ(collector.Replies[0].Status, IcmpStatus::TimedOut);
    EXPECT_EQ(collector.Replies[0].Context, 77u);
    EXPECT_EQ(collector.Replies[0].RoundTripMs, 0u);
    EXPECT_EQ(service.InFlight(), 0u);

    // The next request's reply still counts, with the round trip the clock shows.
    ASSERT_TRUE(service.SendEcho(Loopback(10), "next", 500, 78));
    clock.Advance(3);
    ASSERT_TRUE(RunUntil([&] { return collector.Replies.size() == 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(collector.Replies.size(), 2u);
    EXPECT_EQ(collector.Replies[1].Context, 78u);
    EXPECT_EQ(collector.Replies[1].Status, IcmpStatus::Success);
    EXPECT_EQ(collector.Replies[1].RoundTripMs, 3u);
}

TEST(IcmpService, ADeadlineNotYetReachedKeepsTheRequest)
{
    FakeClock clock;
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    Collector collector(service);
    service.SendEcho(Loopback(1), "x", 1500, 1);
    clock.Advance(1499);
    service.CheckTimeouts();
    EXPECT_TRUE(collector.Replies.empty());
    EXPECT_EQ(service.InFlight(), 1u);
}

TEST(IcmpService, RefusedSendsCompleteOnceAfterSendReturns)
{
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    Collector collector(service);
    struct Case {
        std::uint32_t Destination;
        int Status;
    };
    const Case cases[] = {
        {0, IcmpStatus::BadDestination},
        {0xFFFFFFFFu, IcmpStatus::BadDestination},
    };
    std::uint64_t context = 1;
    for (const auto& c : cases)
        EXPECT_FALSE(service.SendEcho(c.Destination, "x", 1000, context++));
    EXPECT_TRUE(collector.Replies.empty()); // never inside SendEcho
    QCoreApplication::processEvents();
    ASSERT_EQ(collector.Replies.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(collector.Replies[i].Context, i + 1);
        EXPECT_EQ(collector.Replies[i].Status, cases[i].Status) << i;
    }
    EXPECT_EQ(service.InFlight(), 0u);
}

TEST(IcmpService, AServiceWithoutSocketFailsEveryRequestAtOnce)
{
    // Datagram ICMP sockets are off unless ping_group_range lets our group in; the kernel's default
    // "1 0" lets nobody in.
    IcmpService service(IcmpService::Preference::DatagramOnly);
    if (service.IsValid())
        GTEST_SKIP() << "datagram ICMP sockets are allowed here";
    EXPECT_EQ(service.Kind(), IcmpService::SocketKind::None);
    Collector collector(service);
    for (std::uint64_t i = 1; i <= 3; ++i)
        EXPECT_FALSE(service.SendEcho(Loopback(1), "x", 1000, i));
    QCoreApplication::processEvents();
    ASSERT_EQ(collector.Replies.size(), 3u);
    for (const auto& reply : collector.Replies)
        EXPECT_EQ(reply.Status, IcmpStatus::GeneralFailure);
    QCoreApplication::processEvents();
    EXPECT_EQ(collector.Replies.size(), 3u);
}

TEST(IcmpService, SizesTheSendBufferForFourPassSweeps)
{
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    // With CAP_NET_ADMIN the full size is forced; without it the kernel caps it at wmem_max.
    EXPECT_GE(service.SendBufferBytes(), 212992);
}

} // namespace
