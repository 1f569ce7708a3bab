#include "engine/ScanSources.h"

#include "core/IP_Addresses.h"
#include "core/IP_Range.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

#include <QRegularExpression>

namespace ScanSources {
namespace {

const QString TreeCol = QStringLiteral("TreeColSG");
const QString ValueCol = QStringLiteral("Column2SG");
const QString StatusCol = QStringLiteral("StatusSG");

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

void SetIcon(Grid& grid, const QString& row, const QString& col, const char* key, bool extra)
{
    if (extra) {
        grid.SetCellExtraIconList(row, col, IconList16);
        grid.SetCellExtraIcon(row, col, QString::fromLatin1(key));
    } else {
        grid.SetCellIconList(row, col, IconList16);
        grid.SetCellIcon(row, col, QString::fromLatin1(key));
    }
}

void FitColumns(Grid& grid)
{
    grid.AutoWidthCol(ValueCol);
    grid.AutoWidthCol(TreeCol);
}

} // namespace

void InitSourcesGrid(Grid& grid)
{
    grid.BeginUpdate();
    GridLook look = grid.Look();
    look.Font.setPointSize(9);
    look.ForeColor = QColor(80, 80, 90);
    look.BackColor = QColor(249, 249, 249);
    look.CellIconGap = 4;
    look.TreeLinesColor = QColor(200, 200, 200);
    look.MultiSelect = true;
    look.HorizontalGridLines = false;
    look.VerticalGridLines = false;
    look.HighlightBackColor = QColor(48, 95, 205);
    look.SelectionAlphaBlend = 50 * 255 / 100;
    look.CopyEnabled = true;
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

void AddScanSource(Targets targets, const QString& address, const QString& status)
{
    if (!IP_Addresses::IsValidIP(address))
        return;
    const QString prefix = IP_Addresses::IPPrefixOf(address, 0);
    if (prefix.isEmpty() || prefix.left(8) == u"127.0.0.")
        return;

    Grid& tree = targets.SourcesGrid;
    // A known network: the grid refuses the key again, and nothing of the existing tree changes.
    if (tree.AddRow(prefix, 0, false) > 0) {
        tree.SetRowTreeButton(prefix, GridTreeButton::Visible);
        tree.SetCellValue(prefix, TreeCol, Value(prefix + u'x'));
        tree.SetCellFontFlags(prefix, TreeCol, GridFontBold);
        SetIcon(tree, prefix, TreeCol, "Ethernet16", false);
        SetIcon(tree, prefix, TreeCol, "FolderClosed16", true);
        for (const ChildRow& child : ChildRows) {
            const QString key = prefix + QString::fromLatin1(child.Suffix);
            if (tree.AddRow(key, prefix) <= 0)
                continue;
            tree.SetCellValue(key, TreeCol, Value(QString::fromLatin1(child.Caption)));
            if (child.CaptionColor.isValid())
                tree.SetCellForeColor(key, TreeCol, child.CaptionColor);
            if (child.ExtraIcon)
                SetIcon(tree, key, TreeCol, child.ExtraIcon, true);
        }
        tree.SetCellValue(prefix + u"SGStartIP"_qs, ValueCol, Value(prefix + u'1'));
        tree.SetCellValue(prefix + u"SGEndIP"_qs, ValueCol, Value(prefix + u"254"_qs));
        const qint64 total = IP_Range::IPRangeCount(prefix + u'1', prefix + u"254"_qs);
        tree.SetCellValue(prefix + u"SGEndIP"_qs, StatusCol, Value(u"(Total: %1)"_qs.arg(total)));
        tree.SetCellForeColor(prefix + u"SGEndIP"_qs, StatusCol, QColor(130, 130, 130));
        const QString sweep = prefix + u"SGPingSweep"_qs;
        tree.SetCellForeColor(sweep, ValueCol, QColor(65, 135, 80));
        SetIcon(tree, sweep, ValueCol, "UserOnline16", true);
        tree.SetCellForeColor(sweep, StatusCol, QColor(120, 120, 120));
        SetIcon(tree, sweep, StatusCol, "UserOffline16", true);
        tree.SetCellFontFlags(prefix + u"SGStealthCnt"_qs, ValueCol, GridFontBold);
        tree.SetCellValue(prefix + u"SGThreads"_qs, ValueCol, Value(u"0"_qs));
        FitColumns(tree);
    }

    Grid& browser = targets.NetBrowserGrid;
    if (browser.RowIndex(prefix) > 0)
        return;
    if (browser.AddRow(prefix, 0, false) <= 0)
        return;
    ++targets.BrowserGroupRows;
    browser.SetRowTreeButton(prefix, GridTreeButton::Visible);
    browser.SetCellValue(prefix, u"MachineNameNB"_qs, Value(prefix + u'x'));
    browser.SetCellExtraIconList(prefix, u"MachineNameNB"_qs, IconList16);
    browser.SetCellExtraIcon(prefix, u"MachineNameNB"_qs, u"Ethernet16"_qs);
    if (!status.isEmpty()) {
        browser.SetCellValue(prefix, u"NBScanStat"_qs, Value(status));
        browser.SetCellAlignH(prefix, u"NBScanStat"_qs, GridAlignH::Center);
        browser.SetCellFontFlags(prefix, u"NBScanStat"_qs, GridFontBold);
    }
}

bool IsAutoDetectableAddress(const QString& address)
{
    static const QRegularExpression dottedQuad(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])){3}$"));
    if (!dottedQuad.match(address).hasMatch())
        return false;
    const qint64 n = IP_Range::IPToNumber(address);
    const auto within = [n](qint64 first, qint64 last) { return n >= first && n <= last; };
    return within(167772160LL, 184549375LL)       // 10.0.0.0/8
        || within(2886729728LL, 2887778303LL)     // 172.16.0.0/12
        || within(3232235520LL, 3232301055LL)     // 192.168.0.0/16
        || within(2851995648LL, 2852061183LL);    // 169.254.0.0/16
}

void AddAutoDetectedGroups(Targets targets, const Value& addressList, const QString& status)
{
    const ValueArray* list = addressList.Array();
    if (!list || !list->Dimensioned || list->LowerBound < 0)
        return;
    for (const Value& entry : list->Items) {
        const QString address = entry.ToText();
        if (!address.isEmpty() && IsAutoDetectableAddress(address))
            AddScanSource(targets, address, status);
    }
}

void SourcesGrid_AfterRowCollapseExpand(Grid& grid, int row, bool nowExpanded)
{
    FitColumns(grid);
    grid.SetCellExtraIconList(row, TreeCol, IconList16);
    grid.SetCellExtraIcon(row, TreeCol, nowExpanded ? u"FolderOpen16"_qs : u"FolderClosed16"_qs);
}

} // namespace ScanSources
