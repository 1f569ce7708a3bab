/*
 * Tests the cell-grid helpers. They turn 1-based item numbers into row and column, and with item 0
 * they compute the item from a row and column instead. Further tests cover the layout of the four
 * named status grids, painting and two-tone flashing of single cells, and which changes a CellGrid
 * announces. StatusCellGrids holds the named grids. LayOutAtStartUp lays out all of them except
 * PingNewScanGrid, which needs LayOutPingNewScanGrid. Signal emissions are recorded with SignalLog
 * and counted.
 */
#include "ping/CellGrids.h"
#include "ping/StatusCellGrids.h"
#include "support/SignalLog.h"

#include <gtest/gtest.h>

#include <QObject>

#include <tuple>
#include <type_traits>
#include <vector>

#include <vector>

namespace {

using CellGrids::CellIndexToRowCol;

struct Size {
    int Rows;
    int Columns;
};
// 8 x 32 = 256 cells, 15 x 17 = 255 cells and 16 x 16 = 256 cells.
constexpr Size IPMapSize{8, 32};
constexpr Size SweepMapSize{15, 17};
constexpr Size WorkerSize{16, 16};

// Collects colours row by row with 1-based rows and columns. Cell (r, c) therefore lands at (r -
// 1) * columns + c - 1, the offset used in the painting test.
std::vector<QColor> Colours(const CellGrid& grid)
{
    std::vector<QColor> colours;
    for (int r = 1; r <= grid.RowCount(); ++r) {
        for (int c = 1; c <= grid.ColCount(); ++c)
            colours.push_back(grid.CellColour(r, c));
    }
    return colours;
}

TEST(CellIndexToRowCol, TurnsAnItemNumberIntoItsRowAndColumn)
{
    struct Case {
        const char* Name;
        Size Matrix;
        int Index;
        int Row;
        int Column;
    };
    // Worked: in 32 columns, 254 gives row (254 - 1) / 32 + 1 = 8 and column 254 - 7 * 32 = 30.
    // For 300 the column is still (299 % 32) + 1 = 12, but row 10 is clamped to 8. In 17 columns,
    // 254 gives 253 / 17 = 14, so row 15, and 253 % 17 = 15, so column 16. For -33, (-34) % 32 is
    // -2, so column -1, and the row ends at 1.
    const Case cases[] = {
        {"first cell", IPMapSize, 1, 1, 1},
        {"end of the first row", IPMapSize, 32, 1, 32},
        {"start of the second row", IPMapSize, 33, 2, 1},
        {"last host of a /24", IPMapSize, 254, 8, 30},
        {"last cell", IPMapSize, 256, 8, 32},
        {"beyond the last row is clamped", IPMapSize, 300, 8, 12},
        {"17 columns: end of row 1", SweepMapSize, 17, 1, 17},
        {"17 columns: host 254", SweepMapSize, 254, 15, 16},
        {"17 columns: start of row 2", SweepMapSize, 18, 2, 1},
        {"worker 256", WorkerSize, 256, 16, 16},
        {"negative: remainder keeps the sign", IPMapSize, -33, 1, -1},
    };
    for (const Case& c : cases) {
        int index = c.Index;
        int row = -99;
        int column = -99;
        CellIndexToRowCol(index, c.Matrix.Columns, c.Matrix.Rows, row, column);
        EXPECT_EQ(row, c.Row) << c.Name;
        EXPECT_EQ(column, c.Column) << c.Name;
        // A nonzero index is only read, never written back.
        EXPECT_EQ(index, c.Index) << c.Name << ": the index is an input here";
    }
}

TEST(CellIndexToRowCol, IndexZeroComputesTheItemFromRowAndColumn)
{
    struct Case {
        Size Matrix;
        int Row;
        int Column;
        int Index;
        int RowAfter;
        int ColumnAfter;
    };
    // Index 0 runs the reverse: item = (row - 1) * columns + column, so (2, 5) in 32 columns gives
    // 32 + 5 = 37. Column 40 gives 32 + 40 = 72 before the column is clamped to 32.
    const Case cases[] = {
        {IPMapSize, 2, 5, 37, 2, 5},
        {IPMapSize, 1, 1, 1, 1, 1},
        {IPMapSize, 8, 30, 254, 8, 30},
        {SweepMapSize, 15, 16, 254, 15, 16},
        // The item is computed before the column is clamped.
        {IPMapSize, 2, 40, 72, 2, 32},
    };
    for (const Case& c : cases) {
        int index = 0;
        int row = c.Row;
        int column = c.Column;
        CellIndexToRowCol(index, c.Matrix.Columns, c.Matrix.Rows, row, column);
        EXPECT_EQ(index, c.Index) << c.Row << "," << c.Column;
        EXPECT_EQ(row, c.RowAfter) << c.Row << "," << c.Column;
        EXPECT_EQ(column, c.ColumnAfter) << c.Row << "," << c.Column;
    }
}

TEST(CellIndexToRowCol, ZeroColumnsChangesNothing)
{
    int index = 5;
    int row = 7;
    int column = 9;
    // With zero columns the function writes none of its three outputs.
    CellIndexToRowCol(index, 0, 8, row, column);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 9);
}

