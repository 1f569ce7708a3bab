/*
 * Checks NetBrowserRows::AddIP and AddScanSourceGroupRow on a grid set up with the
 * NetBrowserColumns columns and a keyed list of plain pictures. Device rows are keyed by "*" plus
 * the address and hang under a group row keyed by the address prefix. Each test adds rows and then
 * reads back cell text, values, icons, colours, expansion and the group caption. AddIP returns the
 * device row's index, and that index is passed to the cell getters that take a row number.
 */
#include "browser/DeviceRows.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"
#include "core/DiscoveryRecord.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {


class AddIPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pictures are named so that later checks can compare icon positions: Intel matches a
        // vendor name, FadedHorzLine16 stands for an unknown vendor, and Ethernet16 is the extra
        // icon of a scan-source group.
        AddPlainPictures(Icons, {"Unknown16", "FadedHorzLine16", "Intel", "Ethernet16"});
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {GridImagesOf(Icons), {}, {}});
    }
    // A discovery record with a 64 TTL, which the first test expects to see in the NBPingTTL cell.
    static DiscoveryRecord Record(const QString& vendor)
    {
        DiscoveryRecord r;
        r.ReplyMs = 2;
        r.ReplyTTL = 64;
        r.MAC = u"00-1B-21-0A-0B-0C"_qs;
        r.MACVendor = vendor;
        r.Tries = std::int16_t{1};
        return r;
    }
    QString Text(const QString& row, const QString& col) { return Browser.CellText(row, col).value_or(u"<none>"_qs); }

    KeyedImageList Icons{QSize(16, 16)};
    Grid Browser;
};

} // namespace

TEST_F(AddIPTest, TheFirstDeviceMakesItsGroup)
{
    const int row = NetBrowserRows::AddIP(Browser, u"*192.168.1.20"_qs, u"192.168.1."_qs, u"192.168.1.20"_qs, true, Record(u"Intel"_qs));
    // On an empty grid the group row takes row 1, so the first device row is row 2.
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(Browser.RowExpanded(u"192.168.1."_qs));
    // The caption is the prefix plus "x", followed by the device count.
    EXPECT_EQ(Text(u"192.168.1."_qs, u"MachineNameNB"_qs), u"192.168.1.x (1 device)");
    EXPECT_EQ(Text(u"*192.168.1.20"_qs, u"MachineNameNB"_qs), u"192.168.1.20");
    EXPECT_EQ(Browser.CellIcon(row, u"MachineNameNB"_qs), Icons.Position(u"Unknown16"_qs));
    EXPECT_EQ(Browser.CellExtraIcon(row, u"MachineNameNB"_qs), Icons.Position(u"Unknown16"_qs));
    EXPECT_EQ(Text(u"*192.168.1.20"_qs, u"NBStat"_qs), u"*");
    EXPECT_EQ(Browser.CellValue(row, u"NBPingTTL"_qs), Value(std::int32_t{64}));
    EXPECT_EQ(Text(u"*192.168.1.20"_qs, u"NBBrand"_qs), u"Intel");
    EXPECT_EQ(Browser.CellIcon(row, u"NBBrand"_qs), Icons.Position(u"Intel"_qs));
    EXPECT_EQ(Text(u"*192.168.1.20"_qs, u"NBScanStat"_qs), u"Queued to scan");
    EXPECT_EQ(Browser.CellForeColor(row, u"MachineNameNB"_qs), QColor(75, 115, 180));
}

