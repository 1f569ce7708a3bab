// Taking in the scanner sweep's holding tables: which rows become devices, presence checks or
// nothing, what the maps and the legend show, and how the waiting flags follow the tables.

#include "results/DiscoveryIntake.h"

#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "core/IP_Addresses.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Count = SweepLegend::Count;
using EngineTestNames::A; // the group the IP map shows
using EngineTestNames::B;

// The sweep map colours for a reply, an ARP-only address and a silent one; cells are compared with
// these exactly.
const QColor ReplyCell(200, 180, 65);
const QColor ArpCell(255, 125, 100);
const QColor SilentCell(120, 100, 90);
// Written into every row's date column and expected back in each task record.
const OleDate FoundAt(46000.25);

// A ping reply as the scanner's sweep reports it, group taken from the address unless given.
struct ReplyRow {
    // ReplyRow is one row of the reply table; Ms, TTL, MAC and vendor are copied into its record.
    QString Ip;
    std::int32_t Ms = 1;
    std::int32_t TTL = 64;
    QString MAC;
    QString Vendor;
    // A null Group lets GroupOf take the address's prefix; a non-null one replaces it, which the
    // row-check cases use to mismatch address and group.
    QString Group;
};
// A silent address as the end of the sweep reports it.
struct SilentRow {
    QString Ip;
    QString MAC;
    QString Vendor;
    QString Group;
};

// Recorded from a sweep of a small office /24 (A) and a lab /24 (B), in report order.
const std::vector<ReplyRow> RecordedReplies{
    {u"192.168.1.1"_qs, 1, 64, u"00-1B-21-0A-0B-01"_qs, u"Example Networks"_qs, {}},
    {u"192.168.1.13"_qs, 3, 128, u"00-1B-21-0A-0B-0D"_qs, u"Example Networks"_qs, {}},
    {u"192.168.1.2"_qs, 1, 64, u"3C-52-82-11-22-33"_qs, u"Sample Devices"_qs, {}},
    {u"10.0.0.21"_qs, 7, 255, QString(), QString(), {}},
    {u"192.168.1.8"_qs, 2, 64, u"00-1B-21-0A-0B-08"_qs, u"Example Networks"_qs, {}},
    {u"192.168.1.5"_qs, 12, 128, QString(), QString(), {}},
    {u"10.0.0.34"_qs, 4, 64, u"B8-27-EB-01-02-03"_qs, u"Board Makers"_qs, {}},
    {u"192.168.1.3"_qs, 1, 64, u"00-1B-21-0A-0B-03"_qs, u"Example Networks"_qs, {}},
};
// Eight silent addresses of group A, three with a MAC; taken in, they count as 3 ARP-only and 5
// Unresponsive.
const std::vector<SilentRow> RecordedSilent{
    {u"192.168.1.40"_qs, u"00-1B-21-0A-0B-28"_qs, u"Example Networks"_qs, {}},
    {u"192.168.1.41"_qs, QString(), QString(), {}},
    {u"192.168.1.42"_qs, u"3C-52-82-11-22-2A"_qs, u"Sample Devices"_qs, {}},
    {u"192.168.1.43"_qs, QString(), QString(), {}},
    {u"192.168.1.44"_qs, QString(), QString(), {}},
    {u"192.168.1.45"_qs, u"00-1B-21-0A-0B-2D"_qs, u"Example Networks"_qs, {}},
    {u"192.168.1.46"_qs, QString(), QString(), {}},
    {u"192.168.1.47"_qs, QString(), QString(), {}},
};

QString GroupOf(const QString& ip, const QString& given)
{
    // Only a null string falls back to the prefix, so a row can be given any group text on
    // purpose.
    return given.isNull() ? IP_Addresses::IPPrefixOf(ip) : given;
}

// The intake wired to an engine with fakes, the two holding tables and the window's cell maps.
struct Harness {
    EngineRig Rig;
    Grid DeadIPGrid;
    StatusCellGrids Cells;
    // Built from Rig, DeadIPGrid and Cells, so it must stay declared after them: members are
    // initialised in declaration order.
    DiscoveryIntake Intake{{Rig.Disc, DeadIPGrid, Rig.BrowserRows, Rig.Engine, Cells}};

