/*
 * Maps row pointers to 1-based display indexes and back, and resolves a GridRef by index or by
 * key. EnsurePositions and EnsureSums extend each parent's position and count caches from their
 * valid prefix to the whole child list. AdjustSizes changes the ancestors' sizes and shortens the
 * valid count prefixes. IndexOf sums the counts while walking up the tree, and AtIndex
 * binary-searches them while walking down. Find checks a one-entry cache before the key table.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridRowData.h"

#include <algorithm>

void Grid::EnsurePositions(GridRowData* parent) const
{
    GridChildList* kids = parent->Kids.get();
    if (!kids)
        return;
    const int n = static_cast<int>(kids->Rows.size());
    // With no valid prefix, the base returns to 0, so stored positions start again from zero.
    if (kids->PosValidTo == 0)
        kids->PosBase = 0;
    for (int i = kids->PosValidTo; i < n; ++i)
        kids->Rows[static_cast<size_t>(i)]->Pos = i + kids->PosBase;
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
    if (kids->SumsValidTo == 0)
        kids->SumsBase = 0;
    kids->Before[0] = kids->SumsBase;
    kids->Rows[0]->Before = kids->SumsBase;
    for (int i = std::max(1, kids->SumsValidTo); i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        // Example: children of sizes 1, 3 and 2 with base 0 get counts 0, 1 and 4.
        const int before = kids->Before[at - 1] + kids->Rows[at - 1]->Size;
        kids->Before[at] = before;
        kids->Rows[at]->Before = before;
    }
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
        const int pos = kids->PosOf(n);
        const bool posKnown = pos >= 0 && pos < kids->PosValidTo && kids->Rows[static_cast<size_t>(pos)].get() == n;
        // Row n's own count stays right and only the counts after it go stale. If n's position
        // cannot be trusted, only the first child's count is kept.
        kids->SumsValidTo = std::min(kids->SumsValidTo, posKnown ? pos + 1 : 1);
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
        // Positions are ensured first because PosOf reads Pos. Sums are rebuilt only when n's
        // count lies outside the valid prefix.
        if (kids->SumsValidTo <= kids->PosOf(n))
            EnsureSums(p);
        // Each level adds 1 for n plus the rows nested before it. Example: a top-level row's
        // second child, whose earlier sibling has Size 2, gets 1+2 at its own level and 1+0 at the
        // parent's level, so its index is 4.
        index += 1 + n->Before - kids->SumsBase;
    }
    return index;
}

GridRowData* Grid::AtIndex(int index) const
{
    // The range check keeps `rest` inside the current subtree, so the descent ends on a row.
    if (index < 1 || index > RowCount())
        return nullptr;
    GridRowData* node = Root.get();
    int rest = index;
    for (;;) {
        EnsureSums(node);
        const auto& before = node->Kids->Before;
        const int base = node->Kids->SumsBase;
        // The last child whose nested-before count is below `rest`.
        const auto it = std::upper_bound(before.begin(), before.end(), rest - 1 + base);
        const size_t k = static_cast<size_t>(it - before.begin()) - 1;
        GridRowData* child = node->Kids->Rows[k].get();
        rest -= before[k] - base + 1;
        if (rest == 0)
            return child;
        node = child;
    }
}

GridRowData* Grid::Find(const GridRef& row) const
{
    if (!row.IsKey())
        return AtIndex(row.AsIndex());
    const QString& key = row.AsKey();
    if (key.isEmpty())
        return nullptr;
    // A hit needs the same string buffer and size, and the key comparison still guards against a
    // buffer that was reused for other text.
    if (key.constData() == LastRow.Data && key.size() == LastRow.Size && GridKeysEqual(key, LastRow.Row->Key))
        return LastRow.Row;
    GridRowData* found = RowsByKey.Find(key);
    if (found)
        LastRow = RowCacheEntry{key.constData(), key.size(), found};
    return found;
}

int Grid::RowIndex(const GridRef& row) const { return IndexOf(Find(row)); }
