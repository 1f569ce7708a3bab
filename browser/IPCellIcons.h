#pragma once
// The empty 9 x 17 slot after the address in the browser's `NBIP` cells, which the address pipes
// are later drawn into.

class Grid;

namespace IPCellIcons {

// Gives the `NBIP` cells of rows firstRow..lastRow (browser row indexes, both included) the extra
// icon "Blank17" from the 9 x 17 list (image list 2), sets the same slot on the column's default
// cell so every row added later has it too, and fits the column's width, all under one redraw
// suspension. first > last changes no row but still sets the default and fits the column. Rows
// outside the run keep the extra icon they showed before.
void ClearIPCellIcons(Grid& netBrowserGrid, int firstRow, int lastRow);

} // namespace IPCellIcons
