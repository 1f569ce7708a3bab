#include "browser/DetailPane.h"

#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

namespace DetailPane {

namespace {

const QString LabelCol = QStringLiteral("DEGLabel");
const QString DataCol = QStringLiteral("DEGData");

// The pane attaches the 16-pixel list only.
constexpr int PaneIconList = 1;

void ApplyLook(Grid& grid, const GridImageList& il16)
{
    GridLook look = grid.Look();
    // Where Tahoma is not installed, font matching picks the system's sans-serif face.
    look.Font = QFont(QStringLiteral("Tahoma"));
    look.Font.setPointSize(9);
    look.HeaderFont.setFamily(look.Font.family());
    look.SortIconColor = QColor(100, 100, 100);
    grid.SetImageList(PaneIconList, il16);
    look.HeaderImageList = PaneIconList;
    look.ForeColor = QColor(80, 80, 90);
    look.CopyEnabled = true;
    look.CellIconGap = 3;
    look.BackColor = QColor(247, 247, 247);
    look.VerticalGridLines = true;
    look.HorizontalGridLines = false;
    look.MultiSelect = true;
    look.HighlightBackColor = QColor(48, 95, 205);
    look.SelectionAlphaBlend = 50 * 255 / 100;
    grid.SetLook(look);
}

// Both columns draw their icons from the 16-pixel list. No check box: the pane is read-only.
void AddColumns(Grid& grid)
{
    grid.AddCol(LabelCol, LabelCol, 100, GridSortType::TextNoCase);
    GridCellStyle label = grid.ColDefaultCell(LabelCol).value_or(GridCellStyle{});
    label.ForeColor = QColor(230, 230, 230);
    label.BackColor = QColor(100, 100, 100);
    label.AlignH = GridAlignH::Right;
    label.IndentLeft = 16;
    label.IndentRight = 8;
    label.IconList = PaneIconList;
    label.ExtraIconList = PaneIconList;
    grid.SetColDefaultCell(LabelCol, label);

    grid.AddCol(DataCol, DataCol, 200, GridSortType::TextNoCase);
    GridCellStyle data = grid.ColDefaultCell(DataCol).value_or(GridCellStyle{});
    data.ForeColor = QColor(90, 90, 100);
    data.FontFlags = GridFontBold;
    data.AlignH = GridAlignH::Left;
    data.IndentLeft = 4;
    data.IconList = PaneIconList;
    data.ExtraIconList = PaneIconList;
    grid.SetColDefaultCell(DataCol, data);

    GridLook look = grid.Look();
    look.BackColorOddRows = QColor(240, 240, 240);
    grid.SetLook(look);
}

// The pane shows icons of the 16-pixel list only. A browser cell whose picture comes from another
// list (the address pipes of list 2, the flags of list 3) has its number counted in that list, and
// the same number in the 16-pixel list is an unrelated picture, so the pane shows the blank instead.
int PaneIcon(int picture, int list, int blank16Picture)
{
    return picture >= 1 && list == NetBrowserColumns::IconList16 ? picture : blank16Picture;
}

} // namespace

void InitDetailGrid(const Grid& netBrowserGrid, Grid& detailGrid, const GridImageList& il16)
{
    // 1.-3. Settings and columns paint once.
    detailGrid.BeginUpdate();
    ApplyLook(detailGrid, il16);
    AddColumns(detailGrid);

    // 4.
    detailGrid.EndUpdate();
    detailGrid.BeginUpdate();

    // 5. A column hidden now never gets a row. The fill finds rows by column key, so a column
    //    without a key could never be filled and gets no row either.
    for (int col = 1; col <= netBrowserGrid.ColCount(); ++col) {
        const QString key = netBrowserGrid.ColKey(col);
        if (!netBrowserGrid.ColVisible(col) || key.isEmpty())
            continue;
        if (detailGrid.AddRow(key) > 0)
            detailGrid.SetCellValue(key, LabelCol, Value(netBrowserGrid.ColHeaderText(col)));
    }

    // 6.
    detailGrid.EndUpdate();
}

void FillDetailGrid(const Grid& netBrowserGrid, Grid& detailGrid, int row, int blank16Picture)
{
    // 1. One repaint for the whole fill.
    detailGrid.BeginUpdate();

    // 2. Every write to a key the pane has no row for fails and is passed over.
    for (int col = 1; col <= netBrowserGrid.ColCount(); ++col) {
        const QString key = netBrowserGrid.ColKey(col);
        if (key.isEmpty())
            continue;

        // 2.1.
        if (!netBrowserGrid.ColVisible(col)) {
            detailGrid.SetRowVisible(key, false);
            continue;
        }
        // 2.2. 0 is not empty. A missing browser row reads like an empty cell.
        const std::optional<Value> value = netBrowserGrid.CellValue(row, col);
        if (!value || value->ToText().isEmpty()) {
            detailGrid.SetRowVisible(key, false);
            continue;
        }

        // 2.3. The pane's cells have no number format: a number shows in its plain form.
        detailGrid.SetCellValue(key, DataCol, *value);

        // 2.4-2.5.
        detailGrid.SetCellIcon(key, DataCol,
                               PaneIcon(netBrowserGrid.CellIcon(row, col), netBrowserGrid.CellIconList(row, col),
                                        blank16Picture));
        detailGrid.SetCellExtraIcon(key, DataCol,
                                    PaneIcon(netBrowserGrid.CellExtraIcon(row, col),
                                             netBrowserGrid.CellExtraIconList(row, col), blank16Picture));

        // 2.6. All rows of a grid share one height, so there is no row height to fit here.
        detailGrid.SetRowVisible(key, true);
    }

    // 3.-4. Also ends any suspension left pending on the pane, and brings it up.
    detailGrid.EndUpdate();
    GridRoutines::BalanceGridRedraw(true, detailGrid, true);
}

} // namespace DetailPane
