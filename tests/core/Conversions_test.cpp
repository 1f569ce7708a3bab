/*
 * Pins the numeric conversions with literal cases: Val reads whatever number leads a text,
 * ParseNumber wants the whole text to be one, the integer conversions and IntDiv and Mod round
 * half to even before range and divisor checks, and NumberText turns doubles into short text. An
 * empty optional is the failure result throughout.
 */
#include "core/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Conversions, ValReadsTheLeadingNumber)
{
    struct Case {
        const char16_t* Text;
        double Expected;
    };
    // D is an exponent marker like E (2D2 is 200), an exponent with no digits is dropped (5E+ is
    // 5), tabs and newlines count as blanks (3, 4, 5 give 345), and a second sign or second point
    // ends the number.
    const Case cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"25", 25},
        {u"  1615 198th Street", 1615198}, // blanks inside are skipped
        {u"-5x", -5},
        {u"+7", 7},
        {u"--5", 0},
        {u".5", 0.5},
        {u"-.5", -0.5},
        {u"1.2.3", 1.2},
        {u"1e3", 1000},
        {u"2D2", 200},
        {u"5E", 5},
        {u"5E+", 5},
        {u"3\t4\n5", 345},
        {u"&H10", 16},
        {u"&hff", 255},
        {u"&HFFFF", -1},       // four hex digits are a 16-bit value
        {u"&H10000", 65536},   // more digits a 32-bit one
        {u"&HFFFFFFFF", -1},
        {u"&O17", 15},
        {u"&O177777", -1},
        {u"&H", 0},
        {u"&Hxyz", 0},
        {u"1e999", 0}, // overflow reads as nothing
        {u"١٢", 0},   // only ASCII digits count
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Conv::Val(QString::fromUtf16(c.Text)), c.Expected) << QString::fromUtf16(c.Text).toStdString();
}

TEST(Conversions, ParseNumberNeedsTheWholeText)
{
    // Blanks around the number are allowed but not inside it, unlike Val; leftover characters, a
    // bare prefix or an overflow all give an empty result.
    EXPECT_EQ(Conv::ParseNumber(u" 12 "), 12.0);
    EXPECT_EQ(Conv::ParseNumber(u"-1.5e1"), -15.0);
    EXPECT_EQ(Conv::ParseNumber(u"&H1F"), 31.0);
    EXPECT_FALSE(Conv::ParseNumber(u""));
    EXPECT_FALSE(Conv::ParseNumber(u"  "));
    EXPECT_FALSE(Conv::ParseNumber(u"12x"));
    EXPECT_FALSE(Conv::ParseNumber(u"1 2"));
    EXPECT_FALSE(Conv::ParseNumber(u"x"));
    EXPECT_FALSE(Conv::ParseNumber(u"&H"));
    EXPECT_FALSE(Conv::ParseNumber(u"1e999"));
}

TEST(Conversions, IntegerConversionsRoundHalfToEven)
{
    struct Case {
        double In;
        double Rounded;
    };
    // Ties go to the even neighbour, 2.5 to 2 and 3.5 to 4, on both sides of zero; other values
    // round to nearest, so -0.6 gives -1.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.6, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Conv::RoundHalfEven(c.In), c.Rounded) << c.In;

    // ToInt16 rounds first and then checks the range: 32767.5 fails, while -32768.5 ties to the
    // even -32768 and passes.
    EXPECT_EQ(Conv::ToInt16(32767.4), 32767);
    EXPECT_FALSE(Conv::ToInt16(32767.5)); // rounds to 32768
    EXPECT_EQ(Conv::ToInt16(-32768.5), -32768);
    EXPECT_FALSE(Conv::ToInt16(NAN));
    EXPECT_EQ(Conv::ToInt32(2147483647.0), 2147483647);
    EXPECT_FALSE(Conv::ToInt32(2147483648.0));
}

TEST(Conversions, IntegerDivisionAndModRoundTheirOperands)
{
    // Both operands are rounded half to even before a division that truncates, so 90061 / 86400
    // gives 1.
    EXPECT_EQ(Conv::IntDiv(7, 2), 3);
    EXPECT_EQ(Conv::IntDiv(-7, 2), -3);  // truncates toward zero
    EXPECT_EQ(Conv::IntDiv(2.5, 1), 2);  // 2.5 rounds to 2 first
    EXPECT_EQ(Conv::IntDiv(3.5, 1), 4);
    EXPECT_EQ(Conv::IntDiv(90061, 86400), 1);
    EXPECT_FALSE(Conv::IntDiv(1, 0.4)); // divisor rounds to 0
    // -2147483648 / -1 would be 2147483648, one past the Int32 maximum, so it fails, while Mod of
    // the same pair below is 0.
    EXPECT_FALSE(Conv::IntDiv(-2147483648.0, -1));

    EXPECT_EQ(Conv::Mod(7, 3), 1);
    EXPECT_EQ(Conv::Mod(-7, 3), -1); // sign of the dividend
    EXPECT_EQ(Conv::Mod(7, -3), 1);
    EXPECT_EQ(Conv::Mod(10.5, 3), 1); // 10.5 rounds to 10
    EXPECT_EQ(Conv::Mod(-2147483648.0, -1), 0);
    EXPECT_FALSE(Conv::Mod(5, 0));

    // Int floors, taking -2.5 to -3, while Fix truncates toward zero, taking it to -2.
    EXPECT_EQ(Conv::Int(-2.5), -3);
    EXPECT_EQ(Conv::Fix(-2.5), -2);
}

TEST(Conversions, NumberText)
{
    // 0.1 + 0.2 comes out as 0.3 rather than its long binary form, and large values use E+
    // notation.
    EXPECT_EQ(Conv::NumberText(0), u"0");
    EXPECT_EQ(Conv::NumberText(1.5), u"1.5");
    EXPECT_EQ(Conv::NumberText(-42), u"-42");
    EXPECT_EQ(Conv::NumberText(0.1 + 0.2), u"0.3");
    EXPECT_EQ(Conv::NumberText(1e20), u"1E+20");
}
