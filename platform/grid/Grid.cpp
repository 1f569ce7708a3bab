#include "platform/grid/Grid.h"

#include "platform/grid/GridCellArena.h"
#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int IconListCount = Grid::MaxImageLists;

// A row holds a few dozen cells at most, kept in the order they were first written: a linear scan
// over the column numbers is as quick as a binary search at that size, and adding a cell never
// moves the others.
GridCell* FindCell(GridRowData* row, int col)
{
    for (GridCell& cell : row->Cells)
        if (cell.Col == col)
            return &cell;
    return nullptr;
}

// The cell of a column, created when missing. A row's first cell reserves room for as many cells
// as rows typically get, so a row is not grown one reallocation after another.
GridCell& CellFor(GridRowData* row, int col, int& typicalCells)
{
    if (GridCell* cell = FindCell(row, col))
        return *cell;
    auto& cells = row->Cells;
    if (cells.empty())
        cells.reserve(static_cast<size_t>(typicalCells));
    GridCell& added = cells.emplace_back();
    added.Col = static_cast<std::uint16_t>(col);
    typicalCells = std::max(typicalCells, static_cast<int>(cells.size()));
    return added;
}

bool ValidListNumber(int list) { return list >= 0 && list <= IconListCount; }

} // namespace

Grid::Grid(QObject* parent)
    : QObject(parent), CellPool(std::make_unique<GridCellArena>()), Root(std::make_unique<GridRowData>(CellPool.get()))
{
    LookSettings.Font = QFont();
    LookSettings.HeaderFont = LookSettings.Font;
}

Grid::~Grid()
{
    // Views may outlive their grid (a window's members go before its child widgets): tell them.
    const std::vector<GridObserver*> observers = Observers;
    Observers.clear();
    for (GridObserver* o : observers)
        o->GridDestroyed();
}

// ---------------------------------------------------------------- columns

int Grid::AddCol(const QString& key, const QString& caption, int width, GridSortType sortType, bool visible)
{
    if (!key.isEmpty() && ColsByKey.contains(GridKey{key}))
        return 0;
    // The column number is kept in 16 bits in every cell.
    if (Columns.size() >= 0xFFFF)
        return 0;
    const int col = ColCount();
    Notify([&](GridObserver* o) { o->ColumnsAboutToBeInserted(col, col); });
    GridColumn c;
    c.Key = key;
    c.Caption = caption;
    c.Width = std::max(0, width);
    c.SortType = sortType;
    c.Visible = visible;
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
        const auto cached = ColCache.constFind(key.constData());
        if (cached != ColCache.cend() && cached->Key.size() == key.size())
            return cached->Col;
        auto it = ColsByKey.constFind(GridKey{key});
        const int found = it == ColsByKey.cend() ? -1 : *it;
        // Columns are never removed or renamed, so an entry stays right for the grid's life. The
        // cache is bounded for callers that build a new string for every call.
        if (found >= 0) {
            if (ColCache.size() >= ColCacheLimit)
                ColCache.clear();
            ColCache.insert(key.constData(), ColCacheEntry{key, found});
        }
        return found;
    }
    const int i = col.AsIndex();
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

#define GRID_COLUMN_SETTER(member, expr) return EditColumn(col, [&](GridColumn& c) { c.member = (expr); });

bool Grid::SetColHeaderText(const GridRef& col, const QString& caption) { GRID_COLUMN_SETTER(Caption, caption) }

int Grid::ColWidth(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->Width : 0;
}

bool Grid::SetColWidth(const GridRef& col, int width) { GRID_COLUMN_SETTER(Width, std::max({0, width, c.MinWidth})) }

int Grid::ColMinWidth(const GridRef& col) const
{
    const GridColumn* c = Column(col);
    return c ? c->MinWidth : 0;
}

