#pragma once
// The window's four cell matrices and the sweep legend, owned together: what the engine's and
// the sweep's display calls paint. Views bind to the members; nothing here draws.

#include "ping/SweepLegend.h"
#include "platform/cellgrid/CellGrid.h"
#include "platform/cellgrid/CellGrids.h"

#include <QColor>
#include <QString>

class StatusCellGrids {
public:
    // The colour of a cell nothing is known about yet; sweeps start their maps in it.
    static inline const QColor EmptyCell{50, 64, 80};

    // The layout of one of the four matrices, by the grid's name ("ThrdStatGrid", "MiniIPGrid",
    // "PingNewScanGrid", "PingScanGrid"); nullptr for another name.
    static const CellGrids::CellGridLayout* LayoutOf(const QString& name);

    StatusCellGrids();

    // The worker cells, the IP map and the scanner sweep's map, in this order, at start-up.
    void LayOutAtStartUp();
    // The local sweep's map, laid out by the ping set-up.
    void LayOutPingNewScanGrid();

    // nullptr for another name.
    CellGrid* ByName(const QString& name);

    // A scanner sweep starts: its map goes dark and its counters start again.
    void ScannerSweepStarting();
    // The local sweep starts: its map goes dark.
    void LocalSweepStarting();

    CellGrid ThrdStatGrid;    // one cell per worker: its state
    CellGrid MiniIPGrid;      // the IP map: one cell per host of the group shown
    CellGrid PingNewScanGrid; // the local sweep's map
    CellGrid PingScanGrid;    // the scanner sweep's map
    SweepLegend PingScanLegend;
};
