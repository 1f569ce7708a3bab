#pragma once
// Reads the program's grids into the plain snapshots the CSV builders take: the network browser
// with the texts it shows, the scan-group table with its stored values. Columns come in display
// order; rows in the grid's current order.

#include "export/BrowserGridCsv.h"

class Grid;

namespace GridSnapshots {

// Captions and displayed cell texts; hidden columns only when `allCols` is set.
GridSnapshot Displayed(const Grid& grid, bool allCols);

// Every column's stored value as text, per row.
QList<QStringList> StoredRows(const Grid& grid);

} // namespace GridSnapshots
