/*
 * Paints a CellGrid as squares on a pitch of cell size plus one, each with a one-pixel line to its
 * left and above it, starting at (1, 1); the pitch shrinks to fit the widget. A single changed
 * cell repaints its own square, Repainted repaints the whole widget, and LayoutChanged drops a
 * stale selection and renews the size hints. Mouse moves report the hovered cell once per change,
 * and a press on a square selects it and emits CellClicked.
 */
#include "platform/cellgrid/view/CellGridView.h"

#include "platform/cellgrid/CellGrid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// A square of at least 1 pixel and its line, however little room the view gets.
constexpr int SmallestPitch = 2;
// The selected cell is tinted, half see-through, so its own colour still shows.
const QColor HighlightColour(48, 95, 205);
constexpr int SelectionAlpha = 128;

} // namespace

CellGridView::CellGridView(CellGrid& grid, MarkPictures marks, QWidget* parent)
    : QWidget(parent), Grid(grid), Marks(std::move(marks))
{
    setObjectName(grid.Name());
    setMouseTracking(true);
    connect(&Grid, &CellGrid::CellChanged, this, [this](int row, int column) { update(CellRect(row, column)); });
    connect(&Grid, &CellGrid::Repainted, this, qOverload<>(&QWidget::update));
    connect(&Grid, &CellGrid::LayoutChanged, this, &CellGridView::LayoutChanged);
}

int CellGridView::CellPitch() const
{
    const int natural = Grid.CellSize() + 1;
    if (Grid.RowCount() == 0 || Grid.ColCount() == 0)
        return natural;
    // Cell size 10, 16 columns and width 120 give 119 / 16 = 7 when the height allows it, so the
    // squares are 6 pixels; at width 20 the floor of 2 applies.
    const int fits = std::min((width() - 1) / Grid.ColCount(), (height() - 1) / Grid.RowCount());
    return std::max(SmallestPitch, std::min(natural, fits));
}

QRect CellGridView::CellRect(int row, int column) const
{
    if (!Grid.Contains(row, column))
        return QRect();
    const int pitch = CellPitch();
    // Column 3 at pitch 7 starts at x = 15 and is 6 pixels wide.
    return QRect(1 + (column - 1) * pitch, 1 + (row - 1) * pitch, pitch - 1, pitch - 1);
}

bool CellGridView::CellAt(const QPoint& point, int& row, int& column) const
{
    row = 0;
    column = 0;
    const int pitch = CellPitch();
    if (point.x() < 1 || point.y() < 1)
        return false;
    const int r = (point.y() - 1) / pitch + 1;
    const int c = (point.x() - 1) / pitch + 1;
    // At pitch 7, x = 7 maps to column 1, whose square ends at x = 6, so a point on a line is in
    // no cell.
    if (!Grid.Contains(r, c) || !CellRect(r, c).contains(point))
        return false;
    row = r;
    column = c;
    return true;
}

void CellGridView::SetSelectedCell(int row, int column)
{
    // Cell (0, 0) has an empty rectangle, so these updates repaint nothing where there is no
    // selection.
    if (!Grid.Contains(row, column))
        row = column = 0;
    if (row == SelRow && column == SelColumn)
        return;
    update(CellRect(SelRow, SelColumn));
    SelRow = row;
    SelColumn = column;
    update(CellRect(SelRow, SelColumn));
}

QRect CellGridView::MatrixRect() const
{
    const int pitch = CellPitch();
    // The extra pixel is the line after the last row and column.
    return QRect(0, 0, Grid.ColCount() * pitch + 1, Grid.RowCount() * pitch + 1);
}

QSize CellGridView::sizeHint() const
{
    // Uses the unshrunken pitch, so the preferred size shows the cells at full size.
    const int pitch = Grid.CellSize() + 1;
    return QSize(Grid.ColCount() * pitch + 1, Grid.RowCount() * pitch + 1);
}

QSize CellGridView::minimumSizeHint() const
{
    return QSize(Grid.ColCount() * SmallestPitch + 1, Grid.RowCount() * SmallestPitch + 1);
}

void CellGridView::paintEvent(QPaintEvent* event)
{
    if (Grid.RowCount() == 0 || Grid.ColCount() == 0)
        return;
    QPainter painter(this);
    const int pitch = CellPitch();
    const QRect matrix = MatrixRect();
    painter.fillRect(matrix & event->rect(), Grid.Background());

    // Only the cells the event asks for: a single changed cell repaints one square.
    const QRect dirty = event->rect() & matrix;
    // The dirty rectangle of cell (3, 3) at pitch 7, x and y from 15 to 20, gives rows and columns
    // 3 to 3.
    const int firstRow = std::max(1, dirty.top() / pitch + 1);
    const int lastRow = std::min(Grid.RowCount(), dirty.bottom() / pitch + 1);
    const int firstColumn = std::max(1, dirty.left() / pitch + 1);
    const int lastColumn = std::min(Grid.ColCount(), dirty.right() / pitch + 1);
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const QRect cell = CellRect(r, c);
            painter.fillRect(cell, Grid.CellColour(r, c));
            const QString mark = Grid.CellMark(r, c);
            if (Marks && !mark.isEmpty()) {
                const QImage picture = Marks(mark);
                if (!picture.isNull()) {
                    // A mark larger than a shrunken square is scaled down to fit it.
                    const QSize size = picture.size().boundedTo(cell.size());
                    QRect place(QPoint(), size);
                    place.moveCenter(cell.center());
                    painter.drawImage(place, picture);
                }
            }
            // The tint goes on last, over the colour and the mark.
            if (r == SelRow && c == SelColumn) {
                QColor tint = HighlightColour;
                tint.setAlpha(SelectionAlpha);
                painter.fillRect(cell, tint);
            }
        }
    }
}

void CellGridView::mouseMoveEvent(QMouseEvent* event)
{
    int row = 0;
    int column = 0;
    const QPoint point = event->position().toPoint();
    // A line between two cells is no change of cell: the report comes once per cell entered.
    if (CellAt(point, row, column) || !MatrixRect().contains(point))
        Hover(row, column);
    QWidget::mouseMoveEvent(event);
}

void CellGridView::mousePressEvent(QMouseEvent* event)
{
    int row = 0;
    int column = 0;
    if (!CellAt(event->position().toPoint(), row, column)) {
        // A press off every square goes to the base class and leaves the selection as it is.
        QWidget::mousePressEvent(event);
        return;
    }
    SetSelectedCell(row, column);
    emit CellClicked(row, column);
    event->accept();
}

void CellGridView::leaveEvent(QEvent* event)
{
    Hover(0, 0);
    QWidget::leaveEvent(event);
}

void CellGridView::Hover(int row, int column)
{
    if (row == HoverRow && column == HoverColumn)
        return;
    HoverRow = row;
    HoverColumn = column;
    emit CellHovered(row, column);
}

void CellGridView::LayoutChanged()
{
    // A selection that the new size no longer contains is dropped; updateGeometry is called
    // because both size hints follow the grid's size.
    if (!Grid.Contains(SelRow, SelColumn))
        SelRow = SelColumn = 0;
    updateGeometry();
    update();
}
