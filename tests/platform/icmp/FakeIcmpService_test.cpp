// The shared fake keeps the echo contract the sweep relies on: one completion per request.

#include "support/FakeIcmpService.h"

#include <gtest/gtest.h>

namespace {

// The second Complete(0) must add nothing. replies[1] is expected as TimedOut, so this fails if
// the first request completes twice or if index 0 moves on to the second request.
TEST(FakeIcmpService, CompletesEachRequestOnce)
{
    FakeIcmpService service;
    std::vector<IcmpEchoReply> replies;
    QObject::connect(&service, &IcmpEchoSender::EchoCompleted, [&](const IcmpEchoReply& r) { replies.push_back(r); });
    EXPECT_TRUE(service.SendEcho(0x7F000001u, "abc", 500, 1));
    EXPECT_TRUE(service.SendEcho(0x7F000002u, "abc", 500, 2));
    EXPECT_EQ(service.InFlight(), 2u);
    service.Complete(0, IcmpStatus::Success, 3);
    service.Complete(0, IcmpStatus::Success, 3);
    // The predicate returns false for every remaining request, so CompleteAll ends the second one
    // as a time-out.
    service.CompleteAll([](std::uint32_t) { return false; });
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].DataSize, 3);
    EXPECT_EQ(replies[0].RoundTripMs, 3u);
    EXPECT_EQ(replies[1].Status, IcmpStatus::TimedOut);
    EXPECT_EQ(service.InFlight(), 0u);

    // A refused send emits nothing inside SendEcho; its GeneralFailure reply comes only when
    // DeliverRefused runs.
    service.Valid = false;
    EXPECT_FALSE(service.SendEcho(0x7F000003u, "x", 500, 3));
    EXPECT_EQ(replies.size(), 2u);
    service.DeliverRefused();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].Status, IcmpStatus::GeneralFailure);
}

} // namespace
