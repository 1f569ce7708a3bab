/*
 * Builds and keeps the sources tree: one top-level row per network prefix, named by the prefix,
 * with six child rows whose keys are the prefix plus a suffix. Addresses become networks only when
 * valid and outside 127.0.0., and each added source is also handed to the browser. `BeginBatch`
 * and `EndBatch` nest by depth, so the tree and browser redraw and the columns are refitted once,
 * at the outermost end. The per-group counts follow the same rules as `ScanSourceCounts`: a number
 * per group in `Counts`, a row check before each add or set, and captions rewritten from the
 * number.
 */
#include "engine/ScanSources.h"

#include "browser/GridStyle.h"
#include "browser/NetBrowser.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"
#include "platform/grid/GridRoutines.h"

#include <algorithm>

namespace {

// Short names for the tree's three columns: the tree text, the value and the status.
const QString& TreeCol = ScanSources::TreeColSG;
const QString& ValueCol = ScanSources::Column2SG;
const QString& StatusCol = ScanSources::StatusSG;

const QString PingableLabel = QStringLiteral(" Pingable");
const QString UnpingableLabel = QStringLiteral(" Unpingable");
const QString DetectingLabel = QStringLiteral(" Detecting");
const QString FoundLabel = QStringLiteral(" found");
const QString OfGroupLabel = QStringLiteral(" of 254");
const QString QueuedStatus = QStringLiteral("Queued");

// `Suffix` is appended to the network prefix to form the child row's key; an invalid
// `CaptionColor` keeps the grid's default colour.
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

} // namespace

// The columns must exist before `ColIndex` can give the tree column to the look, so the look is
// applied last; all of it runs inside one update.
void ScanSources::InitGrid()
{
    Tree.BeginUpdate();
    GridLook look = GridStyle::BaseLook();
    // The tree keeps the desktop's own face, at the program's size.
    look.Font = QFont();
    look.Font.setPointSize(9);
    look.BackColor = QColor(249, 249, 249);
    look.VerticalGridLines = false;
    look.CellIconGap = 4;
    Tree.AddCol(TreeCol, QString(), 100, GridSortType::TextNoCase);
    Tree.AddCol(ValueCol, QString(), 100, GridSortType::Text);
    Tree.AddCol(StatusCol, QString(), 100, GridSortType::Text);
    if (auto style = Tree.ColDefaultCell(ValueCol)) {
        style->IndentLeft = 4;
        Tree.SetColDefaultCell(ValueCol, *style);
    }
    if (auto style = Tree.ColDefaultCell(StatusCol)) {
        style->IndentLeft = 1;
        Tree.SetColDefaultCell(StatusCol, *style);
    }
    look.TreeCol = Tree.ColIndex(TreeCol);
    Tree.SetLook(look);
    Tree.EndUpdate();
}

// ---- Networks ----

bool ScanSources::AddNetworkTree(const QString& prefix)
{
    // A known network: the grid refuses the key again, and nothing of the existing tree changes.
    if (Tree.AddRow(prefix, 0, false) <= 0)
        return false;
    // The network row shows its prefix with "x" appended, e.g. "10.0.0." as "10.0.0.x".
    Tree.SetRowTreeButton(prefix, GridTreeButton::Visible);
    Tree.SetCellValue(prefix, TreeCol, Value(prefix + u'x'));
    Tree.SetCellFontFlags(prefix, TreeCol, GridFontBold);
    SetIconByKey(Tree, prefix, TreeCol, IconSlot::Icon, QStringLiteral("Ethernet16"));
    SetIconByKey(Tree, prefix, TreeCol, IconSlot::ExtraIcon, QStringLiteral("FolderClosed16"));
    for (const ChildRow& child : ChildRows) {
        const QString key = prefix + QString::fromLatin1(child.Suffix);
        // A child row the grid refuses is skipped and gets no caption or icon.
        if (Tree.AddRow(key, prefix) <= 0)
            continue;
        Tree.SetCellValue(key, TreeCol, Value(QString::fromLatin1(child.Caption)));
        if (child.CaptionColor.isValid())
            Tree.SetCellForeColor(key, TreeCol, child.CaptionColor);
        if (child.ExtraIcon)
            SetIconByKey(Tree, key, TreeCol, IconSlot::ExtraIcon, QString::fromLatin1(child.ExtraIcon));
    }
    // The prefix ends with its dot, so appending 1 and 254 gives the first and last addresses
    // shown.
    Tree.SetCellValue(prefix + u"SGStartIP"_qs, ValueCol, Value(prefix + u'1'));
    Tree.SetCellValue(prefix + u"SGEndIP"_qs, ValueCol, Value(prefix + u"254"_qs));
    const qint64 total = IP_Range::IPRangeCount(prefix + u'1', prefix + u"254"_qs);
    Tree.SetCellValue(prefix + u"SGEndIP"_qs, StatusCol, Value(u"(Total: %1)"_qs.arg(total)));
    Tree.SetCellForeColor(prefix + u"SGEndIP"_qs, StatusCol, QColor(130, 130, 130));
    // On Ping Discovery, the answering hosts' value column is green with the online icon and the
    // silent hosts' status column grey with the offline icon.
    const QString sweep = prefix + SGPingSweep;
    Tree.SetCellForeColor(sweep, ValueCol, QColor(65, 135, 80));
    SetIconByKey(Tree, sweep, ValueCol, IconSlot::ExtraIcon, QStringLiteral("UserOnline16"));
    Tree.SetCellForeColor(sweep, StatusCol, QColor(120, 120, 120));
    SetIconByKey(Tree, sweep, StatusCol, IconSlot::ExtraIcon, QStringLiteral("UserOffline16"));
    Tree.SetCellFontFlags(prefix + SGStealthCnt, ValueCol, GridFontBold);
    // Threads In Use shows "0" from the start, before any count is written.
    Tree.SetCellValue(prefix + SGThreads, ValueCol, Value(u"0"_qs));
    return true;
}

