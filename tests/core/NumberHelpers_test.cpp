/*
 * Pins down small numeric helpers: bounded random integers, per-channel colour blending, a
 * rounding modulus that reports failure as an empty optional, and a formatter for days, hours,
 * minutes and seconds. Most tests are tables of inputs with their expected results, chosen at the
 * edges of rounding, clamping and range.
 */
#include "core/NumberHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

TEST(NumberHelpers, RandomBetweenStaysWithinItsBounds)
{
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(NumberHelpers::RandomBetween(1, 1), 1);

    // 2000 draws from six values make it practically impossible to miss one by chance, so the size
    // of the set shows that both bounds can come up.
    std::set<std::int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t value = NumberHelpers::RandomBetween(-2, 3);
        ASSERT_GE(value, -2);
        ASSERT_LE(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u); // both ends are reached

    // The widest range: high - low + 1 does not fit 32 bits.
    constexpr auto Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto Highest = std::numeric_limits<std::int32_t>::max();
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 200; ++i) {
        const std::int32_t value = NumberHelpers::RandomBetween(Lowest, Highest);
        negative = negative || value < 0;
        positive = positive || value > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(NumberHelpers, RandomBetweenGivesNewNumbersInQuickSuccession)
{
    // Calls within one clock tick must not repeat the same number.
    std::set<std::int32_t> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(NumberHelpers::RandomBetween(0, 1000000000));
    // Allowing up to four repeats keeps chance collisions in a range of a billion from failing the
    // test.
    EXPECT_GT(seen.size(), 95u);
}

TEST(NumberHelpers, RandomBetweenWithHighBelowLowStaysBetweenThem)
{
    for (int i = 0; i < 200; ++i) {
        // With the bounds reversed, results stay between them but never equal the lower one: only
        // 6 to 10 are accepted.
        const std::int32_t value = NumberHelpers::RandomBetween(10, 5);
        EXPECT_GE(value, 6);
        EXPECT_LE(value, 10);
    }
}

TEST(NumberHelpers, GradientColorBlendsEachChannel)
{
    // Colours are read as 0xBBGGRR, so red lies in the low byte and blue in the third byte.
    constexpr std::int32_t Red = 0x0000FF;
    constexpr std::int32_t Blue = 0xFF0000;
    constexpr std::int32_t Green = 0x00FF00;
    struct Case {
        std::int32_t Steps, Start, End, Index, Expected;
    };
    // Each channel is start + (end - start) * index / steps, rounded half to even and held within
    // 0 to 255. For example, 4 steps at index 1 from green 255 to 0 gives 255 - 63.75 = 191.25,
    // which is written as 0xBF.
    const Case cases[] = {
        {0, Red, Blue, 0, 0},               // no steps: black
        {100, Red, Blue, 0, Red},
        {100, Red, Blue, 100, Blue},
        {100, Red, Blue, 50, 0x800080},     // 127.5 in single precision rounds to 128 on both
        {100, 0x000000, Red, 50, 0x000080},
        {4, 0x000000, Green, 1, 0x004000},  // 63.75 -> 64
        {4, Green, 0x000000, 1, 0x00BF00},  // 191.25 -> 191
        {2, 0x000000, 0x030303, 1, 0x020202}, // 1.5 -> 2
        {2, 0x000000, 0x050505, 1, 0x020202}, // 2.5 -> 2: halves go to even
        {100, Red, Blue, 200, Blue},        // beyond the end: channels held within 0 to 255
        {100, Red, Blue, -50, Red},
        {-4, 0x000000, Green, 1, 0x000000}, // negative steps walk the other way, held at 0
        {3, static_cast<std::int32_t>(0xFF123456), 0x123456, 3, 0x123456}, // the top byte is ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberHelpers::GradientColor(c.Steps, c.Start, c.End, c.Index), c.Expected)
            << "steps=" << c.Steps << " index=" << c.Index;
}

TEST(NumberHelpers, RoundedModKeepsTheSignOfTheDividend)
{
    struct Case {
        double A;
        std::int32_t B;
        std::optional<std::int16_t> Expected;
    };
    // The dividend is rounded half up before the remainder is taken, and the result keeps the
    // dividend's sign. A zero divisor, NaN, or a remainder outside 16 bits gives no value; for
    // example, 100000 mod 50001 leaves 49999.
    const Case cases[] = {
        {7, 3, 1},
        {-7, 3, -1},
        {7, -3, 1},
        {7.5, 3, 2},       // a rounds half up: 8
        {2.5, 2, 1},       // 3
        {-2.5, 2, 0},      // -2
        {6.4, 3, 0},
        {254, 254, 0},
        {100000, 70000, 30000},
        {100000, 50001, std::nullopt}, // 49999 does not fit 16 bits
        {1, 0, std::nullopt},
        {0.4, 0, std::nullopt},
        {std::nan(""), 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberHelpers::RoundedMod(c.A, c.B), c.Expected) << c.A << " mod " << c.B;
}

TEST(NumberHelpers, SecondsToDurationWritesTwoDigitParts)
{
    struct Case {
        double Seconds;
        bool ShowSeconds, ForceHours, Spaced;
        const char* Expected;
    };
    // Seconds are rounded half to even before they are split, so a carry can never leave 60 in a
    // part: 59.6 becomes 60 and reads 01m00s. Days appear only when nonzero, hours when nonzero or
    // forced, and minutes always. Spacing adds a blank after hours and minutes but not after days.
    // A negative value keeps its minus sign even when it rounds to zero. Worked example: 4e9
    // seconds is 46296 days with 25600 seconds left, which is 07h06m40s.
    const Case cases[] = {
        {3725, true, false, false, "01h02m05s"},
        {59, true, false, false, "00m59s"},
        {90061, true, false, false, "01d01h01m01s"},
        {3725, true, false, true, "01h 02m 05s"},
        {90061, true, false, true, "01d01h 01m 01s"},   // no blank after days
        {3600, true, false, false, "01h00m00s"},
        {3599, true, false, false, "59m59s"},
        {0, true, false, false, "00m00s"},
        {-61, true, false, false, "-01m01s"},
        {59, true, true, false, "00h00m59s"},
        {307, true, false, false, "05m07s"},
        {3725, false, false, false, "01h02m"},
        {3725, false, false, true, "01h 02m "},
        {86400, true, false, false, "01d00m00s"},       // hours only when one is left or forced
        {86400, true, true, false, "01d00h00m00s"},
        {100 * 86400, false, false, false, "100d00m"},
        {2.5, true, false, false, "00m02s"},            // halves to even
        {3.5, true, false, false, "00m04s"},
        {59.6, true, false, false, "01m00s"},           // never "01m60s"
        {3599.6, true, true, false, "01h00m00s"},       // never "01h60m00s"
        {86399.6, true, false, false, "01d00m00s"},
        {-0.4, true, false, false, "-00m00s"},
        {4e9, true, false, false, "46296d07h06m40s"},   // beyond 32-bit seconds
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberHelpers::SecondsToDuration(c.Seconds, c.ShowSeconds, c.ForceHours, c.Spaced),
                  QString::fromUtf8(c.Expected))
            << c.Seconds;
}

TEST(NumberHelpers, SecondsToDurationGivesNothingForUncountableValues)
{
    // Values that cannot become a count of days give an empty text instead of a wrapped number.
    EXPECT_EQ(NumberHelpers::SecondsToDuration(std::nan(""), true, false, false), QString());
    EXPECT_EQ(NumberHelpers::SecondsToDuration(INFINITY, true, false, false), QString());
    EXPECT_EQ(NumberHelpers::SecondsToDuration(-1e300, true, false, false), QString());
}
