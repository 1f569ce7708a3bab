// The local sweep against a scripted echo service, a recorded neighbour table and the fake clock:
// what is sent in which pass, what is handed over once, how a sweep ends, and the ways it must not
// hang or end early.

#include "ping/PingSweep.h"

#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "core/DiscoveryRecord.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "support/QueuedRecords.h"
#include "support/EngineFixture.h"
#include "support/FakeIcmpService.h"
#include "engine/EngineTestAccess.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <linux/neighbour.h>

#include <functional>
#include <map>
#include <set>

namespace {

using namespace EngineTables;

class TableSource final : public NeighbourSource {
public:
    std::vector<NeighbourTable::Entry> Entries;
    bool Read(std::vector<NeighbourTable::Entry>& entries) override
    {
        entries = Entries;
        return true;
    }
    bool Delete(const NeighbourTable::Entry&) override { return false; }

    void Add(std::uint32_t address, std::uint8_t macLast, std::uint16_t state = NUD_REACHABLE)
    {
        NeighbourTable::Entry e;
        e.Address = address;
        e.State = state;
        e.Type = NeighbourTable::TypeOfState(state);
        if (state != NUD_INCOMPLETE && state != NUD_FAILED)
            e.HardwareAddress = {0x00, 0x1B, 0x21, 0x00, 0x00, macLast};
        e.InterfaceIndex = 2;
        Entries.push_back(e);
    }
};

class Vendors final : public MACVendorSource {
public:
    MACVendor Lookup(const QString& mac) override
    {
        return mac.startsWith(QStringLiteral("00-1B-21")) ? MACVendor{QStringLiteral("Intel"), QStringLiteral("US")}
                                                          : MACVendor{};
    }
};

constexpr std::uint32_t Host(std::uint32_t network, int n)
{
    return network | std::uint32_t(n);
}
constexpr std::uint32_t Net = 0x01020300; // 1.2.3.0/24
const QString Prefix = QStringLiteral("1.2.3.");

struct SweepRig {
    EngineRig Rig;
    Grid ListGrid;
    StatusCellGrids Cells;
    TableSource Table;
    Vendors VendorTable;
    FakeIcmpService Icmp;
    PingSweep Sweep;
    // When each request was first seen, by its index.
    std::map<std::size_t, std::int64_t> SentAt;

    // With `driveTimers` the sweep has its timers; nothing here fires them, so they only show
    // whether the sweep left them running.
    explicit SweepRig(bool driveTimers = false)
        : Sweep(PingSweep::Links{Rig.Engine, Rig.BrowserRows, ListGrid, Cells, Table,
                                 VendorTable},
                &Icmp, driveTimers)
    {
        NetBrowserColumns::InitNetBrowserGrid(Rig.Browser, false, {});
        Rig.Engine.BindSweep(&Sweep);
        Cells.LayOutAtStartUp();
        Sweep.InitPingSubsystem(QString(), {});
    }

