/*
 * Manages a grid's columns. Each column keeps a fixed 0-based index in Columns and is found by key
 * through ColsByKey and a bounded cache. Its display order is held separately in ColsByPosition,
 * with each column's 1-based Position kept in step. Public members take and return 1-based numbers
 * and give 0, null or false for a reference that does not resolve. Changes reach observers through
 * EditColumn or direct notices, with insertion bracketed by the before-and-after calls a Qt model
 * needs.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <algorithm>
#include <vector>

// Returns the new column's 1-based number. It returns 0 when the key is already taken (compared
// ignoring case through GridKey) or the table is full. Empty keys may repeat, but such columns are
// reachable only by number.
int Grid::AddCol(const QString& key, const QString& caption, int width, GridSortType sortType, bool visible)
{
    if (!key.isEmpty() && ColsByKey.contains(GridKey{key}))
        return 0;
    // The column number is kept in 16 bits in every cell.
    if (Columns.size() >= 0xFFFF)
        return 0;
    const int col = ColCount();
    // Observers hear of the column before it exists, with its 0-based index as both first and
    // last. They hear again only after every table holds it.
    Notify([&](GridObserver* o) { o->ColumnsAboutToBeInserted(col, col); });
    GridColumn c;
    c.Key = key;
    c.Caption = caption;
    c.Width = std::max(0, width);
    c.SortType = sortType;
    c.Visible = visible;
    // A new column goes at the end of the display order, so its position equals its number: the
    // third column added gets Position 3, and ColsByPosition[2] is 2.
    c.Position = col + 1;
    Columns.push_back(std::move(c));
    ColsByPosition.push_back(col);
    if (!key.isEmpty())
        ColsByKey.insert(GridKey{key}, col);
    Notify([](GridObserver* o) { o->ColumnsInserted(); });
    return col + 1;
}

int Grid::ColOf(const GridRef& col) const
{
    if (col.IsKey()) {
        const QString& key = col.AsKey();
        if (key.isEmpty())
            return -1;
        // The cache is keyed by the string's data pointer, so passing the same QString again skips
        // hashing. A hit also requires the cached key to have the same length.
        const auto cached = ColCache.constFind(key.constData());
        if (cached != ColCache.cend() && cached->Key.size() == key.size())
            return cached->Col;
        auto it = ColsByKey.constFind(GridKey{key});
        const int found = it == ColsByKey.cend() ? -1 : *it;
        // Columns are never removed or renamed, so an entry stays right for the grid's life. The
        // cache is bounded for callers that build a new string for every call.
        if (found >= 0) {
            // Once ColCacheLimit entries exist, the cache is emptied wholesale instead of evicting
            // one entry. Keys that are not found are never cached and are looked up each time.
            if (ColCache.size() >= ColCacheLimit)
                ColCache.clear();
            ColCache.insert(key.constData(), ColCacheEntry{key, found});
        }
        return found;
    }
    const int i = col.AsIndex();
    // Numeric references are 1-based: 1 maps to index 0, and 0, negatives or anything past
    // ColCount give -1.
    return (i >= 1 && i <= ColCount()) ? i - 1 : -1;
}

GridColumn* Grid::ColumnAt(const GridRef& col)
{
    const int c = ColOf(col);
    return c < 0 ? nullptr : &Columns[static_cast<size_t>(c)];
}

const GridColumn* Grid::Column(const GridRef& col) const
{
    const int c = ColOf(col);
    return c < 0 ? nullptr : &Columns[static_cast<size_t>(c)];
}

int Grid::ColIndex(const GridRef& col) const { return ColOf(col) + 1; }

QString Grid::ColKey(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->Key : QString();
}

QString Grid::ColHeaderText(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->Caption : QString();
}

// Observers receive the 1-based number of the edited column, resolved again after the edit has
// run.
bool Grid::EditColumn(const GridRef& col, const std::function<void(GridColumn&)>& edit)
{
    GridColumn* c = ColumnAt(col);
    if (!c)
        return false;
    edit(*c);
    const int changed = ColOf(col) + 1;
    Notify([changed](GridObserver* o) { o->ColumnChanged(changed); });
    return true;
}

// The expression is evaluated inside the lambda, so it may refer to the column as c, as
// SetColWidth does with c.MinWidth.
#define GRID_COLUMN_SETTER(member, expr) return EditColumn(col, [&](GridColumn& c) { c.member = (expr); });

bool Grid::SetColHeaderText(const GridRef& col, const QString& caption) { GRID_COLUMN_SETTER(Caption, caption) }

int Grid::ColWidth(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->Width : 0;
}

bool Grid::SetColWidth(const GridRef& col, int width)
{
    // A fit sets every column again and again while a scan runs; an unchanged width tells the view nothing.
    if (const GridColumn* c = Column(col); c && c->Width == std::max({0, width, c->MinWidth}))
        return true;
    // The stored width is never below 0 or MinWidth. With MinWidth 40, a request for 25 stores 40,
    // and a repeated request for 25 then returns early without a notice.
    GRID_COLUMN_SETTER(Width, std::max({0, width, c.MinWidth}))
}

int Grid::ColMinWidth(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->MinWidth : 0;
}

bool Grid::SetColMinWidth(const GridRef& col, int width)
{
    return EditColumn(col, [&](GridColumn& c) {
        c.MinWidth = std::max(0, width);
        // Raising the minimum above the current width widens the column to match, keeping Width at
        // least MinWidth.
        c.Width = std::max(c.Width, c.MinWidth);
    });
}

bool Grid::ColVisible(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c && c->Visible;
}

bool Grid::SetColVisible(const GridRef& col, bool visible) { GRID_COLUMN_SETTER(Visible, visible) }

int Grid::ColPos(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->Position : 0;
}

// position is 1-based among all columns, hidden ones included. The column is removed at its old
// position and reinserted, then every Position is renumbered. For example, moving the first of
// [A,B,C] to position 3 gives [B,C,A], with A=3, B=1 and C=2.
bool Grid::SetColPos(const GridRef& col, int position)
{
    const int c = ColOf(col);
    if (c < 0 || position < 1 || position > ColCount())
        return false;
    auto& order = ColsByPosition;
    order.erase(order.begin() + (Columns[static_cast<size_t>(c)].Position - 1));
    order.insert(order.begin() + (position - 1), c);
    RenumberColPositions();
    // 0 tells observers that any column may have moved.
    Notify([](GridObserver* o) { o->ColumnChanged(0); });
    return true;
}

void Grid::RenumberColPositions()
{
    for (size_t p = 0; p < ColsByPosition.size(); ++p)
        Columns[static_cast<size_t>(ColsByPosition[p])].Position = static_cast<int>(p) + 1;
}

// Maps a 1-based display position to a 1-based column number, or 0 when the position is out of
// range.
int Grid::ColFromPos(int position) const
{
    if (position < 1 || position > ColCount())
        return 0;
    return ColsByPosition[static_cast<size_t>(position - 1)] + 1;
}

// Walks the display order from the right and returns the column number, not the position, of the
// rightmost visible column, or 0 when none is visible.
int Grid::LastVisibleCol() const
{
    for (auto it = ColsByPosition.rbegin(); it != ColsByPosition.rend(); ++it)
        if (Columns[static_cast<size_t>(*it)].Visible)
            return *it + 1;
    return 0;
}

GridSortType Grid::ColSortType(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->SortType : GridSortType::Value;
}

bool Grid::SetColSortType(const GridRef& col, GridSortType type) { GRID_COLUMN_SETTER(SortType, type) }

int Grid::ColSortKey(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->SortKey : 0;
}

bool Grid::SetColSortKey(const GridRef& col, int sortKey) { GRID_COLUMN_SETTER(SortKey, std::max(0, sortKey)) }

GridSortOrder Grid::ColSortOrder(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->SortOrder : GridSortOrder::Ascending;
}

bool Grid::SetColSortOrder(const GridRef& col, GridSortOrder order) { GRID_COLUMN_SETTER(SortOrder, order) }

QColor Grid::ColHeaderForeColor(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->HeaderForeColor : QColor();
}

bool Grid::SetColHeaderForeColor(const GridRef& col, const QColor& color) { GRID_COLUMN_SETTER(HeaderForeColor, color) }

bool Grid::SetColHeaderAlignment(const GridRef& col, GridAlignH alignH, bool vCenter)
{
    return EditColumn(col, [&](GridColumn& c) {
        c.HeaderAlignH = alignH;
        c.HeaderAlignVCenter = vCenter;
    });
}

bool Grid::SetColHeaderToolTip(const GridRef& col, const QString& tip) { GRID_COLUMN_SETTER(HeaderToolTip, tip) }

bool Grid::SetColUserResizable(const GridRef& col, bool resizable) { GRID_COLUMN_SETTER(UserResizable, resizable) }

std::optional<GridCellStyle> Grid::ColDefaultCell(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    if (!c)
        return std::nullopt;
    return c->DefaultCell;
}

bool Grid::SetColDefaultCell(const GridRef& col, const GridCellStyle& style)
{
    // Both list numbers are checked first, so a rejected style changes nothing and sends no
    // notice.
    if (!ValidListNumber(style.IconList) || !ValidListNumber(style.ExtraIconList))
        return false;
    GRID_COLUMN_SETTER(DefaultCell, style)
}

// Changes the default only for rows added later. Every existing row first gets the current default
// extra icon and list pinned into its own cell. A picture of 0 or less keeps the current default
// picture.
bool Grid::SetColDefaultExtraIconForNewRows(const GridRef& col, int list, int picture)
{
    const int c = ColOf(col);
    if (c < 0 || !ValidListNumber(list))
        return false;
    GridCellStyle style = Columns[static_cast<size_t>(c)].DefaultCell;
    const int oldList = style.ExtraIconList;
    const int oldPicture = style.ExtraIcon;
    style.ExtraIconList = list;
    if (picture > 0)
        style.ExtraIcon = picture;
    // When neither field changes, no cell is touched and no notice is sent.
    if (style.ExtraIconList == oldList && style.ExtraIcon == oldPicture)
        return true;
    // Thousands of rows, one pass over the storage: no lookups by index, no change notices.
    std::vector<GridRowData*> parents{Root.get()};
    while (!parents.empty()) {
        GridRowData* parent = parents.back();
        parents.pop_back();
        if (!parent->Kids)
            continue;
        for (const auto& row : parent->Kids->Rows) {
            GridCell& cell = row->CellFor(c, TypicalCells);
            // Only fields the cell does not already own take the old default, so owned values
            // survive. Both bits are then set, so the new default no longer reaches this cell.
            if (!(cell.Own & GridOwnExtraIconList))
                cell.ExtraIconList = static_cast<std::uint8_t>(oldList);
            if (!(cell.Own & GridOwnExtraIcon))
                cell.ExtraIcon = oldPicture;
            cell.Own |= GridOwnExtraIconList | GridOwnExtraIcon;
            parents.push_back(row.get());
        }
    }
    // The new default is stored through the ordinary setter, which sends the single ColumnChanged
    // for the whole operation; the pinned cells send no row notices.
    return SetColDefaultCell(col, style);
}

#undef GRID_COLUMN_SETTER
