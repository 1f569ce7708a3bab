/*
 * Works on a Grid only through its public calls and keeps no state of its own. The routines size
 * visible columns to their contents, bring a grid's redraw-suspension count back to zero or raise
 * it to one, copy the selected row indexes into a SavedSelection, and read every row's cells as
 * text. AutowidthGrid is the only routine here that both begins and ends a suspension.
 */
#include "platform/grid/GridRoutines.h"

#include "platform/grid/Grid.h"

#include <vector>

namespace GridRoutines {

void AutowidthGrid(Grid& grid, bool redraw, bool colOnlyShorter, bool hiddenToo)
{
    const GridCellFilter filter = hiddenToo ? GridCellFilter::AllCells : GridCellFilter::CurrentlyVisible;

    // One redraw for all columns. The batch is ended below only when it was begun here, so the
    // grid's suspension count stays balanced.
    const bool suspended = redraw && grid.Visible();
    if (suspended)
        grid.BeginUpdate();

    // Column numbers are 1-based. Hidden columns are skipped and keep their width.
    for (int col = grid.ColCount(); col >= 1; --col) {
        if (!grid.ColVisible(col))
            continue;
        // Passing the current width as the minimum means AutowidthGrid can only widen the column.
        const int minWidth = colOnlyShorter ? grid.ColWidth(col) : -1;
        grid.AutoWidthCol(col, minWidth, -1, filter);
    }

    if (suspended)
        grid.EndUpdate();
}

void BalanceGridRedraw(bool release, Grid& grid, bool show)
{
    if (release) {
        // The two loops bring the count to exactly zero from either side. A count of 3 takes three
        // EndUpdate calls, and a count of -1 takes one BeginUpdate.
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
    // Suspends only from zero, so repeated calls do not stack. A count already above or below zero
    // is left as it is.
    if (grid.BeginUpdateCount() == 0)
        grid.BeginUpdate();
}

void BalanceAllGridsRedraw(bool release, bool show, std::span<Grid* const> grids)
{
    // Null entries and hidden grids are skipped, so `show` never makes a hidden grid visible
    // through this routine.
    for (Grid* grid : grids)
        if (grid && grid->Visible())
            BalanceGridRedraw(release, *grid, show);
}

bool SaveSelectedRows(const Grid& grid, bool visibleOnly, SavedSelection& saved)
{
    const std::vector<int> selected = grid.SelectedRows();
    // Slot 0 is never used: a command reads the rows from 1 to SavedSelRowCount.
    saved.SavedSelRows.assign(1, 0);
    saved.SavedSelRowCount = 0;
    if (selected.empty())
        return false;

    saved.SavedSelRows.reserve(selected.size() + 1);
    for (int row : selected)
        if (!visibleOnly || grid.RowVisibleAsChild(row))
            saved.SavedSelRows.push_back(row);
    // The count leaves out slot 0. For example, rows {3,5,9} are selected and row 5 is folded
    // under a collapsed parent: with `visibleOnly` this gives {0,3,9} and a count of 2.
    saved.SavedSelRowCount = static_cast<int>(saved.SavedSelRows.size()) - 1;
    return saved.SavedSelRowCount > 0;
}

QList<QStringList> StoredRows(const Grid& grid)
{
    std::vector<int> columns;
    // Columns are read in display-position order. A position that maps to no column (result 0 or
    // less) is skipped, and visibility is not checked.
    for (int position = 1; position <= grid.ColCount(); ++position)
        if (const int col = grid.ColFromPos(position); col > 0)
            columns.push_back(col);
    QList<QStringList> rows;
    for (int row = 1; row <= grid.RowCount(); ++row) {
        QStringList cells;
        for (int col : columns)
            cells.append(grid.CellValue(row, col).value_or(Value()).ToText());
        rows.append(cells);
    }
    return rows;
}

} // namespace GridRoutines