bool Grid::SetColMinWidth(const GridRef& col, int width)
{
    return EditColumn(col, [&](GridColumn& c) {
        c.MinWidth = std::max(0, width);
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

bool Grid::SetColPos(const GridRef& col, int position)
{
    const int c = ColOf(col);
    if (c < 0 || position < 1 || position > ColCount())
        return false;
    auto& order = ColsByPosition;
    order.erase(order.begin() + (Columns[static_cast<size_t>(c)].Position - 1));
    order.insert(order.begin() + (position - 1), c);
    RenumberColPositions();
    Notify([](GridObserver* o) { o->ColumnChanged(0); });
    return true;
}

void Grid::RenumberColPositions()
{
    for (size_t p = 0; p < ColsByPosition.size(); ++p)
        Columns[static_cast<size_t>(ColsByPosition[p])].Position = static_cast<int>(p) + 1;
}

int Grid::ColFromPos(int position) const
{
    if (position < 1 || position > ColCount())
        return 0;
    return ColsByPosition[static_cast<size_t>(position - 1)] + 1;
}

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
    if (!ValidListNumber(style.IconList) || !ValidListNumber(style.ExtraIconList))
        return false;
    GRID_COLUMN_SETTER(DefaultCell, style)
}

#undef GRID_COLUMN_SETTER

int Grid::MeasureCell(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return 0;
    int level = 0;
    for (const GridRowData* p = r->Parent; p && p != Root.get(); p = p->Parent)
        ++level;
    return MeasureRow(r, c, level, nullptr);
}

int Grid::MeasureRow(GridRowData* row, int col, int level, const QFontMetrics* plain) const
{
    const GridCellStyle style = StyleOf(row, col);
    const QString text = TextOf(row, col);
    int width = 0;
    if (qGuiApp) {
        if (plain && (style.FontFlags & (GridFontBold | GridFontItalic)) == 0) {
            width = plain->horizontalAdvance(text);
        } else {
            QFont font = LookSettings.Font;
            font.setBold(style.FontFlags & GridFontBold);
            font.setItalic(style.FontFlags & GridFontItalic);
            width = QFontMetrics(font).horizontalAdvance(text);
        }
    } else {
        width = 7 * static_cast<int>(text.size()); // no fonts without a GUI application
    }
    // Advances are fractional and the view elides text that is a fraction wider than its room:
    // round up and keep a pixel to spare.
    width += 2;
    const int indent = LookSettings.DefaultIndent;
    width += (style.IndentLeft >= 0 ? style.IndentLeft : indent) + (style.IndentRight >= 0 ? style.IndentRight : indent);
    const auto iconWidth = [&](int list, int picture) {
        const GridImageList* images = ImageList(list);
        return (images && picture > 0) ? images->PictureSize.width() + LookSettings.CellIconGap : 0;
    };
    width += iconWidth(style.IconList, style.Icon) + iconWidth(style.ExtraIconList, style.ExtraIcon);
    if (style.Check != GridCheck::None)
        width += 16 + LookSettings.CellIconGap;
    if (col + 1 == LookSettings.TreeCol)
        width += (level + 1) * LookSettings.LevelIndent;
    return width;
}

bool Grid::AutoWidthCol(const GridRef& col, int minWidth, int maxWidth, GridCellFilter filter)
{
    const int c = ColOf(col);
    if (c < 0)
        return false;
    int width = 0;
    std::optional<QFontMetrics> plain;
    if (qGuiApp) {
        width = QFontMetrics(LookSettings.HeaderFont).horizontalAdvance(Columns[static_cast<size_t>(c)].Caption) + 12;
        plain.emplace(LookSettings.Font);
    }
    const bool onScreenOnly = filter == GridCellFilter::CurrentlyVisible;
    int first = 1;
    int last = RowCount();
    if (onScreenOnly && VisibleRows) {
        const auto shown = VisibleRows();
        first = std::max(first, shown.first);
        last = std::min(last, shown.second);
    }
    // Walk the rows in display order; on screen only, hidden rows and folded subtrees are skipped.
    int index = 0;
    std::vector<std::pair<GridRowData*, size_t>> stack{{Root.get(), 0}};
    while (!stack.empty() && index < last) {
        auto& [node, next] = stack.back();
        if (!node->Kids || next >= node->Kids->Rows.size()) {
            stack.pop_back();
            continue;
        }
        GridRowData* row = node->Kids->Rows[next++].get();
        ++index;
        const int level = static_cast<int>(stack.size()) - 1;
        if (onScreenOnly && row->Hidden) {
            index += row->Size - 1;
            continue;
        }
        if (index >= first)
            width = std::max(width, MeasureRow(row, c, level, plain ? &*plain : nullptr));
        if (!onScreenOnly || row->Expanded)
            stack.emplace_back(row, 0);
        else
            index += row->Size - 1;
    }
    if (minWidth >= 0)
        width = std::max(width, minWidth);
    if (maxWidth >= 0)
        width = std::min(width, maxWidth);
    return SetColWidth(c + 1, width);
}

// ---------------------------------------------------------------- row bookkeeping

void Grid::EnsurePositions(GridRowData* parent) const
{
    GridChildList* kids = parent->Kids.get();
    if (!kids)
        return;
    const int n = static_cast<int>(kids->Rows.size());
    for (int i = kids->PosValidTo; i < n; ++i)
        kids->Rows[static_cast<size_t>(i)]->Pos = i;
    kids->PosValidTo = n;
}

void Grid::EnsureSums(GridRowData* parent) const
{
    GridChildList* kids = parent->Kids.get();
    if (!kids)
        return;
    const int n = static_cast<int>(kids->Rows.size());
    kids->Before.resize(static_cast<size_t>(n));
    if (n == 0) {
        kids->SumsValidTo = 0;
        return;
    }
    int i = std::max(1, kids->SumsValidTo);
    kids->Before[0] = 0;
    for (; i < n; ++i)
        kids->Before[static_cast<size_t>(i)] =
            kids->Before[static_cast<size_t>(i - 1)] + kids->Rows[static_cast<size_t>(i - 1)]->Size;
    kids->SumsValidTo = n;
}

// A subtree grew or shrank: every ancestor's size changes, and so do the counts of the rows after
// each ancestor among its siblings.
void Grid::AdjustSizes(GridRowData* from, int delta)
{
    for (GridRowData* n = from; n; n = n->Parent) {
        n->Size += delta;
        GridRowData* p = n->Parent;
        if (!p)
            break;
        GridChildList* kids = p->Kids.get();
        const bool posKnown = n->Pos < kids->PosValidTo
            && kids->Rows[static_cast<size_t>(n->Pos)].get() == n;
        kids->SumsValidTo = std::min(kids->SumsValidTo, posKnown ? n->Pos + 1 : 1);
    }
}

int Grid::IndexOf(const GridRowData* row) const
{
    if (!row || row == Root.get())
        return 0;
    int index = 0;
    for (const GridRowData* n = row; n != Root.get(); n = n->Parent) {
        GridRowData* p = n->Parent;
        EnsurePositions(p);
        GridChildList* kids = p->Kids.get();
        if (kids->SumsValidTo <= n->Pos)
            EnsureSums(p);
        index += 1 + kids->Before[static_cast<size_t>(n->Pos)];
    }
    return index;
}

GridRowData* Grid::AtIndex(int index) const
{
    if (index < 1 || index > RowCount())
        return nullptr;
    GridRowData* node = Root.get();
    int rest = index;
    for (;;) {
        EnsureSums(node);
        const auto& before = node->Kids->Before;
        // The last child whose nested-before count is below `rest`.
        const auto it = std::upper_bound(before.begin(), before.end(), rest - 1);
        const size_t k = static_cast<size_t>(it - before.begin()) - 1;
        GridRowData* child = node->Kids->Rows[k].get();
        rest -= before[k] + 1;
        if (rest == 0)
            return child;
        node = child;
    }
}

GridRowData* Grid::Find(const GridRef& row) const
{
    if (row.IsKey()) {
        const QString& key = row.AsKey();
        if (key.isEmpty())
            return nullptr;
        if (LastRow.Row && LastRow.Key.constData() == key.constData() && LastRow.Key.size() == key.size())
            return LastRow.Row;
        auto it = RowsByKey.constFind(GridKeyRef{&key});
        if (it == RowsByKey.cend())
            return nullptr;
        LastRow = RowCacheEntry{key, *it};
        return *it;
    }
    return AtIndex(row.AsIndex());
}

void Grid::ForgetSubtree(GridRowData* row)
{
    if (LastRow.Row == row)
        LastRow = RowCacheEntry{};
    if (!row->Key.isEmpty())
        RowsByKey.remove(GridKeyRef{&row->Key});
    if (row->Selected)
        --SelCount;
    if (Current == row)
        Current = nullptr;
    if (row->Kids)
        for (auto& child : row->Kids->Rows)
            ForgetSubtree(child.get());
}

void Grid::NotifyRowChanged(const GridRowData* row)
{
    Notify([row](GridObserver* o) { o->RowChanged(row); });
}

// ---------------------------------------------------------------- rows

int Grid::RowCount() const { return Root->Size - 1; }

int Grid::AddRow(const QString& key, const GridRef& parent, bool expanded)
{
    GridRowData* p = Root.get();
    const bool topLevel = parent.IsKey() ? parent.AsKey().isEmpty() : parent.AsIndex() == 0;
    if (!topLevel) {
        p = Find(parent);
        if (!p)
            return 0;
    }
    if (!key.isEmpty() && RowsByKey.contains(GridKeyRef{&key}))
        return 0;
    if (!p->Kids)
        p->Kids = std::make_unique<GridChildList>();
    GridChildList* kids = p->Kids.get();
    const int n = static_cast<int>(kids->Rows.size());
    const GridRowData* parentHandle = p == Root.get() ? nullptr : p;
    Notify([&](GridObserver* o) { o->RowsAboutToBeInserted(parentHandle, n, n); });

    auto row = std::make_unique<GridRowData>(CellPool.get());
    GridRowData* added = row.get();
    row->Key = key;
    row->Parent = p;
    row->Pos = n;
    row->Expanded = expanded;
    kids->Rows.push_back(std::move(row));
    kids->Before.push_back(0);
    if (kids->PosValidTo == n)
        kids->PosValidTo = n + 1;
    AdjustSizes(p, 1);
    if (!key.isEmpty())
        RowsByKey.insert(GridKeyRef{&added->Key}, added);

    Notify([](GridObserver* o) { o->RowsInserted(); });
    return IndexOf(added);
}

bool Grid::RemoveRow(const GridRef& row)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    GridRowData* p = r->Parent;
    EnsurePositions(p);
    const int pos = r->Pos;
    const GridRowData* parentHandle = p == Root.get() ? nullptr : p;
    Notify([&](GridObserver* o) { o->RowsAboutToBeRemoved(parentHandle, pos, pos); });

    const int selectedBefore = SelCount;
    ForgetSubtree(r);
    const int size = r->Size;
    GridChildList* kids = p->Kids.get();
    std::unique_ptr<GridRowData> doomed = std::move(kids->Rows[static_cast<size_t>(pos)]);
    kids->Rows.erase(kids->Rows.begin() + pos);
    kids->Before.pop_back();
    kids->PosValidTo = std::min(kids->PosValidTo, pos);
    kids->SumsValidTo = std::min(kids->SumsValidTo, std::min(pos + 1, static_cast<int>(kids->Rows.size())));
    AdjustSizes(p, -size);
    doomed.reset();

    Notify([](GridObserver* o) { o->RowsRemoved(); });
    if (SelCount != selectedBefore) {
        Notify([](GridObserver* o) { o->SelectionChanged(); });
        emit AfterSelectionChange();
    }
    return true;
}

bool Grid::MoveRow(const GridRef& row, const GridRef& before)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    GridRowData* b = nullptr;
    if (before.IsKey() ? !before.AsKey().isEmpty() : before.AsIndex() != 0) {
        b = Find(before);
        if (!b || b->Parent != r->Parent)
            return false;
    }
    if (b == r)
        return true;
    GridRowData* p = r->Parent;
    EnsurePositions(p);
    GridChildList* kids = p->Kids.get();
    const int from = r->Pos;
    Notify([](GridObserver* o) { o->RowsAboutToBeReordered(); });
    std::unique_ptr<GridRowData> moving = std::move(kids->Rows[static_cast<size_t>(from)]);
    kids->Rows.erase(kids->Rows.begin() + from);
    int to = static_cast<int>(kids->Rows.size());
    if (b) {
        to = static_cast<int>(std::find_if(kids->Rows.begin(), kids->Rows.end(),
                                           [b](const auto& x) { return x.get() == b; })
                              - kids->Rows.begin());
    }
    kids->Rows.insert(kids->Rows.begin() + to, std::move(moving));
    kids->PosValidTo = 0;
    kids->SumsValidTo = std::min(kids->SumsValidTo, std::min(from, to) + 1);
    Notify([](GridObserver* o) { o->RowsReordered(); });
    return true;
}