    // Columns are laid out before any row is added, the cell maps are set up for a sweep, and A
    // becomes the current group.
    Harness()
    {
        MainWindowGrids::InitDiscGrid(Rig.Disc);
        MainWindowGrids::InitDeadIPGrid(DeadIPGrid);
        Cells.LayOutAtStartUp();
        Cells.ScannerSweepStarting();
        // The mini IP map paints only the current group, so only A's addresses can appear on it.
        State().CurrentGroupPrefix = A;
    }
    EngineState& State() { return EngineTestAccess::State(Rig.Engine); }

    // Appends rows and raises the flag, as the scanner's event handler does.
    void Append(const ReplyRow& r)
    {
        // Every reply gets one try, error 0 and the fixed date; the MAC date is set only when a
        // MAC is given.
        Grid& g = Rig.Disc;
        const int row = g.AddRow();
        g.SetCellValue(row, u"DGIP"_qs, Value(r.Ip));
        g.SetCellValue(row, u"DGMS"_qs, Value(r.Ms));
        g.SetCellValue(row, u"DGTRY"_qs, Value(std::int16_t{1}));
        g.SetCellValue(row, u"DGDATE"_qs, Value(FoundAt));
        g.SetCellValue(row, u"DGERR"_qs, Value(std::int16_t{0}));
        g.SetCellValue(row, u"DGTTL"_qs, Value(r.TTL));
        g.SetCellValue(row, u"DGPAR"_qs, Value(GroupOf(r.Ip, r.Group)));
        g.SetCellValue(row, u"DGMAC"_qs, Value(r.MAC));
        g.SetCellValue(row, u"DGMACVEND"_qs, Value(r.Vendor));
        g.SetCellValue(row, u"DGMACDATE"_qs, Value(r.MAC.isEmpty() ? QString() : u"2009-04-01"_qs));
        // Raises the reply flag and keeps the silent flag as it was, so appending never hides a
        // waiting silent table.
        Intake.SetWaiting(true, Intake.SilentWaiting());
    }
    void Append(const SilentRow& r)
    {
        Grid& g = DeadIPGrid;
        const int row = g.AddRow();
        g.SetCellValue(row, u"DEDIP"_qs, Value(r.Ip));
        g.SetCellValue(row, u"DEDMAC"_qs, Value(r.MAC));
        g.SetCellValue(row, u"DEDDATE"_qs, Value(FoundAt));
        g.SetCellValue(row, u"DEDMACVEND"_qs, Value(r.Vendor));
        g.SetCellValue(row, u"DEDMACDATE"_qs, Value(r.MAC.isEmpty() ? QString() : u"2009-04-01"_qs));
        g.SetCellValue(row, u"DEDPAR"_qs, Value(GroupOf(r.Ip, r.Group)));
        // The mirror of the reply case: raises the silent flag and keeps the reply flag.
        Intake.SetWaiting(Intake.RepliesWaiting(), true);
    }
    template <class Row>
    void AppendAll(const std::vector<Row>& rows)
    {
        for (const Row& r : rows)
            Append(r);
    }

    // The group's counter row, with the ARP counts the end of its sweep wrote.
    void CounterRow(const QString& group, std::int32_t arpCount, std::int32_t invalidCount)
    {
        // Queueing the group creates its counter row, and the ARP counts stored on it are what the
        // silent-row rule reads.
        Rig.Engine.QueueScanGroup(group);
        Rig.Engine.SetGroupArpCounts(group, {arpCount, invalidCount});
    }
    void KnownDevice(const QString& ip)
    {
        // Browser rows are keyed by '*' and the address, under the address's group; HasDevice
        // looks up the same key.
        NetBrowserRows::AddIP(Rig.Browser, u'*' + ip, IP_Addresses::IPPrefixOf(ip), ip, false, std::nullopt);
    }

    // Calls DiscoveryCheck until nothing waits and returns how many calls that took. The cap of
    // 600 ends a test whose flag never clears instead of hanging it.
    int Drain()
    {
        int calls = 0;
        while (Intake.RowsWaiting() && calls < 600) {
            Intake.DiscoveryCheck(true);
            ++calls;
        }
        return calls;
    }

