#include "browser/MainWindowGrids.h"
#include "platform/grid/Grid.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ExpectedColumn {
    QString Key;
    QString Caption;
    GridSortType Sort;
};

std::vector<ExpectedColumn> ColumnsOf(const Grid& grid)
{
    std::vector<ExpectedColumn> columns;
    for (int col = 1; col <= grid.ColCount(); ++col) {
        EXPECT_EQ(grid.ColWidth(col), 60) << grid.ColKey(col).toStdString();
        EXPECT_EQ(grid.ColPos(col), col);
        columns.push_back({grid.ColKey(col), grid.ColHeaderText(col), grid.ColSortType(col)});
    }
    return columns;
}

void ExpectColumns(const Grid& grid, const std::vector<ExpectedColumn>& expected)
{
    const std::vector<ExpectedColumn> got = ColumnsOf(grid);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].Key.toStdString());
        EXPECT_EQ(got[i].Key, expected[i].Key);
        EXPECT_EQ(got[i].Caption, expected[i].Caption);
        EXPECT_EQ(got[i].Sort, expected[i].Sort);
    }
}

constexpr auto V = GridSortType::Value;
constexpr auto T = GridSortType::TextNoCase;

TEST(MainWindowGrids, DiscGridHasItsElevenColumnsInOrder)
{
    Grid grid;
    MainWindowGrids::InitDiscGrid(grid);
    ExpectColumns(grid, {{"DGIP", "DGIP", V},
                         {"DGMS", "DGMS", V},
                         {"DGTRY", "DGTRY", V},
                         {"DGDATE", "DGDATE", V},
                         {"DGERR", "DGERR", V},
                         {"DGTTL", "DGTTL", V},
                         {"DGPAR", "PARENT", V},
                         {"DGMAC", "DGMAC", T},
                         {"DGMACVEND", "DGMACVEND", T},
                         {"DGMACDATE", "DGMACDATE", T},
                         {"DGKEY", "DGKEY", T}});
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
    EXPECT_EQ(grid.Look().RowHeight, 11);
    EXPECT_FALSE(grid.Look().CopyEnabled);
}

TEST(MainWindowGrids, DeadIPGridHasItsSixColumnsInOrder)
{
    Grid grid;
    MainWindowGrids::InitDeadIPGrid(grid);
    ExpectColumns(grid, {{"DEDIP", "DEDIP", V},
                         {"DEDMAC", "DEDMAC", V},
                         {"DEDDATE", "DEDDATE", V},
                         {"DEDMACVEND", "DEDMACVEND", V},
                         {"DEDMACDATE", "DEDMACDATE", V},
                         {"DEDPAR", "DEDPAR", T}});
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
}

TEST(MainWindowGrids, EmptyingASweepTableKeepsItsColumns)
{
    for (const auto& init : {std::function<void(Grid&)>(MainWindowGrids::InitDiscGrid),
                             std::function<void(Grid&)>(MainWindowGrids::InitDeadIPGrid)}) {
        Grid grid;
        init(grid);
        const int cols = grid.ColCount();
        for (int i = 0; i < 3; ++i)
            grid.SetCellValue(grid.AddRow(), 1, Value(u"10.0.0.1"_qs));
        grid.Clear();
        EXPECT_EQ(grid.RowCount(), 0);
        EXPECT_EQ(grid.ColCount(), cols);
        // The writer refills by row index and column key straight away.
        const int row = grid.AddRow();
        EXPECT_TRUE(grid.SetCellValue(row, grid.ColKey(cols), Value(u"10.0.0."_qs)));
    }
}

TEST(MainWindowGrids, ListGridHasOneColumn)
{
    Grid grid;
    MainWindowGrids::InitListGrid(grid);
    ASSERT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.ColKey(1), u"OnlyCol");
    EXPECT_EQ(grid.ColWidth(1), 600);
    EXPECT_EQ(grid.ColSortType(1), GridSortType::Text);
    EXPECT_EQ(grid.ColDefaultCell(1)->IndentLeft, 3);
    EXPECT_EQ(grid.Look().BackColorOddRows, QColor(245, 245, 245));
    EXPECT_FALSE(grid.Look().VerticalGridLines);
    EXPECT_FALSE(grid.Look().HorizontalGridLines);
    EXPECT_FALSE(grid.Look().CopyEnabled);
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
}

} // namespace
