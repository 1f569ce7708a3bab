#include "browser/MainWindowGrids.h"
#include "platform/grid/Grid.h"

#include <QSet>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct SweepTable {
    const char* Name;
    std::function<void(Grid&)> Init;
    const char16_t* AddressKey; // the host's address, in column 1
    const char16_t* PrefixKey;  // the scan group the host belongs to
};

const SweepTable SweepTables[] = {
    {"DiscGrid", MainWindowGrids::InitDiscGrid, u"DGIP", u"DGPAR"},
    {"DeadIPGrid", MainWindowGrids::InitDeadIPGrid, u"DEDIP", u"DEDPAR"},
};

TEST(MainWindowGrids, SweepTablesAreReadyForTheSweepToFillByKey)
{
    for (const SweepTable& table : SweepTables) {
        SCOPED_TRACE(table.Name);
        Grid grid;
        table.Init(grid);
        ASSERT_GT(grid.ColCount(), 0);
        QSet<QString> keys;
        for (int col = 1; col <= grid.ColCount(); ++col) {
            const QString key = grid.ColKey(col);
            EXPECT_FALSE(key.isEmpty());
            EXPECT_FALSE(keys.contains(key.toCaseFolded())) << qPrintable(key);
            keys.insert(key.toCaseFolded());
            EXPECT_EQ(grid.ColPos(col), col);
            EXPECT_TRUE(grid.ColVisible(col));
        }
        EXPECT_EQ(grid.ColIndex(QString::fromUtf16(table.AddressKey)), 1);
        EXPECT_GT(grid.ColIndex(QString::fromUtf16(table.PrefixKey)), 0);
        EXPECT_EQ(grid.RowCount(), 0);
        EXPECT_EQ(grid.BeginUpdateCount(), 0);
    }
}

TEST(MainWindowGrids, EmptyingASweepTableKeepsItsColumns)
{
    for (const SweepTable& table : SweepTables) {
        SCOPED_TRACE(table.Name);
        Grid grid;
        table.Init(grid);
        const int cols = grid.ColCount();
        for (int i = 0; i < 3; ++i)
            grid.SetCellValue(grid.AddRow(), 1, Value(u"10.0.0.1"_qs));
        grid.Clear();
        EXPECT_EQ(grid.RowCount(), 0);
        EXPECT_EQ(grid.ColCount(), cols);
        // The writer refills by row index and column key straight away.
        const int row = grid.AddRow();
        EXPECT_TRUE(grid.SetCellValue(row, QString::fromUtf16(table.PrefixKey), Value(u"10.0.0."_qs)));
    }
}

TEST(MainWindowGrids, LogLinesGoToColumnOneOnThePlainBackground)
{
    Grid grid;
    MainWindowGrids::InitListGrid(grid);
    MainWindowGrids::InitListGrid(grid); // a second set-up keeps the one column
    ASSERT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.ColKey(1), u"OnlyCol");
    EXPECT_EQ(grid.BeginUpdateCount(), 0);

    // The log writer adds keyless rows and writes column 1 by number.
    const int row = grid.AddRow();
    ASSERT_TRUE(grid.SetCellValue(row, 1, Value(u"Scan started"_qs)));
    EXPECT_EQ(grid.CellText(row, 1), u"Scan started");
    // Every line draws on the grid's own background: the odd-row colour never shows behind text.
    EXPECT_EQ(grid.CellStyle(row, 1)->BackColor, grid.Look().BackColor);
    EXPECT_NE(grid.Look().BackColorOddRows, grid.Look().BackColor);
}

} // namespace
