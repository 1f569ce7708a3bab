#include "platform/grid/view/GridView.h"

#include "core/Shell.h"
#include "platform/grid/view/FrozenColumnsView.h"
#include "platform/grid/view/GridItemDelegate.h"
#include "platform/grid/view/GridItemModel.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTextDocument>
#include <QToolTip>

GridView::GridView(Grid& grid, QWidget* parent) : QTreeView(parent), Table(grid)
{
    // The adapter registers with the grid first, so the model has announced a change before this
    // view reacts to it.
    Adapter = new GridItemModel(grid, this);
    Painter = new GridItemDelegate(*this);
    setModel(Adapter);
    setItemDelegate(Painter);
    Table.AddObserver(this);

    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling snaps to whole rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(true);
    // No focus frame: the current row is shown by the selection alone.
    setAllColumnsShowFocus(false);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(1);
    header()->viewport()->installEventFilter(this);
    viewport()->setMouseTracking(true);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnUserSelection(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (Syncing || Detached)
            return;
        Table.SetCurRow(Adapter->RowOfIndex(current));
        if (current.isValid())
            Table.SetCurCol(current.column() + 1);
    });
    connect(Adapter, &QAbstractItemModel::layoutChanged, this, [this] { RelayoutPending = true; });
    connect(Adapter, &QAbstractItemModel::modelReset, this, [this] { RelayoutPending = true; });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { OnUserExpand(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { OnUserExpand(i, false); });
    connect(header(), &QHeaderView::sectionClicked, this, &GridView::OnSectionClicked);
    connect(header(), &QHeaderView::sectionResized, this, &GridView::OnSectionResized);
    connect(header(), &QHeaderView::sectionMoved, this, &GridView::OnSectionMoved);
    for (auto [bar, orientation] : {std::pair{verticalScrollBar(), Qt::Vertical}, std::pair{horizontalScrollBar(), Qt::Horizontal}}) {
        const Qt::Orientation o = orientation;
        connect(bar, &QScrollBar::sliderPressed, this, [this, o] { emit ScrollBarBeforeScroll(o, false); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, o] { emit ScrollBarEndScroll(o); });
    }

    Table.SetVisibleRowsHook([this]() -> std::pair<int, int> {
        const int first = RowAt(QPoint(1, 1));
        if (first == 0)
            return {1, 0};
        const int last = RowAt(QPoint(1, viewport()->height() - 2));
        return {first, last > 0 ? last : Table.RowCount()};
    });

    LookChanged();
    SyncColumns();
    SyncSubtree(QModelIndex());
    SyncSelectionFromGrid();
    // A grid is made suspended and released once it is filled: no painting until then.
    if (Table.BeginUpdateCount() > 0)
        setUpdatesEnabled(false);
    QTreeView::setVisible(Table.Visible());
}

GridView::~GridView()
{
    // The frozen columns listen to the grid too: they go while this view is still whole.
    delete Frozen;
    if (Detached)
        return;
    Table.RemoveObserver(this);
    Table.SetVisibleRowsHook({});
    // A grid without a view is not shown.
    Table.SetVisible(false);
}

int GridView::RowAt(const QPoint& viewportPos) const { return Adapter->RowOfIndex(indexAt(viewportPos)); }

int GridView::ColAt(const QPoint& viewportPos) const
{
    const int section = header()->logicalIndexAt(viewportPos.x());
    return section < 0 ? 0 : section + 1;
}

QColor GridView::RowBackColor(const QStyleOptionViewItem& option) const
{
    const GridLook& look = Table.Look();
    if ((option.features & QStyleOptionViewItem::Alternate) && look.BackColorOddRows.isValid())
        return look.BackColorOddRows;
    return look.BackColor;
}

bool GridView::ResizeColToFillSpace(int col)
{
    if (Detached)
        return false;
    if (!Table.Column(col) || !Table.ColVisible(col))
        return false;
    int others = 0;
    for (int c = 1; c <= Table.ColCount(); ++c)
        if (c != col && Table.ColVisible(c))
            others += Table.ColWidth(c);
    return Table.SetColWidth(col, viewport()->width() - others);
}