void Grid::Clear()
{
    Notify([](GridObserver* o) { o->AboutToReset(); });
    const bool hadSelection = SelCount > 0;
    Root->Kids.reset();
    Root->Size = 1;
    RowsByKey.clear();
    CellPool->Release(); // every cell array is gone with its row
    LastRow = RowCacheEntry{};
    SelCount = 0;
    Current = nullptr;
    Notify([](GridObserver* o) { o->Reset(); });
    if (hadSelection)
        emit AfterSelectionChange();
}

void Grid::ReserveRows(int count)
{
    if (count > RowsByKey.size())
        RowsByKey.reserve(count);
}

int Grid::RowIndex(const GridRef& row) const { return IndexOf(Find(row)); }

QString Grid::RowKey(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r ? r->Key : QString();
}

bool Grid::SetRowKey(const GridRef& row, const QString& key)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    if (!key.isEmpty()) {
        auto it = RowsByKey.constFind(GridKeyRef{&key});
        if (it != RowsByKey.cend() && *it != r)
            return false;
    }
    if (!r->Key.isEmpty())
        RowsByKey.remove(GridKeyRef{&r->Key});
    LastRow = RowCacheEntry{};
    r->Key = key;
    if (!key.isEmpty())
        RowsByKey.insert(GridKeyRef{&r->Key}, r);
    return true;
}

