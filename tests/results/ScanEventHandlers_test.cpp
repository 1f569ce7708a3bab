// The window's handlers of the scanner's events, fed event sequences as the scanner raises them:
// a device found and finished, a presence check that finds nothing, the started-task counters,
// the event rate, names and percent, the database failure, and the scanner's sweep filling the
// holding tables that the discovery intake then drains.

#include "browser/NetBrowser.h"
#include "results/ScanEventHandlers.h"

#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "browser/NetBrowserSort.h"
#include "core/IP_Addresses.h"
#include "engine/EngineLook.h"
#include "engine/ScanSources.h"
#include "platform/cellgrid/CellGrids.h"
#include "results/DiscoveryIntake.h"
#include "scanner/DeviceRecord.h"
#include "scanner/ProbeProtocol.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/imagelist/KeyedImageList.h"
#include "results/RecordIntake.h"
#include "results/ResultsHost.h"
#include "scanner/ResultTable.h"
#include "support/EngineFixture.h"
#include "support/PlainPictures.h"
#include "support/RecordingResultsHost.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

namespace Field = ProbeProtocol::SweepField;
namespace Summary = ProbeProtocol::SweepSummary;

// The group every event and row in this file is built from: Group + u'1' is the fixture's scan
// source, and a device row's key is the address behind a '*'.
const QString Group = u"192.168.1."_qs;

// A probe event as the scanner raises it for worker 5 probing `ip`.
WSendEvent Probe(const QString& ip, int index, const QString& subCase, const Value& vOut = Value(),
                 std::shared_ptr<const KeyedCollection> cOut = nullptr,
                 std::shared_ptr<const DeviceRecord> record = nullptr)
{
    // Fills only the fields the handlers read for a device probe, so each test states just the
    // index, sub case and payload that matter to it.
    WSendEvent e;
    e.Index = index;
    e.sSubName = u"ProbeDev"_qs;
    // The group of the probe comes from the address's prefix, so the addresses used here fall in
    // the fixture's queued Group.
    e.sCaseName = IP_Addresses::IPPrefixOf(ip);
    e.sSubCase = subCase;
    e.sTarget = ip;
    // The browser key has the same '*' + address form that Cell, Text and Running use, so events,
    // task rows and lookups meet on one row.
    e.sKey = u'*' + ip;
    e.vOut = vOut;
    e.cOut = std::move(cOut);
    e.Record = std::move(record);
    // Worker 5 matches the task row Running() writes and the thread cell WorkerCell(5) reads.
    e.iThrdInd = 5;
    return e;
}

WSendEvent Named(const QString& ip, const QString& subCase, const QString& value, int certainty)
{
    // Name and OS lines use index 1; the tests expect a certainty below 100 (50 or 99) to colour a
    // name as provisional, and 100 to leave it plain.
    WSendEvent e = Probe(ip, 1, subCase, Value(value));
    e.lTest = certainty;
    return e;
}

// Builds a keyed collection in the order given, as the Ping event's cOut, from which the handler
// fills the ping time, TTL and hop cells.
std::shared_ptr<const KeyedCollection> Collection(std::initializer_list<std::pair<const char*, Value>> items)
{
    auto c = std::make_shared<KeyedCollection>();
    for (const auto& [key, value] : items)
        c->Add(value, QString::fromLatin1(key));
    return c;
}

// A sweep reply row and a silent-address row as the scanner's sweep fills them.
ResultTable::Row ReplyRow(const QString& ip, std::int32_t ms, const QString& mac)
{
    // Sets every field a sweep reply carries; an empty address makes a row the handlers must skip,
    // and the vendor is only filled when a MAC is given.
    ResultTable::Row r;
    r[Field::Address] = Value(ip);
    r[Field::Pingable] = Value(true);
    r[Field::IcmpStatus] = Value(std::int32_t{0});
    r[Field::ReplyMs] = Value(ms);
    r[Field::ReplyTTL] = Value(std::int32_t{64});
    r[Field::MAC] = Value(mac);
    r[Field::FoundDate] = Value(OleDate(46000.25));
    r[Field::Found] = Value(true);
    r[Field::MACVendor] = Value(mac.isEmpty() ? QString() : u"Example Networks"_qs);
    r[Field::Tries] = Value(std::int32_t{1});
    return r;
}
ResultTable::Row SilentRow(const QString& ip, const QString& mac)
{
    // A silent address holds only address, MAC and date; the intake test shows that a silent
    // address with a MAC becomes a device and one without does not.
    ResultTable::Row r;
    r[Field::Address] = Value(ip);
    r[Field::MAC] = Value(mac);
    r[Field::FoundDate] = Value(OleDate(46000.25));
    return r;
}
// Sweep events carry the group in both the case name and the master key, and their rows in vOut as
// a result table.
WSendEvent SweepEvent(const char* subName, const char* subCase, const Value& table)
{
    WSendEvent e;
    e.sSubName = QString::fromLatin1(subName);
    e.sSubCase = QString::fromLatin1(subCase);
    e.sCaseName = Group;
    e.sMastKey = Group;
    e.vOut = table;
    return e;
}
// One batch of replies with a summary row whose percent drives the progress label, e.g. 40 shows
// as "Pinging (40%)".
WSendEvent SweepPing(const std::vector<ResultTable::Row>& rows, int percent)
{
    ResultTable::Row summary;
    summary[Summary::Percent] = Value(std::int32_t{percent});
    return SweepEvent("AsyncPing", "Ping", ResultTable::Make(rows, summary));
}
// The end of the range: the silent rows plus the sweep's duration, invalid-entry count and
// learned-entry count; the learned count is what SGARPCacheCnt and the group row's "ARP Cache
// Count" show.
WSendEvent RangeDone(const std::vector<ResultTable::Row>& rows, std::int32_t ms, std::int32_t invalid, std::int32_t arp)
{
    ResultTable::Row summary;
    summary[Summary::DurationMs] = Value(ms);
    summary[Summary::InvalidEntries] = Value(invalid);
    summary[Summary::LearnedEntries] = Value(arp);
    return SweepEvent("PSRangeDone", "", ResultTable::Make(rows, summary));
}

