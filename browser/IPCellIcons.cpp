#include "browser/IPCellIcons.h"

#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"

namespace IPCellIcons {

namespace {

namespace Key = NetBrowserColumns::Key;
const QString Blank17 = QStringLiteral("Blank17");

// A cell reads every setting it was not given from its column's default cell, so changing the
// default would also move the slot into rows that were never part of a run. Those rows get their
// current extra icon written into the cell itself first, which keeps them as they are.
void KeepOutsideRows(Grid& grid, int firstRow, int lastRow)
{
    for (int row = 1; row <= grid.RowCount(); ++row) {
        if (row >= firstRow && row <= lastRow)
            continue;
        const int list = grid.CellExtraIconList(row, Key::IP);
        const int picture = grid.CellExtraIcon(row, Key::IP);
        grid.SetCellExtraIconList(row, Key::IP, list);
        grid.SetCellExtraIcon(row, Key::IP, picture);
    }
}

} // namespace

void ClearIPCellIcons(Grid& netBrowserGrid, int firstRow, int lastRow)
{
    constexpr int SlotList = GridStyle::IconList9x17;
    const GridImageList* images = netBrowserGrid.ImageList(SlotList);
    const int blank = (images != nullptr && images->Position) ? images->Position(Blank17) : 0;

    netBrowserGrid.BeginUpdate();

    std::optional<GridCellStyle> defaults = netBrowserGrid.ColDefaultCell(Key::IP);
    const bool defaultHasSlot = defaults && defaults->ExtraIconList == SlotList && defaults->ExtraIcon == blank;
    if (defaults && !defaultHasSlot)
        KeepOutsideRows(netBrowserGrid, firstRow, lastRow);

    // The list first: the icon is looked up by key in the cell's own extra-icon list.
    for (int row = firstRow; row <= lastRow; ++row) {
        netBrowserGrid.SetCellExtraIconList(row, Key::IP, SlotList);
        netBrowserGrid.SetCellExtraIcon(row, Key::IP, Blank17);
    }

    // Rows added from now on take the slot from here. A list without "Blank17" keeps the old
    // picture, as the key lookup on the cells does.
    if (defaults) {
        defaults->ExtraIconList = SlotList;
        if (blank > 0)
            defaults->ExtraIcon = blank;
        netBrowserGrid.SetColDefaultCell(Key::IP, *defaults);
    }

    // The width now includes the slot. Only the run's cells gained it: the other rows, thousands of
    // them in a large scan, are not measured again for every group that gets its slot.
    netBrowserGrid.WidenColToRows(Key::IP, firstRow, lastRow);

    netBrowserGrid.EndUpdate();
}

} // namespace IPCellIcons
