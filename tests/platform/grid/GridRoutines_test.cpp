/*
 * Checks the grid routines against a real Grid. Redraw balancing ends or opens a grid's update
 * batches and may show it, selection saving copies selected row indexes into a SavedSelection, and
 * autowidth refits column widths. A Recorder observer counts the batch changes and bring-to-front
 * calls a grid reports, so each test can see what a routine asked of the grid.
 */
#include "platform/grid/GridRoutines.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridObserver.h"

#include <gtest/gtest.h>

using namespace GridRoutines;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Records what the routines ask of a grid.
struct Recorder : GridObserver {
    int Ends = 0;
    int Begins = 0;
    int Fronts = 0;
    // Last holds the count as last reported; it must equal the grid's count when the recorder
    // attaches.
    int Last = 0;
    // A drop from Last counts as an end, any other change as a begin.
    void UpdateCountChanged(int count) override
    {
        (count < Last ? Ends : Begins)++;
        Last = count;
    }
    void BringToFront() override { ++Fronts; }
};

TEST(BalanceGridRedraw, ReleaseEndsEverySuspensionAndShows)
{
    Grid grid;
    Recorder rec;
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.BeginUpdate();
    // Three batches were opened before the recorder attached. Left at 0, the reported counts 2, 1,
    // 0 would score one begin and two ends.
    rec.Last = 3;
    grid.AddObserver(&rec);
    BalanceGridRedraw(true, grid, false);
    EXPECT_EQ(rec.Ends, 3);
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
    EXPECT_FALSE(grid.Visible()) << "no show flag";
    EXPECT_EQ(rec.Fronts, 0);

    // The count is already zero, so nothing more ends; only the show flag acts.
    BalanceGridRedraw(true, grid, true);
    EXPECT_EQ(rec.Ends, 3);
    EXPECT_TRUE(grid.Visible());
    EXPECT_EQ(rec.Fronts, 1);

    grid.SetTag(S("*"));
    BalanceGridRedraw(true, grid, true);
    EXPECT_EQ(rec.Fronts, 1) << "a grid tagged \"*\" is never brought to the front";
    grid.RemoveObserver(&rec);
}

TEST(BalanceGridRedraw, WithoutReleaseSuspendsOnlyAnUnsuspendedGrid)
{
    Grid grid;
    BalanceGridRedraw(false, grid, true);
    EXPECT_EQ(grid.BeginUpdateCount(), 1);
    EXPECT_FALSE(grid.Visible()) << "the show flag is not used";
    grid.BeginUpdate();
    BalanceGridRedraw(false, grid, false);
    EXPECT_EQ(grid.BeginUpdateCount(), 2) << "a suspended grid keeps its count";
}

TEST(BalanceAllGridsRedraw, TouchesOnlyVisibleGrids)
{
    Grid shown;
    Grid hidden;
    shown.SetVisible(true);
    shown.BeginUpdate();
    hidden.BeginUpdate();
    hidden.BeginUpdate();
    // The null entry is passed over, and hidden is never made visible, so only shown's count
    // moves: 1 to 0, then back to 1.
    Grid* grids[] = {&shown, nullptr, &hidden};
    BalanceAllGridsRedraw(true, false, grids);
    EXPECT_EQ(shown.BeginUpdateCount(), 0);
    EXPECT_EQ(hidden.BeginUpdateCount(), 2);
    BalanceAllGridsRedraw(false, false, grids);
    EXPECT_EQ(shown.BeginUpdateCount(), 1);
    EXPECT_EQ(hidden.BeginUpdateCount(), 2);
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.AddCol(S("c"));
        grid.AddRow(S("g1"), 0, false); // 1, collapsed
        grid.AddRow(S("d1"), S("g1"));  // 2
        grid.AddRow(S("d2"), S("g1"));  // 3
        grid.AddRow(S("g2"), 0, true);  // 4, expanded
        grid.AddRow(S("d3"), S("g2"));  // 5
    }
    Grid grid;
    SavedSelection saved;
};

TEST_F(Selection, NothingSelectedSavesNothing)
{
    saved.SavedSelRowCount = 7;
    // Stale values show that a call finding nothing still resets both fields.
    saved.SavedSelRows = {0, 9, 9};
    EXPECT_FALSE(SaveSelectedRows(grid, false, saved));
    EXPECT_EQ(saved.SavedSelRowCount, 0);
    EXPECT_EQ(saved.SavedSelRows, std::vector<int>{0});
}

