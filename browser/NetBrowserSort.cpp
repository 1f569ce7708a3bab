#include "browser/NetBrowserSort.h"

#include "browser/AddressPipes.h"
#include "browser/NetBrowserColumns.h"
#include "browser/StatusIcons.h"
#include "platform/grid/Grid.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace NetBrowserSort {
namespace {

namespace Key = NetBrowserColumns::Key;

SortState StateOf(const Grid& grid)
{
    // The grid does not hand out the order of its sort items; the header click stores the same
    // order in the column it sorts by, and the default sort (address, ascending) matches the
    // column's initial order.
    const int sortCol = grid.SortObjectCol(1);
    return SortState{grid.ColSortOrder(sortCol) == GridSortOrder::Ascending,
                     sortCol != 0 && sortCol == grid.ColIndex(Key::IP)};
}

// The picture of an icon key in the 9 x 17 list. A pass writes only a handful of distinct keys, so
// each is looked up once.
class PipePictures {
public:
    explicit PipePictures(const Grid& grid) : List(grid.ImageList(GridStyle::IconList9x17)) {}
    int Of(const QString& key)
    {
        for (const auto& [known, picture] : Known)
            if (known == key)
                return picture;
        const int picture = (List && List->Position) ? List->Position(key) : 0;
        Known.emplace_back(key, picture);
        return picture;
    }

private:
    const GridImageList* List;
    std::vector<std::pair<QString, int>> Known;
};

// Redraws the address icons of the children of the group row `groupRow` (0: none).
void DrawPipes(Grid& grid, int groupRow, bool sortedByIP, bool beginUpdate)
{
    const int n = grid.RowChildCount(groupRow);
    if (n == 1)
        return;
    const int ipCol = grid.ColIndex(Key::IP);
    if (beginUpdate)
        grid.BeginUpdate();
    if (ipCol > 0) {
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(n));
        QStringList addresses;
        addresses.reserve(n);
        for (int i = 1; i <= n; ++i) {
            const int row = grid.RowChild(groupRow, i);
            rows.push_back(row);
            addresses << grid.CellText(row, ipCol).value_or(QString());
        }
        const std::vector<QString> icons = AddressPipes::IPPipes(addresses, sortedByIP);
        PipePictures pictures(grid);
        for (std::size_t i = 0; i < icons.size(); ++i) {
            const int picture = pictures.Of(icons[i]);
            if (picture <= 0)
                continue; // a list without the key: the cell keeps its icon
            // A record redraws its group after every device: only the icons that change are written,
            // so the views redraw those rows alone.
            const int row = rows[i];
            if (grid.CellIconList(row, ipCol) != GridStyle::IconList9x17)
                grid.SetCellIconList(row, ipCol, GridStyle::IconList9x17);
            if (grid.CellIcon(row, ipCol) != picture)
                grid.SetCellIcon(row, ipCol, picture);
        }
    }
    if (beginUpdate)
        grid.EndUpdate();
}

} // namespace

SortState IPPipes(Grid& grid, const QString& groupKey, bool beginUpdate)
{
    const SortState state = StateOf(grid);
    DrawPipes(grid, grid.RowIndex(groupKey), state.SortedByIP, beginUpdate);
    return state;
}

void InstallCustomSort(Grid& grid)
{
    grid.SetCustomSortHandler([&grid](int col, const QString&, const QString&, const Value& v1, const Value& v2) {
        // The grid hands over the two cells' values as they stand before the sort moves anything.
        return StatusIcons::CustomSortResult(grid.ColKey(col), v1, v2, 0);
    });
}

bool ColHeaderClick(Grid& grid, int col, bool& sortInProgress)
{
    if (col < 1 || col > grid.ColCount())
        return false;

    // The previous sort column loses its header mark.
    const int previous = grid.SortObjectCol(1);
    if (previous != 0 && previous != col)
        grid.SetColSortKey(previous, 0);

    const GridSortOrder order = StatusIcons::NextSortOrder(grid.ColSortKey(col), grid.ColSortOrder(col));
    grid.SetColSortOrder(col, order);

    sortInProgress = true;
    grid.BeginUpdate();
    grid.SortObjectClear();
    grid.SortObjectAddItem(col, order, grid.ColSortType(col));
    const bool byIP = col == grid.ColIndex(Key::IP);

    // Only the devices inside each group move; the groups keep their order, so stepping over a
    // group's nested rows lands on the next group.
    for (int row = 1; row > 0 && row <= grid.RowCount(); row = grid.RowLastNested(row) + 1) {
        if (grid.RowChildCount(row) == 0)
            continue;
        grid.SortRowChildNodes(row);
        DrawPipes(grid, row, byIP, false);
    }

    grid.EndUpdate();
    grid.SetColSortKey(col, StatusIcons::SortKeyNumberAfter(order));
    sortInProgress = false;
    return true;
}

void ResortGroup(Grid& grid, int groupRow)
{
    const QString groupKey = grid.RowKey(groupRow);
    grid.SortRowChildNodes(groupRow);
    IPPipes(grid, groupKey, true);
}

} // namespace NetBrowserSort
