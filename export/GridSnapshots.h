#pragma once
// Reads the network browser into the plain snapshot the CSV builders take, with the texts it
// shows. Columns come in display order; rows in the grid's current order.

#include "export/BrowserGridCsv.h"

class Grid;

namespace GridSnapshots {

// Captions and displayed cell texts; hidden columns only when `allCols` is set.
GridSnapshot Displayed(const Grid& grid, bool allCols);

} // namespace GridSnapshots
