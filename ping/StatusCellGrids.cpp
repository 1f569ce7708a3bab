#include "ping/StatusCellGrids.h"

#include "ping/CellGrids.h"

namespace {

void LayOut(CellGrid& grid)
{
    if (const CellGrids::CellGridLayout* layout = CellGrids::LayoutOf(grid.Name()))
        CellGrids::InitCellGrid(grid, layout->Columns, layout->Rows, layout->CellSize, layout->Colour);
}

} // namespace

StatusCellGrids::StatusCellGrids()
    : ThrdStatGrid(CellGrids::ThrdStatGrid), MiniIPGrid(CellGrids::MiniIPGrid),
      PingNewScanGrid(CellGrids::PingNewScanGrid), PingScanGrid(CellGrids::PingScanGrid)
{
}

void StatusCellGrids::LayOutAtStartUp()
{
    LayOut(ThrdStatGrid);
    LayOut(MiniIPGrid);
    LayOut(PingScanGrid);
}

void StatusCellGrids::LayOutPingNewScanGrid()
{
    LayOut(PingNewScanGrid);
}

CellGrid* StatusCellGrids::ByName(const QString& name)
{
    for (CellGrid* grid : {&ThrdStatGrid, &MiniIPGrid, &PingNewScanGrid, &PingScanGrid}) {
        if (grid->Name() == name)
            return grid;
    }
    return nullptr;
}

bool StatusCellGrids::ChangeWorkerCell(int worker, const QColor& colour)
{
    int row = 0;
    int column = 0;
    return CellGrids::ChangeThrStatGrid(ThrdStatGrid, worker, colour, ThrdStatGrid.RowCount(),
                                        ThrdStatGrid.ColCount(), row, column, false);
}

void StatusCellGrids::ScannerSweepStarting()
{
    PingScanLegend.Reset();
    CellGrids::FillCellGridColor(PingScanGrid, CellGrids::EmptyCell);
}

void StatusCellGrids::LocalSweepStarting()
{
    CellGrids::FillCellGridColor(PingNewScanGrid, CellGrids::EmptyCell);
}
