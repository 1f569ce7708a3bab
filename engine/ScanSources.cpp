#include "engine/ScanSources.h"

#include "browser/GridStyle.h"
#include "browser/NetBrowser.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

namespace ScanSources {
namespace {

const QString& TreeCol = TreeColSG;
const QString& ValueCol = Column2SG;
const QString& StatusCol = StatusSG;

struct ChildRow {
    const char* Suffix;
    const char* Caption;
    const char* ExtraIcon; // nullptr: none
    QColor CaptionColor;
};

// The six rows under every group, in this order.
const ChildRow ChildRows[] = {
    {"SGStartIP", "Start IP", "StartIP16", QColor()},
    {"SGEndIP", "End IP", "EndIP16", QColor()},
    {"SGPingSweep", "Ping Discovery", "Broom16", QColor(115, 60, 30)},
    {"SGScanStat", "Scan Status", "Radar16", QColor()},
    {"SGStealthCnt", "Hidden Devices", "Ruby16", QColor(85, 85, 85)},
    {"SGThreads", "Threads In Use", nullptr, QColor()},
};

using GridStyle::IconSlot;
using GridStyle::SetIconByKey;

void FitColumns(Grid& grid)
{
    grid.AutoWidthCol(ValueCol);
    grid.AutoWidthCol(TreeCol);
}

// Gives the last shown column what a view `viewWidth` pixels wide leaves of the other shown
// columns, reading `changedCol` as `changedWidth` wide (0: every column as the grid has it). The
// grid keeps the column at its minimum width or more.
void SizeLastColumn(Grid& grid, int viewWidth, int changedCol, int changedWidth)
{
    const int last = grid.LastVisibleCol();
    if (last == 0 || viewWidth <= 0)
        return;
    int others = 0;
    for (int col = 1; col <= grid.ColCount(); ++col) {
        if (col != last && grid.ColVisible(col))
            others += col == changedCol ? changedWidth : grid.ColWidth(col);
    }
    grid.SetColWidth(last, viewWidth - others);
}

} // namespace

void InitSourcesGrid(Grid& grid)
{
    grid.BeginUpdate();
    GridLook look = GridStyle::BaseLook();
    // The tree keeps the desktop's own face, at the program's size.
    look.Font = QFont();
    look.Font.setPointSize(9);
    look.BackColor = QColor(249, 249, 249);
    look.VerticalGridLines = false;
    look.CellIconGap = 4;
    grid.AddCol(TreeCol, QString(), 100, GridSortType::TextNoCase);
    grid.AddCol(ValueCol, QString(), 100, GridSortType::Text);
    grid.AddCol(StatusCol, QString(), 100, GridSortType::Text);
    if (auto style = grid.ColDefaultCell(ValueCol)) {
        style->IndentLeft = 4;
        grid.SetColDefaultCell(ValueCol, *style);
    }
    if (auto style = grid.ColDefaultCell(StatusCol)) {
        style->IndentLeft = 1;
        grid.SetColDefaultCell(StatusCol, *style);
    }
    look.TreeCol = grid.ColIndex(TreeCol);
    grid.SetLook(look);
    grid.EndUpdate();
}

bool AddScanSource(Targets targets, const QString& address, const QString& status)
{
    if (!IP_Addresses::IsValidIP(address))
        return false;
    const QString prefix = IP_Addresses::IPPrefixOf(address, 0);
    if (prefix.isEmpty() || prefix.left(8) == u"127.0.0.")
        return false;

    Grid& tree = targets.SourcesGrid;
    // A known network: the grid refuses the key again, and nothing of the existing tree changes.
    const bool added = tree.AddRow(prefix, 0, false) > 0;
    if (added) {
        tree.SetRowTreeButton(prefix, GridTreeButton::Visible);
        tree.SetCellValue(prefix, TreeCol, Value(prefix + u'x'));
        tree.SetCellFontFlags(prefix, TreeCol, GridFontBold);
        SetIconByKey(tree, prefix, TreeCol, IconSlot::Icon, QStringLiteral("Ethernet16"));
        SetIconByKey(tree, prefix, TreeCol, IconSlot::ExtraIcon, QStringLiteral("FolderClosed16"));
        for (const ChildRow& child : ChildRows) {
            const QString key = prefix + QString::fromLatin1(child.Suffix);
            if (tree.AddRow(key, prefix) <= 0)
                continue;
            tree.SetCellValue(key, TreeCol, Value(QString::fromLatin1(child.Caption)));
            if (child.CaptionColor.isValid())
                tree.SetCellForeColor(key, TreeCol, child.CaptionColor);
            if (child.ExtraIcon)
                SetIconByKey(tree, key, TreeCol, IconSlot::ExtraIcon, QString::fromLatin1(child.ExtraIcon));
        }
        tree.SetCellValue(prefix + u"SGStartIP"_qs, ValueCol, Value(prefix + u'1'));
        tree.SetCellValue(prefix + u"SGEndIP"_qs, ValueCol, Value(prefix + u"254"_qs));
        const qint64 total = IP_Range::IPRangeCount(prefix + u'1', prefix + u"254"_qs);
        tree.SetCellValue(prefix + u"SGEndIP"_qs, StatusCol, Value(u"(Total: %1)"_qs.arg(total)));
        tree.SetCellForeColor(prefix + u"SGEndIP"_qs, StatusCol, QColor(130, 130, 130));
        const QString sweep = prefix + u"SGPingSweep"_qs;
        tree.SetCellForeColor(sweep, ValueCol, QColor(65, 135, 80));
        SetIconByKey(tree, sweep, ValueCol, IconSlot::ExtraIcon, QStringLiteral("UserOnline16"));
        tree.SetCellForeColor(sweep, StatusCol, QColor(120, 120, 120));
        SetIconByKey(tree, sweep, StatusCol, IconSlot::ExtraIcon, QStringLiteral("UserOffline16"));
        tree.SetCellFontFlags(prefix + u"SGStealthCnt"_qs, ValueCol, GridFontBold);
        tree.SetCellValue(prefix + u"SGThreads"_qs, ValueCol, Value(u"0"_qs));
        FitColumns(tree);
    }

    targets.Browser.AddScanSourceGroup(prefix, status);
    return added;
}

bool IsGroupPrefix(const QString& text)
{
    return text.endsWith(u'.') && IP_Addresses::ParseDottedQuad(QString(text + u'1')).has_value();
}

bool IsAutoDetectableAddress(const QString& address)
{
    const auto value = IP_Addresses::ParseDottedQuad(address);
    return value && (IP_Addresses::IsPrivateAddress(*value) || IP_Addresses::IsLinkLocalAddress(*value));
}

void AddAutoDetectedGroups(Targets targets, const Value& addressList, const QString& status)
{
    const ValueArray* list = addressList.Array();
    if (!list || !list->Dimensioned || list->LowerBound < 0)
        return;
    int added = 0;
    for (const Value& entry : list->Items) {
        const QString address = entry.ToText();
        if (address.isEmpty() || !IsAutoDetectableAddress(address))
            continue;
        const bool known = targets.SourcesGrid.RowIndex(IP_Addresses::IPPrefixOf(address, 0)) > 0;
        if (!known && added == MaxAutoDetectedNetworks)
            continue;
        AddScanSource(targets, address, status);
        added += known ? 0 : 1;
    }
}

void FillLastColumn(Grid& grid, int viewWidth)
{
    SizeLastColumn(grid, viewWidth, 0, 0);
}

void SourcesGrid_AfterRowCollapseExpand(Grid& grid, int row, bool nowExpanded, int viewWidth)
{
    FitColumns(grid);
    FillLastColumn(grid, viewWidth);
    SetIconByKey(grid, row, TreeCol, IconSlot::ExtraIcon,
                 nowExpanded ? QStringLiteral("FolderOpen16") : QStringLiteral("FolderClosed16"));
}

void SourcesGrid_ColWidthChanging(Grid& grid, int col, int width, int viewWidth)
{
    if (col == 1 && col != grid.LastVisibleCol())
        SizeLastColumn(grid, viewWidth, col, width);
}

} // namespace ScanSources
