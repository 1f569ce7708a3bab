// The playback of the scores, step by step against a fake clock.

#include "export/ScoreAnimation.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Steps until the playback ends; the clock moves by the interval in force at each step.
std::vector<ScoreAnimation::Step> Play(ScoreAnimation& a, FakeClock& clock, int limit = 100000)
{
    // Each step first moves the clock by the interval the animation asked for, so every Advance
    // sees exactly one interval passed. The limit stops a playback that never reports itself
    // finished from looping forever.
    std::vector<ScoreAnimation::Step> steps;
    while (a.Running() && limit-- > 0) {
        clock.Advance(a.IntervalMs());
        steps.push_back(a.Advance(clock.NowMs()));
    }
    return steps;
}

TEST(ScoreAnimation, NothingToCountEndsAtTheFirstStep)
{
    FakeClock clock;
    ScoreAnimation a;
    // Start takes the target counts, the earlier counts to start from, the number of rows and the
    // start time. With nothing to count, the first step must already report Finished and switch to
    // the finished interval.
    a.Start({}, {}, 0, clock.NowMs());
    const auto steps = Play(a, clock);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].Finished);
    EXPECT_EQ(a.IntervalMs(), ScoreAnimation::FinishedIntervalMs);
}

TEST(ScoreAnimation, CountsEveryLabelToItsTargetAndStopsExactly)
{
    FakeClock clock;
    ScoreAnimation a;
    const ScoreCounts targets{137, 3, 4, 5, 6, 7, 18};
    a.Start(targets, {}, 0, clock.NowMs());
    Play(a, clock);
    EXPECT_EQ(a.Shown(), targets);
}

TEST(ScoreAnimation, ScoreCountsByOneThenByThreeAfterThreeSeconds)
{
    FakeClock clock;
    ScoreAnimation a;
    a.Start({10000, 0, 0, 0, 0, 0, 0}, {}, 0, clock.NowMs());
    std::int32_t last = 0;
    bool sawThree = false;
    while (a.Running()) {
        clock.Advance(a.IntervalMs());
        // Time since Start, which was called at the clock's first reading and was not advanced
        // before it.
        const std::int64_t elapsed = clock.NowMs() - 1'000'000;
        a.Advance(clock.NowMs());
        // How much this single step added to the score label.
        const std::int32_t by = a.Shown().EnhScore - last;
        // The last step may add less than three because counting stops exactly at the target, so
        // it is left out of the step-size check.
        if (a.Shown().EnhScore < 10000) {
            // A step adds 1 until more than ScoreByThreeAfterMs has passed, then 3.
            EXPECT_EQ(by, elapsed > ScoreAnimation::ScoreByThreeAfterMs ? 3 : 1) << elapsed;
        }
        sawThree = sawThree || by == 3;
        last = a.Shown().EnhScore;
    }
    EXPECT_TRUE(sawThree);
    EXPECT_EQ(a.Shown().EnhScore, 10000);
}

TEST(ScoreAnimation, EarlierScoreStartsTheScoreLabel)
{
    FakeClock clock;
    ScoreAnimation a;
    // The score counts from the earlier 40 toward 45, so one step after 8 ms shows 41, not 1.
    a.Start({45, 1, 0, 0, 0, 1, 1}, {40, 0, 0, 0, 0, 0, 0}, 1, clock.NowMs());
    clock.Advance(8);
    a.Advance(clock.NowMs());
    EXPECT_EQ(a.Shown().EnhScore, 41);
}

TEST(ScoreAnimation, IntervalSpeedsUpWhileTheScoreCountsOrAfterTwoSeconds)
{
    FakeClock clock;
    ScoreAnimation a;
    a.Start({0, 5, 0, 0, 0, 0, 0}, {}, 0, clock.NowMs());
    clock.Advance(8);
    a.Advance(clock.NowMs());
    EXPECT_EQ(a.IntervalMs(), ScoreAnimation::CountingIntervalMs); // only a field counter moved

    // Start is called again on the same object, so the speed-up is checked from a fresh start each
    // time.
    a.Start({0, 500, 0, 0, 0, 0, 0}, {}, 0, clock.NowMs());
    // Two seconds and one more millisecond, enough to pass the two-second threshold while the
    // field counter of 500 is still counting.
    clock.Advance(2001);
    a.Advance(clock.NowMs());
    EXPECT_EQ(a.IntervalMs(), ScoreAnimation::FastIntervalMs);

    // Only the score moves here, and that alone switches to the fast interval.
    a.Start({10, 0, 0, 0, 0, 0, 0}, {}, 0, clock.NowMs());
    clock.Advance(8);
    a.Advance(clock.NowMs());
    EXPECT_EQ(a.IntervalMs(), ScoreAnimation::FastIntervalMs);
}

TEST(ScoreAnimation, RowsAreRevealedOnePerStepButTheLast)
{
    FakeClock clock;
    ScoreAnimation a;
    // With three rows only indices 0 and 1 are revealed, and only the first reveal asks for the
    // columns to be fitted.
    a.Start({30, 3, 0, 0, 0, 3, 3}, {}, 3, clock.NowMs());
    const auto steps = Play(a, clock);
    std::vector<int> revealed;
    std::vector<bool> fits;
    for (const auto& s : steps)
        if (s.RevealIndex >= 0) {
            revealed.push_back(s.RevealIndex);
            fits.push_back(s.FitColumns);
        }
    EXPECT_EQ(revealed, (std::vector<int>{0, 1}));
    EXPECT_EQ(fits, (std::vector<bool>{true, false}));

    ScoreAnimation one;
    // With one row, every step reports -1, so nothing is revealed.
    one.Start({3, 1, 0, 0, 0, 1, 1}, {}, 1, clock.NowMs());
    for (const auto& s : Play(one, clock))
        EXPECT_EQ(s.RevealIndex, -1);
}

} // namespace