TEST(CellIndexToRowCol, EveryCellOfEveryMatrixRoundTrips)
{
    for (const CellGrids::CellGridLayout& layout : CellGrids::Layouts()) {
        for (int n = 1; n <= layout.Rows * layout.Columns; ++n) {
            // CellOfIndex returns an empty optional for numbers outside the matrix. Every number
            // from 1 to rows * columns must map to a cell and back to the same number.
            const auto place = CellGrids::CellOfIndex(n, layout.Rows, layout.Columns);
            ASSERT_TRUE(place) << layout.Name.toStdString() << " " << n;
            int index = 0;
            int row = place->Row;
            int column = place->Column;
            CellIndexToRowCol(index, layout.Columns, layout.Rows, row, column);
            EXPECT_EQ(index, n) << layout.Name.toStdString();
        }
    }
}

TEST(CellOfIndex, RefusesNumbersOutsideTheMatrix)
{
    // Unlike CellIndexToRowCol, CellOfIndex refuses instead of clamping. The 15 x 17 map has 255
    // cells, so 255 is valid and 256 is not.
    for (int index : {0, -1, -33, 257, 300, 1 << 30}) {
        EXPECT_FALSE(CellGrids::CellOfIndex(index, IPMapSize.Rows, IPMapSize.Columns)) << index;
    }
    EXPECT_FALSE(CellGrids::CellOfIndex(255 + 1, SweepMapSize.Rows, SweepMapSize.Columns));
    EXPECT_TRUE(CellGrids::CellOfIndex(255, SweepMapSize.Rows, SweepMapSize.Columns));
}

TEST(InitCellGrid, LaysOutEachMatrixOfTheWindow)
{
    struct Case {
        QString Name;
        int Rows;
        int Columns;
        int CellSize;
        QColor Cell;
        QColor Background;
        QString MarkList;
        bool Flashes;
    };
    // Only the worker grid and the mini IP map have a flash. The mark lists are compared exactly
    // as given.
    const Case cases[] = {
        {CellGrids::ThrdStatGrid, 16, 16, 7, QColor(95, 95, 95), QColor(50, 50, 50), "vbaIL6", true},
        {CellGrids::MiniIPGrid, 8, 32, 9, QColor(50, 64, 80), QColor(50, 64, 80), "vbaIL8", true},
        {CellGrids::PingNewScanGrid, 8, 32, 7, QColor(95, 95, 95), QColor(50, 50, 50), "", false},
        {CellGrids::PingScanGrid, 15, 17, 5, QColor(50, 64, 80), QColor(50, 64, 80), "", false},
    };
    StatusCellGrids grids;
    grids.LayOutAtStartUp();
    EXPECT_EQ(grids.PingNewScanGrid.RowCount(), 0) << "laid out by the ping set-up, not at start-up";
    grids.LayOutPingNewScanGrid();
    for (const Case& c : cases) {
        const CellGrid* grid = grids.ByName(c.Name);
        ASSERT_NE(grid, nullptr);
        const std::string name = c.Name.toStdString();
        EXPECT_EQ(grid->RowCount(), c.Rows) << name;
        EXPECT_EQ(grid->ColCount(), c.Columns) << name;
        EXPECT_EQ(grid->CellSize(), c.CellSize) << name;
        EXPECT_EQ(grid->Background(), c.Background) << name;
        EXPECT_EQ(grid->MarkList(), c.MarkList) << name;
        EXPECT_EQ(grid->Flash().has_value(), c.Flashes) << name;
        // Right after layout, every cell holds the grid's cell colour.
        EXPECT_EQ(Colours(*grid), std::vector<QColor>(c.Rows * c.Columns, c.Cell)) << name;
    }
}

