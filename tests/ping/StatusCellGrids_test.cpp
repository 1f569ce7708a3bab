/*
 * Checks the four cell matrices held by StatusCellGrids, reached through pointers to members so
 * that one table drives every check. LayOutAtStartUp lays out three of them and leaves
 * PingNewScanGrid empty until LayOutPingNewScanGrid is called, so both calls run before the
 * checks. Each sweep-start call repaints only its own map with EmptyCell, and the scanner sweep
 * also resets the legend counts.
 */
#include "ping/StatusCellGrids.h"
#include "support/CellColours.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StatusCellGrids, LaysOutEachMatrixOfTheWindow)
{
    struct Case {
        // A pointer to the grid member under test, so each row of the table reads from the same
        // StatusCellGrids object.
        CellGrid StatusCellGrids::*Member;
        QString Name;
        int Rows;
        int Columns;
        int CellSize;
        QColor Cell;
        QColor Background;
        QString MarkList;
        std::optional<CellGrid::FlashTones> Flash;
    };
    // The two maps use one colour for both cells and background, so no lines show between their
    // cells, and they carry no marks or flash tones.
    const Case cases[] = {
        {&StatusCellGrids::ThrdStatGrid, "ThrdStatGrid", 16, 16, 7, QColor(95, 95, 95), QColor(50, 50, 50), "vbaIL6",
         CellGrid::FlashTones{QColor(135, 143, 155), QColor(99, 108, 121)}},
        {&StatusCellGrids::MiniIPGrid, "MiniIPGrid", 8, 32, 9, QColor(50, 64, 80), QColor(50, 64, 80), "vbaIL8",
         CellGrid::FlashTones{QColor(60, 100, 135), QColor(60, 90, 110)}},
        {&StatusCellGrids::PingNewScanGrid, "PingNewScanGrid", 8, 32, 7, QColor(95, 95, 95), QColor(50, 50, 50), "",
         std::nullopt},
        {&StatusCellGrids::PingScanGrid, "PingScanGrid", 15, 17, 5, QColor(50, 64, 80), QColor(50, 64, 80), "",
         std::nullopt},
    };
    StatusCellGrids grids;
    grids.LayOutAtStartUp();
    EXPECT_EQ(grids.PingNewScanGrid.RowCount(), 0) << "laid out by the ping set-up, not at start-up";
    grids.LayOutPingNewScanGrid();
    for (const Case& c : cases) {
        const CellGrid& grid = grids.*c.Member;
        const std::string name = c.Name.toStdString();
        EXPECT_EQ(grid.Name(), c.Name);
        EXPECT_EQ(grids.ByName(c.Name), &grid);
        EXPECT_EQ(grid.RowCount(), c.Rows) << name;
        EXPECT_EQ(grid.ColCount(), c.Columns) << name;
        EXPECT_EQ(grid.CellSize(), c.CellSize) << name;
        EXPECT_EQ(grid.Background(), c.Background) << name;
        EXPECT_EQ(grid.MarkList(), c.MarkList) << name;
        ASSERT_EQ(grid.Flash().has_value(), c.Flash.has_value()) << name;
        if (c.Flash) {
            EXPECT_EQ(grid.Flash()->First, c.Flash->First) << name;
            EXPECT_EQ(grid.Flash()->Second, c.Flash->Second) << name;
        }
        // Every cell of a fresh layout holds the cell colour, Rows × Columns of them, for example
        // 16 × 16 = 256 for the worker matrix.
        EXPECT_EQ(Colours(grid), std::vector<QColor>(c.Rows * c.Columns, c.Cell)) << name;
    }
    // A name that matches no member gives a null pointer.
    EXPECT_EQ(grids.ByName(QStringLiteral("Other")), nullptr);
}

TEST(StatusCellGrids, SweepsStartOnADarkMap)
{
    StatusCellGrids grids;
    grids.LayOutAtStartUp();
    grids.LayOutPingNewScanGrid();
    // Painting one cell of each map first shows which map a sweep start repaints.
    grids.PingScanGrid.SetCellColour(3, 3, QColor(200, 180, 65));
    grids.PingNewScanGrid.SetCellColour(3, 3, QColor(255, 210, 125));
    grids.PingScanLegend.Add(SweepLegend::Count::PingReplies);

    grids.ScannerSweepStarting();
    // The scanner map has 15 × 17 = 255 cells, and the local map below has 8 × 32 = 256.
    EXPECT_EQ(Colours(grids.PingScanGrid), std::vector<QColor>(255, StatusCellGrids::EmptyCell));
    EXPECT_EQ(grids.PingScanLegend.Value(SweepLegend::Count::PingReplies), 0);
    EXPECT_EQ(grids.PingNewScanGrid.CellColour(3, 3), QColor(255, 210, 125)) << "the local sweep's map is its own";

    grids.LocalSweepStarting();
    EXPECT_EQ(Colours(grids.PingNewScanGrid), std::vector<QColor>(256, StatusCellGrids::EmptyCell));
}

} // namespace