void GridView::setVisible(bool visible)
{
    QTreeView::setVisible(visible);
    if (Detached)
        return;
    Table.SetVisible(visible);
}

// ---------------------------------------------------------------- grid -> view

void GridView::RowsAboutToBeInserted(const GridRowData* parent, int first, int)
{
    PendingParent = parent;
    PendingFirstChild = parent && first == 0;
}

void GridView::RowsInserted()
{
    // A parent's expanded state only matters to the view once it has a child.
    if (PendingFirstChild)
        SyncRowState(PendingParent);
    PendingParent = nullptr;
    PendingFirstChild = false;
}

void GridView::Reset()
{
    SyncSubtree(QModelIndex());
    SyncSelectionFromGrid();
}

void GridView::ColumnsInserted() { SyncColumns(); }

void GridView::ColumnChanged(int)
{
    if (!Syncing)
        SyncColumns();
}

void GridView::RowStateChanged(const GridRowData* row) { SyncRowState(row); }

void GridView::SelectionChanged()
{
    if (Syncing) {
        // A handler of the user's selection changed it again; mirror that once it returns.
        SelectionDirty = true;
        return;
    }
    SyncSelectionFromGrid();
}

void GridView::UpdateCountChanged(int count)
{
    if (count == 0) {
        // A suspension that held the painting ends with one repaint of the whole view.
        if (!updatesEnabled())
            setUpdatesEnabled(true);
        Adapter->FlushChanges();
        return;
    }
    // Holding the painting at once would make every short batch a scan writes end in a repaint of
    // the whole view. Nothing paints before this pass of the event loop ends, so only a suspension
    // still open by then holds the painting.
    if (updatesEnabled() && !HoldCheckPending) {
        HoldCheckPending = true;
        QMetaObject::invokeMethod(this, &GridView::HoldPaintingIfStillSuspended, Qt::QueuedConnection);
    }
}

void GridView::HoldPaintingIfStillSuspended()
{
    HoldCheckPending = false;
    if (!Detached && Table.BeginUpdateCount() > 0)
        setUpdatesEnabled(false);
}

