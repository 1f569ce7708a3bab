/*
 * Keeps a second tree view, laid over the left edge of a GridView, in step with that view. The
 * constructor shares the view's model, selection model and delegate, and wires scroll positions,
 * expansion, header resizes and moves between the two views. Grid observer calls and header
 * changes go through ScheduleSync, which folds them into one Sync on the next event-loop turn.
 * Sync copies the font, palette, column order and widths, and each row's hidden and expanded
 * state, then places and raises the overlay, or hides it when nothing is frozen. Mouse events on
 * the overlay are re-raised as the view's own mouse signals at the matching x.
 */
#include "platform/grid/view/FrozenColumnsView.h"

#include "platform/grid/view/GridView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

FrozenColumnsView::FrozenColumnsView(GridView& view) : QTreeView(&view), Main(view)
{
    setObjectName(view.objectName() + QStringLiteral("Frozen"));
    setModel(view.model());
    // Swapping in the view's selection model makes both views select the same rows; the model
    // setModel created is deleted by hand, because setSelectionModel does not delete the old one.
    QItemSelectionModel* own = selectionModel();
    setSelectionModel(view.selectionModel());
    delete own;
    // The view's own delegate paints the frozen cells, so they match the cells they cover.
    setItemDelegate(view.itemDelegate());
    // Keyboard focus stays on the view; this view only takes mouse input.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // The bars are off, but the vertical one still exists and is linked to the view's bar below.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(view.verticalScrollMode());
    setUniformRowHeights(view.uniformRowHeights());
    setSelectionBehavior(view.selectionBehavior());
    setSelectionMode(view.selectionMode());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(view.rootIsDecorated());
    setIndentation(view.indentation());
    setAlternatingRowColors(view.alternatingRowColors());
    setAllColumnsShowFocus(view.allColumnsShowFocus());
    setHeaderHidden(view.isHeaderHidden());
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    // Widths are only copied from the view in SyncColumns; a minimum of 1 lets even a very narrow
    // copied width be taken exactly instead of being raised.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setMinimumSectionSize(1);
    // A click on a frozen header is the view's header click (its sorting).
    connect(header(), &QHeaderView::sectionClicked, &view,
            [this](int section) { Q_EMIT Main.header()->sectionClicked(section); });

    // Clicks on the frozen cells are the view's own clicks.
    connect(this, &QAbstractItemView::clicked, &view, &QAbstractItemView::clicked);
    connect(this, &QAbstractItemView::doubleClicked, &view, &QAbstractItemView::doubleClicked);
    // The view lies under this one; both scroll together vertically.
    view.viewport()->stackUnder(this);
    // Each bar follows the other; the loop ends because setValue emits valueChanged only when the
    // value actually changes.
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, view.verticalScrollBar(), &QScrollBar::setValue);
    connect(&view, &QTreeView::expanded, this, [this](const QModelIndex& i) { setExpanded(i, true); });
    connect(&view, &QTreeView::collapsed, this, [this](const QModelIndex& i) { setExpanded(i, false); });
    // The frozen columns copy the view's widths and order, so a resize or move there must sync
    // again.
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved})
        connect(view.header(), signal, this, [this] { ScheduleSync(); });
    // The header height can change with its geometry, and the overlay's height depends on it.
    connect(view.header(), &QHeaderView::geometriesChanged, this, [this] { PlaceOverView(); });
    // The view is watched for resizes; this view's viewport is watched for mouse and wheel events
    // to forward.
    view.installEventFilter(this);
    viewport()->installEventFilter(this);
    view.Source().AddObserver(this);
    // The overlay stays hidden until a positive count is set and the columns have width.
    hide();
}

FrozenColumnsView::~FrozenColumnsView()
{
    // Once GridDestroyed has been received, the grid is not called again.
    if (!Detached)
        Main.Source().RemoveObserver(this);
}

void FrozenColumnsView::SetFrozenColumns(int count)
{
    // A negative count is taken as 0, which makes Sync hide the overlay.
    Count = std::max(0, count);
    Sync();
}

int FrozenColumnsView::FrozenWidth() const
{
    const QHeaderView& h = *Main.header();
    int width = 0;
    // Sums the shown sections among the first Count display positions, capped at the header's
    // count. For example, Count 3 with widths 80, hidden and 50 gives 130.
    for (int visual = 0; visual < std::min(Count, h.count()); ++visual) {
        const int logical = h.logicalIndex(visual);
        if (!h.isSectionHidden(logical))
            width += h.sectionSize(logical);
    }
    return width;
}

