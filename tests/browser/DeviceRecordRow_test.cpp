/*
 * Tests for DeviceRecordRow, which writes a device record's facts and presence into a browser row.
 * BrowserRows builds a start-up browser with devices 20, 21 and 22 under group "192.168.1.", and
 * Device finds a device's row by its device key. The tests check that each fact reaches a column,
 * that each presence state reads back unchanged, and how the group counts devices alive without
 * ping.
 */
#include "browser/DeviceRecordRow.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "platform/grid/Grid.h"

#include <gtest/gtest.h>

namespace {

using DeviceRecordRow::Fact;
using StatusIcons::NBOnState;

const QString Group = u"192.168.1."_qs;

struct BrowserRows {
    Grid Browser;
    BrowserRows()
    {
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {});
        for (const char* host : {"20", "21", "22"}) {
            const QString ip = Group + QString::fromLatin1(host);
            NetBrowserRows::AddIP(Browser, NetBrowserRows::DeviceRowKey(ip), Group, ip, false, std::nullopt);
        }
    }
    int Device(const char* host) const
    {
        return Browser.RowIndex(NetBrowserRows::DeviceRowKey(Group + QString::fromLatin1(host)));
    }
};

} // namespace

// A fact whose column the browser lacks would be dropped without a word on every record.
TEST(DeviceRecordRow, EveryFactHasItsColumnInTheBrowser)
{
    BrowserRows rows;
    // Walks the integer values 0 through EstimatedHops, so it relies on Fact being numbered
    // without gaps from 0.
    for (int f = 0; f <= static_cast<int>(Fact::EstimatedHops); ++f)
        EXPECT_TRUE(DeviceRecordRow::ShowFact(rows.Browser, rows.Device("20"), static_cast<Fact>(f), Value(u"x"_qs)))
            << "fact " << f;
}

// Each presence a record leads to reads back as that state, which picks the status icon and the
// group's counts.
TEST(DeviceRecordRow, PresenceReadsBackAsItsState)
{
    const NBOnState states[] = {NBOnState::Offline, NBOnState::Online, NBOnState::PresenceFound,
                                NBOnState::PresenceFoundNoTTL, NBOnState::Aborted, NBOnState::Phantom,
                                NBOnState::Checking};
    BrowserRows rows;
    for (const NBOnState state : states) {
        DeviceRecordRow::ShowPresence(rows.Browser, rows.Device("20"), state);
        // A missing cell reads as an empty Value, which would not classify as the state just
        // written.
        EXPECT_EQ(StatusIcons::ClassifyNBOn(rows.Browser.CellValue(rows.Device("20"), NetBrowserColumns::Key::Presence)
                                                .value_or(Value())),
                  state)
            << int(state);
    }
}

TEST(DeviceRecordRow, OnlyDevicesAliveWithoutPingCountAsUnpingable)
{
    BrowserRows rows;
    DeviceRecordRow::ShowPresence(rows.Browser, rows.Device("20"), NBOnState::PresenceFound);
    DeviceRecordRow::ShowPresence(rows.Browser, rows.Device("21"), NBOnState::PresenceFoundNoTTL);
    DeviceRecordRow::ShowPresence(rows.Browser, rows.Device("22"), NBOnState::Online);
    // Devices 20 and 21 count; 22, plainly online, does not, giving 2.
    EXPECT_EQ(DeviceRecordRow::CountUnpingable(rows.Browser, rows.Browser.RowIndex(Group)), 2);
    EXPECT_FALSE(DeviceRecordRow::IsUnpingable(rows.Browser, rows.Device("22")));
}
