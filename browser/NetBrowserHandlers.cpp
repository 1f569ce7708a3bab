/*
 * Turns the network browser grid's events into actions on the rest of the window, reaching the
 * window only through optional hooks and a few borrowed flags. The constructor installs the custom
 * sort and routes the grid's selection and current-row signals through SelectionMoved, which folds
 * them into one queued AfterSelectionChange. That handler points the IP map, host label and detail
 * pane at the current row's device or group. PointerMoved and PointerLeft turn raw pointer
 * positions into enter, leave and move calls. The enter handler underlines link cells and records
 * the hover time, which MouseUp's click check compares with the last launch time.
 */
#include "browser/NetBrowserHandlers.h"

#include "browser/CellToolTips.h"
#include "browser/ColumnLayout.h"
#include "browser/HideSelectedRows.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "browser/NetBrowserSort.h"
#include "browser/StatusIcons.h"
#include "browser/WebLinks.h"
#include "core/Clock.h"
#include "core/IP_Addresses.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QPainter>
#include <QRect>
#include <QUrl>

#include <algorithm>

namespace {

namespace Key = NetBrowserColumns::Key;

// The IP map shows one /24 as 8 rows of 32 hosts.
constexpr int IPMapRows = 8;
// 8 × 32 = 256 cells, one per last octet; host 0 is never selected on the map.
constexpr int IPMapCols = 32;

// The web icons an address cell can carry; any other picture (or none) means no web interface.
constexpr const char16_t* WebIconKeys[] = {u"HTTP9x17", u"HTTPS9x17", u"HTTPHTTPS9x17", u"HTTPS9x17Gold",
                                           u"HTTPHTTPS9x17Gold"};

// Finds which web icon the cell shows by asking the cell's image list for each web key's position
// and comparing it with the cell's picture. A picture of 0 or less, a missing list, a list without
// a position lookup, or no match all give "Blank17".
QString ExtraIconKey(const Grid& grid, int row, int col)
{
    const int picture = grid.CellExtraIcon(row, col);
    const GridImageList* list = grid.ImageList(grid.CellExtraIconList(row, col));
    if (picture > 0 && list && list->Position)
        for (const char16_t* key : WebIconKeys)
            if (list->Position(QString::fromUtf16(key)) == picture)
                return QString::fromUtf16(key);
    return QStringLiteral("Blank17");
}

// Every tick field of the handlers holds this millisecond count.
std::int64_t Now()
{
    return Clock::Current().NowMs();
}

} // namespace

// The third argument of BeforeRowCollapseExpand is never written, so the grid always goes ahead
// with the expansion.
NetBrowserHandlers::NetBrowserHandlers(Grid& netBrowserGrid, const KeyedImageList& vbaIL16, WindowState window,
                                       Hooks hooks, QObject* parent)
    : QObject(parent), Browser(netBrowserGrid), IL16(vbaIL16), Window(window), Call(std::move(hooks))
{
    NetBrowserSort::InstallCustomSort(Browser);
    connect(&Browser, &Grid::AfterSelectionChange, this, &NetBrowserHandlers::SelectionMoved);
    connect(&Browser, &Grid::AfterCurrentChange, this, [this](int, int) { SelectionMoved(); });
    connect(&Browser, &Grid::BeforeRowCollapseExpand, this,
            [this](int row, bool nowExpanded, bool*) { NetBrowserGrid_BeforeRowCollapseExpand(row, nowExpanded); });
}

void NetBrowserHandlers::SelectionMoved()
{
    // A run is already queued, so this signal folds into it.
    if (SelectionPending)
        return;
    SelectionPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the handler runs, so a selection change made inside the handler
            // queues a fresh run.
            SelectionPending = false;
            NetBrowserGrid_AfterSelectionChange();
        },
        Qt::QueuedConnection);
}

QString NetBrowserHandlers::ColumnKey(int col) const
{
    return Browser.ColKey(col);
}

// ---- Selection, expansion, keys, focus ----

