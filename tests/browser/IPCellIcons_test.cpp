#include "browser/IPCellIcons.h"
#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <gtest/gtest.h>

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
