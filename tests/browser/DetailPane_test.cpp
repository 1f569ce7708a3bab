/*
 * Tests for DetailPane, the two-column pane (label and data) that describes one browser row. SetUp
 * builds a start-up browser with two picture lists, one group row and one device row holding
 * chosen values and icons, then builds the pane once from it; Fill refills that pane for a row,
 * passing the position of "Blank16" as the picture for cells with nothing to copy. The tests pin
 * down a split: which rows exist is fixed when the pane is built, in browser column index order.
 * Each fill re-reads the browser's column visibility, the row's values and its 16-pixel icons.
 */
#include "browser/DetailPane.h"
#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A browser set up as at start-up (developer columns hidden) with one group and one device, and a
// pane built from it. The 16-pixel list puts "Blank16" in the middle, so a wrong position shows.
class DetailPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both lists get the same keys in the same order, so a key's position is the same in
        // either list; the icon checks then turn on which list a cell uses, not on which keys
        // exist. Positions count from 1, so "Blank16" sits at 2.
        for (KeyedImageList* list : {&IL16, &IL17})
            AddPlainPictures(*list, {"Unknown16", "Blank16", "Intel", "Blank17", "PipeStraight"});
        // The third list stays empty; the device's extra icon on NBBrand points into it.
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {GridImagesOf(IL16), GridImagesOf(IL17), {}});
        // Releases the redraw suspension the set-up leaves held, so the browser starts this test
        // with none.
        Browser.EndUpdate();
        Group = Browser.AddRow(u"10.0.0."_qs);
        Browser.SetCellValue(Group, u"MachineNameNB"_qs, Value(u"10.0.0.x (1 device)"_qs));
        // The device row is added under the group's key, so Fill can be run on either level.
        Device = Browser.AddRow(u"*10.0.0.5"_qs, u"10.0.0."_qs);
        Browser.SetCellValue(Device, u"MachineNameNB"_qs, Value(u"pc5"_qs));
        // Puts this cell on the 16-pixel list, so its "Unknown16" is one the pane copies.
        Browser.SetCellIconList(Device, u"MachineNameNB"_qs, NetBrowserColumns::IconList16);
        Browser.SetCellIcon(Device, u"MachineNameNB"_qs, u"Unknown16"_qs);
        Browser.SetCellValue(Device, u"NBIP"_qs, Value(u"10.0.0.5"_qs));
        // NBIP keeps its column's own list, so this pipe picture must not reach the pane.
        Browser.SetCellIcon(Device, u"NBIP"_qs, u"PipeStraight"_qs);
        Browser.SetCellValue(Device, u"NBBrand"_qs, Value(u"Intel"_qs));
        Browser.SetCellIcon(Device, u"NBBrand"_qs, u"Intel"_qs);
        // Picture 2 of list 3: the pane must show the blank extra icon instead.
        Browser.SetCellExtraIcon(Device, u"NBBrand"_qs, 2); // a flag of list 3
        // A zero number, to prove that 0 counts as a value and is not hidden like empty text.
        Browser.SetCellValue(Device, u"NBPingMS"_qs, Value(std::int32_t{0}));
        Browser.SetCellValue(Device, u"NBComment"_qs, Value(QString()));
        // NBPingDateTime is hidden at start-up, so the pane gets no row for it despite this value.
        Browser.SetCellValue(Device, u"NBPingDateTime"_qs, Value(u"12:00"_qs));
        DetailPane::InitDetailGrid(Browser, Pane, GridImagesOf(IL16));
    }
    // The blank position is looked up in the 16-pixel list, here 2.
    void Fill(int row) { DetailPane::FillDetailGrid(Browser, Pane, row, IL16.Position(u"Blank16"_qs)); }
    // RowIndex gives 0 for a missing row, so a row that was never built counts as not shown.
    bool Shown(const QString& key) const { return Pane.RowIndex(key) > 0 && Pane.RowVisible(key); }

    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL17{QSize(9, 17)};
    Grid Browser;
    Grid Pane;
    int Group = 0;
    int Device = 0;
};

} // namespace

TEST_F(DetailPaneTest, BuildsOneRowPerShownColumnInColumnIndexOrder)
{
    ASSERT_EQ(Pane.ColCount(), 2);
    EXPECT_EQ(Pane.ColKey(1), u"DEGLabel");
    EXPECT_EQ(Pane.ColKey(2), u"DEGData");
    EXPECT_EQ(Pane.ColWidth(1), 100);
    EXPECT_EQ(Pane.ColWidth(2), 200);

    QStringList expected;
    // Rows follow the browser's visible columns by index; display order plays no part.
    for (int col = 1; col <= Browser.ColCount(); ++col)
        if (Browser.ColVisible(col))
            expected << Browser.ColKey(col);
    QStringList keys;
    for (int row = 1; row <= Pane.RowCount(); ++row)
        keys << Pane.RowKey(row);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Pane.RowIndex(u"NBPingDateTime"_qs), 0);
    EXPECT_EQ(Pane.RowIndex(u"NBThrdID"_qs), 0); // developer-only
    EXPECT_EQ(Pane.CellText(u"NBIP"_qs, u"DEGLabel"_qs), u"IP Address");
    // Before any fill the data cell holds no value.
    EXPECT_EQ(Pane.CellValue(u"NBIP"_qs, u"DEGData"_qs), Value());
}