// Wires the real record intake, discovery intake and handlers to an engine rig and the fixture's
// own browser, around one queued group, so each test feeds events straight into the handlers
// without running the scanner.
class ScanEventHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers plain pictures under the keys the browser grid is given here; the grid is
        // initialised with these image lists on the next line.
        AddPlainPictures(IL16, {"Unknown16", "FadedHorzLine16", "PBar00", "PBar01", "PBar10", "PBar100",
                                "PBar100Fade", "Broom16", "user-online", "user-offline", "Linux"});
        AddPlainPictures(IL17, {"Blank17"});
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {GridImagesOf(IL16), GridImagesOf(IL17), {}});
        NetBrowserSort::InstallCustomSort(Browser);
        Rig.SourceTree.ViewModel().SetImageList(ScanSources::IconList16, GridImagesOf(IL16));
        Rig.SourceTree.AddScanSource(Group + u'1', QString());
        BrowserRows.AddScanSourceGroup(Group, QString());
        MainWindowGrids::InitDiscGrid(Rig.Disc);
        MainWindowGrids::InitDeadIPGrid(DeadIPGrid);
        Cells.LayOutAtStartUp();
        Cells.ScannerSweepStarting();
        // Group must be queued so the group-queue cells the tests read (timeouts, pings done,
        // sweeping flag) have a row; an unset cell then reads as empty rather than "<no cell>".
        Rig.Engine.QueueScanGroup(Group);
        // Makes the engine's state name Group as the group under scan for every test.
        State().CurrentGroupPrefix = Group;
    }
    EngineState& State() { return EngineTestAccess::State(Rig.Engine); }
    const EngineStrip::Label& Label(int index) { return Rig.Engine.Strip().LegendLabel(index); }

    // The engine's running-task row of worker 5 probing `ip`, as it writes it at dispatch; the
    // record says whether the sweep heard the host (the task then counts as pingable).
    void Running(const QString& ip, bool pingable)
    {
        // Writes the task row the engine would write at dispatch, so a probe's end finds which
        // worker ran which task.
        Grid& tw = EngineTestAccess::TWGrid(Rig.Engine);
        // Adds worker 5's row, passing the index of the LiveScans row as the place it goes.
        const int row = tw.AddRow(u"5"_qs, tw.RowIndex(EngineTables::LiveScans));
        DiscoveryRecord record;
        record.Address = ip;
        record.Pingable = pingable;
        // The record's Pingable flag is what the end of the probe reads to choose the counter it
        // lowers, as the counter test's cases show.
        tw.SetCellValue(row, EngineTables::TWArgs, EngineTables::RecordCell(record));
        tw.SetCellValue(row, EngineTables::TWNBKey, Value(u'*' + ip));
        // The task key joins the probe prefix, group and address, the same concatenation the
        // engine's task tables are keyed by.
        tw.SetCellValue(row, EngineTables::TWCRC, Value(EngineTables::ProbeDev + Group + ip));
    }
    // The group's running probes as the engine counted them at their starts; a count of 0 shows
    // as one that went down to 0.
    void ProbingCounts(int pingable, int detecting)
    {
        ScanSources& counts = Rig.Engine.SourceCounts();
        // Clearing first makes each call set the counts from scratch, so one fixture can serve
        // every case of the counter test.
        counts.ClearProbing(Group);
        for (int i = 0; i < pingable; ++i)
            counts.ProbeStarted(Group, true);
        // At least one detecting probe starts; for detecting 0 it then ends, e.g. (2, 0) starts 2
        // pingable and 1 detecting and leaves the detecting count at 0 after a rise.
        for (int i = 0; i < std::max(detecting, 1); ++i)
            counts.ProbeStarted(Group, false);
        if (detecting == 0)
            counts.ProbeEnded(Group, false);
    }
    QString ScanStat(const QString& col) const
    {
        // "<no cell>" tells a missing scan-stat row apart from an empty cell.
        return Sources.CellText(Group + ScanSources::SGScanStat, col).value_or(u"<no cell>"_qs);
    }
    Value Cell(const QString& ip, const char* col) const
    {
        return Browser.CellValue(u'*' + ip, QString::fromLatin1(col)).value_or(Value(u"<no cell>"_qs));
    }
    QString Text(const QString& ip, const char* col) const
    {
        return Browser.CellText(u'*' + ip, QString::fromLatin1(col)).value_or(u"<no cell>"_qs);
    }
    QColor WorkerCell(int worker) const
    {
        // Maps a worker number to a cell of the thread grid; a number with no cell gives an
        // invalid colour, which no expected colour matches.
        const auto place = CellGrids::CellOfIndex(worker, Cells.ThrdStatGrid.RowCount(), Cells.ThrdStatGrid.ColCount());
        return place ? Cells.ThrdStatGrid.CellColour(place->Row, place->Column) : QColor();
    }
    QString MapMark(const QString& ip) const
    {
        // The mini map is addressed by the address's last octet, so each address lands on its own
        // cell.
        const auto place = CellGrids::CellOfIndex(IP_Addresses::LastOctetOf(ip), Cells.MiniIPGrid.RowCount(),
                                                  Cells.MiniIPGrid.ColCount());
        return place ? Cells.MiniIPGrid.CellMark(place->Row, place->Column) : u"<no cell>"_qs;
    }
    QString GroupCell(const QString& col) const
    {
        return EngineTestAccess::ScanGroupQGrid(Rig.Engine).CellText(Group, col).value_or(u"<no cell>"_qs);
    }

    EngineRig Rig;
    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL17{QSize(9, 17)};
    NetBrowser BrowserRows;
    // A reference into BrowserRows, which must therefore be declared above it: members are built
    // in declaration order.
    Grid& Browser = BrowserRows.ViewModel();
    // The engine's sources tree: the engine keeps its counts.
    const Grid& Sources = Rig.Sources;
    Grid DeadIPGrid;
    StatusCellGrids Cells;
    RecordingResultsHost Host{Group};
    RecordingLog Log;
    // Records, Intake and Handlers take references to members declared above them, which is why
    // they come last; Handlers gets both intakes and the host.
    RecordIntake Records{{BrowserRows, Rig.Engine.SourceCounts(), Cells.MiniIPGrid, Host, Log}};
    DiscoveryIntake Intake{{Rig.Disc, DeadIPGrid, BrowserRows, Rig.Engine, Cells}};
    ScanEventHandlers Handlers{{BrowserRows, Intake, Rig.Engine, Cells, Records, Host}};
};