int Grid::RowParent(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r ? IndexOf(r->Parent) : 0;
}

int Grid::RowChildCount(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r ? r->ChildCount() : 0;
}

int Grid::RowChild(const GridRef& row, int n) const
{
    const GridRowData* r = Find(row);
    if (!r || n < 1 || n > r->ChildCount())
        return 0;
    return IndexOf(r->Kids->Rows[static_cast<size_t>(n - 1)].get());
}

int Grid::RowLevel(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    if (!r)
        return 0;
    int level = 0;
    for (const GridRowData* p = r->Parent; p != Root.get(); p = p->Parent)
        ++level;
    return level;
}

int Grid::RowLastNested(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r ? IndexOf(r) + r->Size - 1 : 0;
}

bool Grid::RowHasChildren(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r && (r->ChildCount() > 0 || r->TreeButton == GridTreeButton::Visible);
}

GridTreeButton Grid::RowTreeButton(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r ? r->TreeButton : GridTreeButton::Auto;
}

bool Grid::SetRowTreeButton(const GridRef& row, GridTreeButton button)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    r->TreeButton = button;
    Notify([r](GridObserver* o) { o->RowStateChanged(r); });
    return true;
}

bool Grid::RowExpanded(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r && r->Expanded;
}

bool Grid::SetRowExpanded(const GridRef& row, bool expanded)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    if (r->Expanded != expanded) {
        r->Expanded = expanded;
        Notify([r](GridObserver* o) { o->RowStateChanged(r); });
        emit AfterRowCollapseExpand(IndexOf(r), expanded);
    }
    return true;
}

bool Grid::RowVisible(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r && !r->Hidden;
}

bool Grid::SetRowVisible(const GridRef& row, bool visible)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    if (r->Hidden == visible) {
        r->Hidden = !visible;
        Notify([r](GridObserver* o) { o->RowStateChanged(r); });
    }
    return true;
}

bool Grid::RowVisibleAsChild(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    if (!r)
        return false;
    for (const GridRowData* p = r->Parent; p != Root.get(); p = p->Parent)
        if (!p->Expanded)
            return false;
    return true;
}

