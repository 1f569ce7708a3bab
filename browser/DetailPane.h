#pragma once
// The detail pane (`DetailGrid`): the network browser's current row shown one value under the
// other, a row per browser column with the column's caption on the left and the cell's value and
// icons on the right.

#include "platform/grid/GridTypes.h"

class Grid;

namespace DetailPane {

// Builds the pane once, before any column layout is applied to the browser: look, the columns
// `DEGLabel` and `DEGData` with their default cells, and one row per browser column shown at this
// moment, in column-index order (creation order, not display order), keyed by the column's key and
// labelled with its header text. The set of rows is fixed from then on. `il16` becomes image list 1,
// for the cells and the header.
void InitDetailGrid(const Grid& netBrowserGrid, Grid& detailGrid, const GridImageList& il16);

// Fills the pane for browser row `row` (any row: folder, group or device). Each pane row shows the
// browser cell's value, unchanged in type, with its icon and extra icon, or `blank16Picture` (the
// position of "Blank16" in the 16-pixel list) where the cell has none. The pane row is hidden when
// the browser column is hidden or the value's text is empty. Browser columns without a pane row
// are passed over. Ends by releasing every redraw suspension of the pane and showing it.
void FillDetailGrid(const Grid& netBrowserGrid, Grid& detailGrid, int row, int blank16Picture);

} // namespace DetailPane