    // Runs the sweep to its end, or until `until` holds: pass-1 steps every millisecond, re-ping
    // ticks every 16; hosts in `answers` reply to every echo after `replyMs`, the others time out.
    void Run(const std::set<int>& answers, int replyMs = 2, const std::function<bool()>& until = {},
             int maxSteps = 200000)
    {
        for (int step = 0; step < maxSteps && Sweep.State().SweepRunning && !(until && until()); ++step) {
            const bool firstPass = Sweep.State().FirstPassRunning;
            if (firstPass)
                Sweep.FirstPassPingStep();
            else
                Sweep.RepingTimer_Timer();
            Rig.Clock.Advance(firstPass ? 1 : PingSweep::RepingIntervalMs);
            Complete(answers, replyMs);
        }
    }
    void Complete(const std::set<int>& answers, int replyMs)
    {
        const std::int64_t now = Rig.Clock.NowMs();
        for (std::size_t i = 0; i < Icmp.Requests.size(); ++i) {
            const auto& r = Icmp.Requests[i];
            if (!r.Open)
                continue;
            const std::int64_t sent = SentAt.emplace(i, now).first->second;
            const bool answering = answers.count(int(r.Destination & 0xff)) > 0 && (r.Destination & 0xffffff00) == Net;
            if (answering && now - sent >= replyMs)
                Icmp.Complete(i, IcmpStatus::Success, std::uint32_t(replyMs), 64);
            else if (!answering && now - sent >= r.TimeoutMs)
                Icmp.Complete(i, IcmpStatus::TimedOut);
        }
    }
    std::vector<int> SizesSentTo(int host) const
    {
        std::vector<int> sizes;
        for (const auto& r : Icmp.Requests)
            if (r.Destination == Host(Net, host))
                sizes.push_back(int(r.Payload.size()));
        return sizes;
    }
    std::map<QString, DiscoveryRecord> Tasks(const QString& queue) const { return QueuedRecords(Rig.Engine, queue); }
};

TEST(PingSweep, FindsAnsweringAndNeighbourOnlyHostsAndHandsEachOverOnce)
{
    SweepRig s;
    // .5 answers and is in the table; .7 answers, its MAC shows only later; .9 is in the table but
    // drops pings; everything else stays silent.
    s.Table.Add(Host(Net, 5), 0x05);
    s.Table.Add(Host(Net, 9), 0x09);
    for (int n : {20, 21, 22})
        s.Table.Add(Host(Net, n), 0, NUD_FAILED);
    s.Rig.QueueGroup(Prefix);
    int handOvers = 0;
    QObject::connect(&s.Sweep, &PingSweep::HostHandedOver, [&handOvers] { ++handOvers; });
    int finishes = 0;
    QObject::connect(&s.Sweep, &PingSweep::SweepFinished, [&finishes](const QString&, bool aborted) {
        EXPECT_FALSE(aborted);
        ++finishes;
    });

    s.Sweep.StartPingSweep(Prefix);
    ASSERT_TRUE(s.Sweep.State().SweepRunning);
    // Part way through, .7's entry appears.
    for (int i = 0; i < 400 && s.Sweep.State().SweepRunning; ++i) {
        if (s.Sweep.State().FirstPassRunning)
            s.Sweep.FirstPassPingStep();
        else
            s.Sweep.RepingTimer_Timer();
        s.Rig.Clock.Advance(1);
        s.Complete({5, 7}, 2);
    }
    s.Table.Add(Host(Net, 7), 0x07);
    s.Run({5, 7});

    EXPECT_FALSE(s.Sweep.State().SweepRunning);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(s.Sweep.State().InFlightCount, 0);
    EXPECT_EQ(handOvers, 3);

    // Every host of the network got its pass-1 echo, the short addresses .1 to .9 included.
    std::set<std::uint32_t> pinged;
    for (const auto& r : s.Icmp.Requests)
        pinged.insert(r.Destination);
    for (int n = 1; n <= 254; ++n)
        EXPECT_TRUE(pinged.count(Host(Net, n))) << n;
    // A silent host is asked four times, the re-pings alternating in size.
    EXPECT_EQ(s.SizesSentTo(100), (std::vector<int>{32, 64, 32, 64}));

    const auto live = s.Tasks(LiveScans);
    const auto hidden = s.Tasks(StealthCheck);
    ASSERT_EQ(live.size(), 2u);
    ASSERT_EQ(hidden.size(), 1u);
    const DiscoveryRecord& five = live.at(QStringLiteral("1.2.3.5"));
    EXPECT_EQ(five.MAC.value_or(QString()), QStringLiteral("00-1B-21-00-00-05"));
    EXPECT_EQ(five.MACVendor.value_or(QString()), QStringLiteral("Intel"));
    EXPECT_TRUE(five.Pingable);
    EXPECT_EQ(five.ReplyMs, 2);
    EXPECT_EQ(live.at(QStringLiteral("1.2.3.7")).MAC.value_or(QString()), QStringLiteral("00-1B-21-00-00-07"));
    // The host that never answered is told to the scanner as such.
    const DiscoveryRecord& nine = hidden.at(QStringLiteral("1.2.3.9"));
    EXPECT_FALSE(nine.Pingable);
    EXPECT_EQ(nine.IcmpStatus, DiscoveryRecord::StatusTimedOut);
    EXPECT_EQ(nine.MAC.value_or(QString()), QStringLiteral("00-1B-21-00-00-09"));

    // Device rows, the group's counts, and no presence checks for a network with hosts.
    EXPECT_GT(s.Rig.Browser.RowIndex(QStringLiteral("*1.2.3.9")), 0);
    EXPECT_EQ(s.Rig.Sources.CellText(Prefix + ScanSources::SGPingSweep, ScanSources::Column2SG).value_or(QString()),
              QStringLiteral("2 Pingable"));
    EXPECT_EQ(s.Rig.Sources.CellText(Prefix + ScanSources::SGPingSweep, ScanSources::StatusSG).value_or(QString()),
              QStringLiteral("1 Unpingable"));
    EXPECT_GT(EngineTestAccess::ScanGroupQGrid(s.Rig.Engine).RowIndex(Prefix), 0);
    EXPECT_TRUE(s.Sweep.Panel().PassCaption().startsWith(QStringLiteral(" Sweep of 1.2.3.x finished in ")));
}

TEST(PingSweep, OurOwnAddressGoesOverAtItsFirstAnswerAndOnlyThen)
{
    // The table never lists this computer's own address: waiting for it there would hold the host
    // back until the sweep ends.
    SweepRig s;
    s.Sweep.InitPingSubsystem(QString(), {QStringLiteral("1.2.3.4")});
    s.Table.Add(Host(Net, 20), 0, NUD_FAILED);
    std::vector<QString> handed;
    QObject::connect(&s.Sweep, &PingSweep::HostHandedOver, [&handed](const QString& a, bool) { handed.push_back(a); });
    s.Sweep.StartPingSweep(Prefix);
    for (int i = 0; i < 300 && handed.empty(); ++i) {
        s.Sweep.FirstPassPingStep();
        s.Rig.Clock.Advance(1);
        s.Complete({4}, 1);
    }
    ASSERT_EQ(handed, std::vector<QString>{QStringLiteral("1.2.3.4")});
    EXPECT_TRUE(s.Sweep.State().FirstPassRunning);

    // A neighbour entry that turns up for it later, with the host answering on, hands it over no
    // second time.
    s.Table.Add(Host(Net, 4), 0x04);
    s.Run({4}, 1);
    EXPECT_EQ(handed, std::vector<QString>{QStringLiteral("1.2.3.4")});
    EXPECT_EQ(EngineTestAccess::State(s.Rig.Engine).TotalIPsSwept, 1);
    EXPECT_EQ(s.Tasks(LiveScans).size(), 1u);
}

TEST(PingSweep, AnAnswerFillsTheHostsRowAndStretchesTheTimeOut)
{
    SweepRig s;
    s.Sweep.StartPingSweep(Prefix);
    // Host 1 is sent first; it answers in 10 ms, host 33 (sent next) in 900 ms.
    s.Sweep.FirstPassPingStep();
    s.Sweep.FirstPassPingStep();
    ASSERT_EQ(s.Icmp.Requests.size(), 2u);
    s.Icmp.Complete(0, IcmpStatus::Success, 10, 57);
    s.Icmp.Complete(1, IcmpStatus::Success, 900, 120);
    s.Sweep.DrainCompletions();

    const Grid& r = s.Sweep.Tables().PingResultsGrid;
    const QString one = Prefix + u'1';
    EXPECT_TRUE(r.RowVisible(one));
    const std::pair<const QString*, QString> cells[] = {
        {&PingColumns::AttemptsOkCol, u"1"_qs}, {&PingColumns::MS1Col, u"10"_qs},
        {&PingColumns::MS2Col, u"-1"_qs},        {&PingColumns::JitterCol, u"9"_qs},
        {&PingColumns::MSTotalCol, u"7"_qs},     {&PingColumns::RangeCol, u"0"_qs},
        {&PingColumns::RealTTLCol, u"64"_qs},    {&PingColumns::TTLOSCol, u"Unix-Like"_qs},
        {&PingColumns::TTLHopsCol, u"7"_qs},     {&PingColumns::IsWiFiCol, u"Ethernet (100%)"_qs},
        {&PingColumns::ReplyStatCol, u"0"_qs},   {&PingColumns::ReplyIPCol, u"1.2.3.1"_qs},
    };
    for (const auto& [col, text] : cells)
        EXPECT_EQ(r.CellText(one, *col).value_or(QString()), text) << col->toStdString();
    EXPECT_EQ(s.Sweep.State().Times.LowestReplyTime, 10);
    EXPECT_EQ(s.Sweep.State().Times.HighestReplyTime, 900);
    EXPECT_EQ(s.Sweep.State().Times.EchoTimeoutMs, 1800);
    EXPECT_EQ(s.Sweep.State().InFlightCount, 0);
}

TEST(PingSweep, AnEmptyNetworkEndsWithAPresenceCheckOfEveryAddress)
{
    SweepRig s;
    s.Rig.QueueGroup(Prefix);
    s.Sweep.StartPingSweep(Prefix);
    s.Run({});
    EXPECT_FALSE(s.Sweep.State().SweepRunning);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(s.Rig.Engine).RowIndex(Prefix), 0);
    const auto checks = s.Tasks(StealthCheck);
    ASSERT_EQ(checks.size(), 254u);
    const DiscoveryRecord& first = checks.at(QStringLiteral("1.2.3.1"));
    EXPECT_EQ(first, DiscoveryRecord::ForPresenceCheck());
    EXPECT_EQ(first.IcmpStatus, DiscoveryRecord::StatusTimedOut);
    EXPECT_TRUE(first.Address.isEmpty());
    EXPECT_EQ(s.Tasks(LiveScans).size(), 0u);
}

