/*
 * Maps item numbers to cells row by row, and lays out or recolours whole grids inside an update
 * bracket so a view redraws once. It also paints single cells with a colour or a flash toggle.
 * ChangeThrStatGrid checks the place before converting, so the clamping conversion never lands on
 * another item's cell.
 */
#include "platform/cellgrid/CellGrids.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace CellGrids {

void CellIndexToRowCol(int& index, int columns, int rows, int& row, int& column)
{
    if (columns == 0)
        return;
    if (index != 0) {
        // 64-bit so that the extreme indexes neither overflow nor trap.
        const std::int64_t i = index;
        const std::int64_t c = columns;
        column = static_cast<int>(i % c);
        // floor(-i / c) is minus ceil(i / c). Item 13 of 10 columns gives column 3 and floor(-1.3)
        // = -2, so row 2. Item 20 gives column 0, which becomes 10, and row 2.
        row = static_cast<int>(std::llabs(static_cast<std::int64_t>(std::floor(static_cast<double>(-i) / static_cast<double>(c)))));
        if (column == 0)
            column = columns;
    } else {
        // Row 2, column 3 of 10 columns gives item 13.
        index = static_cast<int>(static_cast<std::int64_t>(columns) * (static_cast<std::int64_t>(row) - 1) + column);
    }
    if (column > columns)
        column = columns;
    if (row > rows)
        row = rows;
}

std::optional<CellPlace> CellOfIndex(int index, int rows, int columns)
{
    // The product is taken in 64 bits so that large sizes cannot overflow.
    if (rows <= 0 || columns <= 0 || index < 1 || static_cast<std::int64_t>(index) > static_cast<std::int64_t>(rows) * columns)
        return std::nullopt;
    int row = 0;
    int column = 0;
    CellIndexToRowCol(index, columns, rows, row, column);
    return CellPlace{row, column};
}

void InitCellGrid(CellGrid& grid, int columns, int rows, int cellSize, const std::optional<QColor>& colour)
{
    const QColor cellColour = colour.value_or(DefaultCell);
    grid.BeginUpdate();
    // A grid with rows was laid out before and only takes the colour. On a first lay-out, a given
    // colour also becomes the background.
    if (grid.RowCount() > 0)
        FillCellGridColor(grid, cellColour);
    else
        grid.Layout(rows, columns, cellSize, colour.value_or(DefaultBackground), cellColour);
    grid.EndUpdate();
}

void InitCellGrid(CellGrid& grid, const CellGridLayout& layout)
{
    if (grid.RowCount() == 0) {
        grid.SetMarkList(layout.MarkList);
        grid.SetFlash(layout.Flash);
    }
    InitCellGrid(grid, layout.Columns, layout.Rows, layout.CellSize, layout.Colour);
}

void FillCellGridColor(CellGrid& grid, const QColor& colour)
{
    grid.BeginUpdate();
    for (int r = 1; r <= grid.RowCount(); ++r) {
        for (int c = 1; c <= grid.ColCount(); ++c)
            grid.SetCellColour(r, c, colour);
    }
    grid.EndUpdate();
}

bool ChangeThrStatGrid(CellGrid& grid, int cellIndex, const QColor& colour, int rows, int columns, int& row,
                       int& column, bool flash)
{
    // A number outside the matrix would be clamped onto another item's cell; such reports are
    // dropped instead, so a stray index never paints a host it does not stand for.
    if (cellIndex != 0) {
        const std::optional<CellPlace> place = CellOfIndex(cellIndex, rows, columns);
        if (!place)
            return false;
        row = place->Row;
        column = place->Column;
    } else {
        if (row < 1 || row > rows || column < 1 || column > columns)
            return false;
        // Row and column are already in range, so this only fills the local index.
        CellIndexToRowCol(cellIndex, columns, rows, row, column);
    }

    if (!flash)
        return grid.SetCellColour(row, column, colour);

    const std::optional<CellGrid::FlashTones>& tones = grid.Flash();
    // The rows and columns passed may exceed the grid's own, and the current colour must be read
    // from a real cell.
    if (!tones || !grid.Contains(row, column))
        return false;
    const QColor next = grid.CellColour(row, column) == tones->First ? tones->Second : tones->First;
    return grid.SetCellColour(row, column, next);
}

bool PaintItemCell(CellGrid& grid, int index, const QColor& colour)
{
    int row = 0;
    int column = 0;
    return ChangeThrStatGrid(grid, index, colour, grid.RowCount(), grid.ColCount(), row, column, false);
}

} // namespace CellGrids
