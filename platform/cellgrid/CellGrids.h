#pragma once
// The routines that lay out and paint a cell matrix: which cell stands for item n, whole-matrix
// fills, and one-cell paints with the flashing activity mode.
// Cell n lies in row ceil(n / C), column n - C x (row - 1), so on an address map cell n is host n.

#include "platform/cellgrid/CellGrid.h"

#include <QColor>
#include <QString>

#include <optional>

namespace CellGrids {

// A cell painted in "the default colour", and the background a matrix laid out in the default
// colour gets (the panel's own background, so the lines between cells disappear into it).
inline const QColor DefaultCell(95, 95, 95);
inline const QColor DefaultBackground(50, 50, 50);

// One matrix: its name, its size, its first colour (nullopt: the default colour), the icon list of
// its cell marks ("" for none) and the tones of its activity flash (none: flash reports are
// ignored).
struct CellGridLayout {
    QString Name;
    int Rows;
    int Columns;
    int CellSize;
    std::optional<QColor> Colour;
    QString MarkList;
    std::optional<CellGrid::FlashTones> Flash;
};

// Converts between a cell number and its row and column, all by reference. With index 0 the index
// is computed from the row and column given; otherwise the row and column from the index. Then
// the column is lowered to `columns` and the row to `rows` when larger (lower bounds are not
// checked: callers that need a real cell use CellOfIndex). Nothing changes when `columns` is 0.
void CellIndexToRowCol(int& index, int columns, int rows, int& row, int& column);

struct CellPlace {
    int Row = 0;
    int Column = 0;
};
// The cell of item `index` in a rows x columns matrix; nullopt outside 1..rows x columns, where
// the conversion above would clamp onto some other item's cell.
std::optional<CellPlace> CellOfIndex(int index, int rows, int columns);

// Lays a grid out as a cell matrix, or, when it has been laid out before, only gives every cell
// the colour (nullopt: the default colour); size and settings then stay.
void InitCellGrid(CellGrid& grid, int columns, int rows, int cellSize, const std::optional<QColor>& colour);
// The same from a layout, which on the first lay-out also gives the grid its mark list and flash
// tones.
void InitCellGrid(CellGrid& grid, const CellGridLayout& layout);

// Every cell the colour, redrawn once.
void FillCellGridColor(CellGrid& grid, const QColor& colour);

// Paints the cell of item `cellIndex` (0: the cell at `row`, `column`) of a rows x columns matrix,
// returning its place through `row` and `column`. With `flash` the colour is ignored and the cell
// toggles between the grid's two flash tones: any colour but the first tone becomes the first
// tone, the first tone the second; a grid without tones stays as it is. A cell outside the matrix
// paints nothing. True when a cell was painted.
bool ChangeThrStatGrid(CellGrid& grid, int cellIndex, const QColor& colour, int rows, int columns, int& row,
                       int& column, bool flash);

// Item n's cell of the whole matrix takes the colour; a number outside the matrix paints nothing.
bool PaintItemCell(CellGrid& grid, int index, const QColor& colour);

} // namespace CellGrids