TEST(PingSweep, PresenceChecksFollowOnlyASweepThatFoundNoHost)
{
    // The group's counter of waiting probes reads 0 once the probes queued for it have started:
    // its network has hosts, and its row must stay for the probes still running.
    struct Case {
        const char* What;
        bool GroupRow;
        bool ProbeRunning;
        std::set<int> Answers;
        std::size_t PresenceChecks;
    };
    const Case cases[] = {
        {"a host answers, the group has no counter row", false, false, {5}, 0},
        {"nobody answers, the group has no counter row", false, false, {}, 254},
        {"nobody answers, a probe of the group runs", true, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SweepRig s;
        ScanGroupTable& groups = EngineTestAccess::ScanGroups(s.Rig.Engine);
        if (c.GroupRow)
            s.Rig.QueueGroup(Prefix);
        if (c.ProbeRunning) {
            groups.AddTo(Prefix, ScanGroupTable::Count::ScansQueued, 1);
            groups.AddTo(Prefix, ScanGroupTable::Count::ScansQueued, -1);
            groups.AddTo(Prefix, ScanGroupTable::Count::ScansStarted, 1);
        }
        s.Sweep.StartPingSweep(Prefix);
        s.Run(c.Answers);
        ASSERT_FALSE(s.Sweep.State().SweepRunning);
        EXPECT_EQ(s.Tasks(StealthCheck).size(), c.PresenceChecks);
        EXPECT_EQ(s.Tasks(LiveScans).size(), c.Answers.size());
        EXPECT_EQ(groups.Has(Prefix), c.ProbeRunning);
    }
}

TEST(PingSweep, TheRefreshCommandsRestWhileASweepRuns)
{
    // A sweep that queued probes or presence checks leaves the commands to the end of those tasks;
    // an aborted one queued nothing that would ever give them back.
    struct Case {
        const char* What;
        std::set<int> Answers;
        bool Abort;
        bool EnabledAfter;
    };
    const Case cases[] = {
        {"a host answers", {5}, false, false},
        {"nobody answers", {}, false, false},
        {"aborted in pass one", {5}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SweepRig s;
        s.Rig.QueueGroup(Prefix);
        s.Sweep.StartPingSweep(Prefix);
        for (const char* key : {"RefreshMnu", "Refresh2Mnu"}) {
            ASSERT_EQ(s.Rig.Host.Enabled.count(QString::fromLatin1(key)), 1u) << key;
            EXPECT_FALSE(s.Rig.Host.Enabled[QString::fromLatin1(key)]) << key;
        }
        if (c.Abort) {
            for (int i = 0; i < 20; ++i)
                s.Sweep.FirstPassPingStep();
            s.Sweep.AbortBtn_Click();
        }
        s.Run(c.Answers);
        ASSERT_FALSE(s.Sweep.State().SweepRunning);
        for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
            EXPECT_EQ(s.Rig.Host.Enabled[QString::fromLatin1(key)], c.EnabledAfter) << key;
    }
}

// A sweep the engine's abort stops while a probe of another network is still being stopped: the
// sweep's end leaves "Refresh" and "Refresh (clear all)" off, as the rest of the abort does, and
// the abort's end gives them back.
TEST(PingSweep, AnAbortedSweepLeavesTheRefreshCommandsOffWhileTheAbortRuns)
{
    SweepRig s;
    const QString elsewhere = QStringLiteral("10.0.0.5");
    s.Rig.Script.Set(elsewhere, ScannerScript::Behaviour::IgnoreAbort);
    s.Rig.Queue(QStringLiteral("10.0.0."), elsewhere, ScanQueue::LiveScans);
    ASSERT_TRUE(s.Rig.TickUntil([&] { return s.Rig.Script.Running() == 1; }));
    s.Rig.QueueGroup(Prefix);
    s.Sweep.StartPingSweep(Prefix);
    for (int i = 0; i < 20; ++i)
        s.Sweep.FirstPassPingStep();
    ASSERT_TRUE(s.Rig.Engine.AbortCommand());
    s.Run({5});
    ASSERT_FALSE(s.Sweep.State().SweepRunning);
    ASSERT_TRUE(s.Rig.Engine.AbortRequested());
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_FALSE(s.Rig.Host.Enabled[QString::fromLatin1(key)]) << key << " while the abort waits for a probe";

    s.Rig.Script.Release(elsewhere);
    ASSERT_TRUE(s.Rig.TickUntil([&] { return !s.Rig.Engine.AbortRequested(); }, 60));
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_TRUE(s.Rig.Host.Enabled[QString::fromLatin1(key)]) << key;
}

TEST(PingSweep, ACompletionOfAnEarlierSweepTakesNoPartInTheNext)
{
    // A surplus completion of an echo of the first sweep (its own completion came long ago) turns
    // up while the second sweep has its echo to the same host out.
    struct Case {
        const char* What;
        bool AbortFirst;
        int Status;
    };
    const Case cases[] = {
        {"a reply, after a finished sweep", false, IcmpStatus::Success},
        {"a time-out, after an aborted sweep", true, IcmpStatus::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SweepRig s;
        s.Sweep.StartPingSweep(Prefix);
        if (c.AbortFirst) {
            for (int i = 0; i < 20; ++i)
                s.Sweep.FirstPassPingStep();
            s.Sweep.AbortBtn_Click();
        }
        s.Run({1});
        ASSERT_FALSE(s.Sweep.State().SweepRunning);
        ASSERT_EQ(s.Icmp.Requests[0].Destination, Host(Net, 1));

        s.Sweep.StartPingSweep(Prefix);
        s.Sweep.FirstPassPingStep();
        ASSERT_EQ(s.Icmp.Requests.back().Destination, Host(Net, 1));
        int handOvers = 0;
        QObject::connect(&s.Sweep, &PingSweep::HostHandedOver, [&handOvers] { ++handOvers; });
        const int inFlight = s.Sweep.State().InFlightCount;
        s.Icmp.Requests[0].Open = true;
        s.Icmp.Complete(0, c.Status, 2);
        s.Sweep.DrainCompletions();

        const QString one = Prefix + u'1';
        EXPECT_EQ(s.Sweep.State().InFlightCount, inFlight);
        EXPECT_EQ(handOvers, 0);
        EXPECT_FALSE(s.Sweep.Tables().PingResultsGrid.RowVisible(one));
        EXPECT_EQ(s.Sweep.Tables().Number(one, PingColumns::AttemptsOkCol), 0);
        EXPECT_EQ(s.Sweep.Tables().Number(one, PingColumns::AttemptsBadCol), 0);
        EXPECT_EQ(s.Sweep.Tables().RePingGrid.RowCount(), 0);

        // The second sweep still ends once its own echoes are in, and only then.
        s.Run({});
        EXPECT_FALSE(s.Sweep.State().SweepRunning);
        EXPECT_EQ(s.Sweep.State().InFlightCount, 0);
        EXPECT_EQ(s.Icmp.InFlight(), 0u);
        EXPECT_EQ(s.Sweep.PendingCompletions(), 0);
        EXPECT_EQ(handOvers, 0);
    }
}

TEST(PingSweep, RefusedEchoesCountAsFailuresAndTheSweepStillEnds)
{
    SweepRig s;
    s.Icmp.Valid = false;
    s.Sweep.StartPingSweep(Prefix);
    for (int step = 0; step < 100000 && s.Sweep.State().SweepRunning; ++step) {
        if (s.Sweep.State().FirstPassRunning)
            s.Sweep.FirstPassPingStep();
        else
            s.Sweep.RepingTimer_Timer();
        s.Icmp.DeliverRefused();
        s.Rig.Clock.Advance(1);
    }
    EXPECT_FALSE(s.Sweep.State().SweepRunning);
    EXPECT_EQ(s.Sweep.State().InFlightCount, 0);
    EXPECT_EQ(s.SizesSentTo(77).size(), 4u);
}

TEST(PingSweep, AbortInPassOneStopsSendingEndsOnceAndQueuesNothing)
{
    SweepRig s;
    s.Rig.QueueGroup(Prefix);
    s.Sweep.StartPingSweep(Prefix);
    for (int i = 0; i < 50; ++i)
        s.Sweep.FirstPassPingStep();
    const std::size_t sent = s.Icmp.Requests.size();
    s.Sweep.AbortBtn_Click();
    s.Run({3});
    EXPECT_EQ(s.Icmp.Requests.size(), sent);
    EXPECT_FALSE(s.Sweep.State().SweepRunning);
    EXPECT_EQ(s.Sweep.State().InFlightCount, 0);
    EXPECT_EQ(s.Sweep.Panel().PassCaption(), SweepPanel::AbortedCaption);
    EXPECT_EQ(s.Tasks(LiveScans).size() + s.Tasks(StealthCheck).size(), 0u);

    // The next sweep starts clean.
    s.Sweep.StartPingSweep(Prefix);
    EXPECT_TRUE(s.Sweep.State().SweepRunning);
    EXPECT_FALSE(s.Sweep.State().SweepAborted);
}

TEST(PingSweep, AbortInTheRepingPassesEndsWithNothingInFlightAndItsTimersStopped)
{
    SweepRig s(true);
    int finishes = 0;
    QObject::connect(&s.Sweep, &PingSweep::SweepFinished, [&finishes](const QString&, bool aborted) {
        EXPECT_TRUE(aborted);
        ++finishes;
    });
    s.Sweep.StartPingSweep(Prefix);
    const SweepState& state = s.Sweep.State();
    s.Run({5}, 2, [&] {
        return !state.FirstPassRunning && state.CurrentPass >= 2 && state.InFlightCount > 0
               && s.Sweep.Tables().RePingGrid.RowCount() > 0;
    });
    ASSERT_TRUE(state.SweepRunning);
    ASSERT_FALSE(state.FirstPassRunning);
    ASSERT_GT(state.InFlightCount, 0);
    ASSERT_GT(s.Sweep.Tables().RePingGrid.RowCount(), 0);

    s.Sweep.AbortBtn_Click();
    const std::size_t sent = s.Icmp.Requests.size();
    s.Run({5});
    EXPECT_FALSE(state.SweepRunning);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(state.InFlightCount, 0);
    EXPECT_EQ(s.Icmp.InFlight(), 0u);
    EXPECT_EQ(s.Sweep.Panel().PassCaption(), SweepPanel::AbortedCaption);
    const QList<QTimer*> timers = s.Sweep.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 3);
    for (const QTimer* timer : timers)
        EXPECT_FALSE(timer->isActive());

    // Ticks that were still due send nothing and finish nothing again.
    for (int i = 0; i < 50; ++i) {
        s.Sweep.FirstPassPingStep();
        s.Sweep.RepingTimer_Timer();
        s.Sweep.PingFlashyTmr_Timer();
        s.Rig.Clock.Advance(PingSweep::RepingIntervalMs);
    }
    EXPECT_EQ(s.Icmp.Requests.size(), sent);
    EXPECT_EQ(finishes, 1);
}

TEST(PingSweep, ASecondStartAndABadPrefixAreRefused)
{
    SweepRig s;
    s.Sweep.StartPingSweep(QStringLiteral("abc"));
    s.Sweep.StartPingSweep(QStringLiteral("300.1.2."));
    s.Sweep.StartPingSweep(QStringLiteral("192.168.1"));
    EXPECT_FALSE(s.Sweep.State().SweepRunning);
    s.Sweep.StartPingSweep(Prefix);
    const std::uint32_t generation = s.Sweep.State().Generation;
    s.Sweep.StartPingSweep(QStringLiteral("5.6.7."));
    EXPECT_EQ(s.Sweep.State().SweepPrefix, Prefix);
    EXPECT_EQ(s.Sweep.State().Generation, generation);
}

TEST(PingSweep, WithoutRealtimeFirstPassTheSweepCannotEndInsidePassOne)
{
    SweepRig s;
    s.Sweep.Pass1RealtimeCB_Click(false);
    s.Sweep.StartPingSweep(Prefix);
    for (int i = 0; i < 10; ++i)
        s.Sweep.FirstPassPingStep();
    s.Rig.Clock.Advance(5);
    s.Complete({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 33, 65, 97, 129, 161, 193, 224}, 1);
    s.Icmp.CompleteAll([](std::uint32_t) { return true; });
    s.Sweep.RepingTimer_Timer();
    EXPECT_TRUE(s.Sweep.State().SweepRunning);
    EXPECT_TRUE(s.Sweep.State().FirstPassRunning);
    EXPECT_EQ(s.Sweep.State().InFlightCount, 0);
}

TEST(PingSweep, PausedSweepSendsNothingUntilReleased)
{
    SweepRig s;
    s.Sweep.StartPingSweep(Prefix);
    s.Sweep.FirstPassPingStep();
    s.Sweep.PausePingBtn_Click();
    EXPECT_EQ(s.Sweep.Panel().PauseCaption(), QStringLiteral("Paused"));
    for (int i = 0; i < 20; ++i)
        s.Sweep.FirstPassPingStep();
    EXPECT_EQ(s.Icmp.Requests.size(), 1u);
    s.Sweep.PausePingBtn_Click();
    EXPECT_EQ(s.Sweep.Panel().PauseCaption(), QStringLiteral("Pause"));
    s.Sweep.FirstPassPingStep();
    EXPECT_EQ(s.Icmp.Requests.size(), 2u);
}

} // namespace

// Only a /24 prefix becomes a scan group: the sweep refuses any other text, and a group that can
// never be swept would hold the run in "Scanning" for good (the browser's folder row, an address,
// a prefix without its dot).
TEST(PingSweep, ATextThatIsNotAPrefixNeverHoldsARun)
{
    for (const char* text : {"AllNet", "192.168.1", "192.168.1.5", "300.1.2.", "1.2.3.4."}) {
        SCOPED_TRACE(text);
        SweepRig s;
        s.Rig.Engine.QueueScanGroup(QString::fromLatin1(text));
        for (int tick = 0; tick < 20; ++tick) {
            s.Rig.Clock.Advance(1000);
            s.Rig.Engine.MasterTmr_Timer();
        }
        EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(s.Rig.Engine).RowCount(), 0);
        EXPECT_FALSE(EngineTestAccess::State(s.Rig.Engine).ScanRunning);
        EXPECT_NE(s.Rig.RunStatus(), u"Scanning");
    }
}