    // The queue the probe task of an address waits in (the task's default key); empty when it has none.
    static QString TaskKey(const QString& ip) { return EngineTables::ProbeDev + IP_Addresses::IPPrefixOf(ip) + ip; }
    QString QueueOf(const QString& ip) const
    {
        const Grid& tq = EngineTestAccess::TQGrid(Rig.Engine);
        const int row = tq.RowIndex(TaskKey(ip));
        // A row index above zero means the task exists, and the queue is the key of its parent
        // row.
        return row > 0 ? tq.RowKey(tq.RowParent(row)) : QString();
    }
    DiscoveryRecord TaskRecord(const QString& ip) const
    {
        // A missing args cell or args holding no record give a default DiscoveryRecord, which is
        // what an unqueued address compares as.
        const Value args = EngineTestAccess::TQGrid(Rig.Engine).CellValue(TaskKey(ip), EngineTables::TQArgs).value_or(Value());
        return EngineTables::RecordIn(args).value_or(DiscoveryRecord());
    }
    bool HasDevice(const QString& ip) const { return Rig.Browser.RowIndex(u'*' + ip) > 0; }

    static QColor HostCell(const CellGrid& map, const QString& ip)
    {
        // The host's cell is placed by its last octet on the map's size; no place gives an invalid
        // colour, which no expected colour equals.
        const auto place = CellGrids::CellOfIndex(IP_Addresses::LastOctetOf(ip), map.RowCount(), map.ColCount());
        return place ? map.CellColour(place->Row, place->Column) : QColor();
    }
    QColor SweepCell(const QString& ip) const { return HostCell(Cells.PingScanGrid, ip); }
    QColor IPMapCell(const QString& ip) const { return HostCell(Cells.MiniIPGrid, ip); }
    int Counted(Count kind) const { return Cells.PingScanLegend.Value(kind); }
    int Counted() const
    {
        // The sum of all three legend counts; zero means the sweep legend counted nothing.
        return Counted(Count::PingReplies) + Counted(Count::ArpOnly) + Counted(Count::Unresponsive);
    }
};

std::vector<ReplyRow> FirstReplies(std::size_t n)
{
    // The first n recorded replies in report order; n must not exceed the eight recorded.
    return {RecordedReplies.begin(), RecordedReplies.begin() + std::ptrdiff_t(n)};
}

} // namespace

// Seven waiting replies take seven calls, one row each, while eight are taken in a single call.
// Only that bulk pass paints the IP map: with seven, A's cells stay empty. The caption uses the
// singular only for one reply.
TEST(DiscoveryIntake, RepliesGoOneRowPerCallBelowEightAndInOneCallFromEight)
{
    struct Case {
        std::size_t Rows;
        QStringList CaptionAfterCall; // one per call, the last one empties the table
        bool PaintsIPMap;
    };
    const Case cases[] = {
        {7,
         {u"1 Ping Reply"_qs, u"2 Ping Replies"_qs, u"3 Ping Replies"_qs, u"4 Ping Replies"_qs, u"5 Ping Replies"_qs,
          u"6 Ping Replies"_qs, u"7 Ping Replies"_qs},
         false},
        {8, {u"8 Ping Replies"_qs}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rows);
        Harness h;
        const std::vector<ReplyRow> replies = FirstReplies(c.Rows);
        h.AppendAll(replies);

        for (int call = 0; call < c.CaptionAfterCall.size(); ++call) {
            ASSERT_TRUE(h.Intake.RepliesWaiting());
            h.Intake.DiscoveryCheck(true);
            // Rows left after each call: with 7 rows, call index 2 leaves 7 - 2 - 1 = 4, and the
            // last call must leave 0.
            const int left = call + 1 == c.CaptionAfterCall.size() ? 0 : int(c.Rows) - call - 1;
            EXPECT_EQ(h.Rig.Disc.RowCount(), left);
            EXPECT_EQ(h.Intake.RepliesWaiting(), left > 0);
            EXPECT_EQ(h.Cells.PingScanLegend.Caption(Count::PingReplies), c.CaptionAfterCall[call]);
        }
        for (const ReplyRow& r : replies) {
            SCOPED_TRACE(r.Ip.toStdString());
            // Every reply, whichever pass took it, ends as a probe task in LiveScans with a
            // reply-coloured sweep cell.
            EXPECT_EQ(h.QueueOf(r.Ip), EngineTables::LiveScans);
            EXPECT_EQ(h.SweepCell(r.Ip), ReplyCell);
            // Addresses outside group A must stay empty on the IP map even in the bulk pass.
            const bool onMap = c.PaintsIPMap && IP_Addresses::IPPrefixOf(r.Ip) == A;
            EXPECT_EQ(h.IPMapCell(r.Ip), onMap ? IPMap::PingReply : StatusCellGrids::EmptyCell);
        }
    }
}

