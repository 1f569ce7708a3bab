/*
 * Checks how the statistics panel is filled. StatsPanel builds the grid the way the set-up does
 * and keeps the key index from BuildStatCellIndex. StatGridUpdate looks a statistic key up in that
 * index and writes either the value passed in or the matching figure from StatisticSources into
 * the value column of its row. Keys missing from the index, or lacking a column key, write nothing
 * and return false. UpdateRate renews the pings-per-second figure in a RateBook only after more
 * than a second has passed.
 */
#include "ping/SweepStatistics.h"

#include "platform/grid/Grid.h"

#include <gtest/gtest.h>

using namespace SweepStatistics;

namespace {

// The statistics panel as its set-up leaves it: two columns and one row per statistic.
struct StatsPanel {
    Grid Stats;
    // Each panel keeps its own copy, so a test can alter or remove entries without affecting other
    // tests.
    StatCellIndex Index = BuildStatCellIndex();
    StatsPanel()
    {
        Stats.AddCol(QString::fromLatin1(LabelColumnKey));
        Stats.AddCol(QString::fromLatin1(ValueColumnKey));
        for (const Statistic& s : Statistics)
            Stats.AddRow(QString::fromLatin1(s.RowKey));
    }
    // Returns no value for a row or column key the grid lacks.
    std::optional<Value> Shown(const char* rowKey) const { return Stats.CellValue(rowKey, ValueColumnKey); }
};

TEST(SweepStatistics, EachKeyShowsItsOwnFigureWhenNoValueIsPassed)
{
    // The four figures are distinct, so a write to the wrong row would show up as the wrong
    // number.
    const StatisticSources sources{3, 870, 2, 950};
    struct Case {
        const char* Key;
        const char* Row;
        std::int32_t Shown;
    };
    const Case cases[] = {{"LowestReplyMs", "StatLabelRow1", 3},
                          {"HighestReplyMs", "StatLabelRow2", 870},
                          {"PingSpeed", "StatLabelRow3", 2},
                          {"PingsPerSec", "StatLabelRow4", 950}};
    for (const Case& c : cases) {
        StatsPanel panel;
        EXPECT_TRUE(StatGridUpdate(panel.Stats, panel.Index, QString::fromLatin1(c.Key), std::nullopt, sources)) << c.Key;
        for (const Statistic& s : Statistics) {
            // A missing row becomes non-empty text, so it fails the emptiness check below instead
            // of passing silently.
            const Value shown = panel.Shown(s.RowKey).value_or(Value(u"missing row"));
            if (QLatin1String(s.RowKey) == QLatin1String(c.Row)) {
                EXPECT_EQ(shown.ToText(), QString::number(c.Shown)) << c.Key;
            } else {
                // Every other row must stay empty, so one key writes exactly one cell.
                EXPECT_TRUE(shown.IsEmpty()) << c.Key << " wrote " << s.RowKey;
            }
        }
    }
}

TEST(SweepStatistics, PassedValueWins)
{
    StatsPanel panel;
    // The sources are empty here, yet the passed text is what appears.
    EXPECT_TRUE(StatGridUpdate(panel.Stats, panel.Index, QStringLiteral("PingsPerSec"), Value(u"n/a"), {}));
    EXPECT_EQ(panel.Shown("StatLabelRow4")->ToText(), QStringLiteral("n/a"));
}

TEST(SweepStatistics, NothingIsWrittenForUnknownOrIncompleteKeys)
{
    StatsPanel panel;
    // The test covers four refusals: an entry with an empty column key, an existing entry whose
    // column key is cleared, a key that was never indexed, and a key removed after the index was
    // built.
    panel.Index.insert(QStringLiteral("NoColumn"), {QStringLiteral("StatLabelRow1"), QString()});
    panel.Index[QStringLiteral("PingSpeed")].ColKey.clear();
    EXPECT_FALSE(StatGridUpdate(panel.Stats, panel.Index, QStringLiteral("Other"), std::nullopt, {}));
    EXPECT_FALSE(StatGridUpdate(panel.Stats, panel.Index, QStringLiteral("NoColumn"), Value(std::int32_t(1)), {}));
    EXPECT_FALSE(StatGridUpdate(panel.Stats, panel.Index, QStringLiteral("PingSpeed"), std::nullopt, {}));
    panel.Index.remove(QStringLiteral("LowestReplyMs"));
    EXPECT_FALSE(StatGridUpdate(panel.Stats, panel.Index, QStringLiteral("LowestReplyMs"), Value(std::int32_t(1)), {}));
    // None of the four refusals may leave anything in the value column.
    for (const Statistic& s : Statistics)
        EXPECT_TRUE(panel.Shown(s.RowKey)->IsEmpty()) << s.RowKey;
}

TEST(SweepStatistics, RateIsRenewedOnlyAfterMoreThanASecond)
{
    // The book starts with a rate and a send count of zero and its tick at 10,000.
    RateBook book{0, 0, 10'000};
    // 11,000 is exactly one second after the tick, not more, so nothing changes; one millisecond
    // later the rate becomes the 700 sends since the last renewal.
    EXPECT_FALSE(UpdateRate(book, 300, 11'000));
    EXPECT_EQ(book.PingsPerSecond, 0);
    EXPECT_TRUE(UpdateRate(book, 700, 11'001));
    EXPECT_EQ(book.PingsPerSecond, 700);
    EXPECT_EQ(book.SendsAtLastRate, 700);
    // The rate is the number of sends since the last renewal, 950 - 700 = 250, even though 1,499
    // ms have passed; the tick then moves to the renewal time.
    EXPECT_TRUE(UpdateRate(book, 950, 12'500));
    EXPECT_EQ(book.PingsPerSecond, 250);
    EXPECT_EQ(book.RateTick, 12'500);
}

} // namespace
