#include "browser/NetBrowser.h"
#include "engine/ScanSources.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

class ScanSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPlainPictures(Icons, {"Ethernet16", "FolderClosed16", "FolderOpen16", "StartIP16", "EndIP16", "Broom16",
                                 "Radar16", "Ruby16", "UserOnline16", "UserOffline16"});
        ScanSources::InitSourcesGrid(Sources);
        Sources.SetImageList(ScanSources::IconList16, GridImagesOf(Icons));
        Browser.AddCol(u"MachineNameNB"_qs);
        Browser.AddCol(u"NBScanStat"_qs);
        Browser.SetImageList(ScanSources::IconList16, GridImagesOf(Icons));
    }
    ScanSources::Targets Targets() { return {Sources, BrowserRows}; }
    QString Text(Grid& g, const QString& row, const QString& col) { return g.CellText(row, col).value_or(u"<none>"_qs); }

    KeyedImageList Icons{QSize(16, 16)};
    Grid Sources;
    NetBrowser BrowserRows;
    Grid& Browser = BrowserRows.ViewModel();
};

} // namespace

TEST_F(ScanSourcesTest, AnAddressBecomesItsNetworksTreeAndBrowserGroup)
{
    ScanSources::AddScanSource(Targets(), u"192.168.1.77"_qs, u"Imported"_qs);
    const QString p = u"192.168.1."_qs;
    ASSERT_EQ(Sources.RowCount(), 7);
    EXPECT_EQ(Sources.RowIndex(p), 1);
    EXPECT_FALSE(Sources.RowExpanded(p));
    EXPECT_TRUE(Sources.RowHasChildren(p));
    EXPECT_EQ(Text(Sources, p, u"TreeColSG"_qs), u"192.168.1.x");
    EXPECT_EQ(Sources.CellFontFlags(p, u"TreeColSG"_qs), GridFontBold);
    EXPECT_EQ(Sources.CellIcon(p, u"TreeColSG"_qs), Icons.Position(u"Ethernet16"_qs));
    EXPECT_EQ(Sources.CellExtraIcon(p, u"TreeColSG"_qs), Icons.Position(u"FolderClosed16"_qs));
    EXPECT_EQ(Text(Sources, p + u"SGStartIP"_qs, u"Column2SG"_qs), u"192.168.1.1");
    EXPECT_EQ(Text(Sources, p + u"SGEndIP"_qs, u"Column2SG"_qs), u"192.168.1.254");
    EXPECT_EQ(Text(Sources, p + u"SGEndIP"_qs, u"StatusSG"_qs), u"(Total: 254)");
    EXPECT_EQ(Text(Sources, p + u"SGThreads"_qs, u"Column2SG"_qs), u"0");
    EXPECT_EQ(Text(Sources, p + u"SGPingSweep"_qs, u"TreeColSG"_qs), u"Ping Discovery");
    EXPECT_EQ(Sources.RowParent(p + u"SGThreads"_qs), 1);

    ASSERT_EQ(Browser.RowCount(), 1);
    EXPECT_EQ(BrowserRows.DeviceCount(), 0) << "a group row is no device";
    EXPECT_FALSE(Browser.RowExpanded(p));
    EXPECT_TRUE(Browser.RowHasChildren(p)); // the expander shows before any device row exists
    EXPECT_EQ(Text(Browser, p, u"MachineNameNB"_qs), u"192.168.1.x");
    EXPECT_EQ(Text(Browser, p, u"NBScanStat"_qs), u"Imported");
    EXPECT_EQ(Browser.CellFontFlags(p, u"NBScanStat"_qs), GridFontBold);
}

TEST_F(ScanSourcesTest, WhatIsIgnored)
{
    struct Case {
        const char16_t* Address;
        int SourceRows;
    };
    const Case cases[] = {
        {u"127.0.0.1", 0},  // our own loopback network
        {u"not.an.address", 0},
        {u"", 0},
        {u"127.1.2.3", 7},  // other loopback networks are accepted
        {u"127.1.2.99", 7}, // a second address of a known network changes nothing
    };
    for (const Case& c : cases) {
        ScanSources::AddScanSource(Targets(), QString::fromUtf16(c.Address), u"User-added range"_qs);
        EXPECT_EQ(Sources.RowCount(), c.SourceRows) << QString::fromUtf16(c.Address).toStdString();
    }
    EXPECT_EQ(Browser.RowCount(), 1) << "one group row";
}

