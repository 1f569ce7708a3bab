#include "browser/IPCellIcons.h"

#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"

namespace IPCellIcons {

namespace {

const QString IPCol = QStringLiteral("NBIP");
const QString Blank17 = QStringLiteral("Blank17");

// A cell reads every setting it was not given from its column's default cell, so changing the
// default would also move the slot into rows that were never part of a run. Those rows get their
// current extra icon written into the cell itself first, which keeps them as they are.
void KeepOutsideRows(Grid& grid, int firstRow, int lastRow)
{
    for (int row = 1; row <= grid.RowCount(); ++row) {
        if (row >= firstRow && row <= lastRow)
            continue;
        const int list = grid.CellExtraIconList(row, IPCol);
        const int picture = grid.CellExtraIcon(row, IPCol);
        grid.SetCellExtraIconList(row, IPCol, list);
        grid.SetCellExtraIcon(row, IPCol, picture);
    }
}

} // namespace

void ClearIPCellIcons(Grid& netBrowserGrid, int firstRow, int lastRow)
{
    constexpr int SlotList = NetBrowserColumns::IconList9x17;
    const GridImageList* images = netBrowserGrid.ImageList(SlotList);
    const int blank = (images != nullptr && images->Position) ? images->Position(Blank17) : 0;

    // 1.
    netBrowserGrid.BeginUpdate();

    std::optional<GridCellStyle> defaults = netBrowserGrid.ColDefaultCell(IPCol);
    const bool defaultHasSlot = defaults && defaults->ExtraIconList == SlotList && defaults->ExtraIcon == blank;
    if (defaults && !defaultHasSlot)
        KeepOutsideRows(netBrowserGrid, firstRow, lastRow);

    // 2. The list first: the icon is looked up by key in the cell's own extra-icon list.
    for (int row = firstRow; row <= lastRow; ++row) {
        netBrowserGrid.SetCellExtraIconList(row, IPCol, SlotList);
        netBrowserGrid.SetCellExtraIcon(row, IPCol, Blank17);
    }

    // 3. Rows added from now on take the slot from here. A list without "Blank17" keeps the old
    //    picture, as the key lookup on the cells does.
    if (defaults) {
        defaults->ExtraIconList = SlotList;
        if (blank > 0)
            defaults->ExtraIcon = blank;
        netBrowserGrid.SetColDefaultCell(IPCol, *defaults);
    }

    // 4. The width now includes the slot.
    netBrowserGrid.AutoWidthCol(IPCol);

    // 5.
    netBrowserGrid.EndUpdate();
}

} // namespace IPCellIcons
