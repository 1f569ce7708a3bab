#include "browser/DeviceRows.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "browser/StatusIcons.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <gtest/gtest.h>

namespace {

namespace Key = NetBrowserColumns::Key;

const QString Group = u"192.168.1."_qs;

class DeviceRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPlainPictures(Icons, {"Unknown16", "FadedHorzLine16", "PBar00", "PBar100Fade"});
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {GridImagesOf(Icons), {}, {}});
        for (const char* host : {"20", "21"}) {
            const QString ip = Group + QString::fromLatin1(host);
            NetBrowserRows::AddIP(Browser, NetBrowserRows::DeviceRowKey(ip), Group, ip, false, std::nullopt);
        }
    }
    QString Text(const QString& row, const QString& col) { return Browser.CellText(row, col).value_or(u"<none>"_qs); }

    KeyedImageList Icons{QSize(16, 16)};
    Grid Browser;
};

} // namespace

// The caption is built from the count held in the group row, and a count that goes back to nought
// rewrites it without the unpingable part.
TEST_F(DeviceRowsTest, GroupCaptionFollowsTheUnpingableCount)
{
    const struct {
        int Unpingable;
        const char* Caption;
    } cases[] = {
        {1, "192.168.1.x (2 devices, 1 unpingable)"},
        {2, "192.168.1.x (2 devices, 2 unpingable)"},
        {0, "192.168.1.x (2 devices)"},
    };
    for (const auto& c : cases) {
        DeviceRows::ShowGroupUnpingable(Browser, Browser.RowIndex(Group), c.Unpingable);
        EXPECT_EQ(Text(Group, Key::DeviceName), QString::fromLatin1(c.Caption)) << c.Unpingable;
    }
}

// The group's presence cell shows the count the group holds, written when the count changes and
// never read back: what it shows before is no count.
TEST_F(DeviceRowsTest, TheGroupsPresenceCellShowsTheCountItHolds)
{
    const struct {
        Value Before;
        int Unpingable;
        Value After;
        const char* Caption;
    } steps[] = {
        {Value(), 0, Value(), "192.168.1.x (2 devices)"}, // blank until first counted
        {Value(u"1 "_qs), 1, Value(1.0), "192.168.1.x (2 devices, 1 unpingable)"},
        {Value(u"x"_qs), 2, Value(2.0), "192.168.1.x (2 devices, 2 unpingable)"},
        {Value(2.0), 0, Value(0.0), "192.168.1.x (2 devices)"},
    };
    for (const auto& s : steps) {
        Browser.SetCellValue(Group, Key::Presence, s.Before);
        DeviceRows::ShowGroupUnpingable(Browser, Group, s.Unpingable);
        EXPECT_EQ(DeviceRows::GroupUnpingable(Browser, Group), s.Unpingable);
        EXPECT_EQ(Browser.CellValue(Group, Key::Presence).value_or(Value()), s.After) << s.Before.ToText().toStdString();
        EXPECT_EQ(Text(Group, Key::DeviceName), QString::fromLatin1(s.Caption)) << s.Before.ToText().toStdString();
    }
}

TEST_F(DeviceRowsTest, GroupStatusesNeedTheGroupRow)
{
    EXPECT_TRUE(DeviceRows::ShowGroupQueued(Browser, Group));
    EXPECT_EQ(Text(Group, Key::ScanStatus), u"Queued"_qs);
    EXPECT_TRUE(DeviceRows::ShowGroupComplete(Browser, Group, Value(u"now"_qs)));
    EXPECT_EQ(Text(Group, Key::ScanStatus), u"Scan Complete"_qs);
    EXPECT_EQ(Text(Group, Key::RefreshTime), u"now"_qs);

    const int rows = Browser.RowCount();
    EXPECT_FALSE(DeviceRows::ShowGroupQueued(Browser, u"10.0.0."_qs));
    EXPECT_FALSE(DeviceRows::ShowGroupComplete(Browser, u"10.0.0."_qs, Value(u"now"_qs)));
    DeviceRows::ShowOffline(Browser, u"*10.0.0.5"_qs);
    EXPECT_EQ(Browser.RowCount(), rows);
}

// Only the row-level groups that still scan take the run's end status.
TEST_F(DeviceRowsTest, TheRunsEndReachesOnlyScanningGroups)
{
    const QString device = NetBrowserRows::DeviceRowKey(Group + u"20"_qs);
    DeviceRows::ShowScanPercent(Browser, Group, 40);
    DeviceRows::ShowScanPercent(Browser, device, 40);
    DeviceRows::EndScanningGroups(Browser, u"Scan Aborted"_qs);
    EXPECT_EQ(Text(Group, Key::ScanStatus), u"Scan Aborted"_qs);
    EXPECT_EQ(Text(device, Key::ScanStatus), u"Scanning - 40%"_qs);
}