TEST_F(ScanSourcesTest, AnExistingBrowserGroupKeepsItsStatusAndCount)
{
    Browser.AddRow(u"10.0.0."_qs);
    ScanSources::AddScanSource(Targets(), u"10.0.0.5"_qs, u"Expand to Scan"_qs);
    EXPECT_EQ(Sources.RowCount(), 7);
    EXPECT_EQ(Browser.RowCount(), 1) << "no second group row";
    EXPECT_EQ(Text(Browser, u"10.0.0."_qs, u"NBScanStat"_qs), u"");
    ScanSources::AddScanSource(Targets(), u"10.0.1.5"_qs, QString());
    EXPECT_EQ(Text(Browser, u"10.0.1."_qs, u"NBScanStat"_qs), u""); // an empty status writes nothing
}

TEST_F(ScanSourcesTest, DevicesMayOnlyAddPrivateAndLinkLocalNetworks)
{
    struct Case {
        const char16_t* Address;
        bool Accepted;
    };
    const Case cases[] = {
        {u"10.1.2.3", true},       {u"172.16.0.1", true},   {u"172.31.255.254", true}, {u"192.168.7.1", true},
        {u"169.254.10.20", true},  {u"8.8.8.8", false},     {u"172.32.0.1", false},    {u"127.0.1.1", false},
        {u"224.0.0.251", false},   {u"255.255.255.255", false}, {u"0.0.0.0", false},   {u"10.0.256", false},
        {u"0x0A.1.2.3", false},    {u"010.1.2.3", false},   {u"10.1.2.3 ", false},     {u"", false},
        {u"10.1.2.3\n", false},   {u"169.255.0.1", false}, {u"192.168.1.256", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanSources::IsAutoDetectableAddress(QString::fromUtf16(c.Address)), c.Accepted)
            << QString::fromUtf16(c.Address).toStdString();

    ScanSources::AddAutoDetectedGroups(Targets(), Value(), u"x"_qs); // not an array
    ScanSources::AddAutoDetectedGroups(Targets(), Value(ValueArray()), u"x"_qs); // never sized
    EXPECT_EQ(Sources.RowCount(), 0);
    ValueArray list = ValueArray::Sized(0, 3);
    list.Items = {Value(u""_qs), Value(u"8.8.8.8"_qs), Value(u"192.168.50.2"_qs), Value(u"10.9.9.9"_qs)};
    ScanSources::AddAutoDetectedGroups(Targets(), Value(list), u"Auto-detected from 192.168.1.5"_qs);
    EXPECT_EQ(Sources.RowIndex(u"192.168.50."_qs), 1);
    EXPECT_EQ(Sources.RowIndex(u"10.9.9."_qs), 8);
    EXPECT_EQ(Sources.RowIndex(u"8.8.8."_qs), 0);
    EXPECT_EQ(Text(Browser, u"10.9.9."_qs, u"NBScanStat"_qs), u"Auto-detected from 192.168.1.5");
}

// One device's word adds only a few networks: a host that reports a long list of addresses (a
// router with many interfaces, or one that lies) cannot queue up the whole private address space.
TEST_F(ScanSourcesTest, OneDeviceAddsAtMostAFewNewNetworks)
{
    ScanSources::AddScanSource(Targets(), u"192.168.1.5"_qs, QString());
    const int before = Sources.RowCount();
    const int perNetwork = before; // the first network's tree
    ValueArray list = ValueArray::Sized(0, 12);
    list.Items[0] = Value(u"192.168.1.5"_qs); // its own network, known already
    for (int i = 1; i <= 10; ++i)
        list.Items[std::size_t(i)] = Value(u"10.20.%1.1"_qs.arg(i));
    list.Items[11] = Value(u"10.20.1.9"_qs); // a network it named before, no new one
    ScanSources::AddAutoDetectedGroups(Targets(), Value(list), u"Auto-detected from 192.168.1.5"_qs);
    const int added = (Sources.RowCount() - before) / perNetwork;
    EXPECT_EQ(added, ScanSources::MaxAutoDetectedNetworks);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Sources.RowIndex(u"10.20.%1."_qs.arg(i)) > 0, i <= ScanSources::MaxAutoDetectedNetworks) << i;

    // The bound is per device: the next one adds its own few.
    ValueArray next = ValueArray::Sized(0, 1);
    next.Items = {Value(u"172.16.9.1"_qs), Value(QString())};
    ScanSources::AddAutoDetectedGroups(Targets(), Value(next), u"Auto-detected from 192.168.1.6"_qs);
    EXPECT_GT(Sources.RowIndex(u"172.16.9."_qs), 0);
}