// An abort drops the probes of the hosts the sweep handed over before any ran: a host that
// answered stays live on the IP map, at the abort and after a repaint of the map, and a host only
// the neighbour table knew is hidden (alive, silent to pings), as a whole scan shows it, not the
// "Offline" grey the legend does not show. No cell says a scan of it is in progress.
TEST(PingSweep, AnAbortLeavesTheHostsThatAnsweredLiveOnTheMapThroughARepaint)
{
    SweepRig s;
    s.Table.Add(Host(Net, 5), 0x05);
    s.Table.Add(Host(Net, 9), 0x09);
    s.Rig.QueueGroup(Prefix);
    ASSERT_TRUE(s.Rig.TickUntil([&] { return s.Sweep.State().SweepRunning; }));
    ASSERT_EQ(s.Rig.Engine.IPMapGroup(), Prefix);
    s.Run({5, 7});
    ASSERT_EQ(s.Tasks(LiveScans).size() + s.Tasks(StealthCheck).size(), 3u);

    const auto colour = [&](int host) {
        const auto place = CellGrids::CellOfIndex(host, IPMap::Rows, IPMap::Columns);
        return s.Cells.MiniIPGrid.CellColour(place->Row, place->Column).name().toStdString();
    };
    const struct {
        int Host;
        QColor Shows;
    } hosts[] = {
        {5, IPMap::Online},
        {7, IPMap::Online},
        {9, IPMap::Hidden},
    };
    ASSERT_TRUE(s.Rig.Engine.AbortCommand());
    for (const auto& h : hosts)
        EXPECT_EQ(colour(h.Host), h.Shows.name().toStdString()) << h.Host << " at the abort";
    s.Sweep.RefreshIPMap();
    for (const auto& h : hosts)
        EXPECT_EQ(colour(h.Host), h.Shows.name().toStdString()) << h.Host << " after a repaint";
}