TEST_F(DetailPaneTest, RowsFollowColumnIndexesNotDisplayOrder)
{
    Grid browser;
    browser.AddCol(u"A"_qs, u"First"_qs);
    browser.AddCol(u"B"_qs, u"Second"_qs);
    // B is moved to the front and A renamed, so index order and current header text both show in
    // the pane.
    browser.SetColPos(u"B"_qs, 1);
    browser.SetColHeaderText(u"A"_qs, u"Renamed"_qs);
    Grid pane;
    DetailPane::InitDetailGrid(browser, pane, GridImagesOf(IL16));
    ASSERT_EQ(pane.RowCount(), 2);
    EXPECT_EQ(pane.RowKey(1), u"A");
    EXPECT_EQ(pane.CellText(1, u"DEGLabel"_qs), u"Renamed");
    // Building the pane leaves no suspension of its own behind.
    EXPECT_EQ(pane.BeginUpdateCount(), 0);
}

TEST_F(DetailPaneTest, FillShowsValuesUnchangedAndHidesEmptyOnes)
{
    Fill(Device);

    EXPECT_TRUE(Shown(u"MachineNameNB"_qs));
    EXPECT_EQ(Pane.CellValue(u"MachineNameNB"_qs, u"DEGData"_qs), Value(u"pc5"_qs));
    // 0 is a value; it keeps its type and shows without the browser's number format.
    EXPECT_TRUE(Shown(u"NBPingMS"_qs));
    // The value is copied as it is, so the pane's text is "0", not the browser's formatted form.
    EXPECT_EQ(Pane.CellValue(u"NBPingMS"_qs, u"DEGData"_qs)->GetType(), Value::Type::Int32);
    EXPECT_EQ(Pane.CellText(u"NBPingMS"_qs, u"DEGData"_qs), u"0");
    // Empty text and never written both hide.
    EXPECT_FALSE(Shown(u"NBComment"_qs));
    // NBMac was never written on the device; it hides just as the empty comment does.
    EXPECT_FALSE(Shown(u"NBMac"_qs));
}

TEST_F(DetailPaneTest, FillCopiesIconsOfTheSixteenPixelListOnly)
{
    const int blank = IL16.Position(u"Blank16"_qs);
    Fill(Device);

    struct Case {
        const char* Key;
        int Icon;
        int ExtraIcon;
    };
    const Case cases[] = {
        {"MachineNameNB", IL16.Position(u"Unknown16"_qs), blank}, // no extra icon of its own
        {"NBBrand", IL16.Position(u"Intel"_qs), blank},           // the flag is of list 3
        {"NBIP", blank, blank},                                   // pipes are of list 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(Pane.CellIcon(c.Key, u"DEGData"_qs), c.Icon);
        EXPECT_EQ(Pane.CellExtraIcon(c.Key, u"DEGData"_qs), c.ExtraIcon);
    }
}

TEST_F(DetailPaneTest, BrowserColumnVisibilityIsFollowedAtEveryFill)
{
    Browser.SetColVisible(u"NBIP"_qs, false);
    Fill(Device);
    EXPECT_FALSE(Shown(u"NBIP"_qs));

    Browser.SetColVisible(u"NBIP"_qs, true);
    Fill(Device);
    EXPECT_TRUE(Shown(u"NBIP"_qs));

    // Hidden when the pane was built: no row, whatever the browser shows later.
    Browser.SetColVisible(u"NBPingDateTime"_qs, true);
    // Refilling must not add the NBPingDateTime row, so the count stays put.
    const int rows = Pane.RowCount();
    Fill(Device);
    EXPECT_EQ(Pane.RowIndex(u"NBPingDateTime"_qs), 0);
    EXPECT_EQ(Pane.RowCount(), rows);
}

TEST_F(DetailPaneTest, FillingAGroupRowShowsItsCaptionAndHidesTheDeviceValues)
{
    Fill(Device);
    // The device's values must not survive into the group's fill; those rows are hidden instead.
    Fill(Group);
    EXPECT_EQ(Pane.CellText(u"MachineNameNB"_qs, u"DEGData"_qs), u"10.0.0.x (1 device)");
    EXPECT_FALSE(Shown(u"NBIP"_qs));
    EXPECT_FALSE(Shown(u"NBPingMS"_qs));
}

TEST_F(DetailPaneTest, FillReleasesEveryRedrawSuspensionAndShowsThePane)
{
    // Two suspensions held before the fill; one EndUpdate per fill would leave one behind.
    Pane.BeginUpdate();
    Pane.BeginUpdate();
    Fill(Device);
    EXPECT_EQ(Pane.BeginUpdateCount(), 0);
    EXPECT_TRUE(Pane.Visible());
}
