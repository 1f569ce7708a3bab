#pragma once
// The network browser's column layout as one line of the settings file, and the header colours of
// the columns that offer information tooltips.
//
// The layout string lists the shown columns in display order, each as key, "|", its 1-based
// number among the listed columns and "*": "MachineNameNB|1*NBScanStat|2*NBIP|3*". It carries no
// widths and no visibility. It comes back from the settings file, so it is outside input.

#include <QColor>
#include <QString>
#include <span>

class Grid;

namespace ColumnLayout {

// The header text colour that marks a tooltip column while tooltips are on.
inline QColor TooltipHeaderColor() { return QColor(60, 80, 140); }

// The seven columns whose cells offer information tooltips.
std::span<const QString> TooltipColumns();

// Appends the layout of the shown columns to `layout` and returns the extended text.
QString GetColPosFromList(const Grid& grid, QString& layout);

// Applies a layout string entry by entry: entry k moves its column to display position k, so the
// listed columns end up first, in the saved order, and the others follow in their previous
// relative order. Entries with a position outside 1..ColCount, or no number, change nothing. An
// entry that names a key the grid does not have (an empty entry included) restores the default
// columns (NetBrowserColumns::SetDefaultCols with the default order); the entries before it stay
// applied and the rest is ignored. Afterwards every redraw suspension of the grid is released and
// the grid is shown.
void SetColPosFromList(Grid& grid, const QString& layout);

// Colours the tooltip columns' headers: TooltipHeaderColor while tooltips are on, the grid's
// default otherwise. Then ends one redraw suspension, if any is open.
void SetHeaderTextColors(Grid& grid, bool gridInfoTipsOn);

} // namespace ColumnLayout
