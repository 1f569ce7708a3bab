#include "browser/MainWindowGrids.h"

#include "browser/GridStyle.h"
#include "platform/grid/Grid.h"

#include <array>
#include <span>

namespace MainWindowGrids {

namespace {

struct TableColumn {
    const char* Key;
    const char* Caption;
    GridSortType Sort;
};

// Sweep results are compared by value; text columns ignore case (MAC and vendor texts come in
// either case).
constexpr auto ByValue = GridSortType::Value;
constexpr auto ByText = GridSortType::TextNoCase;

constexpr int SweepColumnWidth = 60;

// Field numbers of the sweep record in brackets.
constexpr std::array<TableColumn, 11> DiscColumns{{
    {"DGIP", "DGIP", ByValue},           // address (0)
    {"DGMS", "DGMS", ByValue},           // reply time in ms (3)
    {"DGTRY", "DGTRY", ByValue},         // tries (10)
    {"DGDATE", "DGDATE", ByValue},       // date found (6)
    {"DGERR", "DGERR", ByValue},         // ICMP status of the reply (2)
    {"DGTTL", "DGTTL", ByValue},         // TTL (4)
    {"DGPAR", "PARENT", ByValue},        // prefix of the scan group
    {"DGMAC", "DGMAC", ByText},          // MAC address (5)
    {"DGMACVEND", "DGMACVEND", ByText},  // MAC vendor (8)
    {"DGMACDATE", "DGMACDATE", ByText},  // MAC date (9)
    {"DGKEY", "DGKEY", ByText},          // nothing writes or reads it
}};

constexpr std::array<TableColumn, 6> DeadIPColumns{{
    {"DEDIP", "DEDIP", ByValue},           // address (0)
    {"DEDMAC", "DEDMAC", ByValue},         // MAC when the address is in the ARP table, else empty (5)
    {"DEDDATE", "DEDDATE", ByValue},       // date (6)
    {"DEDMACVEND", "DEDMACVEND", ByValue}, // MAC vendor (8)
    {"DEDMACDATE", "DEDMACDATE", ByValue}, // MAC date (9)
    {"DEDPAR", "DEDPAR", ByText},          // prefix of the scan group
}};

// Both holding tables look alike; they are only ever seen in the engine's debug view.
void InitSweepTable(Grid& grid, std::span<const TableColumn> columns)
{
    grid.BeginUpdate();

    GridLook look = GridStyle::BaseLook();
    // Where "Small Fonts" is not installed, font matching picks the system's default face.
    look.Font = QFont(QStringLiteral("Small Fonts"));
    look.Font.setPointSizeF(6.75);
    look.HeaderFont = look.Font;
    look.RowHeight = 11;
    // Every other row yellow, the rest on the plain grid's background.
    look.BackColor = GridLook().BackColor;
    look.BackColorOddRows = QColor(252, 238, 124);
    look.CopyEnabled = false;
    grid.SetLook(look);

    for (const TableColumn& column : columns)
        grid.AddCol(QString::fromLatin1(column.Key), QString::fromLatin1(column.Caption), SweepColumnWidth,
                    column.Sort);

    grid.EndUpdate();
}

} // namespace

void InitListGrid(Grid& listGrid)
{
    listGrid.BeginUpdate();

    // The log shares the program's face, in a smaller size, and keeps the plain grid's colours and
    // selection.
    const GridLook plain;
    GridLook look = GridStyle::BaseLook();
    look.Font.setPointSizeF(6.75);
    look.ForeColor = plain.ForeColor;
    look.BackColor = plain.BackColor;
    look.BackColorOddRows = QColor(245, 245, 245);
    look.VerticalGridLines = false;
    look.HighlightBackColor = plain.HighlightBackColor;
    look.SelectionAlphaBlend = plain.SelectionAlphaBlend;
    look.CopyEnabled = false;
    listGrid.SetLook(look);

    // The caption is never seen (no header). A column that already exists keeps its place and still
    // gets the default cell.
    const QString key = QStringLiteral("OnlyCol");
    listGrid.AddCol(key, key, 600, GridSortType::Text);
    if (std::optional<GridCellStyle> cell = listGrid.ColDefaultCell(key)) {
        cell->IndentLeft = 3;
        // A cell's own background wins over the odd-row colour, so the log's lines read plain; the
        // odd-row colour shows only beside the column, in a pane wider than 600 px.
        cell->BackColor = look.BackColor;
        listGrid.SetColDefaultCell(key, *cell);
    }

    listGrid.EndUpdate();
}

void InitDiscGrid(Grid& discGrid) { InitSweepTable(discGrid, DiscColumns); }

void InitDeadIPGrid(Grid& deadIPGrid) { InitSweepTable(deadIPGrid, DeadIPColumns); }

} // namespace MainWindowGrids