// ---- A probe from start to end ----

TEST_F(ScanEventHandlersTest, FoundDeviceEndsWithAFinishedRow)
{
    const QString ip = u"192.168.1.20"_qs;
    // The engine's side of a dispatch: worker 5 runs a probe of a host the sweep did not hear, and
    // one detecting probe is counted, so the probe's end can bring it to 0.
    Running(ip, false);
    ProbingCounts(0, 1);

    // The start event alone colours worker 5's thread cell with the started colour.
    Handlers.WSend(Probe(ip, -4, u"Starting..."_qs));
    EXPECT_EQ(WorkerCell(5), ScanEventHandlers::ProbeStartedCell);
    // Percent events find the row by its browser key; "asset-1" is the master key under which the
    // host's progress list reports, e.g. "asset-1=90".
    Handlers.ScanStatEnv({5, u'*' + ip, u"asset-1"_qs, 0, 1, u"Pinging"_qs, {}, {}, {}});
    Handlers.WSend(Probe(ip, 0, u"Pinging"_qs, Value(u"01"_qs)));
    // The Ping collection both creates the device row and fills its time, TTL and hop cells, as
    // the next checks show.
    Handlers.WSend(Probe(ip, 1, u"Ping"_qs, Value(),
                         Collection({{"PingTime", Value(std::int32_t{3})},
                                     {"PingAttempts", Value(std::int32_t{1})},
                                     {"PingTTL", Value(std::int32_t{64})},
                                     {"PingHops", Value(std::int32_t{1})}})));
    ASSERT_GT(Browser.RowIndex(u'*' + ip), 0) << "the found device gets its row";
    EXPECT_EQ(Cell(ip, "NBPingMS"), Value(std::int32_t{3}));
    EXPECT_EQ(Cell(ip, "NBPingTTL"), Value(std::int32_t{64}));
    EXPECT_EQ(Cell(ip, "NBEstHops"), Value(std::int32_t{1}));

    // Certainty 50 gives the name the provisional colour; the OS line at 100 stays uncoloured.
    Handlers.NewSend(Named(ip, u"DevName"_qs, u"box"_qs, 50));
    Handlers.NewSend(Named(ip, u"LongOS"_qs, u"Ubuntu 22.04"_qs, 100));
    EXPECT_EQ(Text(ip, "MachineNameNB"), u"box"_qs);
    EXPECT_EQ(Browser.CellForeColor(u'*' + ip, u"MachineNameNB"_qs), ScanEventHandlers::ProvisionalNameColour);
    EXPECT_EQ(Text(ip, "NBOSNew"), u"Ubuntu 22.04"_qs);
    EXPECT_FALSE(Browser.CellForeColor(u'*' + ip, u"NBOSNew"_qs).isValid());

    Handlers.ScanStatEnv({5, u'*' + ip, u"asset-1"_qs, 0, 90, u"Finishing"_qs, {}, {}, {}});
    EXPECT_EQ(Text(ip, "NBScanStat"), u"Scanning - 90%"_qs);
    EXPECT_EQ(Host.Progress.last(), u"asset-1=90"_qs);

    // Sent twice on purpose: the "(unpingable?)" suffix must be added only once, while the row is
    // marked online with "1".
    Handlers.WSend(Probe(ip, 1, u"MaybeOnline"_qs));
    Handlers.WSend(Probe(ip, 1, u"MaybeOnline"_qs));
    EXPECT_EQ(Text(ip, "MachineNameNB"), u"box (unpingable?)"_qs) << "the mark goes on once";
    EXPECT_EQ(Cell(ip, "NBOn"), Value(u"1"_qs));

    DeviceRecord record;
    record.DoneStat = u"Scan Complete"_qs;
    record.FoundMaybe = true;
    // The done event carries the finished record; with the master key set, the host's progress
    // ends on the record's DoneStat instead of the last percent.
    WSendEvent done = Probe(ip, 1, u"Done"_qs, Value(true), nullptr, std::make_shared<const DeviceRecord>(record));
    done.sMastKey = u"asset-1"_qs;
    Handlers.WSend(done);
    EXPECT_EQ(Host.Progress.last(), u"asset-1=Scan Complete"_qs) << "the asset no longer shows its last percent";
    EXPECT_EQ(Cell(ip, "NBStat"), Value(std::int16_t{0})) << "the row no longer waits for its result";
    EXPECT_TRUE(Text(ip, "NBScanStat").startsWith(u"Scan Complete"_qs));
    EXPECT_EQ(WorkerCell(5), ScanEventHandlers::WorkerDoneCell);
    EXPECT_EQ(MapMark(ip), IPMap::ProbeMarkKey);
    // The one detecting probe counted at the start has ended: 1 becomes 0.
    EXPECT_EQ(ScanStat(ScanSources::StatusSG), u"0 Detecting"_qs);
}

