/*
 * Checks that HideSelectedRows hides exactly the selected rows of a parent-and-children grid,
 * keeps every row and its cell text, and leaves no redraw suspension held. It also checks that the
 * call changes nothing when no row is selected.
 */
#include "browser/HideSelectedRows.h"
#include "platform/grid/Grid.h"

#include <gtest/gtest.h>

namespace {

TEST(HideSelectedRows, HidesExactlyTheSelectedRowsAndKeepsTheirData)
{
    struct Case {
        QString Key;
        bool Selected;
    };
    // A selected group row with an unselected child: only the rows themselves count.
    const Case rows[] = {{"g", true}, {"a", false}, {"b", true}, {"c", false}, {"d", true}};
    Grid grid;
    grid.AddCol(u"A"_qs);
    for (const Case& r : rows) {
        // Row "g" is the parent and the rest are its children, so the selected parent's unselected
        // children "a" and "c" must stay visible.
        if (r.Key == u"g")
            grid.AddRow(r.Key);
        else
            grid.AddRow(r.Key, u"g");
        grid.SetCellValue(r.Key, 1, Value(r.Key));
        grid.SetRowSelected(r.Key, r.Selected);
    }

    HideSelectedRows(grid);

    ASSERT_EQ(grid.RowCount(), 5);
    for (const Case& r : rows) {
        SCOPED_TRACE(r.Key.toStdString());
        EXPECT_EQ(grid.RowVisible(r.Key), !r.Selected);
        EXPECT_EQ(grid.CellText(r.Key, 1), r.Key);
    }
    EXPECT_EQ(grid.BeginUpdateCount(), 0);

    // Nothing selected: nothing changes.
    grid.ClearSelection();
    // Showing "b" again first means it can stay visible after the second call only if that call
    // hides nothing.
    grid.SetRowVisible(u"b"_qs, true);
    HideSelectedRows(grid);
    EXPECT_TRUE(grid.RowVisible(u"b"_qs));
}

} // namespace