void NetBrowserHandlers::NetBrowserGrid_AfterSelectionChange()
{
    if (Window.FormLoading)
        return;
    ActiveGrid = ActiveGridKind::NetBrowser;
    const int row = Browser.CurRow();
    // ActiveGrid is already set when there is no current row, but nothing else changes.
    if (row == 0)
        return;
    // An abort turned the scan commands off until it is over: the engine drops a scan asked for
    // meanwhile, so a button on would do nothing.
    if (Call.SetToolbarButtonEnabled && !(Call.AbortUnderway && Call.AbortUnderway())) {
        Call.SetToolbarButtonEnabled(QStringLiteral("ScanRange16TB"), true);
        Call.SetToolbarButtonEnabled(QStringLiteral("ScanAll16TB"), true);
    }
    const QString key = Browser.RowKey(row);
    QString group;
    int children = 0;
    // A row with a parent is a device row; its group is the /24 prefix of the address held in its
    // row key.
    if (Browser.RowParent(row) != 0) {
        group = IP_Addresses::IPPrefixOf(NetBrowserRows::AddressOfDeviceRowKey(key));
        const int host = IP_Addresses::LastOctetOf(key);
        if (Call.SelectIPMapCell && host > 0) {
            // The host fills the map row by row. Host 33 gives row (33+31)/32 = 2 and column 33 %
            // 32 = 1. Host 32 gives row 1 and column 32, because a remainder of 0 maps to the last
            // column.
            const int mapRow = std::min((host + IPMapCols - 1) / IPMapCols, IPMapRows);
            const int mapCol = host % IPMapCols == 0 ? IPMapCols : host % IPMapCols;
            Call.SelectIPMapCell(group, mapRow, mapCol);
        }
        // Here the children are counted on the group row found by its prefix key, not on the
        // device row.
        children = Browser.RowChildCount(group);
        if (Call.SetHostLabel)
            Call.SetHostLabel(QStringLiteral("IP ") + Browser.CellValue(row, Key::IP).value_or(Value()).ToText());
    } else {
        group = key;
        children = Browser.RowChildCount(row);
    }
    // While a scan runs, moving within the group the map already shows leaves the map alone; a
    // group without devices never becomes the map's group.
    if ((group != IPMapGroup || !ScanRunning) && children > 0) {
        IPMapGroup = group;
        if (Call.RefreshIPMap)
            Call.RefreshIPMap();
    }
    // The detail pane is filled only while the right pane has a width.
    if (Window.RightPaneWidth != 0 && Call.FillDetailGrid)
        Call.FillDetailGrid(row);
}

void NetBrowserHandlers::NetBrowserGrid_BeforeRowCollapseExpand(int row, bool nowExpanded)
{
    // The grid reports the state the row had: an expanded row is being collapsed.
    if (nowExpanded)
        return;
    // Expanding a top-level group row that has no devices yet queues a scan of that group, using
    // its row key as the prefix.
    if (Browser.RowParent(row) == 0 && Browser.RowChildCount(row) == 0 && Call.QueueScanGroup)
        Call.QueueScanGroup(Browser.RowKey(row));
    // Every expansion runs the master timer hook, whether the group is empty or already filled.
    if (Call.MasterTmr_Timer)
        Call.MasterTmr_Timer();
}

// Only the lower-case 'h' hides rows.
void NetBrowserHandlers::NetBrowserGrid_KeyPress(int charCode)
{
    if (charCode == 'h')
        HideSelectedRows(Browser);
}

void NetBrowserHandlers::NetBrowserGrid_MouseMove(bool leftButtonOnly, int rowIfAny)
{
    // This is a drag with the left button: rows are selected by moving the current row. Dragging
    // the scroll bar suspends it.
    if (ScrollBarDragging || !leftButtonOnly)
        return;
    if (rowIfAny == 0) {
        Browser.ClearSelection();
        return;
    }
    // Moving the current row raises AfterCurrentChange, so the selection handler runs once the
    // event loop resumes.
    if (Browser.CurRow() != rowIfAny)
        Browser.SetCurRow(rowIfAny);
}

void NetBrowserHandlers::NetBrowserGrid_GotFocus()
{
    if (Call.PaintPaneCaption)
        Call.PaintPaneCaption(true);
    ActiveGrid = ActiveGridKind::NetBrowser;
    LastBrowserActivityTick = Now();
}

void NetBrowserHandlers::NetBrowserGrid_LostFocus()
{
    if (Call.PaintPaneCaption)
        Call.PaintPaneCaption(false);
    LastBrowserActivityTick = Now();
}

// ---- Links ----