TEST_F(ScanEventHandlersTest, PresenceCheckThatFindsNothingCountsATimeoutAndAddsNoRow)
{
    const QString ip = u"192.168.1.77"_qs;
    Handlers.WSend(Probe(ip, -4, u"Starting..."_qs));
    Handlers.WSend(Probe(ip, 0, u"Pinging"_qs, Value(u"01"_qs)));
    // Not Found for an address with no row adds no row but counts a timeout in the group; the
    // second address makes the count 2 and the legend caption follows it.
    Handlers.WSend(Probe(ip, -1, u"Not Found"_qs, Value(true)));
    Handlers.WSend(Probe(u"192.168.1.78"_qs, -1, u"Not Found"_qs, Value(true)));

    EXPECT_EQ(Browser.RowIndex(u'*' + ip), 0);
    EXPECT_EQ(GroupCell(EngineTables::SGQScansTimeout), u"2"_qs);
    EXPECT_EQ(Label(ScanEventHandlers::PresenceTimeoutLabel).Caption, u"Presence Timeouts: 2"_qs);
    EXPECT_EQ(MapMark(ip), IPMap::ProbeMarkKey);
}

TEST_F(ScanEventHandlersTest, NoDeviceOnAKnownRowGoesOfflineWithoutATimeout)
{
    const QString ip = u"192.168.1.30"_qs;
    NetBrowserRows::AddIP(Browser, u'*' + ip, Group, ip, false, std::nullopt);
    WSendEvent notFound = Probe(ip, -1, u"Not Found"_qs, Value(true));
    // With the master key naming an existing row, Not Found marks that row offline instead of
    // counting a timeout, so the group's timeout cell stays empty.
    notFound.sMastKey = u'*' + ip;
    Handlers.WSend(notFound);
    EXPECT_EQ(Cell(ip, "NBOn"), Value(false));
    EXPECT_EQ(Text(ip, "NBScanStat"), u"Offline"_qs);
    EXPECT_EQ(Host.Progress, QStringList{u"*192.168.1.30=Offline"_qs});
    EXPECT_EQ(Browser.CellForeColor(u'*' + ip, u"MachineNameNB"_qs), ScanEventHandlers::OfflineNameColour);
    EXPECT_EQ(GroupCell(EngineTables::SGQScansTimeout), QString());
}

// ---- The started-task counters ----