// For one reply and for eight, the first call empties the reply table and leaves all eight silent
// rows and their counts untouched. The second takes all eight silent rows at once.
TEST(DiscoveryIntake, RepliesAreDrainedBeforeSilentAddressesAreLookedAt)
{
    for (std::size_t replies : {std::size_t{1}, std::size_t{8}}) {
        SCOPED_TRACE(replies);
        Harness h;
        h.AppendAll(FirstReplies(replies));
        h.AppendAll(RecordedSilent);

        h.Intake.DiscoveryCheck(true);
        EXPECT_EQ(h.Rig.Disc.RowCount(), 0);
        EXPECT_EQ(h.DeadIPGrid.RowCount(), int(RecordedSilent.size()));
        EXPECT_TRUE(h.Intake.SilentWaiting());
        EXPECT_EQ(h.Counted(Count::ArpOnly) + h.Counted(Count::Unresponsive), 0);

        h.Intake.DiscoveryCheck(true);
        EXPECT_EQ(h.DeadIPGrid.RowCount(), 0);
        EXPECT_FALSE(h.Intake.SilentWaiting());
        EXPECT_EQ(h.Counted(Count::ArpOnly), 3);
        EXPECT_EQ(h.Counted(Count::Unresponsive), 5);
        EXPECT_EQ(h.Cells.PingScanLegend.Caption(Count::ArpOnly), u"3 ARP-only");
        EXPECT_EQ(h.Cells.PingScanLegend.Caption(Count::Unresponsive), u"5 Unresponsive");
    }
}

