/*
 * Checks that SystemClock's time grows by at least a slept interval, and that a live FakeClock
 * becomes Clock::Current(), adding each sleep to its time and to Slept, until destroying it brings
 * the system clock back.
 */
#include "core/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

TEST(Clock, SystemClockIsMonotonicMilliseconds)
{
    SystemClock clock;
    const std::int64_t a = clock.NowMs();
    clock.SleepMs(2);
    EXPECT_GE(clock.NowMs() - a, 2);
}

TEST(Clock, AnInstalledFakeReplacesTheSystemClock)
{
    {
        FakeClock fake(5000);
        EXPECT_EQ(Clock::Current().NowMs(), 5000);
        Clock::Current().SleepMs(250); // no real wait
        EXPECT_EQ(Clock::Current().NowMs(), 5250);
        EXPECT_EQ(fake.Slept, 250);
    }
    EXPECT_NE(dynamic_cast<SystemClock*>(&Clock::Current()), nullptr);
}