TEST_F(ScanSourcesTest, ExpandingSwitchesTheFolderIcon)
{
    ScanSources::AddScanSource(Targets(), u"192.168.1.77"_qs, QString());
    ScanSources::SourcesGrid_AfterRowCollapseExpand(Sources, 1, true);
    EXPECT_EQ(Sources.CellExtraIcon(1, u"TreeColSG"_qs), Icons.Position(u"FolderOpen16"_qs));
    ScanSources::SourcesGrid_AfterRowCollapseExpand(Sources, 1, false);
    EXPECT_EQ(Sources.CellExtraIcon(1, u"TreeColSG"_qs), Icons.Position(u"FolderClosed16"_qs));
}

TEST_F(ScanSourcesTest, TheLastColumnFillsWhatTheViewLeaves)
{
    ScanSources::AddScanSource(Targets(), u"192.168.1.77"_qs, QString());
    const QString total = u"192.168.1.SGEndIP"_qs;
    const auto width = [this](const char16_t* col) { return Sources.ColWidth(QString::fromUtf16(col)); };
    // Expanding refits the first two columns; the view below is wide enough for "(Total: 254)".
    ScanSources::SourcesGrid_AfterRowCollapseExpand(Sources, 1, true, 1000);
    const int fitted = width(u"TreeColSG") + width(u"Column2SG");
    const int needed = Sources.MeasureCell(total, u"StatusSG"_qs);
    ASSERT_GT(needed, 0);

    struct Case {
        int ViewWidth;
        int StatusWidth;
        int AfterGrowing; // the pane 20 pixels wider
    };
    const Case cases[] = {
        {fitted + needed + 40, needed + 40, needed + 60}, // the status column takes the rest
        {fitted + needed, needed, needed + 20},           // just enough for the total
        {fitted + 10, 10, 30},                            // a narrow pane cuts the text
        {fitted - 10, 0, 10},                             // never below its minimum width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ViewWidth);
        ScanSources::SourcesGrid_AfterRowCollapseExpand(Sources, 1, true, c.ViewWidth);
        EXPECT_EQ(width(u"TreeColSG") + width(u"Column2SG"), fitted);
        EXPECT_EQ(width(u"StatusSG"), c.StatusWidth);
        ScanSources::FillLastColumn(Sources, c.ViewWidth + 20);
        EXPECT_EQ(width(u"StatusSG"), c.AfterGrowing);
    }

    // No view yet: the widths stay as they are.
    ScanSources::FillLastColumn(Sources, 400);
    const int before = width(u"StatusSG");
    ScanSources::FillLastColumn(Sources, 0);
    ScanSources::SourcesGrid_AfterRowCollapseExpand(Sources, 1, false);
    EXPECT_EQ(width(u"StatusSG"), before);
}

TEST_F(ScanSourcesTest, SizingTheCaptionColumnResizesTheLastOne)
{
    ScanSources::AddScanSource(Targets(), u"192.168.1.77"_qs, QString());
    const int value = Sources.ColWidth(u"Column2SG"_qs);
    const int status = Sources.ColWidth(u"StatusSG"_qs);
    // The view reports the new width before the grid has it.
    ScanSources::SourcesGrid_ColWidthChanging(Sources, 1, 150, 500);
    EXPECT_EQ(Sources.ColWidth(u"StatusSG"_qs), 500 - 150 - value);
    // Sizing the value column leaves the last one alone.
    ScanSources::SourcesGrid_ColWidthChanging(Sources, 2, 60, 300);
    EXPECT_EQ(Sources.ColWidth(u"StatusSG"_qs), 500 - 150 - value);
    EXPECT_NE(status, 500 - 150 - value);
}
