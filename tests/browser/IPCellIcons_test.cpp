#include "browser/IPCellIcons.h"
#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridObserver.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int SlotList = NetBrowserColumns::IconList9x17;

// A browser with one group of four devices; "Blank17" is not the list's first picture, so a
// position mix-up shows.
class ClearIPCellIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPlainPictures(Pipes, {"PipeElbowTop", "Blank17", "PipeStraight"}, Qt::white);
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {{}, GridImagesOf(Pipes), {}});
        Browser.EndUpdate();
        Browser.AddRow(u"10.0.0."_qs);
        for (int host = 1; host <= 4; ++host) {
            const QString ip = u"10.0.0."_qs + QString::number(host);
            Browser.AddRow(u"*"_qs + ip, u"10.0.0."_qs);
            Browser.SetCellValue(u"*"_qs + ip, u"NBIP"_qs, Value(ip));
        }
    }
    bool HasSlot(int row) const
    {
        return Browser.CellExtraIconList(row, u"NBIP"_qs) == SlotList
            && Browser.CellExtraIcon(row, u"NBIP"_qs) == Pipes.Position(u"Blank17"_qs);
    }
    bool DefaultHasSlot() const
    {
        const GridCellStyle cell = *Browser.ColDefaultCell(u"NBIP"_qs);
        return cell.ExtraIconList == SlotList && cell.ExtraIcon == Pipes.Position(u"Blank17"_qs);
    }

    KeyedImageList Pipes{QSize(9, 17)};
    Grid Browser;
};

} // namespace

TEST_F(ClearIPCellIconsTest, GivesTheRunAndLaterRowsTheSlotAndLeavesOtherRowsAlone)
{
    ASSERT_FALSE(DefaultHasSlot());
    Browser.SetCellExtraIconList(5, u"NBIP"_qs, SlotList);
    Browser.SetCellExtraIcon(5, u"NBIP"_qs, Pipes.Position(u"PipeStraight"_qs));
    const int narrow = 20;
    Browser.SetColWidth(u"NBIP"_qs, narrow);

    IPCellIcons::ClearIPCellIcons(Browser, 3, 4);

    EXPECT_TRUE(HasSlot(3));
    EXPECT_TRUE(HasSlot(4));
    // The group row and the first device had no slot and still have none; row 5 keeps its own icon.
    EXPECT_EQ(Browser.CellExtraIconList(1, u"NBIP"_qs), 0);
    EXPECT_EQ(Browser.CellExtraIconList(2, u"NBIP"_qs), 0);
    EXPECT_EQ(Browser.CellExtraIcon(5, u"NBIP"_qs), Pipes.Position(u"PipeStraight"_qs));
    EXPECT_TRUE(DefaultHasSlot());
    EXPECT_GT(Browser.ColWidth(u"NBIP"_qs), narrow);
    EXPECT_EQ(Browser.BeginUpdateCount(), 0);

    const int added = Browser.AddRow(u"*10.0.0.9"_qs, u"10.0.0."_qs);
    EXPECT_TRUE(HasSlot(added));
}

TEST_F(ClearIPCellIconsTest, AnEmptyRunStillSetsTheDefaultAndFitsTheColumn)
{
    Browser.SetColWidth(u"NBIP"_qs, 20);

    IPCellIcons::ClearIPCellIcons(Browser, 4, 3);

    for (int row = 1; row <= Browser.RowCount(); ++row)
        EXPECT_EQ(Browser.CellExtraIconList(row, u"NBIP"_qs), 0) << row;
    EXPECT_TRUE(DefaultHasSlot());
    EXPECT_GT(Browser.ColWidth(u"NBIP"_qs), 20);
}

TEST_F(ClearIPCellIconsTest, ASecondRunExtendsTheSlotToItsRows)
{
    IPCellIcons::ClearIPCellIcons(Browser, 2, 2);
    IPCellIcons::ClearIPCellIcons(Browser, 4, 5);

    EXPECT_TRUE(HasSlot(2));
    EXPECT_FALSE(HasSlot(3));
    EXPECT_TRUE(HasSlot(4));
    EXPECT_TRUE(HasSlot(5));
}

