/*
 * Tests for the helpers that turn ping replies into table values: the system family and hop count
 * guessed from a reply's TTL, jitter and a total over four reply-time samples, a wired-or-wireless
 * guess, per-host reply cells, and the sweep-wide lowest and highest times that set the echo
 * time-out. Each test feeds literal inputs straight to one free function of ReplyStatistics and
 * checks the returned struct or the cells it updates.
 */
#include "ping/ReplyStatistics.h"

#include <gtest/gtest.h>

using namespace ReplyStatistics;

namespace {

TEST(ReplyStatistics, TTLToOSGuessesTheSystemFamily)
{
    struct Case {
        std::int64_t TTL;
        std::int64_t Initial;
        const char* System;
        const char* Icon;
        std::int64_t Hops;
    };
    // The rows place each TTL below the next of 32, 64, 100, 128 and 255, and hops are that start
    // minus the TTL: 57 starts at 64, leaving 7 hops. Only 64 reads as Unix-Like and only 128 as
    // Windows.
    const Case cases[] = {
        {1, 32, "Unknown", "Unknown16", 31},       {32, 32, "Unknown", "Unknown16", 0},
        {33, 64, "Unix-Like", "Linux16", 31},      {57, 64, "Unix-Like", "Linux16", 7},
        {64, 64, "Unix-Like", "Linux16", 0},       {65, 100, "Unknown", "Unknown16", 35},
        {100, 100, "Unknown", "Unknown16", 0},     {101, 128, "Windows", "Windows16", 27},
        {128, 128, "Windows", "Windows16", 0},     {129, 255, "Unknown", "Unknown16", 126},
        {250, 255, "Unknown", "Unknown16", 5},     {255, 255, "Unknown", "Unknown16", 0},
    };
    for (const Case& c : cases) {
        const TTLGuess g = TTLToOS(c.TTL);
        EXPECT_EQ(g.InitialTTL, c.Initial) << c.TTL;
        EXPECT_EQ(g.SystemText, QLatin1String(c.System)) << c.TTL;
        EXPECT_EQ(g.IconKey, QLatin1String(c.Icon)) << c.TTL;
        EXPECT_EQ(g.Hops, c.Hops) << c.TTL;
    }
}

TEST(ReplyStatistics, TTLOfZeroOrLessKeepsWhatTheRowHeld)
{
    const TTLGuess before{64, QStringLiteral("Unix-Like"), QStringLiteral("Linux16"), 7};
    // With a previous guess, that guess is kept and only the hops are recomputed from its initial
    // 64: 64 for a TTL of 0 and 67 for -3. Without one, a TTL of 0 gives 0 hops.
    for (const std::int64_t ttl : {0, -3}) {
        const TTLGuess g = TTLToOS(ttl, before);
        EXPECT_EQ(g.InitialTTL, 64);
        EXPECT_EQ(g.SystemText, QStringLiteral("Unix-Like"));
        EXPECT_EQ(g.IconKey, QStringLiteral("Linux16"));
        EXPECT_EQ(g.Hops, 64 - ttl);
    }
    EXPECT_EQ(TTLToOS(0).Hops, 0);
}

TEST(ReplyStatistics, JitterAndTotalCountUnsetSamplesAsTheyStand)
{
    struct Case {
        Samples MS;
        std::int64_t Jitter;
        std::int64_t Total;
    };
    // Jitter adds the gaps between the absolute values of neighbouring samples, so an unset -1
    // counts as 1. For 10,30 that gives 20 + 29 + 0 = 49. The total adds the raw values, so each
    // unset slot takes 1 off: 10 + 30 - 1 - 1 = 38.
    const Case cases[] = {
        {{10, -1, -1, -1}, 9, 7},    // one sample of t: jitter t - 1, total t - 3
        {{0, -1, -1, -1}, 1, -3},    // t = 0
        {{10, 30, -1, -1}, 49, 38},
        {{45, -1, -1, -1}, 44, 42},
        {{5, 9, 2, 20}, 4 + 7 + 18, 36},
        {{-1, -1, -1, -1}, 0, -4},
        {{-5, 5, -5, 5}, 0, 0},      // absolute values first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PingJitter(c.MS), c.Jitter) << c.MS[0] << "," << c.MS[1] << "," << c.MS[2] << "," << c.MS[3];
        EXPECT_EQ(SampleTotal(c.MS), c.Total) << c.MS[0] << "," << c.MS[1] << "," << c.MS[2] << "," << c.MS[3];
    }
}

TEST(ReplyStatistics, WiFiGuessFromReplyTimesAndFailures)
{
    struct Case {
        const char* Name;
        std::vector<std::int64_t> Replies; // successes in order
        std::int64_t Failures;
        std::int64_t Score;
        const char* Text;
        const char* Icon;
    };
    // A negative score reads as Ethernet and a positive one as WiFi, the percent being its size. A
    // score of 0 reads "Unsure". The question mark shows at 16, 20 and 25 but not at 75 or above.
    const Case cases[] = {
        {"one quick reply", {10}, 0, -100, "Ethernet (100%)", "Ethernet16"},
        {"one reply of 45 ms", {45}, 0, 25, "WiFi? (25%)", "wi-fi"},
        {"10 then 30 ms", {10, 30}, 0, -100, "Ethernet (100%)", "Ethernet16"},
        {"one slow reply", {200}, 0, 225, "WiFi (225%)", "wi-fi"},
        {"80 ms after two failures", {80}, 2, 225, "WiFi (225%)", "wi-fi"},
        {"one reply of 65 ms", {65}, 0, 75, "WiFi (75%)", "wi-fi"},
        {"wired guess on slower replies weakens with failures", {25, 30}, 1, -16, "Ethernet? (16%)", "Ethernet16"},
        {"wired guess on quick replies stays", {10}, 3, -100, "Ethernet (100%)", "Ethernet16"},
        {"later replies above the first, no sign at all", {30, 40}, 0, 0, "Unsure", "Unknown16"},
        {"nothing either way, with failures", {30, 40}, 2, 20, "WiFi? (20%)", "wi-fi"},
    };
    for (const Case& c : cases) {
        HostReplyCells cells;
        HostReplyStatistics stats;
        int n = 0;
        for (const std::int64_t ms : c.Replies)
            stats = TakeSuccess(cells, {64, ms, 32}, ++n, c.Failures);
        EXPECT_EQ(stats.WiFi.Score, c.Score) << c.Name;
        EXPECT_EQ(stats.WiFi.Text, QLatin1String(c.Text)) << c.Name;
        EXPECT_EQ(stats.WiFi.IconKey, QLatin1String(c.Icon)) << c.Name;
    }
}

TEST(ReplyStatistics, TakeSuccessKeepsTheHostsCells)
{
    HostReplyCells cells;
    HostReplyStatistics first = TakeSuccess(cells, {57, 10, 32}, 1, 0);
    EXPECT_EQ(cells.MS, (Samples{10, -1, -1, -1}));
    EXPECT_EQ(cells.HighMS, 10);
    EXPECT_EQ(cells.LowMS, 10);
    EXPECT_EQ(first.Range, 0);
    EXPECT_EQ(first.NewHigh, 10);
    EXPECT_EQ(first.Jitter, 9);
    EXPECT_EQ(first.Total, 7);
    EXPECT_EQ(first.TTL.Hops, 7);

    // A time of 4 is no new high, so NewHigh is 0, and the range becomes 10 - 4 = 6.
    HostReplyStatistics second = TakeSuccess(cells, {57, 4, 1}, 2, 0);
    EXPECT_EQ(cells.MS, (Samples{10, 4, -1, -1}));
    EXPECT_EQ(second.NewHigh, 0);
    EXPECT_EQ(cells.LowMS, 4);
    EXPECT_EQ(second.Range, 6);
    EXPECT_EQ(cells.BiggestSize, 32);

    // Successes past the fourth store no sample but still count in the extremes.
    TakeSuccess(cells, {57, 3, 64}, 5, 0);
    EXPECT_EQ(cells.MS, (Samples{10, 4, -1, -1}));
    EXPECT_EQ(cells.LowMS, 3);
    EXPECT_EQ(cells.BiggestSize, 64);
}

TEST(ReplyStatistics, SweepReplyTimesAndEchoTimeout)
{
    SweepReplyTimes times;
    struct Step {
        std::int64_t Ms;
        bool First;
        bool Local;
        bool Lowest, Highest;
        std::int64_t LowestFirst, LowestAll, HighestAll, Timeout;
    };
    // The time-out is twice the highest reply but never below 1500 or smaller than before: 300
    // keeps 1500 and 900 lifts it to 1800. Replies from the own address change nothing, and only
    // first replies move LowestFirstReplyTime.
    const Step steps[] = {
        {300, true, false, true, true, 300, 300, 300, 1500},   // 600 is not above 1500
        {900, false, false, false, true, 300, 300, 900, 1800},
        {200, false, false, true, false, 300, 200, 900, 1800}, // never shrinks
        {1, true, true, false, false, 300, 200, 900, 1800},    // own address: no change
        {5000, true, true, false, false, 300, 200, 900, 1800},
        {150, true, false, true, false, 150, 150, 900, 1800},
    };
    for (const Step& s : steps) {
        const ReplyTimeChanges changes = TakeReplyTime(times, s.Ms, s.First, s.Local);
        EXPECT_EQ(changes.Lowest, s.Lowest) << s.Ms;
        EXPECT_EQ(changes.Highest, s.Highest) << s.Ms;
        EXPECT_EQ(times.LowestFirstReplyTime, s.LowestFirst) << s.Ms;
        EXPECT_EQ(times.LowestReplyTime, s.LowestAll) << s.Ms;
        EXPECT_EQ(times.HighestReplyTime, s.HighestAll) << s.Ms;
        EXPECT_EQ(times.EchoTimeoutMs, s.Timeout) << s.Ms;
    }
}

} // namespace