std::optional<Value> Grid::RowTag(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    if (!r)
        return std::nullopt;
    return r->Tag;
}

bool Grid::SetRowTag(const GridRef& row, const Value& tag)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    r->Tag = tag;
    return true;
}

bool Grid::EnsureVisibleRow(const GridRef& row)
{
    const GridRowData* r = Find(row);
    if (!r)
        return false;
    Notify([r](GridObserver* o) { o->EnsureVisible(r); });
    return true;
}

// ---------------------------------------------------------------- selection

bool Grid::RowSelected(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r && r->Selected;
}

bool Grid::SetRowSelected(const GridRef& row, bool selected)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    if (r->Selected != selected) {
        r->Selected = selected;
        SelCount += selected ? 1 : -1;
        Notify([](GridObserver* o) { o->SelectionChanged(); });
        emit AfterSelectionChange();
    }
    return true;
}

bool Grid::CellSelected(const GridRef& row, const GridRef& col) const
{
    return ColOf(col) >= 0 && RowSelected(row);
}

bool Grid::SetCellSelected(const GridRef& row, const GridRef& col, bool selected)
{
    return ColOf(col) >= 0 && SetRowSelected(row, selected);
}

void Grid::SetSelection(const std::vector<const GridRowData*>& rows)
{
    std::vector<GridRowData*> wanted;
    wanted.reserve(rows.size());
    for (const GridRowData* r : rows)
        if (r)
            wanted.push_back(const_cast<GridRowData*>(r));
    std::sort(wanted.begin(), wanted.end());
    bool changed = false;
    if (SelCount > 0) {
        // Clear rows that are no longer wanted.
        std::vector<GridRowData*> stack{Root.get()};
        while (!stack.empty()) {
            GridRowData* n = stack.back();
            stack.pop_back();
            if (n->Selected && !std::binary_search(wanted.begin(), wanted.end(), n)) {
                n->Selected = false;
                --SelCount;
                changed = true;
            }
            if (n->Kids)
                for (auto& c : n->Kids->Rows)
                    stack.push_back(c.get());
        }
    }
    for (GridRowData* r : wanted) {
        if (!r->Selected) {
            r->Selected = true;
            ++SelCount;
            changed = true;
        }
    }
    if (changed) {
        Notify([](GridObserver* o) { o->SelectionChanged(); });
        emit AfterSelectionChange();
    }
}