TEST_F(Selection, SavesRowsInGridOrderFromOne)
{
    grid.SetRowSelected(S("d3"), true);
    grid.SetRowSelected(S("d1"), true);
    grid.SetRowSelected(S("g2"), true);
    EXPECT_TRUE(SaveSelectedRows(grid, false, saved));
    EXPECT_EQ(saved.SavedSelRowCount, 3);
    // Slot 0 holds 0 ahead of the row indexes. These come in grid order 2, 4, 5, whatever order
    // they were selected in, and the count leaves slot 0 out.
    EXPECT_EQ(saved.SavedSelRows, (std::vector<int>{0, 2, 4, 5}));

    // Visible only: d1 is folded away under the collapsed g1.
    EXPECT_TRUE(SaveSelectedRows(grid, true, saved));
    EXPECT_EQ(saved.SavedSelRowCount, 2);
    EXPECT_EQ(saved.SavedSelRows, (std::vector<int>{0, 4, 5}));
}

TEST_F(Selection, VisibleOnlyWithEverySelectedRowCollapsedAwayIsFalse)
{
    grid.SetRowSelected(S("d1"), true);
    grid.SetRowSelected(S("d2"), true);
    // Both selected rows sit under the collapsed g1, so the fields reset as when nothing is
    // selected.
    EXPECT_FALSE(SaveSelectedRows(grid, true, saved));
    EXPECT_EQ(saved.SavedSelRowCount, 0);
    EXPECT_EQ(saved.SavedSelRows, std::vector<int>{0});
}

class Autowidth : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.AddCol(S("Wide"), S("W"), 400);
        grid.AddCol(S("Narrow"), S("N"), 10);
        grid.AddCol(S("Hidden"), S("H"), 10, GridSortType::Value, false);
        // The group starts collapsed, so d's long text counts only when hidden rows are measured.
        grid.AddRow(S("g"), 0, false);
        grid.AddRow(S("d"), S("g"));
        grid.SetCellValue(S("g"), 1, Value(S("short")));
        grid.SetCellValue(S("g"), 2, Value(S("a longer text than ten pixels")));
        grid.SetCellValue(S("g"), 3, Value(S("a longer text than ten pixels")));
        // Only in a row folded away under the collapsed group.
        grid.SetCellValue(S("d"), 1, Value(S("a very very very long text in a collapsed child row")));
    }
    Grid grid;
};

TEST_F(Autowidth, OnlyShorterNeverNarrowsAndHiddenColumnsStay)
{
    // With the third argument set, widths only grow: Wide keeps its 400 despite its short text,
    // and Narrow widens to fit.
    AutowidthGrid(grid, false, true, true);
    EXPECT_GE(grid.ColWidth(1), 400);
    EXPECT_GT(grid.ColWidth(2), 10);
    EXPECT_EQ(grid.ColWidth(3), 10) << "hidden columns are skipped";
}

TEST_F(Autowidth, WithoutOnlyShorterColumnsFitTheirContents)
{
    AutowidthGrid(grid, false, false, false);
    const int shownOnly = grid.ColWidth(1);
    EXPECT_LT(shownOnly, 400) << "a wide column narrows to its contents";
    // The last argument also measures rows folded away, so d's long text widens Wide past its
    // fitted width.
    AutowidthGrid(grid, false, false, true);
    EXPECT_GT(grid.ColWidth(1), shownOnly) << "with hidden rows too, the folded child is measured";
}

TEST_F(Autowidth, RedrawOfAVisibleGridIsOneBalancedBatch)
{
    Recorder rec;
    grid.AddObserver(&rec);
    // The grid is not visible yet, so asking for a redraw opens no batch.
    AutowidthGrid(grid, true, false, true);
    EXPECT_EQ(rec.Begins + rec.Ends, 0) << "a hidden grid is not suspended";
    grid.SetVisible(true);
    AutowidthGrid(grid, true, false, true);
    // Once visible, the whole refit runs inside a single begin and end, leaving the count at zero.
    EXPECT_EQ(rec.Begins, 1);
    EXPECT_EQ(rec.Ends, 1);
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
    grid.RemoveObserver(&rec);
}

} // namespace
