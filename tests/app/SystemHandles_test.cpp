#include "app/SystemHandles.h"

#include "core/Clock.h"
#include "core/NodeStatusQuery.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// The system clock, whose pauses each last ten times as long and are counted: left alone, an
// unanswered query would poll for most of a minute.
class LongPauses final : public Clock {
public:
    LongPauses() { Clock::Install(this); }
    ~LongPauses() override { Clock::Install(nullptr); }
    LongPauses(const LongPauses&) = delete;
    LongPauses& operator=(const LongPauses&) = delete;

    std::int64_t NowMs() const override { return System.NowMs(); }
    void SleepMs(std::int64_t ms) override
    {
        ++Pauses;
        System.SleepMs(10 * ms);
    }

    std::atomic<int> Pauses = 0;

private:
    SystemClock System;
};

} // namespace

TEST(SystemHandles, ClosingTheSocketStopsTheNodeStatusQueryFirst)
{
    // Unanswered, the query would go on polling the socket, a pause before each look; closing
    // stops it at its next poll and only then closes the socket it reads.
    LongPauses clock;
    SystemHandles handles;
    handles.OpenUDPSocket();
    ASSERT_GT(handles.UDPSocket(), 0);
    handles.StartNodeStatusQuery(u"127.0.0.1"_qs);
    handles.CloseSocketAndPingHandle();
    EXPECT_LT(clock.Pauses.load(), NodeStatusQuery::DefaultAttempts * (1 + NodeStatusQuery::PollsPerAttempt));
    EXPECT_EQ(handles.UDPSocket(), 0);
}
