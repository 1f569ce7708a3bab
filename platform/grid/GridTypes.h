#pragma once
// The small value types a grid is described with: how a column sorts, what a cell looks like,
// where its pictures come from and how the whole table is coloured. Colours are QColor; an invalid
// QColor means "the grid's default".

#include "core/Value.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

// How a column orders its cells.
enum class GridSortType : std::uint8_t {
    Value,      // by the stored value (CompareValues)
    Text,       // by the displayed text, case-sensitive
    TextNoCase, // by the displayed text, ignoring case
    Custom,     // by the grid's custom comparison
};

enum class GridSortOrder : std::uint8_t { Ascending, Descending };

// Whether a row shows its expander. Auto shows it when the row has children; Visible shows it
// before any child exists (a /24 group that is expanded to be scanned).
enum class GridTreeButton : std::uint8_t { Auto, Hidden, Visible };

enum class GridCheck : std::uint8_t { None, Unchecked, Checked };

enum class GridAlignH : std::uint8_t { Left, Center, Right };

// Where a text too long for its cell loses characters for the ellipsis.
enum class GridElide : std::uint8_t { Right, Middle };

// Font flags of a cell, on top of the grid's font.
enum GridFontFlag : std::uint8_t {
    GridFontBold = 1,
    GridFontItalic = 2,
    GridFontUnderline = 4,
    GridFontStrikeOut = 8,
};

// Which cells a column's automatic width measures.
enum class GridCellFilter : std::uint8_t {
    AllCells,          // every row, hidden and collapsed ones too
    CurrentlyVisible,  // only the rows on screen (every shown row when the grid has no view)
};

// The settings a new cell of a column takes (the column's default cell). A cell reads every
// setting it has not been given from its column's default cell.
struct GridCellStyle {
    int IconList = 0;        // image list number 1..15 of the cell's icon; 0 = no icon
    int Icon = 0;            // 1-based picture in that list; 0 = none
    int ExtraIconList = 0;   // image list of the extra icon drawn after the text; 0 = none
    int ExtraIcon = 0;
    bool IconRightOfText = false;
    QColor ForeColor;
    QColor BackColor;
    std::uint8_t FontFlags = 0;
    qreal FontPoints = 0;    // the text's size in points; 0 = the grid's font size
    GridCheck Check = GridCheck::None;
    GridAlignH AlignH = GridAlignH::Left;
    GridElide Elide = GridElide::Right;
    int IndentLeft = -1;     // pixels; -1 = the grid's default
    int IndentRight = -1;
    // Number format for numeric values. The only form the program uses is "#,###;;0" followed by
    // two double quotes: thousands separators, no decimals, and "0" for zero. Empty = plain text.
    QString Format;
};

// One column's description. Positions and indexes are 1-based.
struct GridColumn {
    QString Key;
    QString Caption;
    int Width = 64;
    int MinWidth = 0;
    bool Visible = true;
    int Position = 0;        // display position over shown and hidden columns
    GridSortType SortType = GridSortType::Value;
    int SortKey = 0;         // 0 = not a sort column; 1 = the primary one (header shows the indicator)
    GridSortOrder SortOrder = GridSortOrder::Ascending;
    GridAlignH HeaderAlignH = GridAlignH::Left;
    bool HeaderAlignVCenter = true;
    QString HeaderToolTip;
    QColor HeaderForeColor;  // invalid = default
    bool UserResizable = true;
    GridCellStyle DefaultCell;
};

// One entry of the grid's sort criteria.
struct GridSortItem {
    int Col = 0;
    GridSortOrder Order = GridSortOrder::Ascending;
    GridSortType Type = GridSortType::Value;
};

// What the grid needs of an attached image list: the picture size, the picture at a 1-based
// position and the position of a key (0 when missing). The list itself lives elsewhere and must
// outlive the grid's use of it.
struct GridImageList {
    QSize PictureSize;
    std::function<QImage(int position)> Picture;
    std::function<int(const QString& key)> Position;
};

// Builds the hook for any list with PictureSize(), PictureAt(int) and Position(QString), such as
// KeyedImageList, without this layer depending on it.
template <class List>
GridImageList GridImagesOf(const List& list)
{
    return GridImageList{list.PictureSize(), [&list](int p) { return list.PictureAt(p); },
                         [&list](const QString& k) { return list.Position(k); }};
}

// The look of the whole table; the view reads it.
struct GridLook {
    QFont Font;
    QFont HeaderFont;
    int RowHeight = 17;
    // Rows may have heights of their own (Grid::SetRowHeight); a view then measures every row
    // instead of taking the first row's height for all.
    bool RowHeightsVary = false;
    QColor ForeColor = QColor(0, 0, 0);
    QColor BackColor = QColor(255, 255, 255);
    QColor BackColorOddRows;          // invalid = same as BackColor
    bool VerticalGridLines = false;
    bool HorizontalGridLines = false;
    QColor GridLineColor = QColor(210, 210, 210);
    QColor HighlightBackColor = QColor(140, 180, 255);
    int SelectionAlphaBlend = 255;    // 0..255 opacity of the highlight over the cell
    bool MultiSelect = true;
    bool CopyEnabled = false;         // the copy key puts the selected rows on the clipboard
    int TreeCol = 0;                  // column index of the tree column; 0 = no tree column
    QColor TreeLinesColor = QColor(200, 200, 200);
    int LevelIndent = 16;
    int CellIconGap = 3;
    int DefaultIndent = 2;
    QColor SortIconColor = QColor(100, 100, 100);
    int HeaderImageList = 0;
};