std::vector<int> Grid::SelectedRows() const
{
    std::vector<int> rows;
    if (SelCount == 0)
        return rows;
    rows.reserve(static_cast<size_t>(SelCount));
    // Depth-first in display order, counting indexes as we go.
    int index = 0;
    std::vector<std::pair<const GridRowData*, size_t>> stack{{Root.get(), 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (!node->Kids || next >= node->Kids->Rows.size()) {
            stack.pop_back();
            continue;
        }
        const GridRowData* child = node->Kids->Rows[next++].get();
        ++index;
        if (child->Selected)
            rows.push_back(index);
        stack.emplace_back(child, 0);
    }
    return rows;
}

void Grid::ClearSelection() { SetSelection({}); }

QString Grid::SelectionText() const
{
    std::vector<int> shown;
    for (int col : ColsByPosition)
        if (Columns[static_cast<size_t>(col)].Visible)
            shown.push_back(col);
    QString text;
    for (int index : SelectedRows()) {
        GridRowData* row = AtIndex(index);
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            text += TextOf(row, shown[i]);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

int Grid::CurRow() const { return IndexOf(Current); }

bool Grid::SetCurRow(const GridRef& row)
{
    GridRowData* r = Find(row);
    const bool none = row.IsKey() ? row.AsKey().isEmpty() : row.AsIndex() == 0;
    if (!r && !none)
        return false;
    if (Current != r) {
        Current = r;
        emit AfterCurrentChange(IndexOf(r), CurrentCol);
    }
    return true;
}

bool Grid::SetCurCol(const GridRef& col)
{
    const int c = ColOf(col);
    if (c < 0)
        return false;
    CurrentCol = c + 1;
    return true;
}

// ---------------------------------------------------------------- cells

std::optional<Value> Grid::CellValue(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return std::nullopt;
    const GridCell* cell = FindCell(r, c);
    return cell ? cell->Data : Value();
}

bool Grid::SetCellValue(const GridRef& row, const GridRef& col, const Value& value)
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return false;
    GridCell& cell = CellFor(r, c, TypicalCells);
    cell.Data = value;
    if (cell.Own & GridOwnText) {
        cell.Own &= static_cast<std::uint16_t>(~GridOwnText);
        cell.Extras->Text.clear();
    }
    NotifyRowChanged(r);
    return true;
}

std::optional<QString> Grid::CellText(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return std::nullopt;
    return TextOf(r, c);
}

QString Grid::TextOf(GridRowData* row, int col) const
{
    const GridCell* cell = FindCell(row, col);
    if (cell && (cell->Own & GridOwnText))
        return cell->Extras->Text;
    return cell ? FormatValue(cell->Data, Columns[static_cast<size_t>(col)].DefaultCell) : QString();
}

bool Grid::SetCellText(const GridRef& row, const GridRef& col, const QString& text)
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return false;
    GridCell& cell = CellFor(r, c, TypicalCells);
    cell.MutableExtras().Text = text;
    cell.Own |= GridOwnText;
    NotifyRowChanged(r);
    return true;
}

QString Grid::FormatValue(const Value& value, const GridCellStyle& style) const
{
    const auto type = value.GetType();
    const bool number = type == Value::Type::Int16 || type == Value::Type::Int32 || type == Value::Type::Double;
    if (!style.Format.isEmpty() && number && style.Format.startsWith(QLatin1String("#,###"))) {
        // Whole numbers with the locale's thousands separators; halves round away from zero.
        const double d = value.TryDouble().value_or(0.0);
        if (std::isfinite(d) && std::fabs(d) < 9.0e18) {
            const auto whole = static_cast<long long>(std::llround(d));
            return QLocale().toString(whole);
        }
    }
    return value.ToText();
}

std::optional<GridCellStyle> Grid::CellStyle(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return std::nullopt;
    return StyleOf(r, c);
}

GridCellStyle Grid::StyleOf(GridRowData* row, int col) const
{
    GridCellStyle style = Columns[static_cast<size_t>(col)].DefaultCell;
    const GridCell* cell = FindCell(row, col);
    if (!cell)
        return style;
    if (cell->Own & GridOwnIconList)
        style.IconList = cell->IconList;
    if (cell->Own & GridOwnIcon)
        style.Icon = cell->Icon;
    if (cell->Own & GridOwnExtraIconList)
        style.ExtraIconList = cell->ExtraIconList;
    if (cell->Own & GridOwnExtraIcon)
        style.ExtraIcon = cell->ExtraIcon;
    if (cell->Extras) {
        if (cell->Own & GridOwnForeColor)
            style.ForeColor = QColor::fromRgba(cell->Extras->ForeColor);
        if (cell->Own & GridOwnBackColor)
            style.BackColor = QColor::fromRgba(cell->Extras->BackColor);
        if (cell->Own & GridOwnFont)
            style.FontFlags = cell->Extras->FontFlags;
        if (cell->Own & GridOwnCheck)
            style.Check = cell->Extras->Check;
        if (cell->Own & GridOwnAlign)
            style.AlignH = cell->Extras->AlignH;
    }
    return style;
}

int Grid::CellIcon(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->Icon : 0;
}

int Grid::CellIconList(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->IconList : 0;
}

int Grid::CellExtraIcon(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->ExtraIcon : 0;
}

int Grid::CellExtraIconList(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->ExtraIconList : 0;
}

QColor Grid::CellForeColor(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->ForeColor : QColor();
}

QColor Grid::CellBackColor(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->BackColor : QColor();
}

std::uint8_t Grid::CellFontFlags(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->FontFlags : 0;
}

GridCheck Grid::CellCheck(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->Check : GridCheck::None;
}

bool Grid::EditCell(const GridRef& row, const GridRef& col, const std::function<void(GridCell&)>& edit)
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return false;
    edit(CellFor(r, c, TypicalCells));
    NotifyRowChanged(r);
    return true;
}

#define GRID_CELL_SETTER(body) return EditCell(row, col, [&](GridCell& cell) { body; });

bool Grid::SetCellIcon(const GridRef& row, const GridRef& col, int picture)
{
    GRID_CELL_SETTER(cell.Icon = std::max(0, picture); cell.Own |= GridOwnIcon)
}

bool Grid::SetCellIcon(const GridRef& row, const GridRef& col, const QString& pictureKey)
{
    const GridImageList* images = ImageList(CellIconList(row, col));
    const int picture = (images && images->Position) ? images->Position(pictureKey) : 0;
    if (picture <= 0)
        return false;
    return SetCellIcon(row, col, picture);
}

bool Grid::SetCellIconList(const GridRef& row, const GridRef& col, int list)
{
    if (!ValidListNumber(list))
        return false;
    GRID_CELL_SETTER(cell.IconList = static_cast<std::uint8_t>(list); cell.Own |= GridOwnIconList)
}

bool Grid::SetCellExtraIcon(const GridRef& row, const GridRef& col, int picture)
{
    GRID_CELL_SETTER(cell.ExtraIcon = std::max(0, picture); cell.Own |= GridOwnExtraIcon)
}

bool Grid::SetCellExtraIcon(const GridRef& row, const GridRef& col, const QString& pictureKey)
{
    const GridImageList* images = ImageList(CellExtraIconList(row, col));
    const int picture = (images && images->Position) ? images->Position(pictureKey) : 0;
    if (picture <= 0)
        return false;
    return SetCellExtraIcon(row, col, picture);
}

bool Grid::SetCellExtraIconList(const GridRef& row, const GridRef& col, int list)
{
    if (!ValidListNumber(list))
        return false;
    GRID_CELL_SETTER(cell.ExtraIconList = static_cast<std::uint8_t>(list); cell.Own |= GridOwnExtraIconList)
}

