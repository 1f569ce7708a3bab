#pragma once
// The window's four cell matrices and the sweep legend, owned together: what the engine's and
// the sweep's display calls paint. Views bind to the members; nothing here draws.

#include "ping/CellGrid.h"
#include "ping/SweepLegend.h"

#include <QColor>
#include <QString>

class Grid;

class StatusCellGrids {
public:
    StatusCellGrids();

    // The worker cells, the IP map and the scanner sweep's map, in this order, at start-up.
    void LayOutAtStartUp();
    // The local sweep's map, laid out by the ping set-up.
    void LayOutPingNewScanGrid();

    // nullptr for another name.
    CellGrid* ByName(const QString& name);

    // Worker n's cell takes the colour; a number outside the 256 cells paints nothing.
    bool ChangeWorkerCell(int worker, const QColor& colour);
    // A scanner sweep starts: its map goes dark and its counters start again.
    void ScannerSweepStarting();
    // The local sweep starts: its map goes dark.
    void LocalSweepStarting();

    CellGrid ThrdStatGrid;
    CellGrid MiniIPGrid;
    CellGrid PingNewScanGrid;
    CellGrid PingScanGrid;
    SweepLegend PingScanLegend;
};