TEST_F(ScanEventHandlersTest, AProbeEndLowersOnlyTheCounterItsTaskRaisedOnceAndNeverBelowZero)
{
    struct Case {
        const char* Name;
        bool HasTask;       // the engine runs a task of this device on the worker
        bool Pingable;      // the record's pingable flag, as the sweep left it
        int Before; // detecting probes before
        std::vector<WSendEvent> Ends;
        const char* Detecting;
        const char* Pingables;
    };
    const QString ip = u"192.168.1.40"_qs;
    // Done and Not Found are the two ways a probe can end; a case lists one or both, in order.
    const auto done = [&] { return Probe(ip, 1, u"Done"_qs, Value(false), nullptr, std::make_shared<const DeviceRecord>()); };
    const auto none = [&] { return Probe(ip, -1, u"Not Found"_qs, Value(true)); };
    const Case cases[] = {
        {"detecting task, no device", true, false, 3, {none()}, "2 Detecting", "2 Pingable"},
        {"detecting task, done", true, false, 3, {done()}, "2 Detecting", "2 Pingable"},
        {"pingable task, done", true, true, 3, {done()}, "3 Detecting", "1 Pingable"},
        // The start of a task read the flag from its record, so its end lowers the same counter, once.
        {"pingable task, ended twice", true, true, 3, {none(), done()}, "3 Detecting", "1 Pingable"},
        {"ended twice", true, false, 3, {none(), done()}, "2 Detecting", "2 Pingable"},
        {"no task on the worker", false, false, 3, {none()}, "3 Detecting", "2 Pingable"},
        {"already at zero", true, false, 0, {none()}, "0 Detecting", "2 Pingable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid& tw = EngineTestAccess::TWGrid(Rig.Engine);
        // Removes the task row of the previous case, so a case without a task really finds none on
        // worker 5.
        tw.RemoveRow(u"5"_qs);
        if (c.HasTask)
            Running(ip, c.Pingable);
        // The start comes before ProbingCounts, so the counts compared are only the ones set
        // there; e.g. "detecting task, done" starts at 2 pingable and 3 detecting and ends at 2
        // and 2.
        Handlers.WSend(Probe(ip, -4, u"Starting..."_qs));
        ProbingCounts(2, c.Before);
        for (const WSendEvent& e : c.Ends)
            Handlers.WSend(e);
        // A pingable task lowers only the Pingable count, a detecting one only the Detecting
        // count, and a count already at 0 stays at 0.
        EXPECT_EQ(ScanStat(ScanSources::StatusSG), QString::fromLatin1(c.Detecting));
        EXPECT_EQ(ScanStat(ScanSources::Column2SG), QString::fromLatin1(c.Pingables));
    }
}

// ---- Entry steps: columns and the event rate ----

TEST_F(ScanEventHandlersTest, ColumnsAreFittedAtMostEveryThreeSeconds)
{
    WSendEvent other;
    other.sSubName = u"SomethingElse"_qs;
    // An event with an unknown sub name still passes through the column-fitting step.
    Handlers.WSend(other);
    EXPECT_EQ(Host.Autowidths, 1) << "the first event fits the columns";
    // 2999 ms after the first fit is too soon; 3001 ms more, 6000 ms in all, brings the second
    // fit.
    Rig.Clock.Advance(2999);
    Handlers.WSend(other);
    EXPECT_EQ(Host.Autowidths, 1);
    Rig.Clock.Advance(3001);
    Handlers.WSend(other);
    EXPECT_EQ(Host.Autowidths, 2);
}

TEST_F(ScanEventHandlersTest, TheRateLegendShowsEventsPerRealSecondAndKeepsThePeak)
{
    WSendEvent e;
    e.sSubName = u"SomethingElse"_qs;
    Handlers.WSend(e); // closes the empty first window
    EXPECT_EQ(Label(EngineLook::EventRate).Caption, u"0 events per sec, peak: 0"_qs);
    EXPECT_EQ(Handlers.EventsPeak(), 0);
    // The event that closed the first window and these 39 make 40 in the new window, the last one
    // at 975 ms.
    for (int i = 0; i < 39; ++i) {
        Rig.Clock.Advance(25);
        Handlers.WSend(e);
    }
    EXPECT_EQ(Handlers.EventsThisSecond(), 40);
    Rig.Clock.Advance(1000); // the window lasted 1975 ms
    // This event closes the window: 40 events over 1975 ms is about 20.25, shown as 20, which also
    // becomes the peak.
    Handlers.WSend(e);
    EXPECT_EQ(Label(EngineLook::EventRate).Caption, u"20 events per sec, peak: 20"_qs);
    Rig.Clock.Advance(4000); // one event over four seconds
    // One event over 4000 ms is 0.25 per second, shown as 0, while the peak stays 20.
    Handlers.WSend(e);
    EXPECT_EQ(Label(EngineLook::EventRate).Caption, u"0 events per sec, peak: 20"_qs);
    EXPECT_EQ(Handlers.EventsPeak(), 20) << "a quieter window keeps the peak";
    // Closing a window restarts it at the current clock time.
    EXPECT_EQ(State().EventWindowStart, Rig.Clock.NowMs());
}

TEST_F(ScanEventHandlersTest, EveryProbeEventTogglesTheEventLight)
{
    // Each probe event flips the light, so two in a row bring it back to off.
    Rig.Engine.Strip().SetIndicator(EngineLook::EventLight, EngineLook::LightOff);
    Handlers.WSend(Probe(u"192.168.1.9"_qs, 0, u"x"_qs));
    EXPECT_EQ(Rig.Engine.Strip().Indicator(EngineLook::EventLight), EngineLook::EventLit);
    Handlers.WSend(Probe(u"192.168.1.9"_qs, 0, u"x"_qs));
    EXPECT_EQ(Rig.Engine.Strip().Indicator(EngineLook::EventLight), EngineLook::LightOff);
}

TEST_F(ScanEventHandlersTest, EventsArrivingThroughAWorkersRelayLightTheEventShape)
{
    // Worker 0's relay hands its events to these handlers, as in the program; the light starts
    // dark, as a master-timer tick leaves it, and no tick runs in between.
    Rig.Engine.BindEvents(&Handlers);
    // Events emitted on the worker reach these handlers only through the binding made above.
    AsyncControl* worker = Rig.Engine.Worker(0);
    ASSERT_NE(worker, nullptr);
    WSendEvent names = Probe(u"192.168.1.9"_qs, 25, QString());
    names.sSubName = u"ProbeNewDev"_qs;
    ScanStatEnvEvent percent;
    percent.sNBKey = u"*192.168.1.9"_qs;
    percent.lPercent = 40;
    struct Step {
        const char* What;
        std::function<void()> Raise;
        QColor After;
    };
    // The steps alternate so each lit state is reached from off, showing that name lists, name
    // lines and percents light the shape just as probe events do.
    const Step steps[] = {
        {"a probe event lights it", [&] { emit worker->WSend(Probe(u"192.168.1.9"_qs, 0, u"x"_qs)); },
         EngineLook::EventLit},
        {"the next one toggles it off", [&] { emit worker->WSend(Probe(u"192.168.1.9"_qs, 0, u"x"_qs)); },
         EngineLook::LightOff},
        {"a name list lights it", [&] { emit worker->WSend(names); }, EngineLook::EventLit},
        {"a probe event toggles it off", [&] { emit worker->WSend(Probe(u"192.168.1.9"_qs, 0, u"x"_qs)); },
         EngineLook::LightOff},
        {"a name line lights it", [&] { emit worker->NewSend(Named(u"192.168.1.9"_qs, u"DevName"_qs, u"x"_qs, 100)); },
         EngineLook::EventLit},
        {"a probe event toggles it off", [&] { emit worker->WSend(Probe(u"192.168.1.9"_qs, 0, u"x"_qs)); },
         EngineLook::LightOff},
        {"a percent lights it", [&] { emit worker->ScanStatEnv(percent); }, EngineLook::EventLit},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        s.Raise();
        EXPECT_EQ(Rig.Engine.Strip().Indicator(EngineLook::EventLight), s.After);
    }
}

// ---- Names and the database ----

TEST_F(ScanEventHandlersTest, NewSendShowsKnownLinesAndIgnoresTheRest)
{
    const QString ip = u"192.168.1.21"_qs;
    NetBrowserRows::AddIP(Browser, u'*' + ip, Group, ip, false, std::nullopt);
    // Certainty 99 still gives the provisional colour; only 100 clears it.
    Handlers.NewSend(Named(ip, u"DevName"_qs, u"printer"_qs, 99));
    EXPECT_EQ(Browser.CellForeColor(u'*' + ip, u"MachineNameNB"_qs), ScanEventHandlers::ProvisionalNameColour);
    Handlers.NewSend(Named(ip, u"DevName"_qs, u"printer"_qs, 100));
    EXPECT_FALSE(Browser.CellForeColor(u'*' + ip, u"MachineNameNB"_qs).isValid());

    Handlers.NewSend(Named(ip, u"Vendor"_qs, u"odd"_qs, 10)); // an unknown line
    EXPECT_EQ(Text(ip, "MachineNameNB"), u"printer"_qs);
    // A name for an address with no row creates no row.
    Handlers.NewSend(Named(u"192.168.1.99"_qs, u"DevName"_qs, u"ghost"_qs, 100));
    EXPECT_EQ(Browser.RowIndex(u"*192.168.1.99"_qs), 0);
}

TEST_F(ScanEventHandlersTest, DatabaseFailureIsAlwaysShownAndOpensTheLogOnce)
{
    ScanStatEnvEvent bad;
    // Sent twice: the BAD panel is shown each time, but the log pane opens only once.
    bad.lPercent = -666;
    Handlers.ScanStatEnv(bad);
    Handlers.ScanStatEnv(bad);
    EXPECT_EQ(Host.Panels, (QStringList{u"DBokSBT=Database Status: BAD/DBNo"_qs, u"DBokSBT=Database Status: BAD/DBNo"_qs}));
    EXPECT_EQ(Host.LogOpened, 1);

    // A host whose log pane is already shown: the panel still appears and the log is not opened
    // again.
    RecordingResultsHost shown{Group};
    shown.LogShown = true;
    ScanEventHandlers other{{BrowserRows, Intake, Rig.Engine, Cells, Records, shown}};
    other.ScanStatEnv(bad);
    EXPECT_EQ(shown.Panels.size(), 1) << "shown even while the log pane is open";
    EXPECT_EQ(shown.LogOpened, 0);
}

// Every report on the database is a line in the log saying what happened; only a lock, which the
// worker waits out, leaves the status bar as it was.
TEST_F(ScanEventHandlersTest, EachDatabaseReportIsLoggedAndOnlyFailuresMarkTheDatabaseBad)
{
    const struct Case {
        const QString& Word;
        const char* Sentence;
        bool Bad;
    } cases[] = {
        {DatabaseReport::Locked, "Another program holds the asset database locked: worker 2 waits.", false},
        {DatabaseReport::ReadOnly, "The asset database /x/QuarvelinDetect.db is read-only: 10.0.0.5 was not stored.", true},
        {DatabaseReport::DiskFull, "The disk that holds the asset database is full: 10.0.0.5 was not stored.", true},
        {DatabaseReport::Failure, "The asset database failed: 10.0.0.5 was not stored.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word.toStdString());
        RecordingResultsHost host{Group};
        // A fresh host and fresh handlers per case, so LogLines, Panels and LogOpened hold only
        // this report's effects.
        ScanEventHandlers handlers{{BrowserRows, Intake, Rig.Engine, Cells, Records, host}};
        ScanStatEnvEvent report;
        report.lPercent = DatabaseReport::Percent;
        report.sMsgShort = c.Word;
        report.sMsgLong = QString::fromLatin1(c.Sentence);
        handlers.ScanStatEnv(report);
        EXPECT_EQ(host.LogLines, QStringList{report.sMsgLong});
        // A lock is logged without a panel; every other report also marks the database bad.
        EXPECT_EQ(host.Panels.size(), c.Bad ? 1 : 0);
        EXPECT_EQ(host.LogOpened, 1);
    }
}

// ---- The scanner's sweep ----

TEST_F(ScanEventHandlersTest, SweepFillsTheHoldingTablesAndCounters)
{
    // Start sets the group's sweeping flag and stamps the discovery tick with the current clock.
    Handlers.WSend(SweepEvent("AsyncPing", "Start", Value()));
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(Rig.Engine).CellValue(Group, EngineTables::SGQPingSweeping), Value(true));
    EXPECT_EQ(State().LastDiscoveryTick, Rig.Clock.NowMs());

    // Four replies, one without an address: three rows reach the discovery grid in order, each
    // with the group as parent.
    Handlers.WSend(SweepPing({ReplyRow(u"192.168.1.1"_qs, 1, u"00-1B-21-0A-0B-01"_qs),
                              ReplyRow(u"192.168.1.2"_qs, 2, QString()), ReplyRow(QString(), 0, QString()),
                              ReplyRow(u"192.168.1.3"_qs, 3, QString())},
                             40));
    EXPECT_EQ(Rig.Disc.RowCount(), 3) << "a row without address adds nothing";
    EXPECT_TRUE(Intake.RepliesWaiting());
    EXPECT_EQ(Rig.Disc.CellText(3, u"DGIP"_qs), u"192.168.1.3"_qs);
    EXPECT_EQ(Rig.Disc.CellValue(1, u"DGMS"_qs), Value(std::int32_t{1}));
    EXPECT_EQ(Rig.Disc.CellText(1, u"DGPAR"_qs), Group);
    EXPECT_EQ(Label(ScanEventHandlers::SweepProgressLabel).Caption, u"Pinging (40%)"_qs);
    Handlers.WSend(SweepPing({ReplyRow(u"192.168.1.4"_qs, 1, QString())}, 60));
    // Replies add up across batches: 3 + 1 = 4 Pingable, with the reply count label and pings done
    // matching.
    EXPECT_EQ(Sources.CellText(Group + ScanSources::SGPingSweep, ScanSources::Column2SG), u"4 Pingable"_qs);
    EXPECT_EQ(Label(ScanEventHandlers::SweepReplyCountLabel).Caption, u"4"_qs);
    EXPECT_EQ(GroupCell(EngineTables::SGQPingsDone), u"4"_qs);

    Rig.Clock.Advance(5000);
    // The host clock moves 7.4 s past the Start event while the engine clock moves 5 s; the label
    // shows 7s, so it follows the host clock.
    Host.Now = Host.Now.AddSeconds(7.4);
    // Three silent rows, one without an address, so two dead rows; 12500 ms shows as "12 sec", and
    // 6 learned entries set the ARP count and the "ARP-Capable" mark.
    Handlers.WSend(RangeDone({SilentRow(u"192.168.1.9"_qs, QString()), SilentRow(QString(), QString()),
                              SilentRow(u"192.168.1.10"_qs, u"00-1B-21-0A-0B-0A"_qs)},
                             12500, 2, 6));
    EXPECT_EQ(DeadIPGrid.RowCount(), 2);
    EXPECT_TRUE(Intake.SilentWaiting());
    EXPECT_EQ(DeadIPGrid.CellText(2, u"DEDMAC"_qs), u"00-1B-21-0A-0B-0A"_qs);
    EXPECT_EQ(DeadIPGrid.CellText(1, u"DEDPAR"_qs), Group);
    EXPECT_EQ(Label(ScanEventHandlers::SweepProgressLabel).Caption, u"Completed in 7s"_qs);
    EXPECT_EQ(Label(ScanEventHandlers::SweepSilentLabel).Caption, u"2 not found in 12 sec"_qs);
    EXPECT_EQ(Label(ScanEventHandlers::SweepGroupLabel).Caption, u"192.168.1.x (254 IPs)"_qs);
    // Addresses swept = 4 replies + 2 silent addresses = 6, and pings done reaches the same 6.
    EXPECT_EQ(State().TotalIPsSwept, 6);
    EXPECT_EQ(GroupCell(EngineTables::SGQPingsDone), u"6"_qs);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(Rig.Engine).CellValue(Group, EngineTables::SGARPCacheCnt), Value(std::int32_t{6}));
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(Rig.Engine).CellValue(Group, EngineTables::SGQPingSweeping), Value(false));
    EXPECT_EQ(Sources.CellText(Group + ScanSources::SGPingSweep, ScanSources::StatusSG), u"2 Unpingable"_qs);
    EXPECT_EQ(Browser.CellText(Group, u"NBStat"_qs), u"ARP Cache Count: 6"_qs);
    EXPECT_EQ(Browser.CellText(Group, u"NBIP"_qs), u"ARP-Capable"_qs);
}

