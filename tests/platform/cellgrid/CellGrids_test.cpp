/*
 * Checks the free helpers in CellGrids that lay out, fill and paint CellGrid matrices, and the
 * update signals of CellGrid itself. CellIndexToRowCol converts in both directions through its
 * in-out arguments: a positive item number gives a 1-based row and column, and item zero computes
 * the number from the row and column. CellOfIndex is the strict form and refuses numbers outside
 * the matrix; ChangeThrStatGrid and PaintItemCell likewise paint only real cells. InitCellGrid
 * applies a layout on its first call and only repaints afterwards, and BeginUpdate/EndUpdate
 * brackets replace per-cell CellChanged signals with one Repainted.
 */
#include "platform/cellgrid/CellGrids.h"
#include "support/CellColours.h"
#include "support/SignalLog.h"

#include <gtest/gtest.h>

#include <QObject>

#include <tuple>
#include <vector>

namespace {

using CellGrids::CellIndexToRowCol;

struct Size {
    int Rows;
    int Columns;
};
// The address map and the worker matrix have 256 cells each, while the sweep map has 15 × 17 =
// 255.
constexpr Size IPMapSize{8, 32};
constexpr Size SweepMapSize{15, 17};
constexpr Size WorkerSize{16, 16};

// Matrices of the window's shapes: one with flash tones and marks, two without.
const QColor WorkerFirst(135, 143, 155);
const QColor WorkerSecond(99, 108, 121);
// The layout fields are, in order: name, rows, columns, cell size, cell colour, mark list and
// flash tones; no colour means the default cell and background colours.
const CellGrids::CellGridLayout WorkerCells{QStringLiteral("Workers"), WorkerSize.Rows, WorkerSize.Columns, 7,
                                            std::nullopt, QStringLiteral("marks"),
                                            CellGrid::FlashTones{WorkerFirst, WorkerSecond}};
const CellGrids::CellGridLayout AddressMap{QStringLiteral("Map"), IPMapSize.Rows, IPMapSize.Columns, 9,
                                           QColor(50, 64, 80), QString(), std::nullopt};
const CellGrids::CellGridLayout SweepMap{QStringLiteral("Sweep"), SweepMapSize.Rows, SweepMapSize.Columns, 5,
                                         QColor(50, 64, 80), QString(), std::nullopt};

TEST(CellIndexToRowCol, TurnsAnItemNumberIntoItsRowAndColumn)
{
    struct Case {
        const char* Name;
        Size Matrix;
        int Index;
        int Row;
        int Column;
    };
    // The expected places fit row (n - 1) / Columns + 1 and column (n - 1) % Columns + 1: 254 in
    // 32 columns is row 8, column 30, and in 17 columns it is row 15, column 16. For 300 this
    // gives row 10, column 12; the column is kept and the row is clamped to 8.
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
        // The -99 starting values show that a positive index overwrites both outputs.
        int row = -99;
        int column = -99;
        CellIndexToRowCol(index, c.Matrix.Columns, c.Matrix.Rows, row, column);
        EXPECT_EQ(row, c.Row) << c.Name;
        EXPECT_EQ(column, c.Column) << c.Name;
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
    // Item zero gives (Row - 1) × Columns + Column: row 2, column 5 of 32 columns is 37, and row
    // 15, column 16 of 17 columns is 254. Row 2, column 40 gives 72, after which the column is
    // clamped to 32.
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
    // With no columns an item cannot be split into rows, so every argument is left as it was.
    CellIndexToRowCol(index, 0, 8, row, column);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 9);
}

