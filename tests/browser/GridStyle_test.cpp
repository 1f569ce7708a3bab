#include "browser/GridStyle.h"

#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <gtest/gtest.h>

using GridStyle::IconSlot;

namespace {

// A cell whose column draws both icons from list 2, which holds the same keys as the 16-pixel list
// at other positions, so a lookup in the wrong list shows.
class SetIconByKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPlainPictures(IL16, {"Blank16", "Ethernet16", "Radar16"});
        AddPlainPictures(Other, {"Radar16", "Ethernet16"});
        ASSERT_NE(IL16.Position(u"Radar16"_qs), Other.Position(u"Radar16"_qs));
        Table.SetImageList(GridStyle::IconList16, GridImagesOf(IL16));
        Table.SetImageList(2, GridImagesOf(Other));
        Table.AddCol(u"C"_qs);
        GridCellStyle cell = *Table.ColDefaultCell(u"C"_qs);
        cell.IconList = 2;
        cell.ExtraIconList = 2;
        Table.SetColDefaultCell(u"C"_qs, cell);
        Table.AddRow(u"r"_qs);
    }

    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList Other{QSize(16, 16)};
    Grid Table;
};

} // namespace

TEST_F(SetIconByKeyTest, ShowsThePictureOfTheSixteenPixelListInTheChosenSlot)
{
    struct Case {
        IconSlot Slot;
        const char16_t* Key;
        bool Shown;
    };
    const Case cases[] = {
        {IconSlot::Icon, u"Radar16", true},
        {IconSlot::ExtraIcon, u"Radar16", true},
        {IconSlot::Icon, u"NoSuchIcon", false},
        {IconSlot::ExtraIcon, u"NoSuchIcon", false},
    };
    for (const Case& c : cases) {
        const bool extra = c.Slot == IconSlot::ExtraIcon;
        SCOPED_TRACE(QString::fromUtf16(c.Key).toStdString() + (extra ? " extra" : " icon"));
        // The cell starts on list 2, showing its picture 2 in the slot under test.
        Table.SetCellIconList(u"r"_qs, u"C"_qs, 2);
        Table.SetCellExtraIconList(u"r"_qs, u"C"_qs, 2);
        Table.SetCellIcon(u"r"_qs, u"C"_qs, extra ? 0 : 2);
        Table.SetCellExtraIcon(u"r"_qs, u"C"_qs, extra ? 2 : 0);
        const int before = 2;

        EXPECT_EQ(GridStyle::SetIconByKey(Table, u"r"_qs, u"C"_qs, c.Slot, QString::fromUtf16(c.Key)), c.Shown);
        const int picture = extra ? Table.CellExtraIcon(u"r"_qs, u"C"_qs) : Table.CellIcon(u"r"_qs, u"C"_qs);
        const int list = extra ? Table.CellExtraIconList(u"r"_qs, u"C"_qs) : Table.CellIconList(u"r"_qs, u"C"_qs);
        EXPECT_EQ(list, GridStyle::IconList16);
        // A key the list lacks keeps the picture the cell showed.
        EXPECT_EQ(picture, c.Shown ? IL16.Position(QString::fromUtf16(c.Key)) : before);
        // The other slot is left alone.
        const int otherPicture = extra ? Table.CellIcon(u"r"_qs, u"C"_qs) : Table.CellExtraIcon(u"r"_qs, u"C"_qs);
        EXPECT_EQ(otherPicture, 0);
    }
}

TEST_F(SetIconByKeyTest, AMissingCellIsReported)
{
    EXPECT_FALSE(GridStyle::SetIconByKey(Table, u"nothing"_qs, u"C"_qs, IconSlot::Icon, u"Radar16"_qs));
    EXPECT_FALSE(GridStyle::SetIconByKey(Table, u"r"_qs, u"NoColumn"_qs, IconSlot::ExtraIcon, u"Radar16"_qs));
    EXPECT_EQ(Table.CellIcon(u"r"_qs, u"C"_qs), 0);
}
