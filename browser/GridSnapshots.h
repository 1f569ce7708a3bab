#pragma once
// Reads a grid into the plain snapshot the CSV builders take, with the texts it
// shows. Columns come in display order; rows in the grid's current order.

#include <QList>
#include <QStringList>

class Grid;

// A table as the export reads it: the captions of the columns in display order, and per row the
// cells in that same order.
struct GridSnapshot {
    QStringList Captions;
    QList<QStringList> Rows;
};

namespace GridSnapshots {

// Captions and displayed cell texts; hidden columns only when `allCols` is set.
GridSnapshot Displayed(const Grid& grid, bool allCols);

} // namespace GridSnapshots
