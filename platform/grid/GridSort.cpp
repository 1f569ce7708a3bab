/*
 * Sorts sibling rows by several keys. SortObjectAddItem adds keys to SortItems with 1-based
 * columns. SortChildren reorders one parent's children, comparing key by key until one differs,
 * and then optionally recurses into each child. SortRowChildNodes, and Sort on the root, wrap the
 * whole pass in one pair of reorder notifications, sent only when some list actually moved.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <algorithm>
#include <numeric>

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
    // `item` is 1-based. Out of range gives 0.
    if (item < 1 || item > SortObjectCount())
        return 0;
    return SortItems[static_cast<size_t>(item - 1)].Col;
}

void Grid::SortChildren(GridRowData* parent, bool recursive, bool& announced)
{
    GridChildList* kids = parent->Kids.get();
    if (!kids || kids->Rows.empty())
        return;
    const size_t n = kids->Rows.size();
    if (!SortItems.empty() && n > 1) {
        // Each row's keys are read once, not in every comparison: a text key may be a formatted
        // number.
        struct Keys {
            GridSortItem Item;
            std::vector<const Value*> Values;
            std::vector<QString> Texts;
        };
        // A missing cell compares as a default Value.
        static const Value empty;
        std::vector<Keys> keys;
        for (const GridSortItem& item : SortItems) {
            Keys k{item, {}, {}};
            const int c = item.Col - 1;
            const bool byText = item.Type == GridSortType::Text || item.Type == GridSortType::TextNoCase;
            for (size_t i = 0; i < n; ++i) {
                const GridRowData* r = kids->Rows[i].get();
                // Text sorts store TextOf. Other sorts store pointers to cell data, which stay
                // valid because only indexes are sorted before the rows move.
                if (byText) {
                    k.Texts.push_back(TextOf(r, c));
                } else {
                    const GridCell* cell = r->FindCell(c);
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
                    // Values that cannot be compared count as equal, so the next key decides.
                    result = CompareValues(*k.Values[a], *k.Values[b]).value_or(0);
                    break;
                case GridSortType::Custom:
                    // With no CustomSort set, the Custom key treats every pair as equal.
                    if (CustomSort)
                        result = CustomSort(k.Item.Col, kids->Rows[a]->Key, kids->Rows[b]->Key,
                                            *k.Values[a], *k.Values[b]);
                    break;
                }
                // The first key with a non-zero result decides. Descending order inverts it.
                if (result != 0)
                    return k.Item.Order == GridSortOrder::Ascending ? result < 0 : result > 0;
            }
            return false;
        };
        // Stable, so rows equal on every key keep their current order.
        std::stable_sort(order.begin(), order.end(), compare);
        // Rows already in order move nothing, and the views hear nothing of them.
        if (!std::is_sorted(order.begin(), order.end())) {
            if (!announced) {
                Notify([](GridObserver* o) { o->RowsAboutToBeReordered(); });
                announced = true;
            }
            std::deque<std::unique_ptr<GridRowData>> sorted;
            for (size_t i : order)
                sorted.push_back(std::move(kids->Rows[i]));
            kids->Rows = std::move(sorted);
            kids->PosValidTo = 0;
            // Sizes do not change, so only this parent's caches go stale.
            kids->SumsValidTo = 0;
        }
    }
    // Recursion goes on even when this level had one row or no keys.
    if (recursive)
        for (auto& child : kids->Rows)
            SortChildren(child.get(), true, announced);
}

void Grid::Sort()
{
    // GridRef(0) means the root, so every level is sorted.
    SortRowChildNodes(GridRef(0), true);
}

bool Grid::SortRowChildNodes(const GridRef& row, bool recursive)
{
    GridRowData* r = Root.get();
    if (row.IsKey() ? !row.AsKey().isEmpty() : row.AsIndex() != 0) {
        r = Find(row);
        if (!r)
            return false;
    }
    // Shared across the recursion, so observers hear at most one RowsAboutToBeReordered.
    bool announced = false;
    SortChildren(r, recursive, announced);
    if (announced)
        Notify([](GridObserver* o) { o->RowsReordered(); });
    return true;
}