TEST(InitCellGrid, ASecondCallOnlyRepaints)
{
    CellGrid grid(CellGrids::MiniIPGrid);
    CellGrids::InitCellGrid(grid, 32, 8, 9, QColor(50, 64, 80));
    grid.SetCellMark(1, 1, QStringLiteral("mark"));
    SignalLog layouts(&grid, &CellGrid::LayoutChanged);

    // A grid that already has a layout keeps its rows, columns, cell size, background and marks.
    // Only the cells are repainted, and with no colour given they take (95, 95, 95).
    CellGrids::InitCellGrid(grid, 5, 5, 20, std::nullopt);

    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(grid.ColCount(), 32);
    EXPECT_EQ(grid.CellSize(), 9);
    EXPECT_EQ(grid.Background(), QColor(50, 64, 80));
    EXPECT_EQ(Colours(grid), std::vector<QColor>(256, QColor(95, 95, 95)));
    EXPECT_EQ(grid.CellMark(1, 1), QStringLiteral("mark"));
}

TEST(FillCellGridColor, PaintsEveryCellAndRedrawsOnce)
{
    CellGrid grid(CellGrids::PingScanGrid);
    CellGrids::InitCellGrid(grid, 17, 15, 5, QColor(1, 2, 3));
    SignalLog cells(&grid, &CellGrid::CellChanged);
    SignalLog repaints(&grid, &CellGrid::Repainted);

    // Filling all 255 cells sends no per-cell signal and exactly one Repainted.
    CellGrids::FillCellGridColor(grid, CellGrids::EmptyCell);

    EXPECT_EQ(Colours(grid), std::vector<QColor>(255, CellGrids::EmptyCell));
    EXPECT_EQ(cells.count(), 0);
    EXPECT_EQ(repaints.count(), 1);
}