// True only when the address's network is new. The browser is given the group and status even for
// a known network. Loopback is refused by its first eight characters, "127.0.0.".
bool ScanSources::AddScanSource(const QString& address, const QString& status)
{
    if (!IP_Addresses::IsValidIP(address))
        return false;
    const QString prefix = IP_Addresses::IPPrefixOf(address, 0);
    if (prefix.isEmpty() || prefix.left(8) == u"127.0.0.")
        return false;
    const bool added = AddNetworkTree(prefix);
    if (added) {
        // Inside a batch the fit waits for the outermost `EndBatch`; outside one it happens now.
        FitDue = true;
        if (BatchDepth == 0)
            FitColumns();
    }
    Browser.AddScanSourceGroup(prefix, status);
    return added;
}

// Returns how many networks were new, all added in a single batch.
int ScanSources::AddScanSources(const QStringList& addresses, const QString& status)
{
    BeginBatch();
    int added = 0;
    for (const QString& address : addresses)
        added += AddScanSource(address, status) ? 1 : 0;
    EndBatch();
    return added;
}

// Needs a dimensioned array with a lower bound of 0 or more. Only private and link-local addresses
// are taken. Once `MaxAutoDetectedNetworks` new networks were added, further new ones are skipped,
// but addresses of known networks are still passed on, so their browser status is still updated.
void ScanSources::AddAutoDetectedGroups(const Value& addressList, const QString& status)
{
    const ValueArray* list = addressList.Array();
    if (!list || !list->Dimensioned || list->LowerBound < 0)
        return;
    BeginBatch();
    int added = 0;
    for (const Value& entry : list->Items) {
        const QString address = entry.ToText();
        if (address.isEmpty() || !IsAutoDetectableAddress(address))
            continue;
        const bool known = HasGroup(IP_Addresses::IPPrefixOf(address, 0));
        if (!known && added == MaxAutoDetectedNetworks)
            continue;
        AddScanSource(address, status);
        added += known ? 0 : 1;
    }
    EndBatch();
}

// Top-level rows, those with no parent, in tree order.
QStringList ScanSources::Groups() const
{
    QStringList groups;
    for (int row = 1; row <= Tree.RowCount(); ++row)
        if (Tree.RowParent(row) == 0)
            groups << Tree.RowKey(row);
    return groups;
}

bool ScanSources::HasGroup(const QString& prefix) const
{
    return !prefix.isEmpty() && Tree.RowIndex(prefix) > 0;
}

bool ScanSources::IsGroupPrefix(const QString& text)
{
    return text.endsWith(u'.') && IP_Addresses::ParseDottedQuad(QString(text + u'1')).has_value();
}

bool ScanSources::IsAutoDetectableAddress(const QString& address)
{
    const auto value = IP_Addresses::ParseDottedQuad(address);
    return value && (IP_Addresses::IsPrivateAddress(*value) || IP_Addresses::IsLinkLocalAddress(*value));
}

// ---- Batches ----

void ScanSources::BeginBatch()
{
    // Only the outermost begin starts the updates; nested ones only raise the depth.
    if (BatchDepth++ == 0) {
        Tree.BeginUpdate();
        Browser.BeginUpdate();
    }
}

void ScanSources::EndBatch()
{
    // An end with no open batch is ignored, and inner ends only lower the depth. Columns are
    // fitted before the updates end, so the redraw shows them once; the updates end in the reverse
    // order of their start.
    if (BatchDepth == 0 || --BatchDepth > 0)
        return;
    if (FitDue)
        FitColumns();
    Browser.EndUpdate();
    Tree.EndUpdate();
}

