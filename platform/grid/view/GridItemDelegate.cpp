/*
 * Paints each cell from the grid's merged cell style, not from the model's data roles. paint fills
 * the background and blends the highlight over it, then narrows a content rectangle from both
 * sides as it places the check box and icons, so the text gets whatever room is left. Grid lines
 * come last, and AfterCellDraw is emitted after the painter is restored. sizeHint returns the
 * column's width and the row's own height from the grid.
 */
#include "platform/grid/view/GridItemDelegate.h"

#include "platform/grid/Grid.h"
#include "platform/grid/view/GridItemModel.h"
#include "platform/grid/view/GridView.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

GridItemDelegate::GridItemDelegate(GridView& view) : QStyledItemDelegate(&view), View(view) {}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Grid& grid = View.Source();
    // Model columns are 0-based and grid columns 1-based, so column 0 is grid column 1.
    return QSize(grid.ColWidth(index.column() + 1), grid.HandleRowHeight(View.Model().HandleOf(index)));
}

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Grid& grid = View.Source();
    const GridLook& look = grid.Look();
    const GridRowData* row = View.Model().HandleOf(index);
    const int col = index.column() + 1;
    const GridCellStyle style = grid.HandleCellStyle(row, col);
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    painter->setClipRect(rect);

    // Background, then the highlight blended over it.
    painter->fillRect(rect, style.BackColor.isValid() ? style.BackColor : View.RowBackColor(option));
    if (selected) {
        QColor highlight = look.HighlightBackColor;
        // The blend is clamped to 0..255: 255 hides the background fully, and 128 lets about half
        // of it show through.
        highlight.setAlpha(std::clamp(look.SelectionAlphaBlend, 0, 255));
        painter->fillRect(rect, highlight);
    }

    // An indent of -1 falls back to DefaultIndent; with 2 on each side, a 100-pixel cell leaves 96
    // pixels of content.
    const int indentLeft = style.IndentLeft >= 0 ? style.IndentLeft : look.DefaultIndent;
    const int indentRight = style.IndentRight >= 0 ? style.IndentRight : look.DefaultIndent;
    QRect content = rect.adjusted(indentLeft, 0, -indentRight, 0);

    if (style.Check != GridCheck::None) {
        QStyleOptionViewItem check(option);
        // A 13x13 box centred vertically: in a 17-pixel row at top 0 it starts at y 2.
        check.rect = QRect(content.left(), rect.top() + (rect.height() - 13) / 2, 13, 13);
        check.state = QStyle::State_Enabled
            | (style.Check == GridCheck::Checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, View.viewport());
        // The text and icons start after the box and the icon gap.
        content.setLeft(content.left() + 13 + look.CellIconGap);
    }

    // Icon and extra icon, each from its own numbered list; list 0 or picture 0 draws nothing.
    const auto drawPicture = [&](int list, int picture, bool atRight) {
        const GridImageList* images = grid.ImageList(list);
        // Nothing is drawn for an unknown list, picture 0, or a cell with no room left.
        if (!images || picture <= 0 || content.width() <= 0)
            return;
        const QImage image = images->Picture(picture);
        if (image.isNull())
            return;
        // The list's picture size sets the advance when given, so texts line up even when an image
        // is narrower; otherwise the image's own width is used.
        const int w = images->PictureSize.width() > 0 ? images->PictureSize.width() : image.width();
        const int y = rect.top() + (rect.height() - image.height()) / 2;
        if (atRight) {
            // A right-side icon ends at the content's right edge and takes its width plus the gap
            // off the right, leaving the extra icon to start at the left.
            painter->drawImage(QPoint(content.right() - w + 1, y), image);
            content.setRight(content.right() - w - look.CellIconGap);
        } else {
            painter->drawImage(QPoint(content.left(), y), image);
            content.setLeft(content.left() + w + look.CellIconGap);
        }
    };
    drawPicture(style.IconList, style.Icon, style.IconRightOfText);
    drawPicture(style.ExtraIconList, style.ExtraIcon, false);

    const QString text = grid.HandleCellText(row, col);
    if (!text.isEmpty() && content.width() > 0) {
        QFont font = look.Font;
        font.setBold(style.FontFlags & GridFontBold);
        font.setItalic(style.FontFlags & GridFontItalic);
        font.setUnderline(style.FontFlags & GridFontUnderline);
        font.setStrikeOut(style.FontFlags & GridFontStrikeOut);
        if (style.FontPoints > 0)
            font.setPointSizeF(style.FontPoints);
        painter->setFont(font);
        painter->setPen(style.ForeColor.isValid() ? style.ForeColor : look.ForeColor);
        const Qt::Alignment align = Qt::AlignVCenter
            | (style.AlignH == GridAlignH::Center ? Qt::AlignHCenter
                   : style.AlignH == GridAlignH::Right ? Qt::AlignRight
                                                        : Qt::AlignLeft);
        const Qt::TextElideMode elide = style.Elide == GridElide::Middle ? Qt::ElideMiddle : Qt::ElideRight;
        // The text is cut to the content width, at the end or in the middle, with an ellipsis.
        const QString shown = QFontMetrics(font).elidedText(text, elide, content.width());
        painter->drawText(content, int(align) | Qt::TextSingleLine, shown);
    }

    if (look.VerticalGridLines) {
        painter->setPen(look.GridLineColor);
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    if (look.HorizontalGridLines) {
        painter->setPen(look.GridLineColor);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    painter->restore();

    // Emitted after restore, so custom drawing is not clipped to the cell; it gets the grid's row
    // index and the 1-based column.
    emit View.AfterCellDraw(painter, grid.HandleIndex(row), col, rect, selected);
}