bool Grid::SetCellForeColor(const GridRef& row, const GridRef& col, const QColor& color)
{
    GRID_CELL_SETTER(if (color.isValid()) { cell.MutableExtras().ForeColor = color.rgba(); cell.Own |= GridOwnForeColor; } else cell.Own &= static_cast<std::uint16_t>(~GridOwnForeColor))
}

bool Grid::SetCellBackColor(const GridRef& row, const GridRef& col, const QColor& color)
{
    GRID_CELL_SETTER(if (color.isValid()) { cell.MutableExtras().BackColor = color.rgba(); cell.Own |= GridOwnBackColor; } else cell.Own &= static_cast<std::uint16_t>(~GridOwnBackColor))
}

bool Grid::SetCellFontFlags(const GridRef& row, const GridRef& col, std::uint8_t flags)
{
    GRID_CELL_SETTER(cell.MutableExtras().FontFlags = flags; cell.Own |= GridOwnFont)
}

bool Grid::SetCellCheck(const GridRef& row, const GridRef& col, GridCheck check)
{
    GRID_CELL_SETTER(cell.MutableExtras().Check = check; cell.Own |= GridOwnCheck)
}

bool Grid::SetCellAlignH(const GridRef& row, const GridRef& col, GridAlignH align)
{
    GRID_CELL_SETTER(cell.MutableExtras().AlignH = align; cell.Own |= GridOwnAlign)
}

#undef GRID_CELL_SETTER

bool Grid::DrawCell(const GridRef& row, const GridRef& col)
{
    GridRowData* r = Find(row);
    if (!r || ColOf(col) < 0)
        return false;
    NotifyRowChanged(r);
    return true;
}

// ---------------------------------------------------------------- sorting

bool Grid::SortObjectAddItem(const GridRef& col, GridSortOrder order, GridSortType type)
{
    const int c = ColOf(col);
    if (c < 0)
        return false;
    SortItems.push_back(GridSortItem{c + 1, order, type});
    return true;
}

int Grid::SortObjectCol(int item) const
{
    if (item < 1 || item > SortObjectCount())
        return 0;
    return SortItems[static_cast<size_t>(item - 1)].Col;
}

void Grid::SortChildren(GridRowData* parent, bool recursive)
{
    GridChildList* kids = parent->Kids.get();
    if (!kids || kids->Rows.empty())
        return;
    const size_t n = kids->Rows.size();
    if (!SortItems.empty() && n > 1) {
        // Gather each sort item's keys once, then sort positions stably.
        struct Keys {
            GridSortItem Item;
            std::vector<const Value*> Values;
            std::vector<QString> Texts;
        };
        static const Value empty;
        std::vector<Keys> keys;
        for (const GridSortItem& item : SortItems) {
            Keys k{item, {}, {}};
            const int c = item.Col - 1;
            const bool byText = item.Type == GridSortType::Text || item.Type == GridSortType::TextNoCase;
            for (size_t i = 0; i < n; ++i) {
                GridRowData* r = kids->Rows[i].get();
                if (byText) {
                    const GridCell* cell = FindCell(r, c);
                    if (cell && (cell->Own & GridOwnText))
                        k.Texts.push_back(cell->Extras->Text);
                    else
                        k.Texts.push_back(cell ? FormatValue(cell->Data, Columns[static_cast<size_t>(c)].DefaultCell) : QString());
                } else {
                    const GridCell* cell = FindCell(r, c);
                    k.Values.push_back(cell ? &cell->Data : &empty);
                }
            }
            keys.push_back(std::move(k));
        }
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t{0});
        auto compare = [&](size_t a, size_t b) {
            for (const Keys& k : keys) {
                int result = 0;
                switch (k.Item.Type) {
                case GridSortType::Text:
                    result = QString::compare(k.Texts[a], k.Texts[b], Qt::CaseSensitive);
                    break;
                case GridSortType::TextNoCase:
                    result = QString::compare(k.Texts[a], k.Texts[b], Qt::CaseInsensitive);
                    break;
                case GridSortType::Value:
                    result = CompareValues(*k.Values[a], *k.Values[b]).value_or(0);
                    break;
                case GridSortType::Custom:
                    if (CustomSort)
                        result = CustomSort(k.Item.Col, kids->Rows[a]->Key, kids->Rows[b]->Key,
                                            *k.Values[a], *k.Values[b]);
                    break;
                }
                if (result != 0)
                    return k.Item.Order == GridSortOrder::Ascending ? result < 0 : result > 0;
            }
            return false;
        };
        std::stable_sort(order.begin(), order.end(), compare);
        std::vector<std::unique_ptr<GridRowData>> sorted;
        sorted.reserve(n);
        for (size_t i : order)
            sorted.push_back(std::move(kids->Rows[i]));
        kids->Rows = std::move(sorted);
        kids->PosValidTo = 0;
        kids->SumsValidTo = std::min(kids->SumsValidTo, 1);
    }
    if (recursive)
        for (auto& child : kids->Rows)
            SortChildren(child.get(), true);
}