// "Refresh" and "Refresh (clear all)" are off while a sweep runs: the end of a probe of a host the
// sweep handed over early, while the sweep goes on re-pinging, must not give them back (a refresh
// then would clear the group's counts and start the scanner's sweep of the same network beside
// this one). The sweep's end gives them back once nothing of it is left.
TEST(PingSweep, TheRefreshCommandsStayOffWhileTheSweepRunsAfterAProbeOfItEnds)
{
    SweepRig s;
    const QString early = QStringLiteral("1.2.3.5");
    s.Table.Add(Host(Net, 5), 0x05);
    s.Rig.Script.Set(early, ScannerScript::Behaviour::FinishWhenReleased);
    s.Rig.QueueGroup(Prefix);
    ASSERT_TRUE(s.Rig.TickUntil([&] { return s.Sweep.State().SweepRunning; }));
    s.Run({5}, 2, [&] { return s.Tasks(LiveScans).size() == 1; });
    ASSERT_TRUE(s.Rig.TickUntil([&] { return s.Rig.Script.Running() == 1; }));
    s.Rig.Script.Release(early);
    ASSERT_TRUE(s.Rig.Settle([&] { return s.Rig.Running() == 0; }));
    ASSERT_TRUE(s.Sweep.State().SweepRunning);
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_FALSE(s.Rig.Host.Enabled[QString::fromLatin1(key)]) << key << " on while the sweep runs";

    // Nothing of the sweep is left once it ends: no other host was handed over.
    s.Run({5});
    ASSERT_FALSE(s.Sweep.State().SweepRunning);
    ASSERT_EQ(s.Rig.Queued() + s.Rig.Running(), 0);
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_TRUE(s.Rig.Host.Enabled[QString::fromLatin1(key)]) << key << " off after the sweep";
}
