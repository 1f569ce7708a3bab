/*
 * Holds the rows that each toolbar and the popup menu are built from, in display order. The fixed
 * tables are function-local statics: each is built on its first call and returned by reference, so
 * every caller shares one vector. The 16-pixel command bar is instead built again on each call,
 * because one of its tooltips carries the current thread limit. A row gives key, caption, tooltip
 * and icon, then optionally style, visibility, enabled, checked and inventory-only; any field left
 * out keeps the struct default.
 */
#include "commands/ToolbarTables.h"

#include "core/ProgramInfo.h"

#include <QUrl>

namespace ToolbarTables {

namespace {

// A separator has an empty key, caption, tooltip and icon, so code that works by key has to skip
// empty keys. It keeps the default visibility, enabled and unchecked fields.
ButtonEntry Separator()
{
    return ButtonEntry{QString(), QString(), QString(), QString(), ButtonStyle::Separator};
}

// Both browser bars use this text, so their two upload buttons show the same tip.
const QString UploadTooltip = QStringLiteral(
    "Upload a CSV of the Network Browser grid (w/optional note) directly to us in just two clicks!");
// Also used by both browser bars. The 20-pixel screenshot button has no caption, so this tip is
// its only text.
const QString ScreenshotTooltip = QStringLiteral("Take a screenshot of Quarvelin to your clipboard");

// Names the site the button opens, by the host of the same address.
QString SiteTooltip()
{
    // The name comes from the host part of the site address, so changing the address changes the
    // tip. An address that QUrl finds no host in leaves the name blank.
    return u"Visit our web site, %1, with your default web browser"_qs.arg(QUrl(ProgramInfo::WebSite()).host());
}

} // namespace

// A row that gives only four fields is a visible, enabled, unchecked push button, and a row marked
// Dev appears only in developer mode. Separators take a position too, so they count in button
// indexes.
const std::vector<ButtonEntry>& MainToolbar32()
{
    using S = ButtonStyle;
    constexpr ButtonShown Dev = ButtonShown::DeveloperOnly;
    // These keys must match the strings MainToolbarCommands::Run compares. A row whose key Run
    // does not test, such as Reports, Settings or PauseQ, only has its click traced.
    static const std::vector<ButtonEntry> table{
        {u"DiscoverToolBtn"_qs, u"Discovery && Scanning"_qs, {}, u"Radar32"_qs, S::DropDown, Dev},
        Separator(),
        {u"AssetDatabaseTBtn"_qs, u"Asset Database && Reports"_qs, {}, u"Database32"_qs, S::DropDown, Dev},
        Separator(),
        {u"DashboardToolBtn"_qs, u"Dashboard && Alerts"_qs, {}, u"Chart32"_qs, S::DropDown},
        Separator(),
        {u"Reports"_qs, u"Reporting"_qs, {}, u"Reports32"_qs, S::Button, Dev},
        Separator(),
        {u"Settings"_qs, u"Settings"_qs, {}, u"SettingsNew"_qs, S::CheckGroup, Dev},
        {u"Help"_qs, u"Help"_qs, {}, u"HelpIcon"_qs, S::Button, Dev},
        {u"NewsTBBtn"_qs, u"News && Known Issues"_qs, {}, u"News32"_qs},
        {u"ReleaseTBBtn"_qs, u"Release Notes"_qs, {}, u"ReleaseNotes32"_qs},
        {u"BetaForumsIE"_qs, u"Beta Forums (IE engine)"_qs, {}, u"ie32"_qs, S::Check},
        {u"BetaForums"_qs, u"Beta Forums"_qs,
         u"Access our beta forums using your default web browser.\r\n\r\n"
         "Please visit our forums today to discuss the beta with us and other testers."_qs,
         u"Forums32"_qs},
        Separator(),
        {u"SwitchColorsBtn"_qs, u"Switch Colors"_qs, u"Switch toolbar & background colors"_qs, u"ArrowSwitch32"_qs,
         S::Check, Dev},
        {u"PauseQ"_qs, u"Pause Q"_qs, u"Pause"_qs, u"pause32"_qs, S::Check, Dev},
        {u"WebUpdatesTBbtn"_qs, u"Check for Updates"_qs, u"Check for Web Updates"_qs, u"Download32"_qs},
        {u"DisableEvents"_qs, u"Disable Events"_qs, u"Disable Events"_qs, u"burn32"_qs, S::Check, Dev},
        {u"EraseQ"_qs, u"Erase Q"_qs, u"Erase Q"_qs, u"erase32"_qs, S::Button, Dev},
        {u"DisablePaint"_qs, u"Disable Paint"_qs, u"Disable Paint"_qs, u"brush32"_qs, S::Check, Dev},
        {u"DBRepairTBbtn"_qs, u"Repair Database"_qs, u"Repair && Compress database"_qs, u"DatabaseDown32"_qs,
         S::Button, Dev},
    };
    // The reference points at the static, so the vector lasts for the whole run and is never
    // rebuilt.
    return table;
}

const std::vector<ButtonEntry>& TopMenu16()
{
    // SiteTooltip is called once, when this static is first built, so the site address is read
    // only at that moment. The share row has no caption and spells out every field so that it can
    // set the last one: it is built only when start-up found an inventory database.
    static const std::vector<ButtonEntry> table{
        {u"TopMenu16TB.Site"_qs, u"Varkel Labs"_qs, SiteTooltip(), u"Globe16"_qs},
        {u"TopMenu16TB.Community"_qs, u"Forums"_qs, u"Visit our online community forums"_qs, u"Chat16"_qs},
        Separator(),
        {u"TopMenu16TB.Spiceworks"_qs, {}, u"Share us on Spiceworks! (opens browser)"_qs, u"Spiceworks16"_qs,
         ButtonStyle::Button, ButtonShown::Always, true, false, true},
        Separator(),
        {u"TopMenu16TB.Check4Update"_qs, u"Check for Updates"_qs, u"Check for updates"_qs, u"DownTransArrow16"_qs},
        {u"TopMenu16TB.Release"_qs, u"Release History"_qs, u"View Release History"_qs, u"DocList16"_qs},
        Separator(),
        {u"TopMenu16TB.Help"_qs, u"Help"_qs, u"Visit our online help for Quarvelin."_qs, u"Help16"_qs},
    };
    return table;
}

const std::vector<ButtonEntry>& Browsers20()
{
    // AddIPRange20Btn and DetProgBtn also appear in the 16-pixel bar under the same keys with
    // other icons, so a key alone does not say which bar it came from. The two add buttons here
    // share one icon.
    static const std::vector<ButtonEntry> table{
        {u"ScreenshotB162Btn"_qs, {}, ScreenshotTooltip, u"Camera20"_qs},
        Separator(),
        {u"SaveGrid"_qs, u"Save Grid"_qs, u"Save Network Browser grid to disk as a CSV"_qs, u"Disk20"_qs},
        {u"UploadGrid"_qs, u"Upload Grid"_qs, UploadTooltip, u"Upload20"_qs},
        Separator(),
        {u"DetProgBtn"_qs, u"Detail"_qs, u"Show detailed progress during probes."_qs, u"stock_form-progressbar20"_qs,
         ButtonStyle::Check},
        Separator(),
        {u"AddIPRange20Btn"_qs, u"Add IP Range"_qs, u"Add IP Range"_qs, u"AddRange20"_qs},
        {u"AddOneIP20Btn"_qs, u"Add Single IP && Scan"_qs, u"Add IP"_qs, u"AddRange20"_qs},
    };
    return table;
}

// A limit of 50 gives "Change Global Thread Limit (currently at 50)".
QString GlobalThreadTooltip(int globalThreadLimit)
{
    // QString::number writes plain decimal digits, with a leading minus sign for a negative limit.
    return u"Change Global Thread Limit (currently at "_qs + QString::number(globalThreadLimit) + u')';
}

// The vector is returned by value and built fresh each time, so the tooltip shows the limit passed
// in. A caller that needs the newer limit has to call again.
std::vector<ButtonEntry> Browsers2_16(int globalThreadLimit)
{
    using S = ButtonStyle;
    constexpr ButtonShown Hidden = ButtonShown::Never;
    const QString threadTip = GlobalThreadTooltip(globalThreadLimit);
    // Abort is the only row built disabled, through its seventh field.
    // WelcomePanel::EnableCommandBar later enables every keyed button here but leaves Abort to
    // whether a scan runs. DetProgBtn is hidden here but shown in the 20-pixel bar. The grid
    // info-tips row starts checked, and the last row is inventory-only.
    std::vector<ButtonEntry> table{
        {u"ScanAll16TB"_qs, u"Scan All IP Ranges"_qs, u"Scan All IP Ranges"_qs, u"Radar16"_qs},
        {u"ScanRange16TB"_qs, u"Scan Selected IP Range(s)"_qs, u"Scan Selected Range(s)"_qs, u"RadarTiny16"_qs},
        {u"AddIPRange20Btn"_qs, u"Add IP Range"_qs, u"Add IP Range"_qs, u"Add16"_qs},
        Separator(),
        {u"AbortBtn"_qs, u"Abort"_qs, u"Abort all scans"_qs, u"Stop16"_qs, S::Button, ButtonShown::Always, false},
        Separator(),
        {u"News16TB"_qs, u"News"_qs, u"View News"_qs, u"News16"_qs, S::Button, Hidden},
        Separator(),
        {u"ScreenshotB162Btn"_qs, u"Screenshot"_qs, ScreenshotTooltip, u"Camera16"_qs},
        {u"UploadGrid"_qs, u"Upload Grid"_qs, UploadTooltip, u"UploadGreen16"_qs},
        {u"GlobalThreadEdit"_qs, {}, threadTip, u"Screwdriver16"_qs, S::Button, Hidden},
        {u"IPCheckOkBtn"_qs, u"Presence Scans"_qs,
         u"Detect presence of devices not responding to pings on ARP-less IP ranges."_qs, u"Ruby16"_qs, S::Check,
         Hidden},
        {u"TechInfoBtn"_qs, u"Tech Info"_qs, u"Show diagnostics"_qs, u"DocList16"_qs, S::Check},
        {u"AssetList16TBtn"_qs, u"Assets"_qs, u"Show the assets of the asset database"_qs, u"DBNorm"_qs, S::Check},
        {u"MutexPauseBtn"_qs, u"Mutex Pause"_qs, u"Mutex Pause"_qs, u"UICheck16"_qs, S::Check,
         ButtonShown::DeveloperOnly},
        {u"DetProgBtn"_qs, u"Detail"_qs, u"Show detailed progress during probes."_qs, u"Screwdriver16"_qs, S::Check,
         Hidden},
        {u"LiveScans16TBtn"_qs, u"Live Scan Limit"_qs, u"Change Live Scan limit (devices that return pings)"_qs,
         u"Screwdriver16"_qs, S::Button, Hidden},
        {u"IPChecks16TBtn"_qs, u"Presence Scan Limit"_qs, u"Change IP Check limit (IPs that don't return pings)"_qs,
         u"Screwdriver16"_qs, S::Button, Hidden},
        Separator(),
        {u"Autowidth16TB"_qs, u"Autowidth Columns"_qs, u"Manually autowidth columns in the Network grid now."_qs,
         u"AppSplit16"_qs},
        {u"ColDefCol16TBtn"_qs, u"Default Columns"_qs, u"Set default column order w/confirmation."_qs, u"DefCols16"_qs},
        {u"ColLock16TBtn"_qs, u"Column Lock"_qs, u"Lock IP Address column and all columns to the left of it (option)"_qs,
         u"LockCols16"_qs, S::Check},
        Separator(),
        {u"GridInfoTips16TBtn"_qs, u"Grid Info-Tips"_qs,
         u"Show tooltips when hovering over columns with headers marked in blue (option)"_qs, u"Info16"_qs, S::Check,
         ButtonShown::Always, true, true},
        {u"Settings16TBtn"_qs, u"Settings"_qs, u"Settings"_qs, u"Settings"_qs},
        {u"Spiceworks16TBtn"_qs, u"Spiceworks Export"_qs, u"Try our new Spiceworks Inventory enhancement feature!"_qs,
         u"Spiceworks16"_qs, S::Button, ButtonShown::Always, true, false, true},
    };
    return table;
}

const std::vector<ButtonEntry>& AdBarButtons()
{
    // The single button has only a key; its caption, tooltip and icon are empty and the other
    // fields keep their defaults.
    static const std::vector<ButtonEntry> table{{u"AdBar.Fingerprint"_qs, {}, {}, {}}};
    return table;
}

// Parent is a 1-based row number in this table. Rows 2 to 7 name 1, rows 9 to 11, 13 and 14 name
// 8, and row 12 names 11, so adding or removing a row above a parent means renumbering every child
// below it. The last title's caption is "- ", which is not the exact "-" that marks a separator.
const std::vector<MenuItemSpec>& MenuItems()
{
    // Rows 1 (File), 8 (Help) and 11 (Test) are the parents the others name.
    static const std::vector<MenuItemSpec> table{
        {u"mnuFileTOP"_qs, u"&File"_qs, {}, 0},
        {u"MenuLoad"_qs, u"&Import IP Ranges"_qs, u"StartIP16"_qs, 1},
        {u"MySeparator"_qs, u"-"_qs, {}, 1},
        {u"ExportScanMnu"_qs, u"&Export Scan Results (CSV)"_qs, u"DiskFloppy2-16"_qs, 1},
        {u"SpiceworksExportScanMnu"_qs, u"&Export to Spiceworks Inventory (CSV)"_qs, u"Spiceworks16"_qs, 1, true},
        {u"mnuFile(2)"_qs, u"-"_qs, {}, 1},
        {u"mnuFile(3)"_qs, u"&Close"_qs, {}, 1},
        {u"mnuHelpTOP"_qs, u"&Help"_qs, u"Radar16"_qs, 0},
        {u"mnuHelp(0)"_qs, u"&This menu is just a placeholder and is inactive\tF1"_qs, u"Radar16"_qs, 8},
        {{}, u"-"_qs, {}, 8},
        {u"mnuHelp(1)"_qs, u"&Test"_qs, {}, 8},
        {{}, u"&Test Sub Menu"_qs, {}, 11},
        {{}, u"-"_qs, {}, 8},
        // The About item's picture is the list's second one.
        {u"mnuHelp(3)"_qs, u"&About..."_qs, u"Facebook16"_qs, 8},
        {u"blank"_qs, u"- "_qs, {}, 0},
    };
    return table;
}

} // namespace ToolbarTables
