#pragma once
// Number routines the subsystems share: random whole numbers, colour blends, a rounded remainder
// and compact duration texts.

#include <QString>
#include <cstdint>
#include <optional>

namespace NumberHelpers {

// A random whole number from low to high, both included. Each thread draws from its own generator,
// seeded once, so calls in quick succession give independent numbers.
std::int32_t RandomBetween(std::int32_t low, std::int32_t high);

// The colour at `index` of a straight-line blend over `steps` steps from `startColour` to
// `endColour` (colours 0x00BBGGRR). Each channel moves by a single-precision step, is rounded half
// to even and held within 0 to 255. 0 (black) when `steps` is 0.
std::int32_t GradientColor(std::int32_t steps, std::int32_t startColour, std::int32_t endColour, std::int32_t index);

// A mod B with the sign of A, where A = floor(a + 0.5) and B = floor(b + 0.5). nullopt when B is 0,
// a is not finite or the remainder does not fit 16 bits.
std::optional<std::int16_t> RoundedMod(double a, std::int32_t b);

// A compact duration such as "01h02m05s": optional days ("01d"), hours when there is at least one
// or `forceHours` is set, always minutes, and the seconds with `showSeconds`; each part at least
// two digits. `spaced` puts a blank after the hours and minutes. Negative durations get a leading
// "-". Seconds are rounded half to even before splitting, so no part ever reads 60. Empty for a
// value that is not finite or too large to count.
QString SecondsToDuration(double seconds, bool showSeconds, bool forceHours, bool spaced);

} // namespace NumberHelpers
