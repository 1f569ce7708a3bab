/*
 * Works out how wide cells and columns need to be, and fits column widths. MeasureRow adds up a
 * cell's text advance, a spare margin, indents, icons, check box and tree indent. TextWidth
 * remembers advances per bold and italic variant, and rough estimates stand in for font metrics
 * when there is no GUI application. WidenColToRows only ever grows a column over a range of rows.
 * AutoWidthCol walks the rows in display order, optionally only those on screen. Both end in
 * SetColWidth.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridRowData.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>

namespace {

// How deep a row is nested: 0 for a top-level row (the root has no parent).
int LevelOf(const GridRowData* row)
{
    int level = 0;
    // The root's own Parent is null, so a top-level row counts 0 and a child of a top-level row
    // counts 1.
    for (const GridRowData* p = row->Parent; p && p->Parent; p = p->Parent)
        ++level;
    return level;
}

} // namespace

int Grid::MeasureCell(const GridRef& row, const GridRef& col) const
{
    GridRowData* r = Find(row);
    const int c = ColOf(col);
    if (!r || c < 0)
        return 0;
    return MeasureRow(r, c, LevelOf(r), nullptr);
}

int Grid::MeasureRow(const GridRowData* row, int col, int level, const QFontMetrics* plain) const
{
    const GridCellStyle style = StyleOf(row, col);
    const QString text = TextOf(row, col);
    // No fonts without a GUI application.
    int width = style.FontPoints > 0 ? SizedTextWidth(text, style.FontFlags, style.FontPoints)
        : (qGuiApp || Measurer)     ? TextWidth(text, style.FontFlags, plain)
                                    : 7 * static_cast<int>(text.size());
    // Advances are fractional and the view elides text that is a fraction wider than its room:
    // round up and keep a pixel to spare.
    width += 2;
    const int indent = LookSettings.DefaultIndent;
    // A negative indent of the cell's own takes the look's default on that side: with
    // DefaultIndent 4, IndentLeft -1 and IndentRight 0, the indents add 4.
    width += (style.IndentLeft >= 0 ? style.IndentLeft : indent) + (style.IndentRight >= 0 ? style.IndentRight : indent);
    const auto iconWidth = [&](int list, int picture) {
        const GridImageList* images = ImageList(list);
        // An icon adds room only when its list exists and the picture is above 0: the picture's
        // width plus the gap.
        return (images && picture > 0) ? images->PictureSize.width() + LookSettings.CellIconGap : 0;
    };
    width += iconWidth(style.IconList, style.Icon) + iconWidth(style.ExtraIconList, style.ExtraIcon);
    if (style.Check != GridCheck::None)
        width += 16 + LookSettings.CellIconGap;
    if (col + 1 == LookSettings.TreeCol)
        width += (level + 1) * LookSettings.LevelIndent;
    return width;
}

int Grid::TextWidth(const QString& text, int fontFlags, const QFontMetrics* plain) const
{
    // Only the bold and italic bits choose the cache, so cells that differ in other flags share
    // entries.
    const int variant = fontFlags & (GridFontBold | GridFontItalic);
    QHash<QString, int>& known = TextWidths[static_cast<std::size_t>(variant)];
    if (const auto found = known.constFind(text); found != known.cend())
        return *found;
    int width = 0;
    if (Measurer) {
        width = Measurer(text, variant);
    } else if (plain && variant == 0) {
        width = plain->horizontalAdvance(text);
    } else {
        QFont font = LookSettings.Font;
        font.setBold(variant & GridFontBold);
        font.setItalic(variant & GridFontItalic);
        width = QFontMetrics(font).horizontalAdvance(text);
    }
    // At the limit the whole variant is forgotten rather than single entries.
    if (known.size() >= TextWidthLimit)
        known.clear();
    known.insert(text, width);
    return width;
}

int Grid::SizedTextWidth(const QString& text, int fontFlags, qreal points) const
{
    // Without a GUI application the width is estimated from the point size: 9 characters at 9
    // points give 63.
    if (!qGuiApp)
        return static_cast<int>(text.size() * points * 7 / 9);
    QFont font = LookSettings.Font;
    font.setBold(fontFlags & GridFontBold);
    font.setItalic(fontFlags & GridFontItalic);
    font.setPointSizeF(points);
    return QFontMetrics(font).horizontalAdvance(text);
}

int Grid::CaptionWidth(int col) const
{
    // The header font's advance plus 12 pixels; 0 without a GUI application.
    return qGuiApp ? QFontMetrics(LookSettings.HeaderFont).horizontalAdvance(Columns[static_cast<size_t>(col)].Caption) + 12
                   : 0;
}

void Grid::SetTextMeasurer(TextMeasurer measurer)
{
    Measurer = std::move(measurer);
    // The cached widths came from the previous measurer.
    for (QHash<QString, int>& widths : TextWidths)
        widths.clear();
}

bool Grid::WidenColToRows(const GridRef& col, int firstRow, int lastRow)
{
    const int c = ColOf(col);
    if (c < 0)
        return false;
    std::optional<QFontMetrics> plain;
    if (qGuiApp)
        plain.emplace(LookSettings.Font);
    // Starting from the current width makes this a widen-only refit.
    int width = std::max(Columns[static_cast<size_t>(c)].Width, CaptionWidth(c));
    // The range is clamped to 1..RowCount. A firstRow beyond lastRow measures nothing.
    for (int row = std::max(1, firstRow); row <= std::min(lastRow, RowCount()); ++row) {
        const GridRowData* r = AtIndex(row);
        width = std::max(width, MeasureRow(r, c, LevelOf(r), plain ? &*plain : nullptr));
    }
    return SetColWidth(c + 1, width);
}

bool Grid::AutoWidthCol(const GridRef& col, int minWidth, int maxWidth, GridCellFilter filter)
{
    const int c = ColOf(col);
    if (c < 0)
        return false;
    int width = CaptionWidth(c);
    std::optional<QFontMetrics> plain;
    if (qGuiApp)
        plain.emplace(LookSettings.Font);
    const bool onScreenOnly = filter == GridCellFilter::CurrentlyVisible;
    int first = 1;
    int last = RowCount();
    // Without the hook, an on-screen fit still spans every row but skips hidden and folded rows.
    if (onScreenOnly && VisibleRows) {
        const auto shown = VisibleRows();
        first = std::max(first, shown.first);
        last = std::min(last, shown.second);
    }
    // Walk the rows in display order; on screen only, hidden rows and folded subtrees are skipped.
    int index = 0;
    // Each entry holds a parent and the position of its next child. The stack depth minus 1 is the
    // level of those children.
    std::vector<std::pair<GridRowData*, size_t>> stack{{Root.get(), 0}};
    while (!stack.empty() && index < last) {
        auto& [node, next] = stack.back();
        if (!node->Kids || next >= node->Kids->Rows.size()) {
            stack.pop_back();
            continue;
        }
        GridRowData* row = node->Kids->Rows[next++].get();
        ++index;
        // A subtree that ends above the first row on screen is passed over whole.
        if (index + row->Size - 1 < first) {
            index += row->Size - 1;
            continue;
        }
        const int level = static_cast<int>(stack.size()) - 1;
        if (onScreenOnly && row->Hidden) {
            index += row->Size - 1;
            continue;
        }
        // Rows above first are not measured, but their children are still visited, since the
        // subtree may reach first.
        if (index >= first)
            width = std::max(width, MeasureRow(row, c, level, plain ? &*plain : nullptr));
        if (!onScreenOnly || row->Expanded)
            stack.emplace_back(row, 0);
        else
            index += row->Size - 1;
    }
    // The minimum is applied before the maximum, so the maximum wins when they conflict.
    if (minWidth >= 0)
        width = std::max(width, minWidth);
    if (maxWidth >= 0)
        width = std::min(width, maxWidth);
    return SetColWidth(c + 1, width);
}
