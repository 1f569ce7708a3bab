// The probe's echo in the lab: a host that drops echoes costs every attempt its time-out, and an
// abort ends the wait for one at once.

#include "scanner/EchoProbe.h"

#include "platform/icmp/IcmpService.h"
#include "scanner/ProbeContext.h"
#include "support/Lab.h"

#include "support/IdleWorker.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(EchoProbeLab, AnsweringAndSilentHosts)
{
    QUARVELIN_REQUIRE_LAB();
    IcmpService service;
    ASSERT_TRUE(service.IsValid());
    const EchoOutcome answering = PingHost(service, Lab::Net(Lab::FirstAnswering), 2, 10000, ProbeContext(nullptr, 60000));
    EXPECT_TRUE(answering.Answered);
    EXPECT_EQ(answering.Ttl, 64);
    const EchoOutcome silent = PingHost(service, Lab::Net(Lab::FirstSilent), 2, 200, ProbeContext(nullptr, 5000));
    EXPECT_FALSE(silent.Answered);
    EXPECT_EQ(silent.Attempts, 2);
    EXPECT_EQ(silent.Status, IcmpStatus::TimedOut);
}

TEST(EchoProbeLab, AnAbortEndsTheWaitForASilentHost)
{
    QUARVELIN_REQUIRE_LAB();
    IcmpService service;
    ASSERT_TRUE(service.IsValid());
    IdleWorker worker;
    // The abort comes while the first echo is waited for.
    std::thread aborter([&worker] {
        EXPECT_TRUE(PollUntil([&worker] { return worker.IOPendingFlag(); })) << "the probe never waited";
        worker.Abort();
    });
    // Without the abort this would wait 4 x 30 s.
    const EchoOutcome outcome = PingHost(service, Lab::Net(Lab::FirstSilent), 4, 30000, ProbeContext(&worker, 200000));
    aborter.join();
    EXPECT_TRUE(outcome.Aborted);
    EXPECT_EQ(outcome.Attempts, 1);
    // A later echo is not confused by the one the abort left in flight.
    const EchoOutcome next = PingHost(service, Lab::Net(Lab::FirstAnswering), 1, 10000, ProbeContext(nullptr, 60000));
    EXPECT_TRUE(next.Answered);
    EXPECT_EQ(next.ReplyAddress, Lab::Net(Lab::FirstAnswering));
}

} // namespace
