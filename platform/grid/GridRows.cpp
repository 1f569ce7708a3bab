/*
 * Edits the row tree and reads or sets each row's properties. AddRow, RemoveRow and MoveRow keep
 * several things consistent: the parent's child list and its position and count caches, the
 * ancestors' sizes, the key table, the one-row cache, SelCount and the current row. Each of these
 * structural edits sends a pair of observer calls, one before the change and one after. Property
 * methods find the row from a GridRef through Find. The Handle methods take row pointers from the
 * views and treat null as the invisible root.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridCellArena.h"
#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <algorithm>

// Clears every reference the grid holds to rows of this subtree: the cache, the key table, the
// selection count, the current row and own heights. It must run while the rows still exist.
void Grid::ForgetSubtree(GridRowData* row)
{
    if (LastRow.Row == row)
        LastRow = RowCacheEntry{};
    if (!row->Key.isEmpty())
        RowsByKey.Remove(row);
    if (row->Selected)
        --SelCount;
    if (Current == row)
        Current = nullptr;
    OwnRowHeights.remove(row);
    if (row->Kids)
        for (auto& child : row->Kids->Rows)
            ForgetSubtree(child.get());
}

// The root counts itself in Size.
int Grid::RowCount() const { return Root->Size - 1; }

int Grid::AddRow(const QString& key, const GridRef& parent, bool expanded)
{
    GridRowData* p = Root.get();
    // An empty key or index 0 means top level, so the parent is the root.
    const bool topLevel = parent.IsKey() ? parent.AsKey().isEmpty() : parent.AsIndex() == 0;
    if (!topLevel) {
        p = Find(parent);
        if (!p)
            return 0;
    }
    // The hash is computed once and used for both the duplicate check and the insert.
    const size_t hash = key.isEmpty() ? 0 : RowsByKey.Hash(key);
    // A duplicate non-empty key fails with 0. Empty keys may repeat.
    if (!key.isEmpty() && RowsByKey.Find(key, hash))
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
    // The position is stored plus the base, matching PosOf. A new row always goes last among its
    // siblings.
    row->Pos = n + kids->PosBase;
    row->Expanded = expanded;
    kids->Rows.push_back(std::move(row));
    // This placeholder is never read as valid: SumsValidTo is at most n here, so EnsureSums fills
    // it in later.
    kids->Before.push_back(0);
    // The new position counts as valid only when every earlier one already was.
    if (kids->PosValidTo == n)
        kids->PosValidTo = n + 1;
    // Starts at the parent, so the new last child's count is not in the valid prefix and the
    // parent's earlier children keep theirs.
    AdjustSizes(p, 1);
    if (!key.isEmpty()) {
        RowsByKey.Insert(added, hash);
        // The cells of a new row are written next, usually by the string it was added with.
        LastRow = RowCacheEntry{key.constData(), key.size(), added};
    }

    Notify([](GridObserver* o) { o->RowsInserted(); });
    // Returns the new row's 1-based index, or 0 on failure.
    return IndexOf(added);
}

bool Grid::RemoveRow(const GridRef& row)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    GridRowData* p = r->Parent;
    EnsurePositions(p);
    const int pos = p->Kids->PosOf(r);
    const GridRowData* parentHandle = p == Root.get() ? nullptr : p;
    Notify([&](GridObserver* o) { o->RowsAboutToBeRemoved(parentHandle, pos, pos); });

    // Compared with SelCount after ForgetSubtree, to tell whether selected rows went with the
    // subtree.
    const int selectedBefore = SelCount;
    ForgetSubtree(r);
    const int size = r->Size;
    GridChildList* kids = p->Kids.get();
    std::unique_ptr<GridRowData> doomed = std::move(kids->Rows[static_cast<size_t>(pos)]);
    const int count = static_cast<int>(kids->Rows.size());
    kids->Rows.erase(kids->Rows.begin() + pos);
    // Example: four children with sizes 2, 1, 1, 3 and all caches valid have counts 0, 2, 3, 4.
    // Without the first child, the counts 2, 3, 4 remain and SumsBase becomes 2, so they still
    // read as 0, 1, 2. PosBase likewise moves to 1.
    if (pos == 0) {
        // The first child goes: the others keep their stored values, the bases move.
        kids->Before.erase(kids->Before.begin());
        if (kids->PosValidTo == count) {
            ++kids->PosBase;
            kids->PosValidTo = count - 1;
        } else {
            kids->PosValidTo = 0;
        }
        if (kids->SumsValidTo == count) {
            kids->SumsBase += size;
            kids->SumsValidTo = count - 1;
        } else {
            kids->SumsValidTo = 0;
        }
    } else {
        // Any entry can go, since every count from pos on is now marked stale and only the length
        // must match.
        kids->Before.pop_back();
        kids->PosValidTo = std::min(kids->PosValidTo, pos);
        kids->SumsValidTo = std::min(kids->SumsValidTo, pos);
    }
    AdjustSizes(p, -size);
    // The row is freed only after ForgetSubtree and the caches have stopped pointing at it.
    doomed.reset();

    Notify([](GridObserver* o) { o->RowsRemoved(); });
    // The selection signals fire only when the removed subtree held selected rows.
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
    // An empty `before` moves the row to the end. Otherwise it must be a sibling of the row.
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
    const int from = kids->PosOf(r);
    Notify([](GridObserver* o) { o->RowsAboutToBeReordered(); });
    std::unique_ptr<GridRowData> moving = std::move(kids->Rows[static_cast<size_t>(from)]);
    kids->Rows.erase(kids->Rows.begin() + from);
    // The target is found after the erase, so the row lands directly before `b`.
    int to = static_cast<int>(kids->Rows.size());
    if (b) {
        to = static_cast<int>(std::find_if(kids->Rows.begin(), kids->Rows.end(),
                                           [b](const auto& x) { return x.get() == b; })
                              - kids->Rows.begin());
    }
    kids->Rows.insert(kids->Rows.begin() + to, std::move(moving));
    kids->PosValidTo = 0;
    // Rows before both positions did not move, so their counts stay valid. Positions are all
    // refreshed.
    kids->SumsValidTo = std::min(kids->SumsValidTo, std::min(from, to));
    Notify([](GridObserver* o) { o->RowsReordered(); });
    return true;
}

void Grid::Clear()
{
    Notify([](GridObserver* o) { o->AboutToReset(); });
    const bool hadSelection = SelCount > 0;
    // Dropping the root's list frees the whole tree. ForgetSubtree is not needed because every
    // table is cleared below.
    Root->Kids.reset();
    Root->Size = 1;
    RowsByKey.Clear();
    OwnRowHeights.clear();
    // Released only after the rows are gone, because their cell vectors take their memory from
    // this pool.
    CellPool->Release(); // every cell array is gone with its row
    LastRow = RowCacheEntry{};
    SelCount = 0;
    Current = nullptr;
    Notify([](GridObserver* o) { o->Reset(); });
    if (hadSelection)
        emit AfterSelectionChange();
}

int Grid::RowHeight(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    return r ? HandleRowHeight(r) : 0;
}

bool Grid::SetRowHeight(const GridRef& row, int height)
{
    GridRowData* r = Find(row);
    if (!r)
        return false;
    // A height of 0 or less drops the row's own height, so the row falls back to
    // LookSettings.RowHeight.
    if (height > 0)
        OwnRowHeights.insert(r, height);
    else
        OwnRowHeights.remove(r);
    NotifyRowChanged(r);
    return true;
}

int Grid::HandleRowHeight(const GridRowData* row) const
{
    return OwnRowHeights.value(row, LookSettings.RowHeight);
}

void Grid::ReserveRows(int count)
{
    RowsByKey.Reserve(count);
}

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
    const size_t hash = key.isEmpty() ? 0 : RowsByKey.Hash(key);
    if (!key.isEmpty()) {
        const GridRowData* holder = RowsByKey.Find(key, hash);
        // The key the row already has is accepted.
        if (holder && holder != r)
            return false;
    }
    if (!r->Key.isEmpty())
        RowsByKey.Remove(r);
    // Cleared because the cache may hold this row under its old key's buffer.
    LastRow = RowCacheEntry{};
    r->Key = key;
    if (!key.isEmpty())
        RowsByKey.Insert(r, hash);
    return true;
}

int Grid::RowParent(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    // A top-level row's parent is the root, for which IndexOf gives 0.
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
    // `n` is 1-based.
    return IndexOf(r->Kids->Rows[static_cast<size_t>(n - 1)].get());
}

int Grid::RowLevel(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    if (!r)
        return 0;
    int level = 0;
    // Top-level rows are level 0.
    for (const GridRowData* p = r->Parent; p != Root.get(); p = p->Parent)
        ++level;
    return level;
}

int Grid::RowLastNested(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    // The index of the subtree's last row. A row without children returns its own index.
    return r ? IndexOf(r) + r->Size - 1 : 0;
}

bool Grid::RowHasChildren(const GridRef& row) const
{
    const GridRowData* r = Find(row);
    // Unlike HandleHasChildren, a Hidden tree button does not hide real children here.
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
        // SetHandleExpanded emits this signal but does not notify observers, because the change
        // comes from a view.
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
    // Hidden equals `visible` only when the state actually changes.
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
    // Only the ancestors' Expanded flags count. The row's own Hidden flag is not checked.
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

const GridRowData* Grid::RowHandle(const GridRef& row) const { return Find(row); }

const GridRowData* Grid::HandleParent(const GridRowData* row) const
{
    // Top-level rows report a null parent, matching the null-as-root rule of HandleChild.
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
    // The position is 0-based, and -1 for null or the root.
    if (!row || row == Root.get())
        return -1;
    EnsurePositions(row->Parent);
    return row->Parent->Kids->PosOf(row);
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

bool Grid::SetHandleExpanded(const GridRowData* row, bool expanded)
{
    if (!row || row == Root.get())
        return false;
    // Handles are the grid's own rows passed out as const pointers.
    GridRowData* r = const_cast<GridRowData*>(row);
    if (r->Expanded != expanded) {
        r->Expanded = expanded;
        emit AfterRowCollapseExpand(IndexOf(r), expanded);
    }
    return true;
}