TEST_F(ScanEventHandlersTest, CompletedInFallsBackToTheSweepsOwnDurationWithoutAStart)
{
    // No Start event was seen, so the completion time comes from the sweep's own 12500 ms; with 0
    // learned entries the group is not marked ARP-Capable and no replies are counted.
    Handlers.WSend(RangeDone({SilentRow(u"192.168.1.9"_qs, QString())}, 12500, 0, 0));
    EXPECT_EQ(Label(ScanEventHandlers::SweepProgressLabel).Caption, u"Completed in 12s"_qs);
    EXPECT_NE(Browser.CellText(Group, u"NBIP"_qs), u"ARP-Capable"_qs);
    EXPECT_EQ(Cells.PingScanLegend.Caption(SweepLegend::Count::PingReplies), u"0 Ping Replies"_qs);
}

TEST_F(ScanEventHandlersTest, SweepEventsChangeNothingWhileAnAbortRuns)
{
    // With an abort requested, start, replies and range end all leave every table and counter
    // untouched.
    State().AbortRequested = true;
    Handlers.WSend(SweepEvent("AsyncPing", "Start", Value()));
    Handlers.WSend(SweepPing({ReplyRow(u"192.168.1.1"_qs, 1, QString())}, 10));
    Handlers.WSend(RangeDone({SilentRow(u"192.168.1.9"_qs, QString())}, 100, 0, 0));
    EXPECT_EQ(Rig.Disc.RowCount(), 0);
    EXPECT_EQ(DeadIPGrid.RowCount(), 0);
    EXPECT_EQ(State().TotalIPsSwept, 0);
    EXPECT_EQ(GroupCell(EngineTables::SGQPingsDone), QString());
}

