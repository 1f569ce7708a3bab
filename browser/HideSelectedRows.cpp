#include "browser/HideSelectedRows.h"

#include "platform/grid/Grid.h"

void HideSelectedRows(Grid& grid)
{
    // The list is read first: hiding a row may change the selection.
    const std::vector<int> selected = grid.SelectedRows();
    grid.BeginUpdate();
    for (int row : selected)
        grid.SetRowVisible(row, false);
    grid.EndUpdate();
}