// One rule, whichever pass takes the row; in the bulk pass the row comes first and seven ARP
// replies of its group follow it, which are taken whatever the rule decided for it.
TEST(DiscoveryIntake, SilentAddressesGetTheSameDecisionInEitherPass)
{
    // With a MAC the address is always queued in LiveScans. Without one, a counter row with no ARP
    // counts at all leads to a stealth check, while any count or a missing counter row queues
    // nothing. A known device gone quiet always gets a stealth check.
    const QString mac = u"00-1B-21-0A-0B-0C"_qs;
    struct Case {
        const char* What;
        QString MAC;
        bool CounterRow;
        std::int32_t ArpCount;
        std::int32_t InvalidCount;
        bool Known;
        QString Queue;
    };
    const Case cases[] = {
        {"ARP reply in a network with neighbours", mac, true, 4, 2, false, EngineTables::LiveScans},
        {"ARP reply after the group ended", mac, false, 0, 0, false, EngineTables::LiveScans},
        {"no neighbours at all", QString(), true, 0, 0, false, EngineTables::StealthCheck},
        {"valid neighbours elsewhere in the network", QString(), true, 3, 0, false, QString()},
        {"invalid neighbours only", QString(), true, 0, 2, false, QString()},
        {"group ended", QString(), false, 0, 0, false, QString()},
        {"known device gone quiet", QString(), true, 3, 2, true, EngineTables::StealthCheck},
        {"known device gone quiet after the group ended", QString(), false, 0, 0, true, EngineTables::StealthCheck},
    };
    const QString ip = u"192.168.1.50"_qs;
    for (const Case& c : cases) {
        // Single-row mode appends just the address; bulk mode adds seven followers so that eight
        // rows wait and the bulk pass takes them.
        for (bool bulk : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (bulk ? ", bulk" : ", single row"));
            Harness h;
            if (c.CounterRow)
                h.CounterRow(A, c.ArpCount, c.InvalidCount);
            if (c.Known)
                h.KnownDevice(ip);
            h.Append(SilentRow{ip, c.MAC, QString(), QString()});
            std::vector<QString> followers;
            // Followers 60 to 66 of group A each have a MAC, so each is an ARP reply whatever the
            // rule decides for the address.
            for (int host = 60; bulk && host < 67; ++host) {
                followers.push_back(A + QString::number(host));
                const QString followerMAC = u"00-1B-21-0A-0B-"_qs + QString::number(host);
                h.Append(SilentRow{followers.back(), followerMAC, u"Example Networks"_qs, {}});
            }

            // Exactly one call, in either mode, empties the table.
            EXPECT_EQ(h.Drain(), 1);

            EXPECT_EQ(h.QueueOf(ip), c.Queue);
            const DiscoveryRecord record = h.TaskRecord(ip);
            // Only a queued address has a record; it always marks the address unpingable with the
            // timed-out status.
            if (!c.Queue.isEmpty()) {
                EXPECT_EQ(record.Address, ip);
                EXPECT_FALSE(record.Pingable);
                EXPECT_EQ(record.IcmpStatus, DiscoveryRecord::StatusTimedOut);
            }
            const bool arp = !c.MAC.isEmpty();
            // A device row exists only for an ARP reply or a device already known; a silent
            // unknown address gets none, even when a stealth check is queued.
            EXPECT_EQ(h.HasDevice(ip), arp || c.Known);
            EXPECT_EQ(h.SweepCell(ip), arp ? ArpCell : SilentCell);
            // In bulk mode with a MAC the ARP-only count is 7 followers + 1 = 8; without a MAC the
            // address counts once as Unresponsive.
            EXPECT_EQ(h.Counted(Count::ArpOnly), int(followers.size()) + (arp ? 1 : 0));
            EXPECT_EQ(h.Counted(Count::Unresponsive), arp ? 0 : 1);
            for (const QString& f : followers) {
                EXPECT_EQ(h.QueueOf(f), EngineTables::LiveScans) << f.toStdString();
                EXPECT_EQ(h.SweepCell(f), ArpCell) << f.toStdString();
            }
            EXPECT_EQ(h.DeadIPGrid.RowCount(), 0);
        }
    }
}

