/*
 * Tests the DateHelpers text conversions: YYYYMMDD and YYMMDD text parsed into an OleDate, and an
 * OleDate formatted as YYMMDD. A month or day out of range rolls over as date arithmetic would. A
 * non-digit, too few characters or a year before 100 gives OleDate::Zero().
 */
#include "core/DateHelpers.h"

#include <gtest/gtest.h>

namespace {

// Dereferences FromParts' result unchecked, so it is only called with parts that form a real date.
OleDate Date(int year, int month, int day)
{
    return *OleDate::FromParts(year, month, day);
}

} // namespace

TEST(DateHelpers, DateFromYYYYMMDDCarriesLikeDateArithmetic)
{
    struct Case {
        const char* Text;
        OleDate Expected;
    };
    // Rolled cases traced: February 2026 has 28 days, so "20260231" is 3 days past 28 February,
    // giving 3 March; day 0 of January is the day before 1 January, giving 31 December 2025.
    const Case cases[] = {
        {"20261214", Date(2026, 12, 14)},
        {"20261301", Date(2027, 1, 1)},   // month 13
        {"20260231", Date(2026, 3, 3)},   // 31 February
        {"20260100", Date(2025, 12, 31)}, // day 0
        {"19000101", Date(1900, 1, 1)},
        {"2026x214", OleDate::Zero()},
        {"2026121x", OleDate::Zero()},
        {"", OleDate::Zero()},
        {"00991231", OleDate::Zero()},     // before the year 100
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateHelpers::DateFromYYYYMMDD(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
}

TEST(DateHelpers, DateToYYMMDD)
{
    EXPECT_EQ(DateHelpers::DateToYYMMDD(Date(2026, 12, 14)), QStringLiteral("261214"));
    EXPECT_EQ(DateHelpers::DateToYYMMDD(Date(2001, 2, 3)), QStringLiteral("010203"));
    EXPECT_EQ(DateHelpers::DateToYYMMDD(*OleDate::FromParts(2026, 12, 14, 23, 59, 59)), QStringLiteral("261214"));
    // The zero date formats as "991230", so formatting does not treat Zero as empty.
    EXPECT_EQ(DateHelpers::DateToYYMMDD(OleDate::Zero()), QStringLiteral("991230"));
    // A value of 1e9 days is beyond any formattable year and gives an empty string.
    EXPECT_EQ(DateHelpers::DateToYYMMDD(OleDate(1e9)), QString());
}

TEST(DateHelpers, DateFromYYMMDDIsInThisCentury)
{
    struct Case {
        const char* Text;
        OleDate Expected;
    };
    // Two-digit years land in 2000–2099: "991231" is 2099, not 1999. "261232" is day 32 of
    // December, which rolls to 1 January 2027.
    const Case cases[] = {
        {"991231", Date(2099, 12, 31)},
        {"000101", Date(2000, 1, 1)},
        {"261232", Date(2027, 1, 1)},
        {"261300", Date(2026, 12, 31)},
        {"26121", OleDate::Zero()},     // fewer than six characters
        {"2612x1", OleDate::Zero()},
        {"26121412", Date(2026, 12, 14)}, // characters beyond the sixth are not read
        {"", OleDate::Zero()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateHelpers::DateFromYYMMDD(QString::fromLatin1(c.Text)), c.Expected) << c.Text;
    // Parsing then formatting a valid six-digit date gives back the same text.
    EXPECT_EQ(DateHelpers::DateToYYMMDD(DateHelpers::DateFromYYMMDD(QStringLiteral("261214"))),
              QStringLiteral("261214"));
}
