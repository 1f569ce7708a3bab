/*
 * Checks the rule that sets the ping speed from the lowest first reply, and the slider helpers
 * around it. AutoAdjustSpeed takes one SpeedInputs and returns a change only when the speed should
 * move, aiming at half the lowest first reply. The convergence test feeds each returned speed back
 * in, as repeated sweeps would, to show that the rule settles. The slider tests pin its texts, its
 * flash interval and the range it accepts.
 */
#include "ping/SweepSpeed.h"

#include <gtest/gtest.h>

using namespace SweepSpeed;

namespace {

TEST(SweepSpeed, AutoAdjustSpeedFollowsHalfTheLowestFirstReply)
{
    struct Case {
        const char* Name;
        SpeedInputs In;
        std::optional<std::int64_t> Speed; // nullopt: unchanged
        bool MoveSlider;
    };
    // Raising truncates the half (11 gives 5), and only speeds below 500 rise. Lowering rounds the
    // half to even (5 gives 2, 7 gives 4), and only speeds above 2 fall. Either way the result is
    // at least 1. In every lowering case the slider moves; a raise moves it only when the fourth
    // input exceeds the fifth.
    const Case cases[] = {
        {"no reply yet", {true, NoReplyYet, 1, 1500, 1500}, std::nullopt, false},
        {"automatic speed off", {false, 10, 1, 1500, 1500}, std::nullopt, false},
        {"already equal", {true, 40, 40, 1500, 1500}, std::nullopt, false},
        {"raise, time-out not raised: slider stays", {true, 10, 1, 1500, 1500}, 5, false},
        {"raise, time-out raised: slider follows", {true, 10, 1, 1800, 1500}, 5, true},
        {"raise truncates", {true, 11, 1, 1500, 1500}, 5, false},
        {"raise never below 1", {true, 1, 0, 1500, 1500}, 1, false},
        {"499 may still rise", {true, 1200, 499, 2400, 1500}, 600, true},
        {"500 is never raised", {true, 1200, 500, 2400, 1500}, std::nullopt, false},
        {"lower to half of 5, halves to even", {true, 5, 40, 1500, 1500}, 2, true},
        {"lower to half of 7, halves to even", {true, 7, 40, 1500, 1500}, 4, true},
        {"lower to half of 1: at least 1", {true, 1, 40, 1500, 1500}, 1, true},
        {"lower to half of 6", {true, 6, 40, 1500, 1500}, 3, true},
        {"3 may still fall", {true, 2, 3, 1500, 1500}, 1, true},
        {"2 is never lowered", {true, 1, 2, 1500, 1500}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::optional<SpeedChange> change = AutoAdjustSpeed(c.In);
        ASSERT_EQ(change.has_value(), c.Speed.has_value()) << c.Name;
        if (change) {
            EXPECT_EQ(change->SpeedValue, *c.Speed) << c.Name;
            EXPECT_EQ(change->MoveSlider, c.MoveSlider) << c.Name;
        }
    }
}

TEST(SweepSpeed, RuleConvergesOnHalfTheFirstReply)
{
    // With a first reply of 10 the target is 5; each change in the table above jumps straight to
    // the target, so once 5 is reached, later runs return nothing.
    SpeedInputs in{true, 10, StartSpeed, 1500, 1500};
    for (int run = 0; run < 5; ++run)
        if (const auto change = AutoAdjustSpeed(in))
            in.SpeedValue = change->SpeedValue;
    // Once at half the first reply the speed stays there, run after run.
    EXPECT_EQ(in.SpeedValue, 5);
}

TEST(SweepSpeed, SliderTextsAndRange)
{
    EXPECT_EQ(SliderToolTip(37), QStringLiteral("37"));
    // Slider position 8 gives a flash interval of 32, and the speed label is the number followed
    // by ms.
    EXPECT_EQ(FlashIntervalForSlider(8), 32);
    EXPECT_EQ(SpeedLabelText(5), QStringLiteral("5ms"));
    // The slider accepts 1 to 500 inclusive, so a raised speed of 600, as in the table, lies
    // beyond it.
    EXPECT_TRUE(SliderTakes(1));
    EXPECT_TRUE(SliderTakes(500));
    EXPECT_FALSE(SliderTakes(0));
    EXPECT_FALSE(SliderTakes(600));
}

} // namespace
