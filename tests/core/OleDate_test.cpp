/*
 * Checks a date stored as days since 1899-12-30, with the time of day as the fraction. It covers
 * building a date from possibly out-of-range parts, converting to QDateTime, counting hour
 * boundaries between two dates and round-tripping ISO text. FromParts and FromIsoText return
 * optionals, so bad input shows up as an empty result.
 */
#include "core/OleDate.h"

#include <gtest/gtest.h>

TEST(OleDate, CountsDaysFromTheZeroDate)
{
    EXPECT_EQ(OleDate::FromParts(1899, 12, 30)->Value(), 0.0);
    EXPECT_EQ(OleDate::FromParts(1900, 1, 1)->Value(), 2.0);
    EXPECT_EQ(OleDate::FromParts(2000, 1, 1)->Value(), 36526.0);
    EXPECT_DOUBLE_EQ(OleDate::FromParts(2000, 1, 1, 18)->Value(), 36526.75);
    // Before the zero date the time of day stays a positive fraction.
    EXPECT_DOUBLE_EQ(OleDate::FromParts(1899, 12, 29, 6)->Value(), -1.25);
    // -1.25 splits into day -1 with a quarter day added on top, so it reads as 06:00 on 29
    // December, not 18:00 on the 28th.
    EXPECT_EQ(OleDate(-1.25).ToDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_TRUE(OleDate::Zero().IsZero());
}

TEST(OleDate, PartsCarryLikeDateArithmetic)
{
    struct Case {
        int Y, M, D;
        QDate Expected;
    };
    // Months and days outside their range carry into the neighbouring month or year, so 2024-02-30
    // becomes 2024-03-01 and day 0 is the last day of the previous month.
    const Case cases[] = {
        {2024, 13, 1, QDate(2025, 1, 1)},
        {2024, 0, 1, QDate(2023, 12, 1)},
        {2024, 2, 30, QDate(2024, 3, 1)},
        {2023, 2, 29, QDate(2023, 3, 1)},
        {2024, 3, 0, QDate(2024, 2, 29)},
        {2024, 1, -1, QDate(2023, 12, 30)},
        {2024, 25, 1, QDate(2026, 1, 1)},
    };
    for (const Case& c : cases) {
        const auto d = OleDate::FromParts(c.Y, c.M, c.D);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->ToDateTime().date(), c.Expected) << c.Y << "-" << c.M << "-" << c.D;
    }
    // Years 99 and 10000 are refused outright instead of being carried.
    EXPECT_FALSE(OleDate::FromParts(10000, 1, 1));
    EXPECT_FALSE(OleDate::FromParts(99, 12, 31));
}

TEST(OleDate, CountsHourBoundaries)
{
    const OleDate a = *OleDate::FromParts(2026, 1, 1, 10, 59, 59);
    // The count is of whole-hour marks passed, not of elapsed hours: one second across 11:00
    // counts as 1.
    EXPECT_EQ(OleDate::HourBoundariesBetween(a, a.AddSeconds(1)), 1);
    EXPECT_EQ(OleDate::HourBoundariesBetween(*OleDate::FromParts(2026, 1, 1, 10), *OleDate::FromParts(2026, 1, 1, 10, 59)),
              0);
    // 23 hours and 2 minutes can cross 24 boundaries.
    EXPECT_EQ(OleDate::HourBoundariesBetween(*OleDate::FromParts(2026, 1, 1, 0, 59), *OleDate::FromParts(2026, 1, 2, 0, 1)),
              24);
    EXPECT_EQ(OleDate::HourBoundariesBetween(*OleDate::FromParts(2026, 1, 2), *OleDate::FromParts(2026, 1, 1)), -24);
    // The zero date lies many hours back.
    EXPECT_GT(OleDate::HourBoundariesBetween(OleDate::Zero(), OleDate::Now()), 24);
}

TEST(OleDate, IsoTextRoundTrip)
{
    const OleDate d = *OleDate::FromParts(2026, 12, 14, 8, 30, 15);
    EXPECT_EQ(d.ToIsoText(), u"2026-12-14T08:30:15");
    EXPECT_EQ(OleDate::FromIsoText(d.ToIsoText()), d);
    EXPECT_EQ(OleDate::FromIsoText(OleDate::Zero().ToIsoText()), OleDate::Zero());
    EXPECT_FALSE(OleDate::FromIsoText(u"14/12/2026"_qs));
    EXPECT_FALSE(OleDate::FromIsoText(QString()));
}