// ---- The view ----

void ScanSources::FitColumns()
{
    // Clears the pending fit and counts each fit in `Fits`.
    FitDue = false;
    ++Fits;
    Tree.AutoWidthCol(ValueCol);
    Tree.AutoWidthCol(TreeCol);
}

// Gives the last shown column what a view `viewWidth` pixels wide leaves of the other shown
// columns, reading `changedCol` as `changedWidth` wide (0: every column as the grid has it). The
// grid keeps the column at its minimum width or more.
void ScanSources::SizeLastColumn(int viewWidth, int changedCol, int changedWidth)
{
    // Example: a view 400 wide with visible columns 1 and 2 of 150 and 100 and column 3 last gives
    // column 3 150; while column 1 is being dragged to 200 it gives 100.
    const int last = Tree.LastVisibleCol();
    if (last == 0 || viewWidth <= 0)
        return;
    int others = 0;
    for (int col = 1; col <= Tree.ColCount(); ++col) {
        if (col != last && Tree.ColVisible(col))
            others += col == changedCol ? changedWidth : Tree.ColWidth(col);
    }
    Tree.SetColWidth(last, viewWidth - others);
}

void ScanSources::FillLastColumn(int viewWidth)
{
    SizeLastColumn(viewWidth, 0, 0);
}

// Newly shown or hidden rows can change the widths the tree needs, so the columns are refitted and
// the last one refilled before the folder icon follows the row's state.
void ScanSources::AfterRowCollapseExpand(int row, bool nowExpanded, int viewWidth)
{
    FitColumns();
    FillLastColumn(viewWidth);
    SetIconByKey(Tree, row, TreeCol, IconSlot::ExtraIcon,
                 nowExpanded ? QStringLiteral("FolderOpen16") : QStringLiteral("FolderClosed16"));
}

void ScanSources::ColWidthChanging(int col, int width, int viewWidth)
{
    // Only a change of column 1 is followed, and only when column 1 is not itself the last visible
    // column.
    if (col == 1 && col != Tree.LastVisibleCol())
        SizeLastColumn(viewWidth, col, width);
}

// ---- Counts ----

bool ScanSources::HasRow(const QString& group, const QString& suffix) const
{
    // An empty `suffix` checks the group's own row.
    return Tree.RowIndex(group + suffix) > 0;
}

void ScanSources::Show(const QString& group, const QString& suffix, bool valueColumn, int n, const QString& label)
{
    Tree.SetCellValue(group + suffix, valueColumn ? ValueCol : StatusCol, Value(QString::number(n) + label));
}

void ScanSources::Clear(const QString& group, const QString& suffix)
{
    Tree.SetCellValue(group + suffix, ValueCol, Value(QString()));
    Tree.SetCellValue(group + suffix, StatusCol, Value(QString()));
}

void ScanSources::AddSwept(const QString& group, int hosts, bool pingable)
{
    if (!HasRow(group, SGPingSweep))
        return;
    // A zeroed entry is created on first use; pingable counts go to the value column, silent ones
    // to the status column.
    GroupCounts& g = Counts[group];
    int& c = pingable ? g.SweptPingable : g.SweptSilent;
    c += hosts;
    Show(group, SGPingSweep, pingable, c, pingable ? PingableLabel : UnpingableLabel);
}

void ScanSources::SetSweptSilent(const QString& group, int hosts)
{
    if (!HasRow(group, SGPingSweep))
        return;
    // Overwrites the silent count instead of adding to it.
    Counts[group].SweptSilent = hosts;
    Show(group, SGPingSweep, false, hosts, UnpingableLabel);
}

void ScanSources::ClearSwept(const QString& group)
{
    // Zeroes an existing entry without creating one; the cells are blanked either way.
    if (const auto it = Counts.find(group); it != Counts.end())
        it->SweptPingable = it->SweptSilent = 0;
    Clear(group, SGPingSweep);
}

void ScanSources::ProbeStarted(const QString& group, bool pingable)
{
    if (!HasRow(group, SGScanStat))
        return;
    GroupCounts& g = Counts[group];
    int& c = pingable ? g.ProbingPingable : g.ProbingDetecting;
    ++c;
    Show(group, SGScanStat, pingable, c, pingable ? PingableLabel : DetectingLabel);
}

void ScanSources::ProbeEnded(const QString& group, bool pingable)
{
    if (!HasRow(group, SGScanStat))
        return;
    // An end with no entry or a count already at 0 is ignored, so counts never go below 0.
    const auto it = Counts.find(group);
    if (it == Counts.end())
        return;
    int& c = pingable ? it->ProbingPingable : it->ProbingDetecting;
    if (c <= 0)
        return;
    --c;
    Show(group, SGScanStat, pingable, c, pingable ? PingableLabel : DetectingLabel);
}