// A scan of many groups gives each group its slot in turn; the refit that follows measures the
// run's cells, never every row of the browser again.
TEST_F(ClearIPCellIconsTest, TheRefitMeasuresOnlyTheRunsCellsAndMakesRoomForTheSlot)
{
    for (int group = 1; group <= 3; ++group) {
        const QString prefix = u"10.0.%1."_qs.arg(group);
        Browser.AddRow(prefix);
        for (int host = 1; host <= 50; ++host) {
            Browser.AddRow(u"*"_qs + prefix + QString::number(host), prefix);
            Browser.SetCellValue(u"*"_qs + prefix + QString::number(host), u"NBIP"_qs,
                                 Value(prefix + QString::number(host)));
        }
    }
    QStringList measured;
    Browser.SetTextMeasurer([&measured](const QString& text, int) {
        measured << text;
        return 10 * static_cast<int>(text.size());
    });
    // The widest address, 10.0.0.4 (8 characters), sits in the run below.
    Browser.SetColWidth(u"NBIP"_qs, 1);

    IPCellIcons::ClearIPCellIcons(Browser, 2, 5);

    QStringList run;
    for (int row = 2; row <= 5; ++row)
        run << *Browser.CellText(row, u"NBIP"_qs);
    EXPECT_EQ(measured.join(u' '), run.join(u' '));
    EXPECT_GE(Browser.ColWidth(u"NBIP"_qs), Browser.MeasureCell(4, u"NBIP"_qs));
    EXPECT_GE(Browser.MeasureCell(4, u"NBIP"_qs), 80 + 9);

    // A later run adds its own cells only; the column keeps the room it has.
    const int wide = Browser.ColWidth(u"NBIP"_qs);
    measured.clear();
    const int group = Browser.RowIndex(u"10.0.2."_qs);
    IPCellIcons::ClearIPCellIcons(Browser, group + 1, group + Browser.RowChildCount(group));
    EXPECT_EQ(measured.size(), 50);
    EXPECT_GE(Browser.ColWidth(u"NBIP"_qs), wide);
}

// The first run of a scan moves the slot into the column's default while thousands of rows exist;
// those rows keep what they show, and no view is told to redraw them.
TEST_F(ClearIPCellIconsTest, RowsOutsideTheRunKeepTheirLookWithoutARedraw)
{
    for (int group = 1; group <= 3; ++group) {
        const QString prefix = u"10.0.%1."_qs.arg(group);
        Browser.AddRow(prefix);
        for (int host = 1; host <= 50; ++host)
            Browser.AddRow(u"*"_qs + prefix + QString::number(host), prefix);
    }
    // One row outside the run shows an icon of its own, the others the default's none.
    Browser.SetCellExtraIconList(u"*10.0.2.7"_qs, u"NBIP"_qs, SlotList);
    Browser.SetCellExtraIcon(u"*10.0.2.7"_qs, u"NBIP"_qs, Pipes.Position(u"PipeStraight"_qs));
    struct Changes : GridObserver {
        void RowChanged(const GridRowData* row) override { Rows.insert(row); }
        std::set<const GridRowData*> Rows;
    } changes;
    Browser.AddObserver(&changes);

    IPCellIcons::ClearIPCellIcons(Browser, 3, 4);

    Browser.RemoveObserver(&changes);
    EXPECT_EQ(changes.Rows.size(), 2u);
    EXPECT_TRUE(DefaultHasSlot());
    for (int row = 1; row <= Browser.RowCount(); ++row) {
        if (row == 3 || row == 4)
            EXPECT_TRUE(HasSlot(row)) << row;
        else if (Browser.RowKey(row) == u"*10.0.2.7")
            EXPECT_EQ(Browser.CellExtraIcon(row, u"NBIP"_qs), Pipes.Position(u"PipeStraight"_qs));
        else
            EXPECT_EQ(Browser.CellExtraIconList(row, u"NBIP"_qs), 0) << row;
    }
    EXPECT_TRUE(HasSlot(Browser.AddRow(u"*10.0.3.99"_qs, u"10.0.3."_qs)));
}