TEST_F(ScanEventHandlersTest, TheIntakeTakesTheSweepsRowsIn)
{
    Handlers.WSend(SweepEvent("AsyncPing", "Start", Value()));
    Handlers.WSend(SweepPing({ReplyRow(u"192.168.1.1"_qs, 1, u"00-1B-21-0A-0B-01"_qs),
                              ReplyRow(u"192.168.1.2"_qs, 2, QString())},
                             100));
    Handlers.WSend(RangeDone({SilentRow(u"192.168.1.9"_qs, u"00-1B-21-0A-0B-09"_qs),
                              SilentRow(u"192.168.1.10"_qs, QString())},
                             900, 0, 3));

    // DiscoveryCheck is called until nothing waits; the cap of 20 calls makes a stuck intake fail
    // the checks instead of hanging the test.
    for (int calls = 0; Intake.RowsWaiting() && calls < 20; ++calls)
        Intake.DiscoveryCheck(true);

    EXPECT_EQ(Rig.Disc.RowCount(), 0);
    EXPECT_EQ(DeadIPGrid.RowCount(), 0);
    // The engine makes the device row of each host handed over, in the browser it was given.
    for (const char* ip : {"*192.168.1.1", "*192.168.1.2", "*192.168.1.9"})
        EXPECT_GT(Rig.Browser.RowIndex(QString::fromLatin1(ip)), 0) << ip;
    EXPECT_EQ(Rig.Browser.RowIndex(u"*192.168.1.10"_qs), 0) << "silent, no MAC, and the ARP table was not empty";
    // The two replies count as ping replies, the silent address with a MAC as ARP-only, and the
    // one without as unresponsive.
    EXPECT_EQ(Cells.PingScanLegend.Value(SweepLegend::Count::PingReplies), 2);
    EXPECT_EQ(Cells.PingScanLegend.Value(SweepLegend::Count::ArpOnly), 1);
    EXPECT_EQ(Cells.PingScanLegend.Value(SweepLegend::Count::Unresponsive), 1);
}

} // namespace
