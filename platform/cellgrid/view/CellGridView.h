#pragma once
// Draws a CellGrid: its squares, with 1-pixel lines of the grid's background between them and
// around the matrix, each cell's mark (from the pictures given, if any) centred on it, and the
// selected cell tinted with the highlight colour. Cells are 1-based (row, column) as in the model.
//
// Given less room than the matrix needs, the squares shrink so the whole matrix still shows (the
// worker cells are taller than the top bar); given more, the matrix keeps its natural size at the
// top left.
//
// The pointer is reported as it moves from cell to cell (CellHovered, with 0, 0 when it leaves the
// matrix), and a press of any mouse button on a cell selects that cell and reports it (CellClicked).

#include <QImage>
#include <QWidget>

#include <functional>

class CellGrid;

class CellGridView final : public QWidget {
    Q_OBJECT
public:
    // The picture of a mark key (a null image when there is none).
    using MarkPictures = std::function<QImage(const QString& key)>;

    CellGridView(CellGrid& grid, MarkPictures marks = {}, QWidget* parent = nullptr);

    CellGrid& Model() const { return Grid; }

    // The side of one square plus its line, as drawn at the view's current size.
    int CellPitch() const;
    // The square of a cell, without its lines; empty outside the matrix.
    QRect CellRect(int row, int column) const;
    // The cell under a point of the view; false (row and column 0) over a line or outside.
    bool CellAt(const QPoint& point, int& row, int& column) const;
    // The matrix with its outer lines, as drawn at the view's current size.
    QRect MatrixRect() const;

    // 0, 0 removes the selection; a cell outside the matrix does too.
    void SetSelectedCell(int row, int column);
    int SelectedRow() const { return SelRow; }
    int SelectedColumn() const { return SelColumn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void CellHovered(int row, int column);
    void CellClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Hover(int row, int column);
    void LayoutChanged();

    CellGrid& Grid;
    MarkPictures Marks;
    int SelRow = 0;
    int SelColumn = 0;
    int HoverRow = 0;
    int HoverColumn = 0;
};

// The mark pictures of any list with Picture(QString), such as KeyedImageList, without this layer
// depending on it; none for a null list. The list must outlive the view.
template <class List>
CellGridView::MarkPictures MarkPicturesOf(const List* list)
{
    if (!list)
        return {};
    return [list](const QString& key) { return list->Picture(key); };
}
