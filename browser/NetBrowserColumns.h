#pragma once
// The network browser's column model: the 87 columns of `NetBrowserGrid` as one table, the one-time
// set-up of the grid from it, and the default column set. Every writer and reader of the browser
// addresses cells by the keys of this table.

#include "browser/GridStyle.h"
#include "platform/grid/GridTypes.h"

#include <QString>
#include <span>

class Grid;

namespace NetBrowserColumns {

// Keys of the columns that code addresses by name. The table in NetBrowserColumns.cpp lists every
// column; each of these names one of its rows.
namespace Key {
inline const QString DeviceName = QStringLiteral("MachineNameNB"); // the tree: device name or group caption
inline const QString ScanStatus = QStringLiteral("NBScanStat");
inline const QString IP = QStringLiteral("NBIP");
inline const QString DeviceTypeHint = QStringLiteral("NBDevDispType");
inline const QString OSCombined = QStringLiteral("NBOSNew");
inline const QString Brand = QStringLiteral("NBBrand"); // the MAC vendor, with its brand icon
inline const QString PingMS = QStringLiteral("NBPingMS");
inline const QString PingAttempts = QStringLiteral("NBPingAttempts");
inline const QString PingTTL = QStringLiteral("NBPingTTL");
inline const QString PingDateTime = QStringLiteral("NBPingDateTime");
inline const QString ScanEase = QStringLiteral("NBScanEase"); // scan difficulty
inline const QString Mac = QStringLiteral("NBMac");
inline const QString MacVendor = QStringLiteral("NBMacVend");
inline const QString MacDate = QStringLiteral("NBMacDate");
inline const QString MacDateAccuracy = QStringLiteral("NBMacDateAcc");
inline const QString ResultPending = QStringLiteral("NBStat"); // "*" until a probe's result is written
inline const QString ThreadID = QStringLiteral("NBThrdID");    // not empty while a probe runs
inline const QString AccessBy = QStringLiteral("NBAccessBy");
// A device's presence state; on a group row, the group's count of unpingable devices.
inline const QString Presence = QStringLiteral("NBOn");
inline const QString StartTime = QStringLiteral("NBStartTime"); // when the last probe started
inline const QString RefreshTime = QStringLiteral("NBRefreshTime");
inline const QString ConnectionMark = QStringLiteral("NBConnSema"); // a fingerprint's connection count
} // namespace Key

// Whether a column is shown right after the set-up.
enum class ShownAtCreation : std::uint8_t {
    Shown,
    Hidden,
    DeveloperOnly, // shown in developer mode, else hidden
};

// How the header caption is placed; Default keeps the grid's own placement.
enum class HeaderAlign : std::uint8_t { Default, Centred, Middle };

// The few columns whose default cell carries more than text flags, indent and number format.
enum class CellExtras : std::uint8_t {
    None,
    DeviceName,      // row background 247,247,247 and a check box, checked
    ScanStatus,      // background 240,240,240; never narrower than 100 px
    IPAddress,       // icons of list 2 (adjacent-address and web-access pipes), right indent 0
    Brand,           // brand icon of list 1, flag icon of list 3
    CentredCells,    // cells centred
    IconRightOfText, // the icon follows the text
};

struct NetBrowserColumn {
    const char* Key;
    const char* Caption;
    int Width;
    GridSortType Sort;
    HeaderAlign Header;
    int IndentLeft; // pixels; -1 keeps the grid's default indent
    ShownAtCreation AtCreation;
    bool NumberFormat; // thousands separators, no decimals, "0" for zero
    CellExtras Extras;
};

// The browser's image lists.
using GridStyle::FlagList16x11;
using GridStyle::IconList16;
using GridStyle::IconList9x17;

constexpr int ColumnCount = 87;
constexpr int TreeColumnMinWidth = 240;
constexpr int ScanStatusMinWidth = 100;
constexpr int FreeRowsKept = 300;

// The number format of the numeric columns: "#,###;;0" and two double quotes.
QString NumberFormatText();

// The 87 columns in creation order (which is also the first display order).
std::span<const NetBrowserColumn> Columns();
// The 50 columns `SetDefaultCols` hides, in the order it hides them.
std::span<const char* const> HiddenByDefault();
// The 36 columns `SetDefaultCols`(true) puts at display positions 1..36, in that order.
std::span<const char* const> DefaultOrder();

// The image lists the set-up attaches; a list without pictures is left out.
struct NetBrowserImageLists {
    GridImageList IL16;
    GridImageList IL17;
    GridImageList Flags;
};

// One-time set-up of the browser grid, before it has rows: look, image lists, the 87 columns and
// their default cells, tree column, default sort (`NBIP` ascending, custom comparison). It takes
// one redraw suspension and leaves it held: showing the browser for the first time releases it.
// A setting the grid refuses is skipped.
void InitNetBrowserGrid(Grid& grid, bool developerMode, const NetBrowserImageLists& lists = {});

// Back to the default column set: every column shown except the 50 of HiddenByDefault; with
// `restoreOrder` the 36 of DefaultOrder also move to positions 1..36 (the others follow in their
// previous relative order). Then the shown columns are sized to their contents. Unknown keys are
// skipped.
void SetDefaultCols(Grid& grid, bool restoreOrder);

} // namespace NetBrowserColumns