void NetBrowserHandlers::NetBrowserGrid_MouseEnter(int row, int col)
{
    const QString key = ColumnKey(col);
    const bool valueEmpty = Browser.CellValue(row, col).value_or(Value()).ToText().isEmpty();
    // Whether the cell is a link depends on its column key, the web icon it shows, and whether its
    // value is empty. The hover time noted here decides later whether MouseUp accepts a click.
    if (WebLinks::IsLinkCell(key, ExtraIconKey(Browser, row, col), valueEmpty)) {
        if (Call.SetLinkPointer)
            Call.SetLinkPointer(true);
        Browser.SetCellFontFlags(row, col, Browser.CellFontFlags(row, col) | GridFontUnderline);
        LinkHoverStartTick = Now();
    }
    LastBrowserActivityTick = Now();
}

void NetBrowserHandlers::NetBrowserGrid_MouseLeave(int row, int col)
{
    if (col == 1) {
        // The status icon is painted over the name cell: draw it again.
        Browser.DrawCell(row, col);
        return;
    }
    const QString key = ColumnKey(col);
    // Only IP and AccessBy cells lose the underline, and only when they still carry it.
    if ((key == Key::IP || key == Key::AccessBy) && (Browser.CellFontFlags(row, col) & GridFontUnderline)) {
        if (Call.SetLinkPointer)
            Call.SetLinkPointer(false);
        Browser.SetCellFontFlags(row, col, Browser.CellFontFlags(row, col) & ~GridFontUnderline);
    }
}

bool NetBrowserHandlers::LaunchLink(const std::optional<QUrl>& link)
{
    if (!link)
        return false;
    // MouseUp has just set the activity tick to the click time, so the launch is recorded at that
    // time.
    LastLinkLaunchTick = LastBrowserActivityTick;
    WebLinks::Launch(link);
    return true;
}

bool NetBrowserHandlers::NetBrowserGrid_MouseUp(Qt::MouseButton button, int rowIfAny, int colIfAny)
{
    const QString key = colIfAny > 0 ? ColumnKey(colIfAny) : QString();
    const std::int64_t now = Now();
    // When the click is refused, the grid handles it as usual and the activity tick keeps its old
    // value.
    if (!WebLinks::ClickAllowed(key == Key::IP, now, LinkHoverStartTick, LastLinkLaunchTick))
        return true;
    LastBrowserActivityTick = now;
    const bool hasCell = rowIfAny > 0 && colIfAny > 0;
    const QString text = hasCell ? Browser.CellText(rowIfAny, colIfAny).value_or(QString()) : QString();
    if (button == Qt::LeftButton) {
        if (!hasCell) {
            Browser.ClearSelection();
            return true;
        }
        if (key == Key::IP) {
            LaunchLink(WebLinks::AddressClickLink(text, ExtraIconKey(Browser, rowIfAny, colIfAny),
                                                  WebLinks::ClickButton::Left));
            // A left click on an address cell blocks the grid's own click handling whether or not
            // a link was opened.
            return false;
        }
        if (key == Key::AccessBy && !text.isEmpty()) {
            LaunchLink(WebLinks::ShareLink(text));
            return false;
        }
        return true;
    }
    if (button == Qt::RightButton && hasCell) {
        if (Browser.SelectedCount() == 1)
            Browser.SetCurRow(rowIfAny);
        // A right click looks up a link from any clicked cell's text and icon. The grid's handling
        // is blocked only when a link opened.
        return !LaunchLink(WebLinks::AddressClickLink(text, ExtraIconKey(Browser, rowIfAny, colIfAny),
                                                      WebLinks::ClickButton::Right));
    }
    return true;
}

// ---- Tooltips ----

QString NetBrowserHandlers::NetBrowserGrid_RequestColHeaderToolTip(int col)
{
    // Only a column whose header colour equals the tooltip colour counts as blue.
    const bool blue = Browser.ColHeaderForeColor(col) == ColumnLayout::TooltipHeaderColor();
    const auto tip = CellToolTips::HeaderToolTip(Window.GridInfoTipsOn, blue);
    return tip ? CellToolTips::ToolTipRichText(*tip) : QString();
}