// Re-adding a known key with no record refreshes the row instead of duplicating it.
TEST_F(AddIPTest, ARefreshKeepsTheRowItsNameAndTheUnpingableCount)
{
    NetBrowserRows::AddIP(Browser, u"*10.0.0.5"_qs, u"10.0.0."_qs, u"10.0.0.5"_qs, false, Record(u"Intel"_qs));
    Browser.SetCellValue(u"*10.0.0.5"_qs, u"MachineNameNB"_qs, Value(u"printer"_qs));
    DeviceRows::ShowGroupUnpingable(Browser, u"10.0.0."_qs, 2); // two found by presence only
    const int row = NetBrowserRows::AddIP(Browser, u"*10.0.0.5"_qs, u"10.0.0."_qs, u"10.0.0.5"_qs, false, std::nullopt);
    // Only the group row and the one device row exist, so no second row was made for the key.
    EXPECT_EQ(Browser.RowCount(), 2);
    EXPECT_EQ(Text(u"*10.0.0.5"_qs, u"MachineNameNB"_qs), u"printer");
    // A null record leaves the vendor cell as the first call wrote it.
    EXPECT_EQ(Text(u"*10.0.0.5"_qs, u"NBBrand"_qs), u"Intel"); // no record: kept
    EXPECT_EQ(Text(u"10.0.0."_qs, u"MachineNameNB"_qs), u"10.0.0.x (1 device, 2 unpingable)");
    // The refresh passes false and no record, and the scan status ends empty.
    EXPECT_EQ(Text(u"*10.0.0.5"_qs, u"NBScanStat"_qs), u"");
    EXPECT_EQ(row, 2);
}

// A device joining a group keeps the unpingable count the group holds, whatever the group row's
// presence cell shows.
TEST_F(AddIPTest, TheCaptionKeepsTheGroupsUnpingableCount)
{
    // The group's presence cell is overwritten with each kind of value: empty, numeric text,
    // double, zero, Boolean and plain text. The caption must not take its unpingable count from
    // any of them.
    const Value shown[] = {Value(), Value(u"7"_qs), Value(5.0), Value(std::int32_t{0}), Value(true), Value(u"x"_qs)};
    for (const Value& groupPresence : shown) {
        // Each case starts from a fresh grid, so counts from one case do not carry into the next.
        Grid browser;
        NetBrowserColumns::InitNetBrowserGrid(browser, false, {GridImagesOf(Icons), {}, {}});
        for (const char16_t* host : {u"10.0.0.5", u"10.0.0.6", u"10.0.0.7"})
            NetBrowserRows::AddIP(browser, NetBrowserRows::DeviceRowKey(QString::fromUtf16(host)), u"10.0.0."_qs,
                                  QString::fromUtf16(host), false, std::nullopt);
        DeviceRows::ShowGroupUnpingable(browser, u"10.0.0."_qs, 2);
        browser.SetCellValue(u"10.0.0."_qs, u"NBOn"_qs, groupPresence);

        // This fourth device joins the three added above, so the caption must read 4 devices.
        NetBrowserRows::AddIP(browser, NetBrowserRows::DeviceRowKey(u"10.0.0.8"_qs), u"10.0.0."_qs, u"10.0.0.8"_qs,
                              true, std::nullopt);
        EXPECT_EQ(browser.CellText(u"10.0.0."_qs, u"MachineNameNB"_qs).value_or(QString()),
                  u"10.0.0.x (4 devices, 2 unpingable)")
            << groupPresence.ToText().toStdString();
    }
}

// "Nobody Inc" has no picture of its own name, so the brand cell falls back to the faded line.
TEST_F(AddIPTest, AnUnknownVendorKeepsTheFadedLine)
{
    const int row = NetBrowserRows::AddIP(Browser, u"*10.0.0.6"_qs, u"10.0.0."_qs, u"10.0.0.6"_qs, false, Record(u"Nobody Inc"_qs));
    EXPECT_EQ(Browser.CellIcon(row, u"NBBrand"_qs), Icons.Position(u"FadedHorzLine16"_qs));
}

TEST_F(AddIPTest, TheGroupCaptionIsWrittenEvenWhenTheRowCannotBeMade)
{
    // The grid keys no row by the empty text, so no device row answers to this key: every write to
    // it fails and the caption is still rewritten.
    const int row = NetBrowserRows::AddIP(Browser, QString(), u"10.0.0."_qs, u"10.0.0.7"_qs, true, Record(u"Intel"_qs));
    // 0 is the index returned when no row exists.
    EXPECT_EQ(row, 0);
    EXPECT_EQ(Browser.RowIndex(QString()), 0);
    // Only the start is checked, because the count part is not pinned down for this case.
    EXPECT_TRUE(Text(u"10.0.0."_qs, u"MachineNameNB"_qs).startsWith(u"10.0.0.x ("));
}

