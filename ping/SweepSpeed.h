#pragma once
// The sweep's speed value: a number of milliseconds that follows half the lowest first-reply time
// while automatic speed is on. It is shown on the speed slider and as a statistic; nothing paces
// sends by it (pacing is the pass timers and the in-flight limit).

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace SweepSpeed {

// `LowestFirstReplyTime` before any host has answered in this sweep.
inline constexpr std::int64_t NoReplyYet = 9999999;
// `SpeedValue` at every sweep start.
inline constexpr std::int64_t StartSpeed = 1;
// The slider's range: the rule never raises a speed of 500 or more, so larger values never come
// from it, and 1 is the least it sets.
inline constexpr int SliderMinimum = 1;
inline constexpr int SliderMaximum = 500;
// The flash timer runs this much slower than the slider's value until its next non-empty tick.
inline constexpr int FlashIntervalOverSlider = 24;

enum class Rounding { HalfToEven, TowardZero };
// When the slider follows a new speed: always, or only once the reply time-out has been raised
// above the start value (a slow network), so a fast one does not make it jump around.
enum class SliderFollows { Always, WhenTimeoutRaised };

// One direction of the rule. The speed moves towards half the lowest first reply, unless it is
// already at the direction's limit.
struct SpeedRule {
    bool Lowers;                // true: the lowest first reply lies below the speed
    std::int64_t StopAtOrBeyond;// no move once the speed is at or past this (<= when lowering, >= when raising)
    Rounding Halving;
    SliderFollows Slider;
};

inline constexpr std::array<SpeedRule, 2> SpeedRules{{
    {true, 2, Rounding::HalfToEven, SliderFollows::Always},
    {false, 500, Rounding::TowardZero, SliderFollows::WhenTimeoutRaised},
}};

struct SpeedInputs {
    bool AutoSpeedOn = true;
    std::int64_t LowestFirstReplyTime = NoReplyYet;
    std::int64_t SpeedValue = StartSpeed;
    std::int64_t EchoTimeoutMs = 0;
    std::int64_t InitialTimeoutMs = 0;
};

// What one run of the rule changes. When a new speed is given the "PingSpeed" statistic is
// refreshed; the slider takes the value only when MoveSlider is set.
struct SpeedChange {
    std::int64_t SpeedValue = 0;
    bool MoveSlider = false;
};

// nullopt when nothing changes: automatic speed off, no first reply yet, the speed already equal
// to the lowest first reply, or the speed at the limit of its direction.
std::optional<SpeedChange> AutoAdjustSpeed(const SpeedInputs& in);

// `SpeedSl_ShowValue`: the slider's tooltip, and the flash timer's interval for the value.
QString SliderToolTip(int sliderValue);
int FlashIntervalForSlider(int sliderValue);
// `SpeedSl_ApplyValue`: `SpeedValue` becomes the slider's value; `PingCountLB` reads this.
QString SpeedLabelText(int sliderValue);
// Whether a speed can be shown on the slider; a value outside its range is kept in `SpeedValue`
// only.
bool SliderTakes(std::int64_t speedValue);

} // namespace SweepSpeed