// Addresses and groups become row and task keys; a MAC decides between a device and a presence
// check. Rows that fail are dropped unseen, whichever table they come from.
TEST(DiscoveryIntake, ScannerRowsAreCheckedBeforeUse)
{
    struct Case {
        const char* What;
        QString Ip;
        QString Group;
        QString MAC;
        bool Dropped;
        QString TakenMAC; // the MAC of a taken row's record; empty: none
    };
    const QString host = u"192.168.1.5"_qs;
    // An address must be a full four-octet form with octets up to 255, nothing after it, and must
    // lie in a group written with its trailing dot. A MAC in colons or lower case is stored as
    // upper case with hyphens; text that is no MAC and the all-zero MAC are taken as no MAC.
    const Case cases[] = {
        {"address outside its group", host, B, QString(), true, {}},
        {"group without its dot", host, u"192.168.1"_qs, QString(), true, {}},
        {"short form address", u"192.168.5"_qs, u"192.168."_qs, QString(), true, {}},
        {"octet above 255", u"192.168.1.300"_qs, A, QString(), true, {}},
        {"words after the address", u"192.168.1.5 x"_qs, A, QString(), true, {}},
        {"no address", QString(), QString(), QString(), true, {}},
        {"MAC in colons and lower case", host, A, u"00:1b:21:0a:0b:0c"_qs, false, u"00-1B-21-0A-0B-0C"_qs},
        {"text that is no MAC", host, A, u"incomplete"_qs, false, {}},
        {"MAC of an entry never learned", host, A, u"00-00-00-00-00-00"_qs, false, {}},
    };
    for (const Case& c : cases) {
        // Each case runs through both tables, since the same checks must hold whichever one a row
        // comes from.
        for (bool reply : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (reply ? ", reply" : ", silent"));
            Harness h;
            // A counter row with zero counts makes a silent row without a MAC meet the
            // no-neighbours rule, so it goes to a stealth check instead of being ignored.
            h.CounterRow(A, 0, 0);
            if (reply)
                h.Append(ReplyRow{c.Ip, 2, 64, c.MAC, QString(), c.Group});
            else
                h.Append(SilentRow{c.Ip, c.MAC, QString(), c.Group});

            h.Drain();

            // Both tables are empty after the drain whether the row was dropped or taken.
            EXPECT_EQ(h.Rig.Disc.RowCount() + h.DeadIPGrid.RowCount(), 0);
            if (c.Dropped) {
                EXPECT_EQ(h.Rig.Queued(), 0);
                EXPECT_EQ(h.Rig.Browser.RowCount(), 0);
                EXPECT_EQ(h.Counted(), 0);
                // The host's sweep cell stays empty, so a dropped row paints nothing in any case.
                EXPECT_EQ(h.SweepCell(host), StatusCellGrids::EmptyCell);
                continue;
            }
            // A reply is always a device; a silent row becomes one only with a usable MAC.
            const bool device = reply || !c.TakenMAC.isEmpty();
            EXPECT_EQ(h.QueueOf(c.Ip), device ? EngineTables::LiveScans : EngineTables::StealthCheck);
            EXPECT_EQ(h.HasDevice(c.Ip), device);
            const std::optional<QString> mac = h.TaskRecord(c.Ip).MAC;
            EXPECT_EQ(mac, c.TakenMAC.isEmpty() ? std::nullopt : std::optional<QString>(c.TakenMAC));
            EXPECT_EQ(h.Counted(), 1);
        }
    }
}

// Records are compared whole, so every field not named in the expected values must keep its
// default. The reply carries ICMP status 0, its time, TTL and one try; the silent row is
// unpingable and timed out, with no reply fields.
TEST(DiscoveryIntake, RecordsCarryTheScannerValues)
{
    Harness h;
    const ReplyRow& reply = RecordedReplies[1];
    const SilentRow& silent = RecordedSilent[0];
    h.Append(reply);
    h.Append(silent);
    h.Drain();

    const QString vendorDate = u"2009-04-01"_qs;
    const DiscoveryRecord expected[] = {
        {.Address = reply.Ip, .Pingable = true, .IcmpStatus = std::int16_t{0}, .ReplyMs = reply.Ms,
         .ReplyTTL = reply.TTL, .MAC = reply.MAC, .FoundDate = FoundAt, .Found = true, .MACVendor = reply.Vendor,
         .MACVendorDate = vendorDate, .Tries = std::int16_t{1}},
        {.Address = silent.Ip, .Pingable = false, .IcmpStatus = DiscoveryRecord::StatusTimedOut, .MAC = silent.MAC,
         .FoundDate = FoundAt, .Found = true, .MACVendor = silent.Vendor, .MACVendorDate = vendorDate},
    };
    for (const DiscoveryRecord& e : expected) {
        const DiscoveryRecord record = h.TaskRecord(e.Address);
        EXPECT_EQ(record, e) << e.Address.toStdString();
    }
}