TEST(CellIndexToRowCol, EveryCellOfEveryMatrixRoundTrips)
{
    for (const CellGrids::CellGridLayout& layout : {WorkerCells, AddressMap, SweepMap}) {
        // Every item of every matrix goes to a cell with CellOfIndex and back through item zero,
        // which must return the same number.
        for (int n = 1; n <= layout.Rows * layout.Columns; ++n) {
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
    // Unlike CellIndexToRowCol, nothing is clamped here: 0, negatives and anything above 8 × 32 =
    // 256 give no cell.
    for (int index : {0, -1, -33, 257, 300, 1 << 30}) {
        EXPECT_FALSE(CellGrids::CellOfIndex(index, IPMapSize.Rows, IPMapSize.Columns)) << index;
    }
    // The 15 × 17 sweep map has 255 cells, so 255 is its last cell and 256 is refused.
    EXPECT_FALSE(CellGrids::CellOfIndex(255 + 1, SweepMapSize.Rows, SweepMapSize.Columns));
    EXPECT_TRUE(CellGrids::CellOfIndex(255, SweepMapSize.Rows, SweepMapSize.Columns));
}

TEST(InitCellGrid, ALayoutGivesSizeColoursMarksAndFlashOnTheFirstCall)
{
    struct Case {
        CellGrids::CellGridLayout Layout;
        QColor Cell;
        QColor Background;
    };
    // Without a colour, cells start at 95,95,95 on a 50,50,50 background; with a colour, cells and
    // background both take it.
    const Case cases[] = {
        {WorkerCells, QColor(95, 95, 95), QColor(50, 50, 50)},
        {AddressMap, QColor(50, 64, 80), QColor(50, 64, 80)},
    };
    for (const Case& c : cases) {
        const CellGrids::CellGridLayout& l = c.Layout;
        const std::string name = l.Name.toStdString();
        CellGrid grid(l.Name);
        CellGrids::InitCellGrid(grid, l);
        EXPECT_EQ(grid.RowCount(), l.Rows) << name;
        EXPECT_EQ(grid.ColCount(), l.Columns) << name;
        EXPECT_EQ(grid.CellSize(), l.CellSize) << name;
        EXPECT_EQ(grid.Background(), c.Background) << name;
        EXPECT_EQ(grid.MarkList(), l.MarkList) << name;
        EXPECT_EQ(grid.Flash().has_value(), l.Flash.has_value()) << name;
        EXPECT_EQ(Colours(grid), std::vector<QColor>(l.Rows * l.Columns, c.Cell)) << name;

        // Laid out again, it keeps its settings and only repaints.
        CellGrids::CellGridLayout other = l;
        // Three fields differ in the second layout so that each can be checked on its own: the
        // mark list and flash must stay, and the colour must repaint every cell.
        other.MarkList = QStringLiteral("other");
        other.Flash = std::nullopt;
        other.Colour = QColor(1, 2, 3);
        CellGrids::InitCellGrid(grid, other);
        EXPECT_EQ(grid.MarkList(), l.MarkList) << name;
        EXPECT_EQ(grid.Flash().has_value(), l.Flash.has_value()) << name;
        EXPECT_EQ(Colours(grid), std::vector<QColor>(l.Rows * l.Columns, QColor(1, 2, 3))) << name;
    }
}

TEST(InitCellGrid, ASecondCallOnlyRepaints)
{
    CellGrid grid(AddressMap.Name);
    // This overload takes columns before rows, so 32, 8 lays out 8 rows of 32.
    CellGrids::InitCellGrid(grid, 32, 8, 9, QColor(50, 64, 80));
    grid.SetCellMark(1, 1, QStringLiteral("mark"));
    SignalLog layouts(&grid, &CellGrid::LayoutChanged);

    // The second call's sizes are ignored and no LayoutChanged is emitted; with no colour, every
    // cell is repainted in the default 95,95,95, while the background and marks stay.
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
    const QColor dark(50, 64, 80);
    CellGrid grid(SweepMap.Name);
    // 17 columns by 15 rows gives the 255 cells checked below.
    CellGrids::InitCellGrid(grid, 17, 15, 5, QColor(1, 2, 3));
    SignalLog cells(&grid, &CellGrid::CellChanged);
    SignalLog repaints(&grid, &CellGrid::Repainted);

    // A fill sends no CellChanged for each cell, only one Repainted for the whole grid.
    CellGrids::FillCellGridColor(grid, dark);

    EXPECT_EQ(Colours(grid), std::vector<QColor>(255, dark));
    EXPECT_EQ(cells.count(), 0);
    EXPECT_EQ(repaints.count(), 1);
}

TEST(ChangeThrStatGrid, PaintsTheCellOfTheItemAndReportsItsPlace)
{
    struct Case {
        const char* Name;
        const CellGrids::CellGridLayout& Layout;
        int Index;
        int RowIn;
        int ColumnIn;
        bool Painted;
        int Row;
        int Column;
    };
    // Positive items are placed as in CellIndexToRowCol but refused outside the matrix, so 300 is
    // not clamped onto a cell. Item zero paints the given row and column only when both lie inside
    // the matrix; otherwise the inputs come back unchanged and nothing is painted.
    const Case cases[] = {
        {"worker 1", WorkerCells, 1, 0, 0, true, 1, 1},
        {"worker 17", WorkerCells, 17, 0, 0, true, 2, 1},
        {"worker 256", WorkerCells, 256, 0, 0, true, 16, 16},
        {"host 254 of the sweep map", SweepMap, 254, 0, 0, true, 15, 16},
        {"index 0 addresses row and column", AddressMap, 0, 2, 5, true, 2, 5},
        {"worker 257 is no cell", WorkerCells, 257, 0, 0, false, 0, 0},
        {"host 300 is not clamped onto host 268", AddressMap, 300, 0, 0, false, 0, 0},
        {"negative index", AddressMap, -3, 0, 0, false, 0, 0},
        {"index 0 with row 0", AddressMap, 0, 0, 5, false, 0, 5},
        {"index 0 with a column past the end", AddressMap, 0, 2, 40, false, 2, 40},
    };
    const QColor paint(1, 2, 3);
    for (const Case& c : cases) {
        CellGrid grid(c.Layout.Name);
        CellGrids::InitCellGrid(grid, c.Layout);
        const std::vector<QColor> before = Colours(grid);
        int row = c.RowIn;
        int column = c.ColumnIn;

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
        const CellGrids::CellGridLayout& Layout;
        QColor Start;
        std::vector<QColor> Sequence; // the cell after each of four flash reports
    };
    const QColor start(7, 7, 7);
    // With flash tones, a cell in the first tone turns to the second and any other colour turns to
    // the first, so reports alternate; without tones the cell keeps its colour, and the red passed
    // in is never used.
    const Case cases[] = {
        {WorkerCells, start, {WorkerFirst, WorkerSecond, WorkerFirst, WorkerSecond}},
        // A cell in the second tone goes back to the first.
        {WorkerCells, WorkerSecond, {WorkerFirst, WorkerSecond, WorkerFirst, WorkerSecond}},
        {AddressMap, start, {start, start, start, start}},
    };
    for (const Case& c : cases) {
        CellGrid grid(c.Layout.Name);
        CellGrids::InitCellGrid(grid, c.Layout);
        grid.SetCellColour(1, 3, c.Start);
        for (std::size_t i = 0; i < c.Sequence.size(); ++i) {
            int row = 0;
            int column = 0;
            // Item 3 is row 1, column 3 in both the 16- and the 32-column matrix.
            CellGrids::ChangeThrStatGrid(grid, 3, QColor(255, 0, 0), grid.RowCount(), grid.ColCount(), row, column, true);
            EXPECT_EQ(grid.CellColour(1, 3), c.Sequence[i]) << c.Layout.Name.toStdString() << " report " << i + 1;
        }
    }
}

TEST(CellGrid, AnnouncesSingleCellsAtOnceAndBracketedChangesOnceAtTheOuterEnd)
{
    CellGrid grid(WorkerCells.Name);
    CellGrids::InitCellGrid(grid, 16, 16, 7, std::nullopt);
    SignalLog cells(&grid, &CellGrid::CellChanged);
    SignalLog repaints(&grid, &CellGrid::Repainted);

    // A real change signals CellChanged at once with its row and column.
    grid.SetCellColour(2, 3, QColor(1, 1, 1));
    grid.SetCellColour(2, 3, QColor(1, 1, 1)); // no change, no news
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(std::get<0>(cells.Calls.at(0)), 2);
    EXPECT_EQ(std::get<1>(cells.Calls.at(0)), 3);

    // Brackets nest: changes inside them send no CellChanged, and one Repainted follows only when
    // the outermost EndUpdate closes.
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.SetCellColour(1, 1, QColor(2, 2, 2));
    grid.SetCellMark(1, 2, QStringLiteral("x"));
    grid.EndUpdate();
    EXPECT_EQ(repaints.count(), 0) << "the outer bracket is still open";
    grid.EndUpdate();
    EXPECT_EQ(repaints.count(), 1);
    EXPECT_EQ(cells.count(), 1);

    grid.EndUpdate(); // an extra close does nothing
    // The open-bracket count stays at 0 rather than going below it.
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
    // Row 17 lies past the 16 rows, so the set is refused, and row 0 has no colour, so an invalid
    // QColor comes back.
    EXPECT_FALSE(grid.SetCellColour(17, 1, QColor(3, 3, 3)));
    EXPECT_FALSE(grid.CellColour(0, 1).isValid());
}

TEST(PaintItemCell, PaintsOnlyTheCellsOfRealItems)
{
    CellGrid grid(WorkerCells.Name);
    CellGrids::InitCellGrid(grid, WorkerCells);
    const std::vector<QColor> before = Colours(grid);
    // Worker numbers below 1 or above 16 × 16 = 256 paint nothing.
    for (int worker : {0, -1, 257})
        EXPECT_FALSE(CellGrids::PaintItemCell(grid, worker, QColor(9, 9, 9))) << worker;
    EXPECT_EQ(Colours(grid), before);

    // Worker 20 in 16 columns lands on row 2, column 4, since 20 = 16 + 4.
    EXPECT_TRUE(CellGrids::PaintItemCell(grid, 20, QColor(9, 9, 9)));
    EXPECT_EQ(grid.CellColour(2, 4), QColor(9, 9, 9));
}

} // namespace
