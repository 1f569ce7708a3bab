#pragma once
// The colours of a cell matrix, row by row, so a test compares a whole matrix in one expectation.

#include "platform/cellgrid/CellGrid.h"

#include <QColor>
#include <vector>

inline std::vector<QColor> Colours(const CellGrid& grid)
{
    std::vector<QColor> colours;
    for (int r = 1; r <= grid.RowCount(); ++r) {
        for (int c = 1; c <= grid.ColCount(); ++c)
            colours.push_back(grid.CellColour(r, c));
    }
    return colours;
}
