/*
 * Keeps the row selection, the current row and the current column. A selection is a Selected flag
 * on each row, and every setter here keeps SelCount equal to the number of flagged rows.
 * SelectedRows rebuilds indexes with a depth-first walk, and SelectionText reads those rows back
 * through AtIndex. Cells are selected only as whole rows.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <algorithm>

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
    // Selection is by whole row. The column only has to resolve.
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
    // Sorted by pointer so binary_search can be used below.
    std::sort(wanted.begin(), wanted.end());
    bool changed = false;
    // When nothing is selected, the tree walk is skipped.
    if (SelCount > 0) {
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
    // A row listed twice is flagged only on its first pass, so it adds to SelCount once.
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
    // Each entry holds a node and the next child to visit. Counting in pre-order gives display
    // indexes, and rows that are collapsed or hidden are counted too.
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
    // Only visible columns, in display order. Cells are separated by tabs, and every row,
    // including the last, ends with a newline.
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
    // An empty key or 0 clears the current row.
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
    // Stored 1-based, as it is carried in AfterCurrentChange.
    CurrentCol = c + 1;
    return true;
}
