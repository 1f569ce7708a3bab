#include "browser/IPCellIcons.h"

#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"

namespace IPCellIcons {

namespace {

namespace Key = NetBrowserColumns::Key;
const QString Blank17 = QStringLiteral("Blank17");

} // namespace

void ClearIPCellIcons(Grid& netBrowserGrid, int firstRow, int lastRow)
{
    constexpr int SlotList = GridStyle::IconList9x17;
    const GridImageList* images = netBrowserGrid.ImageList(SlotList);
    const int blank = (images != nullptr && images->Position) ? images->Position(Blank17) : 0;

    netBrowserGrid.BeginUpdate();

    // The list first: the icon is looked up by key in the cell's own extra-icon list.
    for (int row = firstRow; row <= lastRow; ++row) {
        netBrowserGrid.SetCellExtraIconList(row, Key::IP, SlotList);
        netBrowserGrid.SetCellExtraIcon(row, Key::IP, Blank17);
    }

    // Rows added from now on take the slot from here; rows outside the run keep what they show,
    // without a redraw of the thousands of them a large scan has. A list without "Blank17" keeps
    // the old picture, as the key lookup on the cells does.
    netBrowserGrid.SetColDefaultExtraIconForNewRows(Key::IP, SlotList, blank);

    // The width now includes the slot. Only the run's cells gained it: the other rows, thousands of
    // them in a large scan, are not measured again for every group that gets its slot.
    netBrowserGrid.WidenColToRows(Key::IP, firstRow, lastRow);

    netBrowserGrid.EndUpdate();
}

} // namespace IPCellIcons