void FrozenColumnsView::ScheduleSync()
{
    // Any number of notifications in one turn cost a single Sync. With Count 0 the overlay is
    // already hidden, so nothing is scheduled.
    if (SyncPending || Count == 0)
        return;
    SyncPending = true;
    // With this view as the context, the queued call is dropped if the overlay is destroyed first.
    QTimer::singleShot(0, this, [this] {
        SyncPending = false;
        Sync();
    });
}

void FrozenColumnsView::Sync()
{
    // Also hides when every frozen column is hidden, because the width is then 0.
    if (Detached || Count == 0 || FrozenWidth() == 0) {
        hide();
        return;
    }
    setFont(Main.font());
    setPalette(Main.palette());
    SyncColumns();
    SyncRows(QModelIndex());
    PlaceOverView();
    show();
    raise();
    // The scroll value is copied last, after rows and expansion have settled the range.
    verticalScrollBar()->setValue(Main.verticalScrollBar()->value());
}

void FrozenColumnsView::SyncColumns()
{
    const QHeaderView& main = *Main.header();
    QHeaderView& own = *header();
    // Walks the view's display order and moves each logical section here to the same visual index,
    // so positions 0..visual already match at every step. Sections from position Count on are
    // hidden, as are those hidden in the view; only the frozen sections get their widths copied.
    for (int visual = 0; visual < main.count(); ++visual) {
        const int logical = main.logicalIndex(visual);
        const int at = own.visualIndex(logical);
        if (at != visual)
            own.moveSection(at, visual);
        setColumnHidden(logical, visual >= Count || main.isSectionHidden(logical));
        if (visual < Count)
            own.resizeSection(logical, main.sectionSize(logical));
    }
}

// Recurses only into rows that have children, since only those can be expanded.
void FrozenColumnsView::SyncRows(const QModelIndex& parent)
{
    const QAbstractItemModel* m = model();
    const int rows = m->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        setRowHidden(row, parent, Main.isRowHidden(row, parent));
        const QModelIndex index = m->index(row, 0, parent);
        if (m->rowCount(index) == 0)
            continue;
        setExpanded(index, Main.isExpanded(index));
        SyncRows(index);
    }
}

void FrozenColumnsView::PlaceOverView()
{
    if (Count == 0)
        return;
    const int frame = Main.frameWidth();
    const int headerHeight = Main.isHeaderHidden() ? 0 : Main.header()->height();
    // Equal header heights keep the rows of both views on the same lines.
    header()->setFixedHeight(headerHeight);
    // Sits inside the view's frame, as wide as the frozen columns and as tall as the view's header
    // plus its viewport.
    setGeometry(frame, frame, FrozenWidth(), headerHeight + Main.viewport()->height());
}

void FrozenColumnsView::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                                const QModelIndex& index) const
{
    // Before the shared delegate paints this row's cells, the view's AlternateRow is set from this
    // row's own options.
    Main.AlternateRow = options.features & QStyleOptionViewItem::Alternate;
    QTreeView::drawRow(painter, options, index);
}

void FrozenColumnsView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    // Tree lines come from the view's drawing code, so they look the same in both views.
    Main.drawBranches(painter, rect, index);
}

bool FrozenColumnsView::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the view handle its own resize as usual.
    if (watched == &Main) {
        if (event->type() == QEvent::Resize)
            PlaceOverView();
        return false;
    }
    if (watched == viewport())
        return ForwardToView(event);
    return QTreeView::eventFilter(watched, event);
}

bool FrozenColumnsView::ForwardToView(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        // Selecting and expanding happen here, on the shared selection; the view's own mouse
        // signals follow, at the same cell in the view (which may lie left of its viewport).
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const int logical = header()->logicalIndexAt(at.x());
        // A point right of the last frozen section keeps its x. For example, a press at x=30 in a
        // section that starts at 0 here and at -40 in the view gives dx -40 and x -10, left of the
        // view's viewport.
        const int dx = logical < 0 ? 0
                                   : Main.header()->sectionViewportPosition(logical)
                                         - header()->sectionViewportPosition(logical);
        const QPoint there(at.x() + dx, at.y());
        if (event->type() == QEvent::MouseButtonPress)
            Q_EMIT Main.MouseDown(mouse->button(), mouse->modifiers(), there);
        else if (event->type() == QEvent::MouseButtonRelease)
            Q_EMIT Main.MouseUp(mouse->button(), mouse->modifiers(), there);
        else
            Q_EMIT Main.MouseMove(mouse->buttons(), mouse->modifiers(), there);
        // Not consumed, so this view still selects or expands on the shared selection and model.
        return false;
    }
    case QEvent::Wheel:
        // The view scrolls and this view follows through the linked scroll bars; the event is
        // consumed so it does not scroll here twice.
        QCoreApplication::sendEvent(Main.viewport(), event);
        return true;
    default:
        return false;
    }
}
