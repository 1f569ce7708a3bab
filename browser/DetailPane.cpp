#include "browser/DetailPane.h"

#include "browser/GridStyle.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

namespace DetailPane {

namespace {

const QString LabelCol = QStringLiteral("DEGLabel");
const QString DataCol = QStringLiteral("DEGData");

// The pane attaches the 16-pixel list only.
using GridStyle::IconList16;

void ApplyLook(Grid& grid, const GridImageList& il16)
{
    GridLook look = GridStyle::BaseLook();
    // The header takes the grid's face in its own size.
    look.HeaderFont.setFamily(look.Font.family());
    grid.SetImageList(IconList16, il16);
    look.HeaderImageList = IconList16;
    look.BackColorOddRows = QColor(240, 240, 240);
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
    label.IconList = IconList16;
    label.ExtraIconList = IconList16;
    grid.SetColDefaultCell(LabelCol, label);

    grid.AddCol(DataCol, DataCol, 200, GridSortType::TextNoCase);
    GridCellStyle data = grid.ColDefaultCell(DataCol).value_or(GridCellStyle{});
    data.ForeColor = QColor(90, 90, 100);
    data.FontFlags = GridFontBold;
    data.AlignH = GridAlignH::Left;
    data.IndentLeft = 4;
    data.IconList = IconList16;
    data.ExtraIconList = IconList16;
    grid.SetColDefaultCell(DataCol, data);
}

// The pane shows icons of the 16-pixel list only. A browser cell whose picture comes from another
// list (the address pipes of list 2, the flags of list 3) has its number counted in that list, and
// the same number in the 16-pixel list is an unrelated picture, so the pane shows the blank instead.
int PaneIcon(int picture, int list, int blank16Picture)
{
    return picture >= 1 && list == IconList16 ? picture : blank16Picture;
}

} // namespace

void InitDetailGrid(const Grid& netBrowserGrid, Grid& detailGrid, const GridImageList& il16)
{
    // Settings and columns paint once.
    detailGrid.BeginUpdate();
    ApplyLook(detailGrid, il16);
    AddColumns(detailGrid);

    detailGrid.EndUpdate();
    detailGrid.BeginUpdate();

    // A column hidden now never gets a row. The fill finds rows by column key, so a column
    //    without a key could never be filled and gets no row either.
    for (int col = 1; col <= netBrowserGrid.ColCount(); ++col) {
        const QString key = netBrowserGrid.ColKey(col);
        if (!netBrowserGrid.ColVisible(col) || key.isEmpty())
            continue;
        if (detailGrid.AddRow(key) > 0)
            detailGrid.SetCellValue(key, LabelCol, Value(netBrowserGrid.ColHeaderText(col)));
    }

    detailGrid.EndUpdate();
}

void FillDetailGrid(const Grid& netBrowserGrid, Grid& detailGrid, int row, int blank16Picture)
{
    // One repaint for the whole fill.
    detailGrid.BeginUpdate();

    // Every write to a key the pane has no row for fails and is passed over.
    for (int col = 1; col <= netBrowserGrid.ColCount(); ++col) {
        const QString key = netBrowserGrid.ColKey(col);
        if (key.isEmpty())
            continue;

        if (!netBrowserGrid.ColVisible(col)) {
            detailGrid.SetRowVisible(key, false);
            continue;
        }
        // 0 is not empty. A missing browser row reads like an empty cell.
        const std::optional<Value> value = netBrowserGrid.CellValue(row, col);
        if (!value || value->ToText().isEmpty()) {
            detailGrid.SetRowVisible(key, false);
            continue;
        }

        // The pane's cells have no number format: a number shows in its plain form.
        detailGrid.SetCellValue(key, DataCol, *value);

        detailGrid.SetCellIcon(key, DataCol,
                               PaneIcon(netBrowserGrid.CellIcon(row, col), netBrowserGrid.CellIconList(row, col),
                                        blank16Picture));
        detailGrid.SetCellExtraIcon(key, DataCol,
                                    PaneIcon(netBrowserGrid.CellExtraIcon(row, col),
                                             netBrowserGrid.CellExtraIconList(row, col), blank16Picture));

        // All rows of a grid share one height, so there is no row height to fit here.
        detailGrid.SetRowVisible(key, true);
    }

    // Also ends any suspension left pending on the pane, and brings it up.
    detailGrid.EndUpdate();
    GridRoutines::BalanceGridRedraw(true, detailGrid, true);
}

} // namespace DetailPane
