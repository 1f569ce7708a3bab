#include "core/NumberHelpers.h"

#include "core/Conversions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

namespace NumberHelpers {
namespace {

std::mt19937_64 SeededGenerator()
{
    try {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    } catch (...) {
        // No entropy source: the clock still gives each thread a different sequence.
        return std::mt19937_64(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
}

std::mt19937_64& Generator()
{
    thread_local std::mt19937_64 generator = SeededGenerator();
    return generator;
}

// A colour channel: byte `shift` / 8 of a 0x00BBGGRR colour.
int Channel(std::int32_t colour, int shift)
{
    return static_cast<int>((static_cast<std::uint32_t>(colour) >> shift) & 0xFFu);
}

int BlendChannel(int start, int end, std::int32_t steps, std::int32_t index)
{
    // Single precision throughout, each operation on its own, so no fused or wider arithmetic
    // moves a channel across a rounding half.
    float step = static_cast<float>(std::abs(end - start)) / static_cast<float>(steps);
    if (end < start)
        step = -step;
    const float offset = static_cast<float>(index) * step;
    const float value = static_cast<float>(start) + offset;
    const double rounded = Conv::RoundHalfEven(static_cast<double>(value));
    return static_cast<int>(std::clamp(rounded, 0.0, 255.0));
}

QString TwoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

} // namespace

std::int32_t RandomBetween(std::int32_t low, std::int32_t high)
{
    const std::int64_t span = static_cast<std::int64_t>(high) - low + 1;
    const double fraction = std::uniform_real_distribution<double>(0.0, 1.0)(Generator());
    std::int64_t offset = static_cast<std::int64_t>(std::floor(fraction * static_cast<double>(span)));
    // high below low gives a span of 0 or less: the result then lies between high + 1 and low.
    if (span > 0)
        offset = std::clamp<std::int64_t>(offset, 0, span - 1);
    else
        offset = std::clamp<std::int64_t>(offset, span, 0);
    return static_cast<std::int32_t>(low + offset);
}

std::int32_t GradientColor(std::int32_t steps, std::int32_t startColour, std::int32_t endColour, std::int32_t index)
{
    if (steps == 0)
        return 0;
    std::int32_t colour = 0;
    for (int shift : {0, 8, 16}) {
        const int channel = BlendChannel(Channel(startColour, shift), Channel(endColour, shift), steps, index);
        colour |= channel << shift;
    }
    return colour;
}

std::optional<std::int16_t> RoundedMod(double a, std::int32_t b)
{
    const double dividend = std::floor(a + 0.5);
    const double divisor = std::floor(static_cast<double>(b) + 0.5);
    if (!std::isfinite(dividend) || divisor == 0.0)
        return std::nullopt;
    // fmod is exact and keeps the dividend's sign: A - B * trunc(A / B).
    return Conv::ToInt16(std::fmod(dividend, divisor));
}

QString SecondsToDuration(double seconds, bool showSeconds, bool forceHours, bool spaced)
{
    constexpr double LargestCounted = 9.0e15; // whole seconds stay exact in a double below 2^53
    if (!std::isfinite(seconds) || std::fabs(seconds) > LargestCounted)
        return QString();

    QString text;
    if (seconds < 0) {
        text += u'-';
        seconds = -seconds;
    }
    // Every part below divides the same whole number of seconds, so 59.6 s reads 01m00s rather
    // than a minute and sixty seconds.
    auto s = static_cast<std::int64_t>(Conv::RoundHalfEven(seconds));
    const QString blank = spaced ? QStringLiteral(" ") : QString();

    if (s >= 86400) {
        const std::int64_t days = s / 86400;
        text += TwoDigits(days) + u'd';
        s -= days * 86400;
    }
    if (s >= 3600 || forceHours) {
        const std::int64_t hours = s / 3600;
        text += TwoDigits(hours) + u'h' + blank;
        s -= hours * 3600;
    }
    const std::int64_t minutes = s / 60;
    text += TwoDigits(minutes) + u'm' + blank;
    s -= minutes * 60;
    if (showSeconds)
        text += TwoDigits(s) + u's';
    return text;
}

} // namespace NumberHelpers