// The group's devices end up in the browser's order even when other groups lie above it.
TEST(DiscoveryIntake, TheGroupsDevicesAreSortedOnceItsRowsAreIn)
{
    // Hosts arrive scrambled; the browser sorts by IP as text, and A's three known devices sit
    // above group B.
    const std::vector<int> arrival{7, 3, 9, 1, 5, 8, 2, 6};
    struct Case {
        const char* What;
        bool Reply;
        std::size_t Rows;
    };
    const Case cases[] = {
        {"replies one per call", true, 3},
        {"replies in bulk", true, 8},
        {"ARP replies one per call", false, 3},
        {"ARP replies in bulk", false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Harness h;
        Grid& browser = h.Rig.Browser;
        browser.SortObjectAddItem(NetBrowserColumns::Key::IP, GridSortOrder::Ascending, GridSortType::Text);
        for (int host : {1, 2, 3})
            h.KnownDevice(A + QString::number(host));
        QStringList sorted;
        for (std::size_t i = 0; i < c.Rows; ++i) {
            const QString ip = B + QString::number(arrival[i]);
            sorted << ip;
            if (c.Reply)
                h.Append(ReplyRow{ip, 1, 64, QString(), QString(), QString()});
            else
                h.Append(SilentRow{ip, u"B8-27-EB-01-02-0"_qs + QString::number(arrival[i]), QString(), QString()});
        }
        // Hosts are single digits, so text order matches numeric order here.
        sorted.sort();

        h.Drain();

        QStringList shown;
        // B's children are numbered from 1 and read back in shown order.
        for (int n = 1; n <= browser.RowChildCount(B); ++n)
            shown << browser.CellText(browser.RowChild(B, n), NetBrowserColumns::Key::IP).value_or(QString());
        EXPECT_EQ(shown, sorted);
    }
}

TEST(DiscoveryIntake, WaitingFlagsFollowTheTables)
{
    Harness h;
    DiscoveryIntake& s = h.Intake;

    // Rows that came in without their flag are found by a call with nothing waiting.
    h.Append(RecordedReplies[0]);
    h.Append(RecordedSilent[0]);
    h.Append(RecordedSilent[1]);
    // Lowering both flags by hand stands for rows that arrived without raising them. The next call
    // finds both tables filled, raises both flags and takes nothing, so the legend stays at 0.
    s.SetWaiting(false, false);
    h.Intake.DiscoveryCheck(true);
    EXPECT_TRUE(s.RepliesWaiting());
    EXPECT_TRUE(s.SilentWaiting());
    EXPECT_EQ(h.Counted(), 0);

    // A silent address taken singly looks at both tables afterwards.
    s.SetWaiting(false, s.SilentWaiting());
    h.Intake.DiscoveryCheck(true);
    EXPECT_EQ(h.DeadIPGrid.RowCount(), 1);
    EXPECT_TRUE(s.SilentWaiting());
    EXPECT_TRUE(s.RepliesWaiting());

    // A flag over an emptied table ends the wait instead of asking for the next tick forever.
    h.Rig.Disc.Clear();
    // The reply flag over the emptied table is lowered; the silent flag stays up for its remaining
    // row.
    h.Intake.DiscoveryCheck(true);
    EXPECT_FALSE(s.RepliesWaiting());
    EXPECT_TRUE(s.SilentWaiting());
}

// An abort queues no task, so what the scanner's sweep left waiting would become device rows that
// say "Queued to scan" with nothing behind them: it is dropped instead, a few rows or a full table.
TEST(DiscoveryIntake, AnAbortDropsWhatWaits)
{
    // Two rows exercise the single-row pass and all eight the bulk pass. In both, draining with an
    // abort requested empties both tables, queues nothing and leaves the legend at zero.
    for (const std::size_t rows : {std::size_t{2}, RecordedReplies.size()}) {
        SCOPED_TRACE(rows);
        Harness h;
        h.CounterRow(A, 0, 0);
        h.KnownDevice(u"192.168.1.41"_qs);
        h.AppendAll(FirstReplies(rows));
        h.AppendAll(RecordedSilent);
        h.State().AbortRequested = true;
        h.Drain();

        EXPECT_EQ(h.Rig.Disc.RowCount(), 0);
        EXPECT_EQ(h.DeadIPGrid.RowCount(), 0);
        EXPECT_FALSE(h.Intake.RowsWaiting());
        EXPECT_EQ(h.Rig.Queued(), 0);
        for (const ReplyRow& r : RecordedReplies)
            EXPECT_FALSE(h.HasDevice(r.Ip)) << r.Ip.toStdString();
        // No browser row at all, known or new, may read "Queued to scan" after the abort.
        for (int row = 1; row <= h.Rig.Browser.RowCount(); ++row)
            EXPECT_NE(h.Rig.Browser.CellText(row, NetBrowserColumns::Key::ScanStatus).value_or(QString()),
                      u"Queued to scan")
                << h.Rig.Browser.RowKey(row).toStdString();
        EXPECT_EQ(h.Counted(), 0);
    }
}