// The run's end reaches a group that still waits for its turn, or whose sweep started no probe,
// as it does one that scans; a group that ended on its own keeps its word.
TEST_F(DeviceRowsTest, TheRunsEndReachesGroupsStillQueued)
{
    const struct {
        const char* Before;
        const char* After;
    } cases[] = {
        {"Queued", "Scan Stopped"},
        {"Scanning 192.168.1.20", "Scan Stopped"},
        {"Scan Complete", "Scan Complete"},
        {"", ""},
        {"Queued to scan", "Queued to scan"},
    };
    const QString device = NetBrowserRows::DeviceRowKey(Group + u"20"_qs);
    for (const auto& c : cases) {
        Browser.SetCellValue(Group, Key::ScanStatus, Value(QString::fromLatin1(c.Before)));
        DeviceRows::SetScanStatus(Browser, device, u"Queued"_qs);
        DeviceRows::EndScanningGroups(Browser, u"Scan Stopped"_qs);
        EXPECT_EQ(Text(Group, Key::ScanStatus).toStdString(), c.After) << c.Before;
        EXPECT_EQ(Text(device, Key::ScanStatus).toStdString(), "Queued") << "a device row is no group";
    }
}

// A dropped probe never ran: its row says "Aborted" and keeps what is known of the device. The
// sweep's answer makes it online; a host the sweep found only in the neighbour table is alive
// without answering pings, as a whole scan shows it, unless a probe said as much or found a
// phantom; otherwise a finished probe's word stays, and only what a probe under way or an abort
// left (which reads as a scan still in progress) becomes "not answering".
TEST_F(DeviceRowsTest, ADroppedProbesRowKeepsWhatIsKnownOfTheDevice)
{
    using DeviceRows::SweepFind;
    const SweepFind answered = SweepFind::PingAnswer;
    const SweepFind silent = SweepFind::Nothing;
    const SweepFind neighbour = SweepFind::NeighbourEntry;
    const struct {
        const char* What;
        Value Before;
        SweepFind Found;
        Value After;
    } cases[] = {
        {"never written, answered", Value(), answered, Value(true)},
        {"never written, silent", Value(), silent, Value(false)},
        {"never written, in the neighbour table", Value(), neighbour, Value(u"1"_qs)},
        {"a probe's start, answered", Value(QString()), answered, Value(true)},
        {"a probe's start, silent", Value(QString()), silent, Value(false)},
        {"a probe's start, in the neighbour table", Value(QString()), neighbour, Value(u"1"_qs)},
        {"aborted before, answered", Value(std::int16_t{3}), answered, Value(true)},
        {"aborted before, silent", Value(std::int16_t{3}), silent, Value(false)},
        {"aborted before, in the neighbour table", Value(std::int16_t{3}), neighbour, Value(u"1"_qs)},
        {"online before, silent", Value(true), silent, Value(true)},
        {"online before, in the neighbour table", Value(true), neighbour, Value(u"1"_qs)},
        {"offline before, answered", Value(false), answered, Value(true)},
        {"offline before, silent", Value(false), silent, Value(false)},
        {"offline before, in the neighbour table", Value(false), neighbour, Value(u"1"_qs)},
        {"hidden before, silent", Value(u"1"_qs), silent, Value(u"1"_qs)},
        {"hidden without a TTL before, silent", Value(u"2"_qs), silent, Value(u"2"_qs)},
        {"hidden without a TTL before, in the neighbour table", Value(u"2"_qs), neighbour, Value(u"2"_qs)},
        {"a phantom before, silent", Value(u"4"_qs), silent, Value(u"4"_qs)},
        {"a phantom before, in the neighbour table", Value(u"4"_qs), neighbour, Value(u"4"_qs)},
    };
    const QString device = NetBrowserRows::DeviceRowKey(Group + u"20"_qs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Browser.SetCellValue(device, Key::ScanStatus, Value(u"Queued to scan"_qs));
        Browser.SetCellValue(device, Key::Presence, c.Before);
        DeviceRows::ShowProbeDropped(Browser, device, c.Found);
        EXPECT_EQ(Text(device, Key::ScanStatus).toStdString(), "Aborted");
        const Value after = Browser.CellValue(device, Key::Presence).value_or(Value());
        EXPECT_EQ(StatusIcons::ClassifyNBOn(after), StatusIcons::ClassifyNBOn(c.After));
        EXPECT_EQ(after.ToText().toStdString(), c.After.ToText().toStdString());
    }
    const int rows = Browser.RowCount();
    DeviceRows::ShowProbeDropped(Browser, u"*10.0.0.5"_qs, answered);
    EXPECT_EQ(Browser.RowCount(), rows);
}

TEST_F(DeviceRowsTest, TheUnpingableMarkIsAddedOnce)
{
    const QString device = NetBrowserRows::DeviceRowKey(Group + u"21"_qs);
    DeviceRows::MarkAliveWithoutPing(Browser, device);
    DeviceRows::MarkAliveWithoutPing(Browser, device);
    EXPECT_EQ(Text(device, Key::DeviceName), u"192.168.1.21 (unpingable?)"_qs);
    EXPECT_EQ(Text(device, Key::Presence), u"1"_qs);
}
