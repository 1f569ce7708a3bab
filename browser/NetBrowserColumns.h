#pragma once
// The network browser's column model: the 87 columns of `NetBrowserGrid` as one table, the one-time
// set-up of the grid from it, and the default column set. Every writer and reader of the browser
// addresses cells by the keys of this table.

#include "platform/grid/GridTypes.h"

#include <QString>
#include <span>

class Grid;

namespace NetBrowserColumns {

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

// Image list numbers the browser's cells refer to.
constexpr int IconList16 = 1;    // 16-pixel icons; also the header's list
constexpr int IconList9x17 = 2;  // adjacent-address pipes and web-access icons
constexpr int FlagList16x11 = 3; // country flags

constexpr int ColumnCount = 87;
constexpr int TreeColumnMinWidth = 240;
constexpr int ScanStatusMinWidth = 100;
constexpr int FreeRowsKept = 300;

// The number format of the numeric columns: "#,###;;0" and two double quotes.
QString NumberFormatText();

// The 87 columns in creation order (which is also the first display order).
std::span<const NetBrowserColumn> Columns();
// Columns that only developer mode shows after the set-up.
std::span<const char* const> DeveloperColumns();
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
// `bSetDefaults` the 36 of DefaultOrder also move to positions 1..36 (the others follow in their
// previous relative order). Then the shown columns are sized to their contents. Unknown keys are
// skipped.
void SetDefaultCols(Grid& grid, bool bSetDefaults);

} // namespace NetBrowserColumns