QString NetBrowserHandlers::NetBrowserGrid_RequestCellToolTip(int row, int col, const QString& passedText,
                                                              int currentYear)
{
    const bool blue = Browser.ColHeaderForeColor(col) == ColumnLayout::TooltipHeaderColor();
    if (!CellToolTips::WantsCellTip(Window.GridInfoTipsOn, row, blue, Browser.RowLevel(row)))
        return passedText;
    // A missing cell reads as an empty Value.
    const auto cell = [&](const QString& key) { return Browser.CellValue(row, key).value_or(Value()); };
    CellToolTips::TipCells cells;
    cells.NBOn = cell(Key::Presence);
    cells.MachineName = Browser.CellText(row, Key::DeviceName).value_or(QString());
    // The web icon always comes from the row's IP column, whichever column is hovered.
    cells.AddressExtraIcon = ExtraIconKey(Browser, row, Browser.ColIndex(Key::IP));
    cells.StillProbing = !cell(Key::ThreadID).ToText().isEmpty();
    cells.DeviceTypeHeader = Browser.ColHeaderText(Key::DeviceTypeHint);
    cells.MacDateAccuracy = cell(Key::MacDateAccuracy);
    cells.MacDate = cell(Key::MacDate);
    cells.ScanEase = cell(Key::ScanEase);
    const auto tip = CellToolTips::CellToolTip(ColumnKey(col), cells, currentYear, passedText);
    return tip ? CellToolTips::ToolTipRichText(*tip) : passedText;
}

// ---- Drawing, sorting, scrolling ----

void NetBrowserHandlers::NetBrowserGrid_AfterCellDraw(QPainter& painter, int row, int col, const QRect& cellRect)
{
    // Group rows are the top-level rows, whether or not they show an expander yet.
    if (Window.FormLoading || col != 1 || Browser.RowTreeButton(row) == GridTreeButton::Visible
        || Browser.RowParent(row) == 0)
        return;
    // The status icon covers the name cell's check box; the badge sits in the tree indent to its
    // left.
    const auto style = Browser.CellStyle(row, col);
    // A cell style's indent of -1 falls back to the grid's default indent.
    const int indent = style && style->IndentLeft >= 0 ? style->IndentLeft : Browser.Look().DefaultIndent;
    // Centres a 16 px icon vertically: in a 20 px tall cell it sits 2 px below the top.
    const QPoint at(cellRect.left() + indent, cellRect.top() + (cellRect.height() - 16) / 2);
    const StatusIcons::NBOnState state = StatusIcons::ClassifyNBOn(Browser.CellValue(row, Key::Presence).value_or(Value()));
    const QString badge = StatusIcons::BadgeKey(state);
    // The badge is drawn 16 px to the left of the status icon, and only when the presence state
    // has a badge.
    if (!badge.isEmpty())
        IL16.Draw(painter, at - QPoint(16, 0), badge);
    IL16.Draw(painter, at, StatusIcons::StatusIconKey(state));
}

void NetBrowserHandlers::NetBrowserGrid_ColHeaderClick(int col)
{
    // Sorting is handed to NetBrowserSort together with the shared SortInProgress flag.
    NetBrowserSort::ColHeaderClick(Browser, col, SortInProgress);
}

void NetBrowserHandlers::NetBrowserGrid_ScrollBarBeforeScroll(bool vertical, bool mouseWheel)
{
    // Only a vertical drag, not the mouse wheel, blocks drag selection until the scroll ends.
    if (vertical && !mouseWheel)
        ScrollBarDragging = true;
}

void NetBrowserHandlers::NetBrowserGrid_ScrollBarEndScroll()
{
    ScrollBarDragging = false;
    LastBrowserActivityTick = Now();
}

// ---- Pointer ----

void NetBrowserHandlers::PointerMoved(int row, int col, bool leftButtonOnly)
{
    // Enter and leave run only when the pointer changes cell; a position of 0 on either axis means
    // no cell, so no handler runs for it.
    if (row != PointerRow || col != PointerCol) {
        if (PointerRow > 0 && PointerCol > 0)
            NetBrowserGrid_MouseLeave(PointerRow, PointerCol);
        PointerRow = row;
        PointerCol = col;
        if (row > 0 && col > 0)
            NetBrowserGrid_MouseEnter(row, col);
    }
    // The move handler runs on every call, including while the pointer stays in the same cell.
    NetBrowserGrid_MouseMove(leftButtonOnly, row);
}

void NetBrowserHandlers::PointerLeft()
{
    if (PointerRow > 0 && PointerCol > 0)
        NetBrowserGrid_MouseLeave(PointerRow, PointerCol);
    // After the reset, the next move into any cell counts as entering it.
    PointerRow = PointerCol = 0;
}
