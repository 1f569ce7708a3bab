/*
 * Presents a Grid as a QAbstractItemModel whose indexes carry row handles as internal pointers; an
 * index's row number is the handle's position among its siblings. The grid's begin and end
 * observer calls map to Qt's matching begin and end calls. After GridDestroyed, every query
 * returns an empty result. Changed rows are collected in a set and flushed on a zero-interval
 * timer as dataChanged over runs of neighbouring siblings, or over all rows when too many or
 * unknown rows changed. Header changes are compared with a remembered copy of each column's header
 * face, so only real differences are announced.
 */
#include "platform/grid/view/GridItemModel.h"

#include <QBrush>
#include <QFont>

#include <algorithm>
#include <utility>

GridItemModel::GridItemModel(Grid& grid, QObject* parent) : QAbstractItemModel(parent), Table(grid)
{
    // Every RowChanged in one event-loop turn is flushed together on the next turn.
    ChangeTimer.setSingleShot(true);
    ChangeTimer.setInterval(0);
    connect(&ChangeTimer, &QTimer::timeout, this, &GridItemModel::FlushChanges);
    Table.AddObserver(this);
    // Takes a baseline, so the first ColumnChanged reports only real differences.
    RememberHeaderFaces();
}

GridItemModel::~GridItemModel()
{
    if (!Detached)
        Table.RemoveObserver(this);
}

void GridItemModel::GridDestroyed()
{
    // The reset around detaching makes views drop indexes that still hold handles.
    beginResetModel();
    Detached = true;
    ChangeTimer.stop();
    endResetModel();
}

const GridRowData* GridItemModel::HandleOf(const QModelIndex& index) const
{
    // nullptr stands for the root in the Handle calls below.
    return index.isValid() ? static_cast<const GridRowData*>(index.internalPointer()) : nullptr;
}

QModelIndex GridItemModel::IndexOfHandle(const GridRowData* row, int column) const
{
    if (Detached)
        return QModelIndex();
    if (!row)
        return QModelIndex();
    return createIndex(Table.HandlePosition(row), column, const_cast<GridRowData*>(row));
}

QModelIndex GridItemModel::IndexOfRow(int row, int col) const
{
    if (Detached)
        return QModelIndex();
    // Converts the 1-based grid column to the model's 0-based column.
    return IndexOfHandle(Table.RowHandle(row), col - 1);
}

int GridItemModel::RowOfIndex(const QModelIndex& index) const { return Detached ? 0 : Table.HandleIndex(HandleOf(index)); }

QModelIndex GridItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (Detached)
        return QModelIndex();
    // Only column-0 indexes have children; any column outside the grid is invalid.
    if (column < 0 || column >= Table.ColCount() || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const GridRowData* child = Table.HandleChild(HandleOf(parent), row);
    return child ? createIndex(row, column, const_cast<GridRowData*>(child)) : QModelIndex();
}

QModelIndex GridItemModel::parent(const QModelIndex& child) const
{
    if (Detached)
        return QModelIndex();
    // A parent handle of nullptr gives an invalid index, which is the root.
    return IndexOfHandle(Table.HandleParent(HandleOf(child)));
}

int GridItemModel::rowCount(const QModelIndex& parent) const
{
    if (Detached)
        return 0;
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return Table.HandleChildCount(HandleOf(parent));
}

int GridItemModel::columnCount(const QModelIndex&) const { return Detached ? 0 : Table.ColCount(); }

bool GridItemModel::hasChildren(const QModelIndex& parent) const
{
    if (Detached)
        return false;
    if (!parent.isValid())
        return Table.RowCount() > 0;
    // A row marked as having children shows its expander before the first child exists.
    return parent.column() == 0 && Table.HandleHasChildren(HandleOf(parent));
}

