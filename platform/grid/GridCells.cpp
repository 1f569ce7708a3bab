/*
 * Reads and writes single cells of a grid, resolving each row and column reference through Find
 * and ColOf and giving an empty result or false when either does not resolve. A cell's effective
 * text and style are the column's DefaultCell overlaid with what the cell owns, tracked bit by bit
 * in its Own mask. The rarer settings (colours, font, check, alignment, elide, text override) sit
 * in a separate Extras record. Every write obtains a writable cell through CellFor and ends with
 * NotifyRowChanged so observers repaint that row.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

// A missing row or column yields nullopt, while an existing row without a cell for the column
// yields a default Value, so callers can tell an unknown reference from an empty cell.
std::optional<Value> Grid::CellValue(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return std::nullopt;
    const GridCell* cell = r->FindCell(c);
    return cell ? cell->Data : Value();
}

bool Grid::SetCellValue(const GridRef& row, const GridRef& col, const Value& value)
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return false;
    GridCell& cell = r->CellFor(c, TypicalCells);
    cell.Data = value;
    // Writing a value drops any text override from SetCellText, so the displayed text is formatted
    // from the new value again. The stored string is emptied as well, so Extras keeps no stale
    // text.
    if (cell.Own & GridOwnText) {
        cell.Own &= static_cast<std::uint16_t>(~GridOwnText);
        cell.Extras->Text.clear();
    }
    NotifyRowChanged(r);
    return true;
}

std::optional<QString> Grid::CellText(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return std::nullopt;
    return TextOf(r, c);
}

// col is 0-based here. An owned text override wins. Otherwise the value is formatted with the
// column's default style, and a cell that does not exist reads as empty text rather than as a
// formatted default Value.
QString Grid::TextOf(const GridRowData* row, int col) const
{
    const GridCell* cell = row->FindCell(col);
    if (cell && (cell->Own & GridOwnText))
        return cell->Extras->Text;
    return cell ? FormatValue(cell->Data, Columns[static_cast<size_t>(col)].DefaultCell) : QString();
}

bool Grid::SetCellText(const GridRef& row, const GridRef& col, const QString& text)
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return false;
    GridCell& cell = r->CellFor(c, TypicalCells);
    // The override sits beside the value instead of replacing it, so CellValue still returns the
    // earlier data after this call.
    cell.MutableExtras().Text = text;
    cell.Own |= GridOwnText;
    NotifyRowChanged(r);
    return true;
}

// Only the column's default style is passed in here, so per-cell style settings never change the
// formatting. A format starting with #,### applies to Int16, Int32 and Double values; anything
// else falls back to the value's own text. For example, 1234.5 becomes 1235 and prints as 1,235 in
// an English locale.
QString Grid::FormatValue(const Value& value, const GridCellStyle& style) const
{
    const auto type = value.GetType();
    const bool number = type == Value::Type::Int16 || type == Value::Type::Int32 || type == Value::Type::Double;
    if (!style.Format.isEmpty() && number && style.Format.startsWith(QLatin1String("#,###"))) {
        // Whole numbers with the locale's thousands separators; halves round away from zero.
        const double d = value.TryDouble().value_or(0.0);
        // NaN, infinities and magnitudes from 9e18 up skip the grouping and use ToText, which
        // keeps llround within the range of long long (about 9.22e18).
        if (std::isfinite(d) && std::fabs(d) < 9.0e18) {
            const auto whole = static_cast<long long>(std::llround(d));
            return QLocale().toString(whole);
        }
    }
    return value.ToText();
}

std::optional<GridCellStyle> Grid::CellStyle(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return std::nullopt;
    return StyleOf(r, c);
}

// Starts from the column default and copies each field the cell owns. Icon fields live in the cell
// itself. Colour, font, check, alignment and elide live in Extras and are read only when Extras
// exists, so an Own bit without Extras leaves the default in place.
GridCellStyle Grid::StyleOf(const GridRowData* row, int col) const
{
    GridCellStyle style = Columns[static_cast<size_t>(col)].DefaultCell;
    const GridCell* cell = row->FindCell(col);
    if (!cell)
        return style;
    if (cell->Own & GridOwnIconList)
        style.IconList = cell->IconList;
    if (cell->Own & GridOwnIcon)
        style.Icon = cell->Icon;
    if (cell->Own & GridOwnExtraIconList)
        style.ExtraIconList = cell->ExtraIconList;
    if (cell->Own & GridOwnExtraIcon)
        style.ExtraIcon = cell->ExtraIcon;
    if (cell->Extras) {
        if (cell->Own & GridOwnForeColor)
            style.ForeColor = QColor::fromRgba(cell->Extras->ForeColor);
        if (cell->Own & GridOwnBackColor)
            style.BackColor = QColor::fromRgba(cell->Extras->BackColor);
        if (cell->Own & GridOwnFont)
            style.FontFlags = cell->Extras->FontFlags;
        if (cell->Own & GridOwnFontSize)
            style.FontPoints = cell->Extras->FontPoints;
        if (cell->Own & GridOwnCheck)
            style.Check = cell->Extras->Check;
        if (cell->Own & GridOwnAlign)
            style.AlignH = cell->Extras->AlignH;
        if (cell->Own & GridOwnElide)
            style.Elide = cell->Extras->Elide;
    }
    return style;
}

int Grid::CellIcon(const GridRef& row, const GridRef& col) const
{
    // Each of these getters builds the whole effective style and picks one field; an unresolved
    // reference gives 0, an invalid QColor or GridCheck::None.
    const auto style = CellStyle(row, col);
    return style ? style->Icon : 0;
}

int Grid::CellIconList(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->IconList : 0;
}

int Grid::CellExtraIcon(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->ExtraIcon : 0;
}

int Grid::CellExtraIconList(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->ExtraIconList : 0;
}

QColor Grid::CellForeColor(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->ForeColor : QColor();
}

QColor Grid::CellBackColor(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->BackColor : QColor();
}

std::uint8_t Grid::CellFontFlags(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->FontFlags : 0;
}

GridCheck Grid::CellCheck(const GridRef& row, const GridRef& col) const
{
    const auto style = CellStyle(row, col);
    return style ? style->Check : GridCheck::None;
}

// Shared path of the setters below. The edit runs only after both references resolve, and the row
// is announced as changed even when the edit altered nothing.
bool Grid::EditCell(const GridRef& row, const GridRef& col, const std::function<void(GridCell&)>& edit)
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return false;
    edit(r->CellFor(c, TypicalCells));
    NotifyRowChanged(r);
    return true;
}

// Expands to a setter's whole body. The statements run in a lambda capturing by reference, so they
// may use row, col and the setter's own parameters.
#define GRID_CELL_SETTER(body) return EditCell(row, col, [&](GridCell& cell) { body; });

bool Grid::SetCellIcon(const GridRef& row, const GridRef& col, int picture)
{
    // Negative pictures are stored as 0. The Own bit is set either way, so even 0 overrides the
    // column's default icon.
    GRID_CELL_SETTER(cell.Icon = std::max(0, picture); cell.Own |= GridOwnIcon)
}

bool Grid::SetCellIcon(const GridRef& row, const GridRef& col, const QString& pictureKey)
{
    // The key is looked up in the list the cell currently shows, which may be the column default.
    // A missing list, a list without Position, or a key mapped to 0 or less makes this fail
    // without touching the cell.
    const GridImageList* images = ImageList(CellIconList(row, col));
    const int picture = (images && images->Position) ? images->Position(pictureKey) : 0;
    if (picture <= 0)
        return false;
    return SetCellIcon(row, col, picture);
}

bool Grid::SetCellIconList(const GridRef& row, const GridRef& col, int list)
{
    // The list number is checked before EditCell runs, so a rejected number leaves the cell
    // unchanged and sends no notice.
    if (!ValidListNumber(list))
        return false;
    GRID_CELL_SETTER(cell.IconList = static_cast<std::uint8_t>(list); cell.Own |= GridOwnIconList)
}

bool Grid::SetCellExtraIcon(const GridRef& row, const GridRef& col, int picture)
{
    GRID_CELL_SETTER(cell.ExtraIcon = std::max(0, picture); cell.Own |= GridOwnExtraIcon)
}

bool Grid::SetCellExtraIcon(const GridRef& row, const GridRef& col, const QString& pictureKey)
{
    const GridImageList* images = ImageList(CellExtraIconList(row, col));
    const int picture = (images && images->Position) ? images->Position(pictureKey) : 0;
    if (picture <= 0)
        return false;
    return SetCellExtraIcon(row, col, picture);
}

bool Grid::SetCellExtraIconList(const GridRef& row, const GridRef& col, int list)
{
    if (!ValidListNumber(list))
        return false;
    GRID_CELL_SETTER(cell.ExtraIconList = static_cast<std::uint8_t>(list); cell.Own |= GridOwnExtraIconList)
}

bool Grid::SetCellForeColor(const GridRef& row, const GridRef& col, const QColor& color)
{
    // An invalid QColor removes the override so the column default shows again; the old RGBA stays
    // in Extras but is ignored once the bit is cleared.
    GRID_CELL_SETTER(if (color.isValid()) { cell.MutableExtras().ForeColor = color.rgba(); cell.Own |= GridOwnForeColor; } else cell.Own &= static_cast<std::uint16_t>(~GridOwnForeColor))
}

bool Grid::SetCellBackColor(const GridRef& row, const GridRef& col, const QColor& color)
{
    GRID_CELL_SETTER(if (color.isValid()) { cell.MutableExtras().BackColor = color.rgba(); cell.Own |= GridOwnBackColor; } else cell.Own &= static_cast<std::uint16_t>(~GridOwnBackColor))
}

bool Grid::SetCellFontFlags(const GridRef& row, const GridRef& col, std::uint8_t flags)
{
    GRID_CELL_SETTER(cell.MutableExtras().FontFlags = flags; cell.Own |= GridOwnFont)
}

bool Grid::SetCellFontSize(const GridRef& row, const GridRef& col, qreal points)
{
    // A size of zero or less likewise removes the override instead of storing it.
    GRID_CELL_SETTER(if (points > 0) { cell.MutableExtras().FontPoints = static_cast<float>(points); cell.Own |= GridOwnFontSize; } else cell.Own &= static_cast<std::uint16_t>(~GridOwnFontSize))
}

bool Grid::SetCellCheck(const GridRef& row, const GridRef& col, GridCheck check)
{
    GRID_CELL_SETTER(cell.MutableExtras().Check = check; cell.Own |= GridOwnCheck)
}

bool Grid::SetCellAlignH(const GridRef& row, const GridRef& col, GridAlignH align)
{
    GRID_CELL_SETTER(cell.MutableExtras().AlignH = align; cell.Own |= GridOwnAlign)
}

bool Grid::SetCellElide(const GridRef& row, const GridRef& col, GridElide elide)
{
    GRID_CELL_SETTER(cell.MutableExtras().Elide = elide; cell.Own |= GridOwnElide)
}

#undef GRID_CELL_SETTER

// Only announces the row as changed so the view repaints it; no cell is modified.
bool Grid::DrawCell(const GridRef& row, const GridRef& col)
{
    GridRowData* r = Find(row);
    if (!r || ColOf(col) < 0)
        return false;
    NotifyRowChanged(r);
    return true;
}

// Entry points for the view adapter, taking a row handle and a 1-based column. A null handle or an
// out-of-range column gives a default result instead of indexing Columns.
QString Grid::HandleCellText(const GridRowData* row, int col) const
{
    if (!row || col < 1 || col > ColCount())
        return QString();
    return TextOf(row, col - 1);
}

GridCellStyle Grid::HandleCellStyle(const GridRowData* row, int col) const
{
    if (!row || col < 1 || col > ColCount())
        return GridCellStyle();
    return StyleOf(row, col - 1);
}