void ScanSources::ClearProbing(const QString& group)
{
    if (const auto it = Counts.find(group); it != Counts.end())
        it->ProbingPingable = it->ProbingDetecting = 0;
    Clear(group, SGScanStat);
}

void ScanSources::SetHidden(const QString& group, int devices)
{
    if (!HasRow(group, SGStealthCnt))
        return;
    // A new entry starts at 0, so a first call with 0 devices shows nothing.
    int& c = Counts[group].Hidden;
    if (c == devices)
        return;
    c = devices;
    Show(group, SGStealthCnt, true, c, FoundLabel);
}

void ScanSources::ClearHidden(const QString& group)
{
    if (const auto it = Counts.find(group); it != Counts.end())
        it->Hidden = 0;
    // Only the value column, the one `SetHidden` writes, is blanked.
    Tree.SetCellValue(group + SGStealthCnt, ValueCol, Value(QString()));
}

void ScanSources::ProbeDone(const QString& group)
{
    if (!HasRow(group, QString()))
        return;
    // Pre-incremented: the first finished probe shows "1 of 254".
    Show(group, QString(), true, ++Counts[group].ProbesDone, OfGroupLabel);
}

void ScanSources::ShowGroupStatus(const QString& group, const QString& status)
{
    // Without a row check; the status replaces the finished-probe count, and the next `ProbeDone`
    // starts again from 1.
    if (const auto it = Counts.find(group); it != Counts.end())
        it->ProbesDone = 0;
    Tree.SetCellValue(group, ValueCol, Value(status));
}

void ScanSources::ShowGroupQueued(const QString& group)
{
    // `EndQueuedGroups` finds the groups by this exact text.
    ShowGroupStatus(group, QueuedStatus);
}

void ScanSources::EndQueuedGroups(const QString& status)
{
    // Only top-level rows whose value cell reads exactly "Queued" get `status`, which also resets
    // their finished-probe count.
    for (int row = 1; row <= Tree.RowCount(); ++row)
        if (Tree.RowLevel(row) == 0 && Tree.CellText(row, ValueCol).value_or(QString()) == QueuedStatus)
            ShowGroupStatus(Tree.RowKey(row), status);
}

void ScanSources::ShowSweepStarting(const QString& group)
{
    if (!HasRow(group, QString()))
        return;
    ShowGroupStatus(group, QString());
    // Blanks both the value and the status column of the group's row.
    Tree.SetCellValue(group, StatusCol, Value(QString()));
}

void ScanSources::ShowSweepEnded(const QString& group)
{
    SetIconByKey(Tree, group + SGPingSweep, TreeCol, IconSlot::ExtraIcon, QStringLiteral("Broom16"));
}

int ScanSources::ProbesDone(const QString& group) const
{
    const auto it = Counts.constFind(group);
    return it == Counts.constEnd() ? 0 : it->ProbesDone;
}

int ScanSources::Swept(const QString& group, bool pingable) const
{
    const auto it = Counts.constFind(group);
    if (it == Counts.constEnd())
        return 0;
    return pingable ? it->SweptPingable : it->SweptSilent;
}

int ScanSources::Probing(const QString& group, bool pingable) const
{
    const auto it = Counts.constFind(group);
    if (it == Counts.constEnd())
        return 0;
    return pingable ? it->ProbingPingable : it->ProbingDetecting;
}

int ScanSources::Hidden(const QString& group) const
{
    const auto it = Counts.constFind(group);
    return it == Counts.constEnd() ? 0 : it->Hidden;
}

void ScanSources::AddThreads(const QString& group, int delta)
{
    if (!HasRow(group, SGThreads))
        return;
    int& threads = Counts[group].Threads;
    // Clamped at 0, so a release without a matching start leaves 0; written as a number.
    threads = std::max(0, threads + delta);
    Tree.SetCellValue(group + SGThreads, ValueCol, Value(std::int32_t{threads}));
}

void ScanSources::ThreadStarted(const QString& group)
{
    AddThreads(group, 1);
}

void ScanSources::ThreadRequeued(const QString& group)
{
    AddThreads(group, -1);
}

void ScanSources::ThreadEnded(const QString& group)
{
    if (!HasRow(group, SGThreads))
        return;
    AddThreads(group, -1);
    // Once the group holds no thread, its Scan Status counts are cleared; unlike
    // `ScanSourceCounts::ThreadEnded`, nothing is returned.
    if (Threads(group) == 0)
        ClearProbing(group);
}

int ScanSources::Threads(const QString& group) const
{
    const auto it = Counts.constFind(group);
    return it == Counts.constEnd() ? 0 : it->Threads;
}
