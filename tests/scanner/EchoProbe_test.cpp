// The probe's echo on loopback (every address of 127/8 answers): answered with time and TTL, an
// unroutable host fails at once without waiting, and a stopped probe sends nothing.

#include "scanner/EchoProbe.h"

#include "platform/icmp/IcmpService.h"
#include "scanner/ProbeContext.h"

#include "support/IdleWorker.h"

#include <gtest/gtest.h>

namespace {

TEST(EchoProbe, LoopbackAnswersTheFirstEchoWithItsTimeAndTTL)
{
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    const EchoOutcome outcome = PingHost(service, 0x7F000005, 4, 1000, ProbeContext(nullptr, 5000));
    EXPECT_TRUE(outcome.Answered);
    EXPECT_EQ(outcome.Attempts, 1);
    EXPECT_EQ(outcome.Status, IcmpStatus::Success);
    EXPECT_EQ(outcome.Ttl, 64);
    EXPECT_GE(outcome.RoundTripMs, 0);
    EXPECT_EQ(outcome.ReplyAddress, 0x7F000005u);
    EXPECT_EQ(service.InFlight(), 0u);
}

TEST(EchoProbe, AnUnroutableHostFailsEveryAttemptWithoutWaitingOut)
{
    IcmpService service;
    if (!service.IsValid())
        GTEST_SKIP() << "no ICMP socket allowed here";
    // Only loopback is up: 192.0.2.1 has no route, so every send is refused at once. A 60 s
    // time-out would show as a hung test if a refusal were waited out.
    const EchoOutcome outcome = PingHost(service, 0xC0000201, 3, 60000, ProbeContext(nullptr, 120000));
    EXPECT_FALSE(outcome.Answered);
    EXPECT_EQ(outcome.Attempts, 3);
    EXPECT_NE(outcome.Status, IcmpStatus::Success);
    EXPECT_FALSE(outcome.Aborted);
}

TEST(EchoProbe, AStoppedProbeSendsNothing)
{
    IcmpService service;
    IdleWorker worker;
    worker.Abort();
    const EchoOutcome outcome = PingHost(service, 0x7F000001, 4, 1000, ProbeContext(&worker, 5000));
    EXPECT_TRUE(outcome.Aborted);
    EXPECT_EQ(outcome.Attempts, 0);
    EXPECT_FALSE(outcome.Answered);
}

} // namespace
