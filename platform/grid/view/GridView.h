#pragma once
// The widget that shows a Grid: a tree view over GridItemModel with the grid's look. The grid
// stays the single source of truth: the view mirrors its columns (width, visibility, display
// position, sort indicator), its rows' hidden and expanded states and its selection, and hands
// what the user does (selection, expanding, resizing and moving columns) back to the grid.
// While the grid's redraw suspension count is above 0 the view does not paint: a suspension that
// ends within the event loop's pass costs nothing (nothing paints before the pass ends), one that
// outlives it holds the painting until it ends.
//
// The grid's events that come from the screen are this widget's signals. Events with a
// "doDefault" or an answer take a pointer the handler may write through; connect them directly.

#include "platform/grid/Grid.h"
#include "platform/grid/GridObserver.h"

#include <QTreeView>

class FrozenColumnsView;
class GridItemModel;
class GridItemDelegate;

class GridView : public QTreeView, public GridObserver {
    Q_OBJECT
    // It draws its rows and tree lines with this view's look.
    friend class FrozenColumnsView;

public:
    explicit GridView(Grid& grid, QWidget* parent = nullptr);
    ~GridView() override;

    Grid& Source() const { return Table; }
    GridItemModel& Model() const { return *Adapter; }
    // The grid row under a point of the viewport; 0 when none.
    int RowAt(const QPoint& viewportPos) const;
    int ColAt(const QPoint& viewportPos) const;
    // Background of a row without a cell colour: the grid's colour, or its odd-row colour.
    QColor RowBackColor(const QStyleOptionViewItem& option) const;
    // Widens or narrows a column so the shown columns fill the view's width exactly (never below
    // the column's minimum width). False for a missing or hidden column.
    bool ResizeColToFillSpace(int col);
    void setVisible(bool visible) override;
    // Keeps the columns at the first `count` display positions in sight while the view scrolls
    // sideways (FrozenColumnsView); 0 lets them scroll again.
    void SetFrozenColumns(int count);
    int FrozenColumns() const;
    // A cell of a frozen column is always in sight: showing it scrolls only vertically.
    void scrollTo(const QModelIndex& index, ScrollHint hint = QAbstractItemView::EnsureVisible) override;

signals:
    void AfterCellDraw(QPainter* painter, int row, int col, const QRect& rect, bool selected);
    // *text is pre-filled with the cell's text when it is clipped; an empty answer shows no tip.
    // An unchanged pre-filled text shows as plain text; any other answer may be rich text.
    void RequestCellToolTip(int row, int col, QString* text);
    // *text is pre-filled with the column's header tooltip.
    void RequestColHeaderToolTip(int col, QString* text);
    // The default sorts the grid by the column, toggling the order on a second click.
    void ColHeaderClick(int col, bool* doDefault, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void MouseEnter();
    void MouseLeave();
    // *key is the typed character; setting it to 0 swallows the key.
    void KeyPress(int* key);
    void GotFocus();
    void LostFocus();
    // Scrolling: before a scroll starts (dragging the bar, or a wheel turn) and after it ends.
    // Vertical scrolling always lands on whole rows.
    void ScrollBarBeforeScroll(Qt::Orientation bar, bool mouseWheel);
    void ScrollBarEndScroll(Qt::Orientation bar);

protected:
    // GridObserver
    void RowsAboutToBeInserted(const GridRowData* parent, int first, int last) override;
    void RowsInserted() override;
    void Reset() override;
    void ColumnsInserted() override;
    void ColumnChanged(int col) override;
    void RowStateChanged(const GridRowData* row) override;
    void SelectionChanged() override;
    void UpdateCountChanged(int count) override;
    void LookChanged() override;
    void VisibleChanged(bool visible) override;
    void BringToFront() override;
    void EnsureVisible(const GridRowData* row) override;
    void GridDestroyed() override;

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void doItemsLayout() override;
    // True while doItemsLayout is called only to learn whether a layout waits: nothing is laid out.
    bool OnlyAskingForLayout() const { return Probing; }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool ShowsAnyRowOf(const QModelIndex& first, const QModelIndex& last) const;
    bool LayoutWaits() const;
    void HoldPaintingIfStillSuspended();
    void SyncColumns();
    void SyncRowState(const GridRowData* row);
    void SyncSubtree(const QModelIndex& parent);
    void SyncSelectionFromGrid();
    void OnUserSelection();
    void OnUserExpand(const QModelIndex& index, bool expanded);
    void OnSectionClicked(int section);
    void OnSectionResized(int section, int oldSize, int newSize);
    void OnSectionMoved(int section, int oldVisual, int newVisual);

    Grid& Table;
    GridItemModel* Adapter = nullptr;
    GridItemDelegate* Painter = nullptr;
    FrozenColumnsView* Frozen = nullptr; // made when columns are first frozen
    const GridRowData* PendingParent = nullptr;
    bool PendingFirstChild = false;
    bool Syncing = false;
    bool SelectionDirty = false;
    bool HoldCheckPending = false;
    // A reorder or reset has scheduled a layout of every row, which repaints the whole view.
    bool RelayoutPending = false;
    // LayoutWaits is asking; the layout that asking started was put off.
    mutable bool Probing = false;
    mutable bool LayoutPostponed = false;
    bool Detached = false; // the grid is gone; the view shows nothing and touches nothing
    mutable bool AlternateRow = false;
};
