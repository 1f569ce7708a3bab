#pragma once
// Routines the main window runs over its grids: sizing columns to their contents, balancing the
// grids' redraw suspensions, and remembering which rows were selected for a command that acts on
// them.

#include <QList>
#include <QStringList>
#include <span>
#include <vector>

class Grid;

namespace GridRoutines {

// The rows a command acts on. SavedSelRows holds the row numbers at 1..SavedSelRowCount; slot 0 is
// unused, and when nothing is saved it is the only slot.
struct SavedSelection {
    int SavedSelRowCount = 0;
    std::vector<int> SavedSelRows{0};
};

// Sizes every shown column to its contents, from the last column to the first. With
// `colOnlyShorter` a column only grows (its width is the minimum), despite the name. With
// `hiddenToo` every row is measured, else only the rows on screen. With `redraw` a visible
// grid is redrawn once, after all columns are sized.
void AutowidthGrid(Grid& grid, bool redraw, bool colOnlyShorter, bool hiddenToo);

// With `release`: ends every redraw suspension of the grid, then, with `show`, shows it and
// (unless its Tag is "*") brings it to the front. Without `release`: suspends the grid's redraw
// once unless it already is suspended.
void BalanceGridRedraw(bool release, Grid& grid, bool show);

// BalanceGridRedraw on every visible grid of the list.
void BalanceAllGridsRedraw(bool release, bool show, std::span<Grid* const> grids);

// Saves the selected rows of the grid in display order; with `visibleOnly` only those not folded
// away under a collapsed parent. True when at least one row was saved.
bool SaveSelectedRows(const Grid& grid, bool visibleOnly, SavedSelection& saved);

// Every column's stored value as text, per row in the grid's order, columns in display order
// (hidden ones too).
QList<QStringList> StoredRows(const Grid& grid);

} // namespace GridRoutines
