/*
 * Keeps the layouts of the four status matrices in one table and owns the grids. The constructor
 * names each grid from its table row, so InitFromTable can find its layout again through LayoutOf.
 * Three grids are laid out at start-up; the local sweep's map is laid out later on its own call.
 * At each sweep start, the map is refilled with EmptyCell, and for the scanner sweep the legend is
 * also reset.
 */
#include "ping/StatusCellGrids.h"

#include <array>

namespace {

const std::array<CellGrids::CellGridLayout, 4>& Table()
{
    // A function-local static is built once on first use, so the pointers LayoutOf returns stay
    // valid for the rest of the program.
    static const std::array<CellGrids::CellGridLayout, 4> table{{
        {QStringLiteral("ThrdStatGrid"), 16, 16, 7, std::nullopt, QStringLiteral("vbaIL6"),
         CellGrid::FlashTones{QColor(135, 143, 155), QColor(99, 108, 121)}},
        {QStringLiteral("MiniIPGrid"), 8, 32, 9, StatusCellGrids::EmptyCell, QStringLiteral("vbaIL8"),
         CellGrid::FlashTones{QColor(60, 100, 135), QColor(60, 90, 110)}},
        {QStringLiteral("PingNewScanGrid"), 8, 32, 7, std::nullopt, QString(), std::nullopt},
        {QStringLiteral("PingScanGrid"), 15, 17, 5, StatusCellGrids::EmptyCell, QString(), std::nullopt},
    }};
    return table;
}

void InitFromTable(CellGrid& grid)
{
    // A grid whose name has no table row is left as it is.
    if (const CellGrids::CellGridLayout* layout = StatusCellGrids::LayoutOf(grid.Name()))
        CellGrids::InitCellGrid(grid, *layout);
}

} // namespace

const CellGrids::CellGridLayout* StatusCellGrids::LayoutOf(const QString& name)
{
    for (const CellGrids::CellGridLayout& layout : Table()) {
        if (layout.Name == name)
            return &layout;
    }
    return nullptr;
}

// The rows are picked by index, so the table's order must stay ThrdStatGrid, MiniIPGrid,
// PingNewScanGrid, PingScanGrid.
StatusCellGrids::StatusCellGrids()
    : ThrdStatGrid(Table()[0].Name), MiniIPGrid(Table()[1].Name), PingNewScanGrid(Table()[2].Name),
      PingScanGrid(Table()[3].Name)
{
}

void StatusCellGrids::LayOutAtStartUp()
{
    InitFromTable(ThrdStatGrid);
    InitFromTable(MiniIPGrid);
    InitFromTable(PingScanGrid);
}

void StatusCellGrids::LayOutPingNewScanGrid()
{
    InitFromTable(PingNewScanGrid);
}

CellGrid* StatusCellGrids::ByName(const QString& name)
{
    // This is a linear search over the four members; the first name that matches wins.
    for (CellGrid* grid : {&ThrdStatGrid, &MiniIPGrid, &PingNewScanGrid, &PingScanGrid}) {
        if (grid->Name() == name)
            return grid;
    }
    return nullptr;
}

void StatusCellGrids::ScannerSweepStarting()
{
    PingScanLegend.Reset();
    CellGrids::FillCellGridColor(PingScanGrid, EmptyCell);
}

void StatusCellGrids::LocalSweepStarting()
{
    CellGrids::FillCellGridColor(PingNewScanGrid, EmptyCell);
}
