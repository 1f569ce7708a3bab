#include "platform/grid/GridRoutines.h"

#include "platform/grid/Grid.h"

namespace GridRoutines {

void AutowidthGrid(Grid& grid, bool bRedraw, bool bColOnlyShorter, bool bHiddenToo)
{
    // 1. Which cells are measured.
    const GridCellFilter filter = bHiddenToo ? GridCellFilter::AllCells : GridCellFilter::CurrentlyVisible;

    // 2. One redraw for all columns. The batch is ended below only when it was begun here, so the
    //    grid's suspension count stays balanced.
    const bool suspended = bRedraw && grid.Visible();
    if (suspended)
        grid.BeginUpdate();

    // 3. Last column first, shown columns only; with bColOnlyShorter the current width is the floor.
    for (int col = grid.ColCount(); col >= 1; --col) {
        if (!grid.ColVisible(col))
            continue;
        const int minWidth = bColOnlyShorter ? grid.ColWidth(col) : -1;
        grid.AutoWidthCol(col, minWidth, -1, filter);
    }

    // 4.
    if (suspended)
        grid.EndUpdate();
}

void BalanceGridRedraw(bool release, Grid& grid, bool show)
{
    if (release) {
        while (grid.BeginUpdateCount() > 0)
            grid.EndUpdate();
        while (grid.BeginUpdateCount() < 0)
            grid.BeginUpdate();
        if (show) {
            if (!grid.Visible())
                grid.SetVisible(true);
            if (grid.Tag() != QLatin1String("*"))
                grid.BringToFront();
        }
        return;
    }
    if (grid.BeginUpdateCount() == 0)
        grid.BeginUpdate();
}

void BalanceAllGridsRedraw(bool release, bool show, std::span<Grid* const> grids)
{
    for (Grid* grid : grids)
        if (grid && grid->Visible())
            BalanceGridRedraw(release, *grid, show);
}

bool SaveSelectedRows(const Grid& grid, bool visibleOnly, SavedSelection& saved)
{
    // 1-2. The selected rows, one entry per row, in the grid's order.
    const std::vector<int> selected = grid.SelectedRows();
    saved.SavedSelRowCount = static_cast<int>(selected.size());

    // 3. Nothing selected.
    if (saved.SavedSelRowCount <= 0) {
        saved.SavedSelRows.assign(1, 0);
        return false;
    }

    // 4. Slot 0 unused; rows from slot 1, only the unfolded ones when asked.
    saved.SavedSelRows.assign(1, 0);
    saved.SavedSelRows.reserve(selected.size() + 1);
    for (int row : selected)
        if (!visibleOnly || grid.RowVisibleAsChild(row))
            saved.SavedSelRows.push_back(row);
    saved.SavedSelRowCount = static_cast<int>(saved.SavedSelRows.size()) - 1;

    // 5.
    return saved.SavedSelRowCount > 0;
}

} // namespace GridRoutines
