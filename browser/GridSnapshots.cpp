/*
 * Copies what a grid shows into a GridSnapshot: the header captions and each row's cell texts,
 * both in the columns' display order. The list of columns is built once and reused for the
 * captions and for every row, so each row lines up with the captions.
 */
#include "browser/GridSnapshots.h"

#include "platform/grid/Grid.h"

#include <vector>

namespace GridSnapshots {

namespace {

std::vector<int> ColumnsInDisplayOrder(const Grid& grid, bool allCols)
{
    std::vector<int> columns;
    // Display positions are 1-based. A position that maps to no column (0 or less) is skipped.
    for (int position = 1; position <= grid.ColCount(); ++position) {
        const int col = grid.ColFromPos(position);
        if (col > 0 && (allCols || grid.ColVisible(col)))
            columns.push_back(col);
    }
    return columns;
}

} // namespace

GridSnapshot Displayed(const Grid& grid, bool allCols)
{
    const std::vector<int> columns = ColumnsInDisplayOrder(grid, allCols);
    GridSnapshot snapshot;
    for (int col : columns)
        snapshot.Captions.append(grid.ColHeaderText(col));
    for (int row = 1; row <= grid.RowCount(); ++row) {
        QStringList cells;
        // A cell without text is stored as empty, so every row has exactly one entry per caption.
        for (int col : columns)
            cells.append(grid.CellText(row, col).value_or(QString()));
        snapshot.Rows.append(cells);
    }
    return snapshot;
}

} // namespace GridSnapshots
