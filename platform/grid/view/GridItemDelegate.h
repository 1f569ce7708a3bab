#pragma once
// Paints one grid cell the way the program's tables look: background (cell colour, else the grid's
// colour or its odd-row colour), the selection highlight blended over it, check box, icon and
// extra icon from the grid's numbered image lists, the text elided at the end, and the vertical
// grid line. The view then gets its AfterCellDraw event for custom drawing on top.

#include <QStyledItemDelegate>

class GridView;

class GridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridItemDelegate(GridView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GridView& View;
};
