/*
 * Moves the sweep's speed value to half the lowest first-reply time and formats the slider's
 * tooltip, label and flash interval. AutoAdjustSpeed keeps no state and returns the change for the
 * caller to apply.
 */
#include "ping/SweepSpeed.h"

#include <algorithm>
#include <cmath>

namespace SweepSpeed {

namespace {

std::int64_t Half(std::int64_t ms, Rounding rounding)
{
    // Truncation halves 7 to 3; otherwise 5 becomes 2 (2.5 goes to even) and 7 becomes 4.
    if (rounding == Rounding::TowardZero)
        return ms / 2;
    // std::nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(ms) / 2.0));
}

bool AtLimit(const SpeedRule& rule, std::int64_t speed)
{
    return rule.Lowers ? speed <= rule.StopAtOrBeyond : speed >= rule.StopAtOrBeyond;
}

} // namespace

std::optional<SpeedChange> AutoAdjustSpeed(const SpeedInputs& in)
{
    const std::int64_t m = in.LowestFirstReplyTime;
    const std::int64_t s = in.SpeedValue;
    if (!in.AutoSpeedOn || m >= NoReplyYet || s == m)
        return std::nullopt;

    const bool lowers = m < s;
    const auto rule = std::find_if(SpeedRules.begin(), SpeedRules.end(),
                                   [lowers](const SpeedRule& r) { return r.Lowers == lowers; });
    if (rule == SpeedRules.end() || AtLimit(*rule, s))
        return std::nullopt;

    SpeedChange change;
    // Halving 1 gives 0 in either mode, hence the floor of 1.
    change.SpeedValue = std::max<std::int64_t>(1, Half(m, rule->Halving));
    // Lowering from 100 with m = 40 always moves the slider to 20; raising moves it only once the
    // time-out differs from its start value.
    change.MoveSlider = rule->Slider == SliderFollows::Always || in.EchoTimeoutMs != in.InitialTimeoutMs;
    return change;
}

QString SliderToolTip(int sliderValue)
{
    return QString::number(sliderValue);
}

int FlashIntervalForSlider(int sliderValue)
{
    return sliderValue + FlashIntervalOverSlider;
}

QString SpeedLabelText(int sliderValue)
{
    return QString::number(sliderValue) + QStringLiteral("ms");
}

bool SliderTakes(std::int64_t speedValue)
{
    return speedValue >= SliderMinimum && speedValue <= SliderMaximum;
}

} // namespace SweepSpeed
