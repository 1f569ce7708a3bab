/*
 * Describes the network browser's columns in one table and builds the grid from it.
 * InitNetBrowserGrid sets the browser's look, attaches the three image lists, and adds each table
 * column through AddColumn. AddColumn sets the header alignment and then fills the column's
 * default cell with the indent, the number format and the per-kind extras from ApplyExtras. The
 * lists go in before the columns, because ApplyExtras reads blank pictures out of them.
 * SetDefaultCols later resets visibility from Hidden and, on request, the order from Order.
 */
#include "browser/NetBrowserColumns.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

#include <array>

namespace NetBrowserColumns {

namespace {

constexpr auto V = GridSortType::Value;
constexpr auto T = GridSortType::Text;
constexpr auto TN = GridSortType::TextNoCase;
constexpr auto Cu = GridSortType::Custom;
constexpr auto HD = HeaderAlign::Default;
constexpr auto HC = HeaderAlign::Centred;
constexpr auto HM = HeaderAlign::Middle;
constexpr auto S = ShownAtCreation::Shown;
constexpr auto H = ShownAtCreation::Hidden;
constexpr auto Dev = ShownAtCreation::DeveloperOnly;
// Num/Txt fill the number-format field: Num makes AddColumn give the default cell
// NumberFormatText().
constexpr bool Num = true;
constexpr bool Txt = false;
constexpr auto No = CellExtras::None;

// Key, caption, width, sort, header, left indent, shown at creation, number format, extras.
constexpr std::array<NetBrowserColumn, ColumnCount> Table{{
    {"MachineNameNB", "Device Name", 240, TN, HD, -1, S, Txt, CellExtras::DeviceName},
    {"NBScanStat", "Scan Status", 200, T, HD, 1, S, Txt, CellExtras::ScanStatus},
    {"NBIP", "IP Address", 100, Cu, HD, 1, S, Txt, CellExtras::IPAddress},
    {"NBDevDispType", "Device Type Hint", 100, TN, HD, 1, S, Txt, No},
    {"NBOSNew", "Operating System (combined)", 80, TN, HD, 3, S, Txt, No},
    {"NBBrand", "Brand", 40, TN, HD, 1, S, Txt, CellExtras::Brand},
    {"NBPingMS", "Ping(ms)", 180, V, HD, 3, S, Num, No},
    {"NBScanEase", "Difficulty", 180, Cu, HC, 3, S, Num, CellExtras::CentredCells},
    {"NBGroupName", "Group Name", 180, TN, HD, 1, S, Txt, No},
    {"NBMac", "MAC Address", 180, T, HD, 3, S, Txt, No},
    {"NBMacDate", "Age Hint (Year)", 180, V, HD, 3, S, Txt, No},
    {"NBMacDateAcc", "AgeAcc", 180, V, HD, 3, S, Txt, CellExtras::IconRightOfText},
    {"NBUptime", "Uptime", 80, T, HD, 3, S, Txt, No},
    {"NBStat", "NBStat", 40, T, HD, 3, Dev, Txt, No},
    {"NBThrdID", "Thread ID", 180, T, HD, 3, Dev, Txt, No},
    {"NBDiscShortMeth", "Discovered By", 80, T, HC, 0, S, Txt, No},
    {"NBDiscMeth", "Discovery Method", 80, T, HD, 3, S, Txt, No},
    {"NBDevGenType", "Asset Class", 100, T, HD, 3, S, Txt, No},
    {"NBDevType", "Device Type", 100, T, HD, 3, S, Txt, No},
    {"NBDevTypeAcc", "DevType Accuracy%", 100, V, HD, 3, S, Txt, No},
    {"NBAccessBy", "Best Accessible By", 180, T, HC, 1, S, Txt, No},
    {"NBGBTotal", "Total Share GB", 180, V, HC, 1, S, Num, No},
    {"NBShrTime", "NBShrTime", 180, V, HC, 1, S, Num, No},
    {"NBConnSema", "NBConnSema", 180, V, HC, 1, S, Num, No},
    {"NBIPList", "Detected IPs", 180, V, HD, 3, S, Num, No},
    {"OSAliasNB", "OS Abbr", 80, T, HM, 3, S, Txt, No},
    {"NBOSBits", "OS Bits", 50, V, HD, 3, S, Txt, No},
    {"NBOSEdition", "OS Edition", 80, T, HM, 3, S, Txt, No},
    {"NBPingDateTime", "PingTime", 180, V, HD, 3, H, Txt, No},
    {"NBMacVend", "MAC Vendor", 180, T, HD, 3, S, Txt, No},
    {"NBSpeedTest", "SpeedTest", 40, T, HD, 3, S, Txt, No},
    {"NBSerial", "Serial #", 180, T, HD, 3, S, Txt, No},
    {"NBModel", "Model", 180, T, HD, 3, S, Txt, No},
    {"OSGeneralNB", "OS(Base)", 80, T, HM, 3, S, Txt, No},
    {"NBServPack", "OS Service Pack", 80, T, HM, 3, S, Txt, No},
    {"NBOSType", "OS Type", 80, T, HM, 3, S, Txt, No},
    {"NBUser", "Username", 180, T, HD, 3, S, Txt, No},
    {"NBNetBIOSName", "NetBIOS Name", 40, T, HD, 3, S, Txt, No},
    {"NBSQLServInfo", "SQL Server Info", 40, T, HD, 3, S, Txt, No},
    {"NBNetBIOSStat", "NetBIOS Stat", 40, T, HD, 3, S, Txt, No},
    {"NBPorts", "Ports", 40, T, HD, 3, S, Txt, No},
    {"NBBootUUID", "BootUUID", 80, T, HM, 3, Dev, Txt, No},
    {"NBIsFWed", "Firewalled", 40, V, HD, 3, S, Txt, No},
    {"NBTCPRenewals", "TCP Renewals", 180, V, HD, 3, S, Txt, No},
    {"NBWebDetect", "Web Detect", 40, T, HD, 3, S, Txt, No},
    {"NBAssetKey", "Device Key", 180, T, HD, 3, Dev, Txt, No},
    {"NBAssetNameSrc", "Device Name Source", 100, T, HD, 3, S, Txt, No},
    {"NBSNMPOID", "SNMP OID", 100, T, HD, 3, S, Txt, No},
    {"NBDevSubType", "Device Sub Type", 100, T, HD, 3, S, Txt, No},
    {"NBVMType", "VM Type", 100, T, HD, 3, S, Txt, No},
    {"NBOSOk", "OSOk", 40, V, HD, 3, Dev, Txt, No},
    {"NBRevDNS", "Reverse DNS", 70, T, HD, 3, S, Txt, No},
    {"NBNewRevDNSStat", "Reverse DNS Status", 70, T, HD, 3, S, Txt, No},
    {"NBFQDN", "FQDN", 70, T, HD, 3, S, Txt, No},
    {"NBChassis", "Chassis", 100, T, HD, 3, S, Txt, No},
    {"NBSysMfg", "Manufacturer", 180, T, HD, 3, S, Txt, No},
    {"NBUUID", "UUID", 180, T, HD, 3, S, Txt, No},
    {"NBLastLogonAD", "Last Logon (AD)", 180, V, HD, 3, S, Txt, No},
    {"NBPwdLastSetAD", "PwdLastSet (AD)", 180, V, HD, 3, S, Txt, No},
    {"NBLogonCountAD", "Logon Count (AD)", 180, V, HD, 3, S, Txt, No},
    {"NBOUPathAD", "NBOUPathAD", 180, T, HD, 3, S, Txt, No},
    {"NBScanDate", "Scan Date", 100, V, HD, 3, S, Txt, No},
    {"NBUserAcc", "NBUserAcc", 50, V, HD, 3, S, Txt, No},
    {"NBAdmin$", "NBAdmin$", 50, V, HD, 3, S, Txt, No},
    {"NBWMIErr", "NBWMIErr", 50, V, HD, 3, S, Txt, No},
    {"NBOn", "NBOn", 40, V, HD, 3, S, Txt, No},
    {"NBOS", "OS", 80, T, HM, 3, S, Txt, No},
    {"NBOSString", "OS String", 80, T, HM, 3, S, Txt, No},
    {"NBOSBuild", "OS Build", 180, V, HD, 3, S, Txt, No},
    {"NBIsWinPC", "WinPC", 80, T, HM, 3, Dev, Txt, No},
    {"NBComment", "Description (Local)", 100, T, HD, 3, S, Txt, No},
    {"NBDomDesc", "Description (AD)", 100, T, HD, 3, S, Txt, No},
    {"NBPingAttempts", "Ping Attempts", 180, V, HD, 3, S, Txt, No},
    {"NBPingTTL", "Ping TTL", 180, V, HD, 3, S, Txt, No},
    {"NBTraceRtOk", "Trace ok", 180, V, HD, 3, S, Txt, No},
    {"NBTraceBehindRtr", "Trace (behind router)", 180, V, HD, 3, S, Txt, No},
    {"NBFirstRouter", "Traced First Router", 180, T, HD, 3, S, Txt, No},
    {"NBTraceRtMS", "Trace time (ms)", 180, V, HD, 3, S, Txt, No},
    {"NBTraceRetries", "Trace Retries", 180, V, HD, 3, S, Txt, No},
    {"NBEstHops", "Est. Hops", 180, V, HD, 3, S, Txt, No},
    {"NBTimezone", "Clock GMT Offset", 180, T, HD, 3, S, Txt, No},
    {"NBClock", "Time Of Day", 80, V, HD, 3, S, Txt, No},
    {"NBClockDiff", "Clock Difference", 180, V, HD, 3, S, Txt, No},
    {"NBBootDate", "Boot Date", 80, V, HD, 3, S, Txt, No},
    {"NBMiscNote", "Tech Note", 180, T, HD, 3, S, Txt, No},
    {"NBStartTime", "Scan Start Time", 180, V, HD, 3, S, Txt, No},
    {"NBRefreshTime", "Scan Completed", 180, V, HD, 3, S, Txt, No},
}};

// SetDefaultCols hides these columns. Most of them are created shown (S in Table), so they are
// hidden only once SetDefaultCols runs.
constexpr std::array<const char*, 50> Hidden{
    "NBOn", "NBTraceRtOk", "NBTraceBehindRtr", "NBFirstRouter", "NBTraceRtMS", "NBTraceRetries",
    "NBDomDesc", "NBIsWinPC", "NBLastLogonAD", "NBPwdLastSetAD", "NBLogonCountAD", "NBOUPathAD",
    "NBScanDate", "NBSNMPOID", "NBAssetNameSrc", "NBAssetKey", "NBIsFWed", "NBNetBIOSStat",
    "OSGeneralNB", "NBMacVend", "NBOSOk", "NBSpeedTest", "NBPingDateTime", "NBThrdID", "NBStat",
    "NBMiscNote", "NBDiscMeth", "NBDevGenType", "NBDevType", "NBDevTypeAcc", "OSAliasNB", "NBUserAcc",
    "NBAdmin$", "NBWMIErr", "NBSerial", "NBModel", "NBOSType", "NBPorts", "NBBootUUID", "NBWebDetect",
    "NBDevSubType", "NBVMType", "NBNewRevDNSStat", "NBChassis", "NBSysMfg", "NBUUID", "NBOSString",
    "NBShrTime", "NBConnSema", "NBTCPRenewals"};

// NBMacVend keeps its place here although it is hidden by default: showing it puts it back in
// this slot.
constexpr std::array<const char*, 36> Order{
    "MachineNameNB", "NBScanStat", "NBIP", "NBPingMS", "NBScanEase", "NBDevDispType", "NBOSNew",
    "NBBrand", "NBGroupName", "NBMac", "NBMacDate", "NBUptime", "NBDiscShortMeth", "NBIPList",
    "NBClock", "NBOS", "NBOSBits", "NBOSEdition", "NBServPack", "NBOSBuild", "NBComment",
    "NBNetBIOSName", "NBFQDN", "NBAccessBy", "NBGBTotal", "NBBootDate", "NBUser", "NBSQLServInfo",
    "NBMacVend", "NBPingAttempts", "NBPingTTL", "NBEstHops", "NBTimezone", "NBClockDiff",
    "NBStartTime", "NBRefreshTime"};

// The picture of a key in an attached list; 0 (none) when the list or the key is missing.
int PictureOf(const Grid& grid, int list, const QString& key)
{
    const GridImageList* images = grid.ImageList(list);
    // A list without a Position function counts as missing, like a list number with nothing
    // attached.
    if (images == nullptr || !images->Position)
        return 0;
    return images->Position(key);
}

void ApplyExtras(Grid& grid, const QString& key, CellExtras extras, GridCellStyle& cell)
{
    switch (extras) {
    case CellExtras::None:
        break;
    case CellExtras::DeviceName:
        cell.BackColor = QColor(247, 247, 247);
        // Cells of the device name column start with their check box ticked.
        cell.Check = GridCheck::Checked;
        break;
    case CellExtras::ScanStatus:
        cell.BackColor = QColor(240, 240, 240);
        // The minimum width belongs to the column, not to the cell style, which is why the grid is
        // passed in.
        grid.SetColMinWidth(key, ScanStatusMinWidth);
        break;
    case CellExtras::IPAddress:
        // The blank extra icon reserves the pipe slot; its list stays 0 until a row needs a pipe.
        cell.IconList = IconList9x17;
        cell.ExtraIcon = PictureOf(grid, IconList9x17, QStringLiteral("Blank17"));
        cell.ExtraIconList = 0;
        cell.IndentRight = 0;
        cell.BackColor = QColor(240, 240, 240);
        break;
    case CellExtras::Brand:
        cell.IconList = IconList16;
        // The same key "Blank16" is looked up in two different lists, so the icon and the extra
        // icon may resolve to different picture numbers, or to 0.
        cell.Icon = PictureOf(grid, IconList16, QStringLiteral("Blank16"));
        cell.ExtraIconList = FlagList16x11;
        cell.ExtraIcon = PictureOf(grid, FlagList16x11, QStringLiteral("Blank16"));
        break;
    case CellExtras::CentredCells:
        cell.AlignH = GridAlignH::Center;
        break;
    case CellExtras::IconRightOfText:
        cell.IconRightOfText = true;
        break;
    }
}

void AddColumn(Grid& grid, const NetBrowserColumn& column, bool developerMode)
{
    const QString key = QString::fromUtf8(column.Key);
    // Hidden columns are never shown at creation, and DeveloperOnly columns only in developer
    // mode; NBThrdID, for example, is created shown with developerMode true and hidden otherwise.
    const bool shown = column.AtCreation == ShownAtCreation::Shown
        || (column.AtCreation == ShownAtCreation::DeveloperOnly && developerMode);
    // A result of 0 stops the set-up of this column, so its header and default cell are left as
    // the grid has them.
    if (grid.AddCol(key, QString::fromUtf8(column.Caption), column.Width, column.Sort, shown) == 0)
        return;
    // Default leaves the grid's own header alignment; Middle is set as left alignment.
    if (column.Header == HeaderAlign::Centred)
        grid.SetColHeaderAlignment(key, GridAlignH::Center, true);
    else if (column.Header == HeaderAlign::Middle)
        grid.SetColHeaderAlignment(key, GridAlignH::Left, true);

    // Starts from the column's current default cell, so the changes add to what the grid gave it.
    // Without one, a fresh GridCellStyle is used.
    GridCellStyle cell = grid.ColDefaultCell(key).value_or(GridCellStyle{});
    // The -1 (device name column only) keeps whatever left indent the default cell already has.
    if (column.IndentLeft >= 0)
        cell.IndentLeft = column.IndentLeft;
    if (column.NumberFormat)
        cell.Format = NumberFormatText();
    ApplyExtras(grid, key, column.Extras, cell);
    grid.SetColDefaultCell(key, cell);
}

void AttachImageList(Grid& grid, int number, const GridImageList& list)
{
    // A list missing either function is not attached. PictureOf then finds no list under that
    // number, and every blank picture looked up there reads 0.
    if (list.Picture && list.Position)
        grid.SetImageList(number, list);
}

} // namespace

QString NumberFormatText() { return QStringLiteral("#,###;;0\"\""); }

// These spans view static arrays, so they stay valid for the whole run.
std::span<const NetBrowserColumn> Columns() { return Table; }
std::span<const char* const> HiddenByDefault() { return Hidden; }
std::span<const char* const> DefaultOrder() { return Order; }

void InitNetBrowserGrid(Grid& grid, bool developerMode, const NetBrowserImageLists& lists)
{
    // Held until the browser is shown for the first time, so the 87 columns paint once.
    grid.BeginUpdate();

    GridLook look = GridStyle::BaseLook();
    // The header uses the same font as the cells.
    look.HeaderFont = look.Font;
    look.HeaderImageList = IconList16;
    // The browser marks its selection in a lighter blue, blended more faintly than the other grids.
    look.HighlightBackColor = QColor(140, 180, 255);
    look.SelectionAlphaBlend = 64;
    look.BackColorOddRows = QColor(240, 240, 240);
    // Attached before the columns are added, since ApplyExtras copies picture numbers from these
    // lists into the default cells.
    AttachImageList(grid, IconList16, lists.IL16);
    AttachImageList(grid, IconList9x17, lists.IL17);
    AttachImageList(grid, FlagList16x11, lists.Flags);

    // Developer columns are created shown only in developer mode.
    for (const NetBrowserColumn& column : Table)
        AddColumn(grid, column, developerMode);

    // TreeCol needs the DeviceName column to exist, so the look is applied only after the columns
    // are added.
    look.TreeCol = grid.ColIndex(Key::DeviceName);
    grid.SetLook(look);

    // A scan adds many device rows at once.
    grid.ReserveRows(FreeRowsKept);

    // The device names decide the tree column's width, never below its initial width.
    grid.AutoWidthCol(Key::DeviceName, TreeColumnMinWidth);

    // Default sort: by address, with the custom comparison.
    grid.SortObjectClear();
    // The sort order is cleared first, so the address is the only sort key.
    grid.SortObjectAddItem(Key::IP, GridSortOrder::Ascending, GridSortType::Custom);
}

void SetDefaultCols(Grid& grid, bool restoreOrder)
{
    grid.BeginUpdate();
    // Every column is shown first, so columns hidden in the meantime come back. Then exactly the
    // Hidden list is hidden, including columns that creation showed.
    for (int col = 1; col <= grid.ColCount(); ++col)
        grid.SetColVisible(col, true);
    for (const char* key : Hidden)
        grid.SetColVisible(key, false);
    if (restoreOrder) {
        // Positions run from 1 in Order's sequence; NBPingMS, for example, goes to position 4
        // although it is the seventh entry in Table.
        int position = 1;
        for (const char* key : Order)
            grid.SetColPos(key, position++);
    }
    grid.EndUpdate();
    // The widths are fitted after the batch closes, once visibility and order are final.
    GridRoutines::AutowidthGrid(grid, true, false, false);
}

} // namespace NetBrowserColumns