TEST(ChangeThrStatGrid, PaintsTheCellOfTheItemAndReportsItsPlace)
{
    struct Case {
        const char* Name;
        QString Grid;
        int Index;
        int RowIn;
        int ColumnIn;
        bool Painted;
        int Row;
        int Column;
    };
    // A failed paint returns false and leaves the row and column inputs untouched. Worker 17 in 16
    // columns falls on row 2, column 1. With index 0, row 0 or a column past the end is refused
    // rather than clamped.
    const Case cases[] = {
        {"worker 1", CellGrids::ThrdStatGrid, 1, 0, 0, true, 1, 1},
        {"worker 17", CellGrids::ThrdStatGrid, 17, 0, 0, true, 2, 1},
        {"worker 256", CellGrids::ThrdStatGrid, 256, 0, 0, true, 16, 16},
        {"host 254 of the sweep map", CellGrids::PingScanGrid, 254, 0, 0, true, 15, 16},
        {"index 0 addresses row and column", CellGrids::MiniIPGrid, 0, 2, 5, true, 2, 5},
        {"worker 257 is no cell", CellGrids::ThrdStatGrid, 257, 0, 0, false, 0, 0},
        {"host 300 is not clamped onto host 268", CellGrids::MiniIPGrid, 300, 0, 0, false, 0, 0},
        {"negative index", CellGrids::MiniIPGrid, -3, 0, 0, false, 0, 0},
        {"index 0 with row 0", CellGrids::MiniIPGrid, 0, 0, 5, false, 0, 5},
        {"index 0 with a column past the end", CellGrids::MiniIPGrid, 0, 2, 40, false, 2, 40},
    };
    const QColor paint(1, 2, 3);
    for (const Case& c : cases) {
        StatusCellGrids grids;
        grids.LayOutAtStartUp();
        CellGrid& grid = *grids.ByName(c.Grid);
        const std::vector<QColor> before = Colours(grid);
        int row = c.RowIn;
        int column = c.ColumnIn;

        // The row and column counts come from the grid itself, so the function is checked against
        // the real layout.
        const bool painted = CellGrids::ChangeThrStatGrid(grid, c.Index, paint, grid.RowCount(), grid.ColCount(), row,
                                                          column, false);

        EXPECT_EQ(painted, c.Painted) << c.Name;
        EXPECT_EQ(row, c.Row) << c.Name;
        EXPECT_EQ(column, c.Column) << c.Name;
        std::vector<QColor> expected = before;
        if (c.Painted)
            expected[static_cast<std::size_t>((c.Row - 1) * grid.ColCount() + c.Column - 1)] = paint;
        EXPECT_EQ(Colours(grid), expected) << c.Name;
    }
}

TEST(ChangeThrStatGrid, FlashAlternatesTheGridsTwoTonesAndIgnoresTheColour)
{
    struct Case {
        QString Grid;
        std::vector<QColor> Sequence; // the cell after each of four flash reports
    };
    const QColor workerFirst(135, 143, 155);
    const QColor workerSecond(99, 108, 121);
    const QColor mapFirst(60, 100, 135);
    const QColor mapSecond(60, 90, 110);
    const QColor start(7, 7, 7);
    // On grids with a flash, a cell in neither tone takes the first tone, then alternates on each
    // report, and the requested red is ignored. Grids without a flash leave the cell exactly as it
    // was.
    const Case cases[] = {
        {CellGrids::ThrdStatGrid, {workerFirst, workerSecond, workerFirst, workerSecond}},
        {CellGrids::MiniIPGrid, {mapFirst, mapSecond, mapFirst, mapSecond}},
        {CellGrids::PingScanGrid, {start, start, start, start}},
        {CellGrids::PingNewScanGrid, {start, start, start, start}},
    };
    for (const Case& c : cases) {
        StatusCellGrids grids;
        grids.LayOutAtStartUp();
        grids.LayOutPingNewScanGrid();
        CellGrid& grid = *grids.ByName(c.Grid);
        grid.SetCellColour(1, 3, start);
        for (std::size_t i = 0; i < c.Sequence.size(); ++i) {
            int row = 0;
            int column = 0;
            CellGrids::ChangeThrStatGrid(grid, 3, QColor(255, 0, 0), grid.RowCount(), grid.ColCount(), row, column, true);
            EXPECT_EQ(grid.CellColour(1, 3), c.Sequence[i]) << c.Grid.toStdString() << " report " << i + 1;
        }
    }
}

TEST(ChangeThrStatGrid, ACellInTheSecondToneGoesBackToTheFirst)
{
    StatusCellGrids grids;
    grids.LayOutAtStartUp();
    grids.MiniIPGrid.SetCellColour(1, 1, QColor(60, 90, 110));
    int row = 0;
    int column = 0;
    // A cell already in the second tone (60, 90, 110) goes back to the first tone (60, 100, 135).
    CellGrids::ChangeThrStatGrid(grids.MiniIPGrid, 1, QColor(), 8, 32, row, column, true);
    EXPECT_EQ(grids.MiniIPGrid.CellColour(1, 1), QColor(60, 100, 135));
}

