#pragma once
// What the program's grids have in common: the look every grid's set-up starts from, the numbers
// under which the grids attach their image lists, and showing an icon of the 16-pixel list in a
// cell by its key. The engine's scan-sources tree uses it too.

#include "platform/grid/Grid.h"
#include "platform/grid/GridTypes.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace GridStyle {

// Image list numbers. Every grid that shows 16-pixel icons attaches that list as number 1 and
// draws its header icons from it; the other numbers mean different lists on different grids.
inline constexpr int IconList16 = 1;
inline constexpr int IconList9x17 = 2;  // network browser: address pipes and web-access icons
inline constexpr int FlagList16x11 = 3; // network browser: country flags
inline constexpr int IconList38x16 = 2; // scan sources: operating-system badges

// The look every grid of the program starts from: Tahoma 9 pt in 17-pixel rows, grey-blue text on
// light grey, vertical grid lines only, several rows selectable at once under a half-transparent
// blue highlight, and the copy key on. A grid's set-up changes only what differs for it.
inline GridLook BaseLook()
{
    GridLook look;
    // Where Tahoma is not installed, font matching picks the system's sans-serif face.
    look.Font = QFont(QStringLiteral("Tahoma"));
    look.Font.setPointSize(9);
    look.RowHeight = 17;
    look.ForeColor = QColor(80, 80, 90);
    look.BackColor = QColor(247, 247, 247);
    look.VerticalGridLines = true;
    look.HorizontalGridLines = false;
    look.GridLineColor = QColor(210, 210, 210);
    look.HighlightBackColor = QColor(48, 95, 205);
    look.SelectionAlphaBlend = 50 * 255 / 100;
    look.MultiSelect = true;
    look.CopyEnabled = true;
    look.TreeLinesColor = QColor(200, 200, 200);
    look.CellIconGap = 3;
    look.SortIconColor = QColor(100, 100, 100);
    return look;
}

// The two icons of a cell: the one before its text and the extra one after it.
enum class IconSlot { Icon, ExtraIcon };

// Shows the picture `iconKey` of the 16-pixel list in a cell's icon or extra icon. The cell takes
// the list first, because the key is looked up in the cell's own list. False when the cell does not
// exist or the list has no such key; the cell then keeps the picture it showed.
inline bool SetIconByKey(Grid& grid, const GridRef& row, const GridRef& col, IconSlot slot, const QString& iconKey)
{
    if (slot == IconSlot::ExtraIcon) {
        grid.SetCellExtraIconList(row, col, IconList16);
        return grid.SetCellExtraIcon(row, col, iconKey);
    }
    grid.SetCellIconList(row, col, IconList16);
    return grid.SetCellIcon(row, col, iconKey);
}

} // namespace GridStyle
