#pragma once
// The cell matrices of the main window and the routines that lay them out and paint them: which
// cell stands for item n, whole-matrix fills, and one-cell paints with the flashing activity mode.
// Cell n lies in row ceil(n / C), column n - C x (row - 1), so on an address map cell n is host n.

#include "ping/CellGrid.h"

#include <QColor>
#include <QString>

#include <optional>
#include <span>

namespace CellGrids {

inline const QString ThrdStatGrid = QStringLiteral("ThrdStatGrid");
inline const QString MiniIPGrid = QStringLiteral("MiniIPGrid");
inline const QString PingNewScanGrid = QStringLiteral("PingNewScanGrid");
inline const QString PingScanGrid = QStringLiteral("PingScanGrid");

// A cell painted in "the default colour", and the background a matrix laid out in the default
// colour gets (the engine panel's own background, so the lines between cells disappear into it).
inline const QColor DefaultCell(95, 95, 95);
inline const QColor DefaultBackground(50, 50, 50);
// The colour of a cell nothing is known about yet; sweeps start their maps in it.
inline const QColor EmptyCell(50, 64, 80);

// How a view draws every matrix: the selected cell, and black lines between cells.
inline const QColor HighlightColour(48, 95, 205);
constexpr int SelectionAlpha = 128;
inline const QColor LineColour(0, 0, 0);

// One matrix of the window: its size, its first colour (nullopt: the default colour), the icon
// list of its cell marks ("" for none) and the tones of its activity flash (none: flash reports
// are ignored).
struct CellGridLayout {
    QString Name;
    int Rows;
    int Columns;
    int CellSize;
    std::optional<QColor> Colour;
    QString MarkList;
    std::optional<CellGrid::FlashTones> Flash;
};
std::span<const CellGridLayout> Layouts();
// nullptr for a name that is not in the table.
const CellGridLayout* LayoutOf(const QString& name);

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
// the colour (nullopt: the default colour); size and settings then stay. The grid's name picks its
// mark list and flash tones from the table.
void InitCellGrid(CellGrid& grid, int columns, int rows, int cellSize, const std::optional<QColor>& colour);

// Every cell the colour, redrawn once.
void FillCellGridColor(CellGrid& grid, const QColor& colour);

// Paints the cell of item `cellIndex` (0: the cell at `row`, `column`) of a rows x columns matrix,
// returning its place through `row` and `column`. With `flash` the colour is ignored and the cell
// toggles between the grid's two flash tones: any colour but the first tone becomes the first
// tone, the first tone the second; a grid without tones stays as it is. A cell outside the matrix
// paints nothing. True when a cell was painted.
bool ChangeThrStatGrid(CellGrid& grid, int cellIndex, const QColor& colour, int rows, int columns, int& row,
                       int& column, bool flash);

} // namespace CellGrids
