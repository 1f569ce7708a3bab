/*
 * Holds the matrix as one row-major vector of colour and mark, and reports each change by signal.
 * Setters write only a differing value and pass the change to Touched, which only flags it while
 * an update bracket is open; the outermost EndUpdate then emits a single Repainted. Each
 * BeginUpdate needs a matching EndUpdate, or per-cell signals stay held back.
 */
#include "platform/cellgrid/CellGrid.h"

#include <algorithm>
#include <utility>

CellGrid::CellGrid(QString name, QObject* parent) : QObject(parent), GridName(std::move(name)) {}

void CellGrid::Layout(int rows, int columns, int cellSize, const QColor& background, const QColor& cellColour)
{
    Rows = std::max(rows, 0);
    Columns = std::max(columns, 0);
    CellPixels = std::max(cellSize, 0);
    BackgroundColour = background;
    // Every cell is replaced, so all marks go, and one LayoutChanged covers the whole matrix even
    // inside a bracket.
    Cells.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), Cell{cellColour, QString()});
    emit LayoutChanged();
}

bool CellGrid::Contains(int row, int column) const
{
    return row >= 1 && row <= Rows && column >= 1 && column <= Columns;
}

CellGrid::Cell* CellGrid::At(int row, int column)
{
    if (!Contains(row, column))
        return nullptr;
    // Row 2, column 3 of a 10-column matrix is element 13.
    return &Cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(Columns) + static_cast<std::size_t>(column - 1)];
}

const CellGrid::Cell* CellGrid::At(int row, int column) const
{
    return const_cast<CellGrid*>(this)->At(row, column);
}

QColor CellGrid::CellColour(int row, int column) const
{
    const Cell* cell = At(row, column);
    return cell ? cell->Colour : QColor();
}

bool CellGrid::SetCellColour(int row, int column, const QColor& colour)
{
    Cell* cell = At(row, column);
    if (!cell)
        return false;
    // An equal colour sends no signal but still counts as success.
    if (cell->Colour != colour) {
        cell->Colour = colour;
        Touched(row, column);
    }
    return true;
}

QString CellGrid::CellMark(int row, int column) const
{
    const Cell* cell = At(row, column);
    return cell ? cell->Mark : QString();
}

bool CellGrid::SetCellMark(int row, int column, const QString& key)
{
    Cell* cell = At(row, column);
    if (!cell)
        return false;
    if (cell->Mark != key) {
        cell->Mark = key;
        Touched(row, column);
    }
    return true;
}

void CellGrid::SetCaption(const QString& caption)
{
    if (caption == CaptionText)
        return;
    CaptionText = caption;
    emit CaptionChanged(CaptionText);
}

void CellGrid::BeginUpdate()
{
    ++UpdateCount;
}

void CellGrid::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count never drops below 0.
    if (UpdateCount == 0)
        return;
    if (--UpdateCount == 0 && Dirty) {
        Dirty = false;
        emit Repainted();
    }
}

void CellGrid::Touched(int row, int column)
{
    // Inside a bracket the view is told once at its end, so a sweep's burst of cells costs one paint.
    if (UpdateCount > 0)
        Dirty = true;
    else
        emit CellChanged(row, column);
}