void GridView::LookChanged()
{
    const GridLook& look = Table.Look();
    setFont(look.Font);
    header()->setFont(look.HeaderFont);
    setIndentation(look.LevelIndent);
    QPalette p = palette();
    p.setColor(QPalette::Base, look.BackColor);
    p.setColor(QPalette::AlternateBase, look.BackColorOddRows.isValid() ? look.BackColorOddRows : look.BackColor);
    p.setColor(QPalette::Text, look.ForeColor);
    setPalette(p);
    setSelectionMode(look.MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setUniformRowHeights(!look.RowHeightsVary);
    SyncColumns();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void GridView::VisibleChanged(bool visible)
{
    if (isHidden() == visible)
        QTreeView::setVisible(visible);
}

void GridView::BringToFront() { raise(); }

void GridView::GridDestroyed()
{
    // The model has emptied itself already; what is left is to stop reaching for the grid.
    Detached = true;
    Syncing = true;
}

void GridView::EnsureVisible(const GridRowData* row) { scrollTo(Adapter->IndexOfHandle(row)); }

void GridView::SyncColumns()
{
    QScopedValueRollback guard(Syncing, true);
    QHeaderView* h = header();
    const int n = Table.ColCount();
    int sortSection = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (int c = 1; c <= n; ++c) {
        const GridColumn* col = Table.Column(c);
        if (h->sectionSize(c - 1) != col->Width && col->Visible)
            h->resizeSection(c - 1, col->Width);
        if (isColumnHidden(c - 1) == col->Visible)
            setColumnHidden(c - 1, !col->Visible);
        if (!col->Visible)
            h->resizeSection(c - 1, col->Width); // kept for when it is shown again
        h->setSectionResizeMode(c - 1, col->UserResizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        if (col->SortKey == 1) {
            sortSection = c - 1;
            sortOrder = col->SortOrder == GridSortOrder::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    for (int pos = 1; pos <= n; ++pos) {
        const int logical = Table.ColFromPos(pos) - 1;
        const int visual = h->visualIndex(logical);
        if (visual != pos - 1)
            h->moveSection(visual, pos - 1);
    }
    // Sort indicators are set by code only; a click never sorts through the header itself.
    h->setSortIndicator(sortSection, sortOrder);
    const int treeCol = Table.Look().TreeCol;
    setTreePosition(treeCol > 0 && treeCol <= n ? treeCol - 1 : 0);
}

void GridView::SyncRowState(const GridRowData* row)
{
    const QModelIndex index = Adapter->IndexOfHandle(row);
    if (!index.isValid())
        return;
    QScopedValueRollback guard(Syncing, true);
    if (isRowHidden(index.row(), index.parent()) != Table.HandleHidden(row))
        setRowHidden(index.row(), index.parent(), Table.HandleHidden(row));
    const bool expand = Table.HandleExpanded(row) && Table.HandleChildCount(row) > 0;
    if (isExpanded(index) != expand)
        setExpanded(index, expand);
    // The expander may have appeared or gone.
    scheduleDelayedItemsLayout();
}

void GridView::SyncSubtree(const QModelIndex& parent)
{
    QScopedValueRollback guard(Syncing, true);
    const GridRowData* p = Adapter->HandleOf(parent);
    const int n = Table.HandleChildCount(p);
    for (int i = 0; i < n; ++i) {
        const GridRowData* row = Table.HandleChild(p, i);
        if (Table.HandleHidden(row))
            setRowHidden(i, parent, true);
        if (Table.HandleChildCount(row) > 0) {
            const QModelIndex index = Adapter->index(i, 0, parent);
            if (Table.HandleExpanded(row))
                setExpanded(index, true);
            SyncSubtree(index);
        }
    }
}

void GridView::SyncSelectionFromGrid()
{
    QScopedValueRollback guard(Syncing, true);
    QItemSelection selection;
    const int lastCol = Table.ColCount() - 1;
    if (lastCol >= 0)
        for (int row : Table.SelectedRows()) {
            const QModelIndex index = Adapter->IndexOfRow(row, 1);
            selection.select(index, index.siblingAtColumn(lastCol));
        }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

// ---------------------------------------------------------------- view -> grid

void GridView::OnUserSelection()
{
    if (Syncing)
        return;
    std::vector<const GridRowData*> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows(0))
        rows.push_back(Adapter->HandleOf(index));
    SelectionDirty = false;
    {
        QScopedValueRollback guard(Syncing, true);
        Table.SetSelection(rows);
    }
    if (SelectionDirty) {
        SelectionDirty = false;
        SyncSelectionFromGrid();
    }
}

void GridView::OnUserExpand(const QModelIndex& index, bool expanded)
{
    if (Syncing)
        return;
    const GridRowData* row = Adapter->HandleOf(index);
    // The handler may remove the row; a persistent index tells whether it is still there.
    const QPersistentModelIndex kept(index);
    bool doDefault = true;
    // nowExpanded is the state before the user's change.
    emit Table.BeforeRowCollapseExpand(Table.HandleIndex(row), !expanded, &doDefault);
    if (!kept.isValid())
        return;
    if (doDefault)
        Table.SetHandleExpanded(row, expanded);
    // Whatever the handler did, the view shows the grid's state.
    QScopedValueRollback guard(Syncing, true);
    if (isExpanded(kept) != Table.HandleExpanded(row))
        setExpanded(kept, Table.HandleExpanded(row));
}

void GridView::OnSectionClicked(int section)
{
    if (Detached)
        return;
    const int col = section + 1;
    bool doDefault = true;
    emit ColHeaderClick(col, &doDefault, QApplication::keyboardModifiers(), mapFromGlobal(QCursor::pos()));
    if (!doDefault || !Table.Column(col))
        return;
    const bool wasSortCol = Table.ColSortKey(col) >= 1;
    const GridSortOrder order = wasSortCol && Table.ColSortOrder(col) == GridSortOrder::Ascending
        ? GridSortOrder::Descending
        : GridSortOrder::Ascending;
    for (int c = 1; c <= Table.ColCount(); ++c)
        if (c != col && Table.ColSortKey(c) != 0)
            Table.SetColSortKey(c, 0);
    Table.SortObjectClear();
    Table.SortObjectAddItem(col, order);
    Table.Sort();
    Table.SetColSortOrder(col, order);
    Table.SetColSortKey(col, 1);
}

void GridView::OnSectionResized(int section, int, int newSize)
{
    if (Syncing)
        return;
    const int col = section + 1;
    const GridColumn* c = Table.Column(col);
    if (!c || newSize == 0) // 0: the section was hidden
        return;
    QScopedValueRollback guard(Syncing, true);
    if (newSize < c->MinWidth)
        header()->resizeSection(section, c->MinWidth);
    Table.SetColWidth(col, std::max(newSize, c->MinWidth));
}

void GridView::OnSectionMoved(int section, int, int newVisual)
{
    if (Syncing)
        return;
    QScopedValueRollback guard(Syncing, true);
    Table.SetColPos(section + 1, newVisual + 1);
}

// ---------------------------------------------------------------- painting

void GridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Changed rows off screen need no repaint; the tree view would look each of them up among the
    // thousands of rows it lays out only to find that out. Nor does anything while a layout of
    // every row waits: it repaints the whole view, and asking where rows are now would lay them
    // out again for every change of the pass instead of once.
    if (!QAccessible::isActive() && topLeft.isValid() && bottomRight.isValid()
        && topLeft.parent() == bottomRight.parent() && (RelayoutPending || !ShowsAnyRowOf(topLeft, bottomRight)))
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void GridView::doItemsLayout()
{
    if (Probing) {
        // Only asked whether a layout waits: it stays with the view's own pass.
        LayoutPostponed = true;
        scheduleDelayedItemsLayout();
        return;
    }
    RelayoutPending = false;
    QTreeView::doItemsLayout();
}

bool GridView::LayoutWaits() const
{
    // Rows that came, went or changed state (not only reorders) make the tree view lay every row
    // out on its next pass, and any question about where a row is does that layout at once. A
    // question from a point left of every column reads no row, and the layout it would start is
    // handed back to the view's pass.
    QScopedValueRollback probing(Probing, true);
    LayoutPostponed = false;
    (void)indexAt(QPoint(-1, -1));
    return LayoutPostponed;
}

bool GridView::ShowsAnyRowOf(const QModelIndex& first, const QModelIndex& last) const
{
    if (Detached || !isVisible())
        return false;
    // The layout repaints the whole view.
    if (LayoutWaits())
        return false;
    const int top = RowAt(QPoint(1, 1));
    if (top == 0)
        return false;
    const int bottom = RowAt(QPoint(1, viewport()->height() - 2));
    return Adapter->RowOfIndex(first) <= (bottom > 0 ? bottom : Table.RowCount()) && Adapter->RowOfIndex(last) >= top;
}

void GridView::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    AlternateRow = options.features & QStyleOptionViewItem::Alternate;
    QTreeView::drawRow(painter, options, index);
}

void GridView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const GridLook& look = Table.Look();
    QStyleOptionViewItem row;
    row.features = AlternateRow ? QStyleOptionViewItem::Alternate : QStyleOptionViewItem::None;
    painter->fillRect(rect, RowBackColor(row));
    if (selectionModel()->isSelected(index)) {
        QColor highlight = look.HighlightBackColor;
        highlight.setAlpha(std::clamp(look.SelectionAlphaBlend, 0, 255));
        painter->fillRect(rect, highlight);
    }

    const int indent = indentation();
    if (indent <= 0)
        return;
    painter->save();
    painter->setPen(look.TreeLinesColor);
    const int midY = rect.top() + rect.height() / 2;
    const int cellLeft = rect.right() + 1 - indent;
    const int cx = cellLeft + indent / 2;
    const QModelIndex parentIndex = index.parent();
    const bool hasNext = index.row() < model()->rowCount(parentIndex) - 1;
    // This row's own connector, and the lines of ancestors that have siblings below.
    painter->drawLine(cx, rect.top(), cx, hasNext ? rect.bottom() : midY);
    painter->drawLine(cx, midY, cellLeft + indent - 2, midY);
    int x = cellLeft - indent;
    for (QModelIndex a = parentIndex; a.isValid() && x >= rect.left(); a = a.parent(), x -= indent)
        if (a.row() < model()->rowCount(a.parent()) - 1)
            painter->drawLine(x + indent / 2, rect.top(), x + indent / 2, rect.bottom());

    if (model()->hasChildren(index)) {
        const QRect box(cx - 4, midY - 4, 8, 8);
        painter->fillRect(box, look.BackColor);
        painter->setPen(look.ForeColor);
        painter->drawRect(box);
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!isExpanded(index))
            painter->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
    }
    painter->restore();
}

// ---------------------------------------------------------------- events to the owner

bool GridView::viewportEvent(QEvent* event)
{
    if (Detached)
        return QTreeView::viewportEvent(event);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (!index.isValid())
            return QTreeView::viewportEvent(event);
        const QRect cell = visualRect(index);
        QString text = Table.HandleCellText(Adapter->HandleOf(index), index.column() + 1);
        if (QFontMetrics(Table.Look().Font).horizontalAdvance(text) <= cell.width() - 2 * Table.Look().DefaultIndent)
            text.clear();
        const QString ownText = text;
        emit RequestCellToolTip(Adapter->RowOfIndex(index), index.column() + 1, &text);
        // A cell's own text is data (often from the network) and shows as the characters it is
        // made of; a handler's answer may be rich text.
        if (!ownText.isEmpty() && text == ownText)
            text = Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
        return true;
    }
    return QTreeView::viewportEvent(event);
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    if (Detached)
        return QTreeView::eventFilter(watched, event);
    if (watched == header()->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int section = header()->logicalIndexAt(help->pos());
        const GridColumn* c = Table.Column(section + 1);
        if (!c)
            return false;
        QString text = c->HeaderToolTip;
        emit RequestColHeaderToolTip(section + 1, &text);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, header()->viewport());
        return true;
    }
    return QTreeView::eventFilter(watched, event);
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    QTreeView::mousePressEvent(event);
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(event->buttons(), event->modifiers(), event->position().toPoint());
    QTreeView::mouseMoveEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
    QTreeView::mouseReleaseEvent(event);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    if (Detached) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const int typed = event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    if (typed != 0) {
        int key = typed;
        emit KeyPress(&key);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Copy)) {
        if (Table.Look().CopyEnabled && Table.SelectedCount() > 0)
            Shell::Current().SetClipboardText(Table.SelectionText());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void GridView::enterEvent(QEnterEvent* event)
{
    emit MouseEnter();
    QTreeView::enterEvent(event);
}

void GridView::leaveEvent(QEvent* event)
{
    emit MouseLeave();
    QTreeView::leaveEvent(event);
}

void GridView::focusInEvent(QFocusEvent* event)
{
    emit GotFocus();
    QTreeView::focusInEvent(event);
}

void GridView::focusOutEvent(QFocusEvent* event)
{
    emit LostFocus();
    QTreeView::focusOutEvent(event);
}

void GridView::wheelEvent(QWheelEvent* event)
{
    const Qt::Orientation bar = event->angleDelta().y() != 0 ? Qt::Vertical : Qt::Horizontal;
    emit ScrollBarBeforeScroll(bar, true);
    QTreeView::wheelEvent(event);
    emit ScrollBarEndScroll(bar);
}

void GridView::SetFrozenColumns(int count)
{
    if (!Frozen) {
        if (count <= 0)
            return;
        Frozen = new FrozenColumnsView(*this);
    }
    Frozen->SetFrozenColumns(count);
}

int GridView::FrozenColumns() const
{
    return Frozen ? Frozen->FrozenColumns() : 0;
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const bool frozenCell = index.isValid() && header()->visualIndex(index.column()) < FrozenColumns();
    const int across = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (frozenCell)
        horizontalScrollBar()->setValue(across);
}