// The group row of a network that became a scan source, and what it leaves alone.
TEST_F(AddIPTest, AScanSourceGroupRowIsAddedOnceWithItsStatus)
{
    struct Case {
        const char16_t* Prefix;
        const char16_t* Status;
        bool Added;
        const char16_t* StatusShown;
    };
    // The cases share one grid and run in order, so the second case meets the group that the first
    // case added.
    const Case cases[] = {
        {u"192.168.1.", u"Imported", true, u"Imported"},
        {u"192.168.1.", u"User-added range", false, u"Imported"}, // known: unchanged
        {u"10.0.0.", u"", true, u""},                              // an empty status writes nothing
    };
    for (const Case& c : cases) {
        const QString prefix = QString::fromUtf16(c.Prefix);
        SCOPED_TRACE(prefix.toStdString() + " " + QString::fromUtf16(c.Status).toStdString());
        // The return value says whether a new group row was added.
        EXPECT_EQ(NetBrowserRows::AddScanSourceGroupRow(Browser, prefix, QString::fromUtf16(c.Status)), c.Added);
        EXPECT_EQ(Browser.RowLevel(prefix), 0);
        EXPECT_FALSE(Browser.RowExpanded(prefix));
        // A scan-source group row shows as a collapsed top-level row whose caption has no count.
        EXPECT_TRUE(Browser.RowHasChildren(prefix)); // the expander shows before any device row exists
        EXPECT_EQ(Text(prefix, u"MachineNameNB"_qs), prefix + u'x');
        EXPECT_EQ(Browser.CellExtraIcon(prefix, u"MachineNameNB"_qs), Icons.Position(u"Ethernet16"_qs));
        EXPECT_EQ(Text(prefix, u"NBScanStat"_qs), QString::fromUtf16(c.StatusShown));
    }
    // After the cases, the 192.168.1. status cell is checked to be bold and centred.
    EXPECT_EQ(Browser.CellFontFlags(u"192.168.1."_qs, u"NBScanStat"_qs), GridFontBold);
    EXPECT_EQ(Browser.CellStyle(u"192.168.1."_qs, u"NBScanStat"_qs)->AlignH, GridAlignH::Center);

    // A group that a device made first keeps its expansion and icons; AddIP only rewrites its caption.
    NetBrowserRows::AddIP(Browser, u"*172.16.0.9"_qs, u"172.16.0."_qs, u"172.16.0.9"_qs, false, std::nullopt);
    // This group was made by a device, so false comes back and the status stays empty.
    EXPECT_FALSE(NetBrowserRows::AddScanSourceGroupRow(Browser, u"172.16.0."_qs, u"Imported"_qs));
    EXPECT_TRUE(Browser.RowExpanded(u"172.16.0."_qs));
    // 0 means the row has no extra icon.
    EXPECT_EQ(Browser.CellExtraIcon(u"172.16.0."_qs, u"MachineNameNB"_qs), 0);
    EXPECT_EQ(Text(u"172.16.0."_qs, u"NBScanStat"_qs), u"");
    // A device joining a scan-source group leaves the group collapsed and keeps its Ethernet icon,
    // while the caption gains a count.
    NetBrowserRows::AddIP(Browser, u"*192.168.1.4"_qs, u"192.168.1."_qs, u"192.168.1.4"_qs, false, std::nullopt);
    EXPECT_FALSE(Browser.RowExpanded(u"192.168.1."_qs));
    EXPECT_EQ(Browser.CellExtraIcon(u"192.168.1."_qs, u"MachineNameNB"_qs), Icons.Position(u"Ethernet16"_qs));
    EXPECT_EQ(Text(u"192.168.1."_qs, u"MachineNameNB"_qs), u"192.168.1.x (1 device)");
}
