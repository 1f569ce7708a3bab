/*
 * Tests a queue of map cells and lamp resets that PingFlashyTmr_Timer drains one entry per tick,
 * returning the cell flashed and any new timer interval. QueueHost adds host cells; LightLamp
 * lights a lamp at once and queues its return to the rest colour. SetLamp only colours a lamp. The
 * timer's interval grows when a tick that finds an entry comes late.
 */
#include "ping/FlashDisplay.h"

#include <gtest/gtest.h>

namespace {

// Lit colours for the lamps; the tests only need them to differ from FlashDisplay::LampRestColour.
const QColor LitReply{255, 210, 125};
const QColor LitTimeout{129, 107, 101};

// LightLamp's entry is queued between hosts 17 and 254. The second tick therefore reports no cell
// and resets the timeout lamp, and the third tick flashes 254 and empties the queue.
TEST(FlashDisplay, TicksTakeOneEntryInQueueOrder)
{
    FlashDisplay flash;
    EXPECT_TRUE(flash.QueueHost(17));
    flash.LightLamp(FlashDisplay::TimeoutLamp, LitTimeout);
    EXPECT_TRUE(flash.QueueHost(254));
    EXPECT_EQ(flash.LampColour(FlashDisplay::TimeoutLamp), LitTimeout);

    // An arbitrary start time in ms; each later tick comes 32 ms after the one before.
    std::int64_t now = 5000;
    const FlashDisplay::Tick first = flash.PingFlashyTmr_Timer(now);
    EXPECT_EQ(first.Cell, 17);
    EXPECT_FALSE(flash.HoldsHost(17));
    EXPECT_TRUE(flash.HoldsHost(254));

    const FlashDisplay::Tick second = flash.PingFlashyTmr_Timer(now += 32);
    EXPECT_FALSE(second.Cell);
    EXPECT_EQ(flash.LampColour(FlashDisplay::TimeoutLamp), FlashDisplay::LampRestColour);

    EXPECT_EQ(flash.PingFlashyTmr_Timer(now += 32).Cell, 254);
    EXPECT_TRUE(flash.IsEmpty());
}

// A host already queued is refused, and 0 and 255 are not host cells, so only one entry is queued.
TEST(FlashDisplay, AHostWaitsAtMostOnceAndOnlyRealHostsQueue)
{
    FlashDisplay flash;
    EXPECT_TRUE(flash.QueueHost(5));
    EXPECT_FALSE(flash.QueueHost(5));
    EXPECT_FALSE(flash.QueueHost(0));
    EXPECT_FALSE(flash.QueueHost(255));
    EXPECT_EQ(flash.Size(), 1);
    flash.PingFlashyTmr_Timer(100);
    // Once flashed, a later first reply of the next sweep may queue it again.
    EXPECT_TRUE(flash.QueueHost(5));
}

// A gap of up to 100 ms keeps the 32 ms interval, and 101 ms or more switches to 64. Every tick
// that finds an entry records its time as LastFlashTick, e.g. 10'000 + 101.
TEST(FlashDisplay, IntervalSlowsAfterALateTick)
{
    struct Case {
        const char* Name;
        std::int64_t Gap; // ms since the previous tick that found an entry
        int Interval;
    };
    const Case cases[] = {{"on time", 40, 32}, {"just in time", 100, 32}, {"late", 101, 64}, {"very late", 150, 64}};
    for (const Case& c : cases) {
        FlashDisplay flash;
        flash.QueueHost(1);
        flash.QueueHost(2);
        flash.PingFlashyTmr_Timer(10'000);
        const FlashDisplay::Tick tick = flash.PingFlashyTmr_Timer(10'000 + c.Gap);
        EXPECT_EQ(tick.NewInterval, c.Interval) << c.Name;
        EXPECT_EQ(flash.LastFlashTick(), 10'000 + c.Gap) << c.Name;
    }
}

// The second tick finds the queue empty, so it reports no cell, no new interval (zero), and keeps
// LastFlashTick at the first tick's 1000.
TEST(FlashDisplay, AnEmptyTickChangesNothing)
{
    FlashDisplay flash;
    flash.QueueHost(3);
    flash.PingFlashyTmr_Timer(1000);
    const FlashDisplay::Tick idle = flash.PingFlashyTmr_Timer(5000);
    EXPECT_FALSE(idle.Cell);
    EXPECT_FALSE(idle.NewInterval);
    EXPECT_EQ(flash.LastFlashTick(), 1000);
}

// Only LightLamp queues an entry, so the single tick returns ReplyLamp to rest while PingLamp
// keeps the colour SetLamp gave it.
TEST(FlashDisplay, LampsRestUntilLitAndSetLampQueuesNothing)
{
    FlashDisplay flash;
    for (const auto lamp : {FlashDisplay::ReplyLamp, FlashDisplay::TimeoutLamp, FlashDisplay::PingLamp})
        EXPECT_EQ(flash.LampColour(lamp), FlashDisplay::LampRestColour);
    flash.LightLamp(FlashDisplay::ReplyLamp, LitReply);
    flash.SetLamp(FlashDisplay::PingLamp, LitReply);
    EXPECT_EQ(flash.Size(), 1);
    flash.PingFlashyTmr_Timer(0);
    EXPECT_EQ(flash.LampColour(FlashDisplay::ReplyLamp), FlashDisplay::LampRestColour);
    EXPECT_EQ(flash.LampColour(FlashDisplay::PingLamp), LitReply);
}

} // namespace