TEST(CellGrid, AnnouncesSingleCellsAtOnceAndBracketedChangesOnceAtTheOuterEnd)
{
    CellGrid grid(CellGrids::ThrdStatGrid);
    CellGrids::InitCellGrid(grid, 16, 16, 7, std::nullopt);
    SignalLog cells(&grid, &CellGrid::CellChanged);
    SignalLog repaints(&grid, &CellGrid::Repainted);

    grid.SetCellColour(2, 3, QColor(1, 1, 1));
    // CellChanged is sent only when the colour actually changes.
    grid.SetCellColour(2, 3, QColor(1, 1, 1)); // no change, no news
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(std::get<0>(cells.Calls.at(0)), 2);
    EXPECT_EQ(std::get<1>(cells.Calls.at(0)), 3);

    // Updates nest. Changes inside the brackets send no CellChanged, and only the outermost
    // EndUpdate sends the single Repainted.
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.SetCellColour(1, 1, QColor(2, 2, 2));
    grid.SetCellMark(1, 2, QStringLiteral("x"));
    grid.EndUpdate();
    EXPECT_EQ(repaints.count(), 0) << "the outer bracket is still open";
    grid.EndUpdate();
    EXPECT_EQ(repaints.count(), 1);
    EXPECT_EQ(cells.count(), 1);

    // An unmatched EndUpdate leaves the count at zero, not negative. Out-of-range cells are
    // refused on write, and reading one gives an invalid colour.
    grid.EndUpdate(); // an extra close does nothing
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
    EXPECT_FALSE(grid.SetCellColour(17, 1, QColor(3, 3, 3)));
    EXPECT_FALSE(grid.CellColour(0, 1).isValid());
}

TEST(StatusCellGrids, WorkerCellsTakeTheEnginesColoursOnlyForRealWorkers)
{
    StatusCellGrids grids;
    grids.LayOutAtStartUp();
    const std::vector<QColor> before = Colours(grids.ThrdStatGrid);
    // Workers 0, -1 and 257 are outside the 256-cell grid, and the grid stays unchanged.
    for (int worker : {0, -1, 257})
        EXPECT_FALSE(grids.ChangeWorkerCell(worker, QColor(9, 9, 9))) << worker;
    EXPECT_EQ(Colours(grids.ThrdStatGrid), before);

    EXPECT_TRUE(grids.ChangeWorkerCell(20, QColor(9, 9, 9)));
    // Worker 20 in 16 columns falls on row 2, column 20 - 16 = 4.
    EXPECT_EQ(grids.ThrdStatGrid.CellColour(2, 4), QColor(9, 9, 9));
}

TEST(StatusCellGrids, SweepsStartOnADarkMap)
{
    StatusCellGrids grids;
    grids.LayOutAtStartUp();
    grids.LayOutPingNewScanGrid();
    grids.PingScanGrid.SetCellColour(3, 3, QColor(200, 180, 65));
    grids.PingNewScanGrid.SetCellColour(3, 3, QColor(255, 210, 125));
    grids.PingScanLegend.Add(SweepLegend::Count::PingReplies);

    // Starting a scanner sweep clears only PingScanGrid to EmptyCell and zeroes its legend count.
    // Starting a local sweep clears only PingNewScanGrid.
    grids.ScannerSweepStarting();
    EXPECT_EQ(Colours(grids.PingScanGrid), std::vector<QColor>(255, CellGrids::EmptyCell));
    EXPECT_EQ(grids.PingScanLegend.Value(SweepLegend::Count::PingReplies), 0);
    EXPECT_EQ(grids.PingNewScanGrid.CellColour(3, 3), QColor(255, 210, 125)) << "the local sweep's map is its own";

    grids.LocalSweepStarting();
    EXPECT_EQ(Colours(grids.PingNewScanGrid), std::vector<QColor>(256, CellGrids::EmptyCell));
}

} // namespace