void Grid::Sort()
{
    Notify([](GridObserver* o) { o->RowsAboutToBeReordered(); });
    SortChildren(Root.get(), true);
    Notify([](GridObserver* o) { o->RowsReordered(); });
}

bool Grid::SortRowChildNodes(const GridRef& row, bool recursive)
{
    GridRowData* r = Root.get();
    if (row.IsKey() ? !row.AsKey().isEmpty() : row.AsIndex() != 0) {
        r = Find(row);
        if (!r)
            return false;
    }
    Notify([](GridObserver* o) { o->RowsAboutToBeReordered(); });
    SortChildren(r, recursive);
    Notify([](GridObserver* o) { o->RowsReordered(); });
    return true;
}

// ---------------------------------------------------------------- redraw suspension and grid state

void Grid::BeginUpdate()
{
    ++UpdateCount;
    const int count = UpdateCount;
    Notify([count](GridObserver* o) { o->UpdateCountChanged(count); });
}

void Grid::EndUpdate()
{
    // Callers end batches they did not begin; below zero there is nothing to resume.
    if (UpdateCount == 0)
        return;
    --UpdateCount;
    const int count = UpdateCount;
    Notify([count](GridObserver* o) { o->UpdateCountChanged(count); });
}

void Grid::SetVisible(bool visible)
{
    if (IsVisible == visible)
        return;
    IsVisible = visible;
    Notify([visible](GridObserver* o) { o->VisibleChanged(visible); });
}

void Grid::BringToFront()
{
    Notify([](GridObserver* o) { o->BringToFront(); });
}

void Grid::SetLook(const GridLook& look)
{
    LookSettings = look;
    Notify([](GridObserver* o) { o->LookChanged(); });
}

bool Grid::SetImageList(int number, GridImageList list)
{
    if (number < 1 || number > MaxImageLists)
        return false;
    ImageLists[static_cast<size_t>(number - 1)] = std::move(list);
    Notify([](GridObserver* o) { o->RowChanged(nullptr); });
    return true;
}

const GridImageList* Grid::ImageList(int number) const
{
    if (number < 1 || number > MaxImageLists)
        return nullptr;
    const GridImageList& list = ImageLists[static_cast<size_t>(number - 1)];
    return list.Picture ? &list : nullptr;
}

void Grid::AddObserver(GridObserver* observer)
{
    if (observer && std::find(Observers.begin(), Observers.end(), observer) == Observers.end())
        Observers.push_back(observer);
}

void Grid::RemoveObserver(GridObserver* observer)
{
    Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
}

// ---------------------------------------------------------------- handles

const GridRowData* Grid::RowHandle(const GridRef& row) const { return Find(row); }

const GridRowData* Grid::HandleParent(const GridRowData* row) const
{
    if (!row || row->Parent == Root.get())
        return nullptr;
    return row->Parent;
}

int Grid::HandleChildCount(const GridRowData* parent) const
{
    return (parent ? parent : Root.get())->ChildCount();
}

const GridRowData* Grid::HandleChild(const GridRowData* parent, int position) const
{
    const GridRowData* p = parent ? parent : Root.get();
    if (position < 0 || position >= p->ChildCount())
        return nullptr;
    return p->Kids->Rows[static_cast<size_t>(position)].get();
}

int Grid::HandlePosition(const GridRowData* row) const
{
    if (!row || row == Root.get())
        return -1;
    EnsurePositions(row->Parent);
    return row->Pos;
}

int Grid::HandleIndex(const GridRowData* row) const { return IndexOf(row); }

bool Grid::HandleHasChildren(const GridRowData* row) const
{
    if (!row)
        return false;
    switch (row->TreeButton) {
    case GridTreeButton::Visible:
        return true;
    case GridTreeButton::Hidden:
        return false;
    case GridTreeButton::Auto:
        break;
    }
    return row->ChildCount() > 0;
}

bool Grid::HandleHidden(const GridRowData* row) const { return row && row->Hidden; }

bool Grid::HandleExpanded(const GridRowData* row) const { return row && row->Expanded; }

Value Grid::HandleCellValue(const GridRowData* row, int col) const
{
    if (!row || col < 1 || col > ColCount())
        return Value();
    const GridCell* cell = FindCell(const_cast<GridRowData*>(row), col - 1);
    return cell ? cell->Data : Value();
}

QString Grid::HandleCellText(const GridRowData* row, int col) const
{
    if (!row || col < 1 || col > ColCount())
        return QString();
    return TextOf(const_cast<GridRowData*>(row), col - 1);
}

GridCellStyle Grid::HandleCellStyle(const GridRowData* row, int col) const
{
    if (!row || col < 1 || col > ColCount())
        return GridCellStyle();
    return StyleOf(const_cast<GridRowData*>(row), col - 1);
}

bool Grid::SetHandleExpanded(const GridRowData* row, bool expanded)
{
    if (!row || row == Root.get())
        return false;
    GridRowData* r = const_cast<GridRowData*>(row);
    if (r->Expanded != expanded) {
        r->Expanded = expanded;
        emit AfterRowCollapseExpand(IndexOf(r), expanded);
    }
    return true;
}