QVariant GridItemModel::data(const QModelIndex& index, int role) const
{
    if (Detached)
        return QVariant();
    const GridRowData* row = HandleOf(index);
    if (!row)
        return QVariant();
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return Table.HandleCellText(row, col);
    case Qt::ForegroundRole: {
        const QColor c = Table.HandleCellStyle(row, col).ForeColor;
        // Returns no value when the style leaves the colour at its default.
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor c = Table.HandleCellStyle(row, col).BackColor;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::CheckStateRole:
        switch (Table.HandleCellStyle(row, col).Check) {
        case GridCheck::None:
            return QVariant();
        case GridCheck::Unchecked:
            return Qt::Unchecked;
        case GridCheck::Checked:
            return Qt::Checked;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        switch (Table.HandleCellStyle(row, col).AlignH) {
        case GridAlignH::Left:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case GridAlignH::Center:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        case GridAlignH::Right:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (Detached)
        return QVariant();
    if (orientation != Qt::Horizontal)
        return QVariant();
    // Section 0 is grid column 1; a column that does not exist gives no data.
    const GridColumn* c = Table.Column(section + 1);
    if (!c)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return c->Caption;
    case Qt::ToolTipRole:
        return c->HeaderToolTip.isEmpty() ? QVariant() : QVariant(c->HeaderToolTip);
    case Qt::ForegroundRole:
        return c->HeaderForeColor.isValid() ? QVariant(QBrush(c->HeaderForeColor)) : QVariant();
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = c->HeaderAlignVCenter ? Qt::AlignVCenter : Qt::AlignTop;
        a |= c->HeaderAlignH == GridAlignH::Center ? Qt::AlignHCenter
            : c->HeaderAlignH == GridAlignH::Right ? Qt::AlignRight
                                                    : Qt::AlignLeft;
        return int(a);
    }
    case Qt::FontRole:
        return Table.Look().HeaderFont;
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex& index) const
{
    if (Detached)
        return Qt::NoItemFlags;
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Marking leaf rows lets views skip asking them for children.
    if (!Table.HandleHasChildren(HandleOf(index)))
        f |= Qt::ItemNeverHasChildren;
    return f;
}

void GridItemModel::RowsAboutToBeInserted(const GridRowData* parent, int first, int last)
{
    beginInsertRows(IndexOfHandle(parent), first, last);
}

void GridItemModel::RowsInserted() { endInsertRows(); }

void GridItemModel::RowsAboutToBeRemoved(const GridRowData* parent, int first, int last)
{
    // Clears the pending rows before removal, for the reason given in ForgetChangedRows.
    ForgetChangedRows();
    beginRemoveRows(IndexOfHandle(parent), first, last);
}

void GridItemModel::RowsRemoved() { endRemoveRows(); }

void GridItemModel::RowsAboutToBeReordered()
{
    // Only rows move: with the sort hint the header keeps its sections as they are, instead of
    // noting every section and setting each up again (re-hiding the hidden ones) on every sort.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Snapshots the persistent indexes, which hold handles, so they can be moved after the sort.
    ReorderedFrom = persistentIndexList();
}

void GridItemModel::RowsReordered()
{
    // Handles survive a sort; only their positions among siblings changed.
    QModelIndexList to;
    to.reserve(ReorderedFrom.size());
    for (const QModelIndex& from : std::as_const(ReorderedFrom))
        to.append(IndexOfHandle(HandleOf(from), from.column()));
    changePersistentIndexList(ReorderedFrom, to);
    ReorderedFrom.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridItemModel::AboutToReset()
{
    ForgetChangedRows();
    beginResetModel();
}

void GridItemModel::Reset()
{
    endResetModel();
    RememberHeaderFaces();
}

void GridItemModel::ColumnsAboutToBeInserted(int first, int last) { beginInsertColumns(QModelIndex(), first, last); }

void GridItemModel::ColumnsInserted()
{
    endInsertColumns();
    RememberHeaderFaces();
}

void GridItemModel::RowChanged(const GridRowData* row)
{
    // A null row, or a set that has reached ChangedRowsLimit, switches to repainting everything;
    // the set then stays empty until the flush.
    if (!row || ChangedRows.size() >= ChangedRowsLimit)
        AllRowsChanged = true;
    if (AllRowsChanged)
        ChangedRows.clear();
    else
        ChangedRows.insert(row);
    if (!ChangeTimer.isActive())
        ChangeTimer.start();
}

void GridItemModel::FlushChanges()
{
    if (Detached)
        return;
    ChangeTimer.stop();
    const int cols = columnCount();
    if (!AllRowsChanged) {
        // exchange takes the pending set and leaves an empty one, even when there are no columns
        // to announce.
        const QSet<const GridRowData*> changed = std::exchange(ChangedRows, {});
        if (cols > 0)
            for (const ChangedRun& run : RunsOf(changed))
                emit dataChanged(index(run.First, 0, run.Parent), index(run.Last, cols - 1, run.Parent));
        return;
    }
    AllRowsChanged = false;
    ChangedRows.clear();
    const int rows = rowCount();
    // The full repaint spans only the root's top-level rows and all columns.
    if (rows > 0 && cols > 0)
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
}

std::vector<GridItemModel::ChangedRun> GridItemModel::RunsOf(const QSet<const GridRowData*>& rows) const
{
    // Runs of neighbouring siblings: a turn that rewrites a whole group is one announcement, and
    // a few scattered rows stay a few rows, so the view repaints no row between them.
    std::vector<std::pair<const GridRowData*, int>> places;
    places.reserve(static_cast<std::size_t>(rows.size()));
    for (const GridRowData* row : rows)
        places.emplace_back(Table.HandleParent(row), Table.HandlePosition(row));
    // Sorting the pairs groups rows by parent, then by position. For example, positions 4, 5, 6
    // and 9 under one parent give runs 4..6 and 9..9.
    std::sort(places.begin(), places.end());
    std::vector<ChangedRun> runs;
    const GridRowData* parent = nullptr;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto [p, pos] = places[i];
        // A new run starts whenever the parent changes or a position is skipped.
        if (i > 0 && p == parent && pos == runs.back().Last + 1) {
            runs.back().Last = pos;
            continue;
        }
        parent = p;
        runs.push_back(ChangedRun{IndexOfHandle(p), pos, pos});
    }
    return runs;
}

void GridItemModel::ForgetChangedRows()
{
    // A row that goes may be among them: its handle must not be looked at again.
    if (!ChangedRows.isEmpty()) {
        ChangedRows.clear();
        // Setting the flag makes the next flush repaint every row, in place of the rows that were
        // dropped.
        AllRowsChanged = true;
    }
}

void GridItemModel::ColumnChanged(int col)
{
    if (Detached)
        return;
    if (Table.ColCount() == 0)
        return;
    int first = -1;
    int last = -1;
    // A positive col checks only that column (col 3 checks index 2); 0 or less checks every
    // column.
    for (int c = col > 0 ? col - 1 : 0; c <= (col > 0 ? col - 1 : Table.ColCount() - 1); ++c)
        if (HeaderFaceChanged(c)) {
            first = first < 0 ? c : first;
            last = c;
        }
    if (first >= 0)
        emit headerDataChanged(Qt::Horizontal, first, last);
}

void GridItemModel::RememberHeaderFaces()
{
    HeaderFaces.clear();
    // Called only to fill the stored faces; the return values are not needed.
    for (int c = 0; c < Table.ColCount(); ++c)
        HeaderFaceChanged(c);
}

bool GridItemModel::HeaderFaceChanged(int col)
{
    const GridColumn* c = Table.Column(col + 1);
    if (!c)
        return false;
    HeaderFace now{c->Caption, c->HeaderToolTip, c->HeaderForeColor, c->HeaderAlignH, c->HeaderAlignVCenter};
    // The stored faces grow as columns are added, one entry per checked index.
    if (static_cast<std::size_t>(col) >= HeaderFaces.size())
        HeaderFaces.resize(static_cast<std::size_t>(col) + 1);
    HeaderFace& known = HeaderFaces[static_cast<std::size_t>(col)];
    if (known == now)
        return false;
    known = std::move(now);
    return true;
}
