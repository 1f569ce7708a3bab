/*
 * Tests of how the engine hands queued tasks to workers. Each test builds a fresh EngineRig whose
 * scripted scanner records every probe and call. It queues rows, then drives the engine by calling
 * StartThread directly or by advancing the rig's clock and ticking MasterTmr_Timer. Afterwards it
 * reads back probe counts, queued and running counts, grid cells, strip labels and log lines.
 * EngineTestAccess reaches the engine's inner state, such as its re-entry flag and task tables.
 */
#include "support/EngineFixture.h"

#include "engine/EngineLook.h"
#include "engine/TaskSettings.h"
#include "engine/EngineTestAccess.h"
#include "platform/cellgrid/CellGrids.h"
#include "scanner/ProbeProtocol.h"

#include <gtest/gtest.h>

#include <set>

using namespace EngineTables;
using namespace EngineTestNames;

namespace {

// Returns the keyed collection that a settings value holds as an object, or null when the value
// holds no object, so callers can assert on the result before reading from it.
std::shared_ptr<KeyedCollection> SettingsOf(const Value& settings)
{
    const ObjectRef* ref = settings.Object();
    return ref ? ref->As<KeyedCollection>() : nullptr;
}

} // namespace

TEST(TaskDispatch, StartThreadDoesNotRunInsideItself)
{
    EngineRig r;
    r.Queue(A, Ip(A, 5), ScanQueue::LiveScans);
    // Setting the re-entry flag by hand makes StartThread return without dispatching: after
    // settling, the one row is still queued, nothing runs and nothing is probed.
    EngineTestAccess::InStartThread(r.Engine) = true;
    r.Engine.StartThread(ScanQueue::LiveScans);
    r.Settle();
    EXPECT_EQ(r.Script.ProbeCount(), 0);
    EXPECT_EQ(r.Queued(), 1);
    EXPECT_EQ(r.Running(), 0);

    // Once the flag is cleared, the same call dispatches the row and probes the host once, and the
    // flag must be false again after StartThread has finished.
    EngineTestAccess::InStartThread(r.Engine) = false;
    r.Engine.StartThread(ScanQueue::LiveScans);
    ASSERT_TRUE(r.Settle([&] { return r.Running() == 0; }));
    EXPECT_EQ(r.Script.ProbeCount(Ip(A, 5)), 1);
    EXPECT_FALSE(EngineTestAccess::InStartThread(r.Engine));
}

TEST(TaskDispatch, AWorkersCellShowsItBusyWhileItProbesAndFreeOnceItIsDone)
{
    EngineRig r;
    CellGrid cells(QStringLiteral("Workers"));
    // A 16 by 16 grid gives each worker index a cell, and CellOfIndex turns a worker number into
    // the row and column whose colour the test reads.
    CellGrids::InitCellGrid(cells, 16, 16, 7, std::nullopt);
    r.Engine.BindWorkerCells(&cells);
    const auto cellOf = [&](int worker) {
        const CellGrids::CellPlace place = *CellGrids::CellOfIndex(worker, 16, 16);
        return cells.CellColour(place.Row, place.Column);
    };
    // Collects the worker numbers from 1 to MaxWorkers whose cell currently shows the given
    // colour.
    const auto cellsIn = [&](const QColor& colour) {
        std::vector<int> found;
        for (int worker = 1; worker <= ScanEngine::MaxWorkers; ++worker)
            if (cellOf(worker) == colour)
                found.push_back(worker);
        return found;
    };
    // FinishWhenReleased holds the probe open until Release, so the busy colour can be read while
    // the worker is still probing.
    r.Script.Set(Ip(A, 5), ScannerScript::Behaviour::FinishWhenReleased);
    r.Queue(A, Ip(A, 5), ScanQueue::LiveScans);

    r.Engine.StartThread(ScanQueue::LiveScans);
    ASSERT_TRUE(r.Script.WaitUntilRunning(1));
    // Exactly one cell must be busy; that worker's number is kept so the same cell can be checked
    // as free afterwards.
    const std::vector<int> busy = cellsIn(EngineLook::WorkerBusy);
    ASSERT_EQ(busy.size(), 1u);

    r.Script.Release(Ip(A, 5));
    ASSERT_TRUE(r.Settle([&] { return r.Running() == 0; }));
    EXPECT_TRUE(cellsIn(EngineLook::WorkerBusy).empty());
    EXPECT_EQ(cellOf(busy[0]), EngineLook::WorkerFree);
}

TEST(TaskDispatch, ARefreshSweepsOnTheDiscoveryWorker)
{
    EngineRig r;
    // Two live hosts are in group A and one is in B; the sweep of A is expected to ping only A's
    // two, as the event list below shows.
    r.Script.SetLiveHosts({Ip(A, 5), Ip(A, 6), Ip(B, 7)});
    r.QueueGroup(A);
    // A refresh disables the refresh menu item, queues one sweep row in the high-priority queue
    // and marks the group's ping as queued in the scan group grid.
    r.Engine.RefreshScanGroup(A, false);
    EXPECT_FALSE(r.Host.Enabled[u"RefreshMnu"_qs]);
    EXPECT_EQ(QueueCount(EngineTestAccess::TQGrid(r.Engine), HighPri), 1);
    EXPECT_EQ(r.Cell(EngineTestAccess::ScanGroupQGrid(r.Engine), A, SGQPingQueued), u"True");

    // The test expects no ping sweep in Sweep.Started but exactly one scanner sweep, with its
    // start, two pings and range-done events in that order.
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    EXPECT_TRUE(r.Sweep.Started.isEmpty());
    EXPECT_EQ(r.Sweep.ScannerSweeps, 1);
    EXPECT_EQ(r.Events.Seen, (QStringList{u"AsyncPing/Start/nothing"_qs, u"AsyncPing/Ping/192.168.1.5"_qs,
                                          u"AsyncPing/Ping/192.168.1.6"_qs, u"PSRangeDone//nothing"_qs}));
    EXPECT_EQ(r.Cell(r.Browser, A, u"NBScanStat"_qs), u"Scan Complete");
    // After completion nothing is left over: no sweep is running, cTIGridColRep is empty and the
    // discovery worker reports idle.
    EXPECT_FALSE(r.Engine.ScannerSweepRunning());
    EXPECT_EQ(EngineTestAccess::cTIGridColRep(r.Engine).Count(), 0);
    EXPECT_EQ(r.Engine.DWorker()->Status(), AsyncControl::asStatusIdle);
}

TEST(TaskDispatch, AScannerSweepWritesOnlyStripLabelsTheStripShows)
{
    // The sweep's own counters start again in the sweep legend beside its map (ScannerSweepStarting);
    // a label of the strip that no view draws would only hold a stale copy of them.
    EngineRig r;
    r.Script.SetLiveHosts({Ip(A, 5)});
    r.QueueGroup(A);
    r.Engine.RefreshScanGroup(A, false);
    std::set<int> written;
    // Records the index of every strip label changed while the sweep runs.
    QObject::connect(&r.Engine.Strip(), &EngineStrip::LabelChanged, [&](int label) { written.insert(label); });
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    EXPECT_EQ(r.Sweep.ScannerSweeps, 1);
    using namespace EngineLook;
    // The labels the strip draws; any other label written during the sweep fails the test, and the
    // failure names it by its caption.
    const std::set<int> drawn{IdleLegend, LiveLegend, DiscoverLegend,       EngineCaption, RunStatus,
                              Progress,   EventRate,  DeviceCounterCaption, DeviceCounter, TimingLine};
    for (int label : written)
        EXPECT_TRUE(drawn.count(label) > 0) << "label " << label << ": "
                                            << r.Engine.Strip().LegendLabel(label).Caption.toStdString();
}

TEST(TaskDispatch, ASecondRefreshWaitsForTheDiscoveryWorkerWithoutHoldingUpProbes)
{
    EngineRig r;
    r.QueueGroup(A);
    r.QueueGroup(B);
    r.Engine.RefreshScanGroup(A, false);
    // Two refreshes queue two sweeps for the one discovery worker, then an ordinary live-scan
    // probe of an address in neither group is queued behind them.
    r.Engine.RefreshScanGroup(B, false);
    r.Queue(QStringLiteral("172.16.0."), QStringLiteral("172.16.0.9"), ScanQueue::LiveScans);

    // Without the event loop the first sweep's completion cannot arrive, so the discovery worker
    // stays busy for these ticks.
    for (int n = 0; n < 10 && !r.Engine.ScannerSweepRunning(); ++n) {
        r.Clock.Advance(101);
        r.Engine.MasterTmr_Timer();
    }
    ASSERT_TRUE(r.Engine.ScannerSweepRunning());
    // Ticks at most twelve more times until the live probe has a running row; it must start while
    // B's sweep still waits behind A's.
    for (int n = 0; n < 12 && r.RunningRowOf(u"172.16.0.9"_qs) == 0; ++n) {
        r.Clock.Advance(101);
        r.Engine.MasterTmr_Timer();
    }
    EXPECT_GT(r.RunningRowOf(u"172.16.0.9"_qs), 0);
    // B's sweep is still the one row in the high-priority queue, so it waits without blocking the
    // probe.
    EXPECT_EQ(QueueCount(EngineTestAccess::TQGrid(r.Engine), HighPri), 1);
    EXPECT_TRUE(r.Engine.ScannerSweepRunning());

    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    QStringList sweeps;
    for (const auto& call : r.Script.Calls())
        if (call.Method == u"AsyncPing")
            sweeps << call.Target;
    // Once the event loop can deliver completions, the sweeps run in queue order, A before B, and
    // the live probe ran exactly once.
    EXPECT_EQ(sweeps, (QStringList{A, B}));
    EXPECT_EQ(r.Script.ProbeCount(u"172.16.0.9"_qs), 1);
}

// Each case queues a head row the dispatcher cannot run, followed by a good probe. The good probe
// must run within twenty ticks, both rows must leave the queue, and the log must name both the
// reason and the drop.
TEST(TaskDispatch, AMalformedHeadRowIsDroppedNotWaitedOn)
{
    struct Case {
        const char* What;
        QString Kind;
        QString Group;
        QString Target;
        QString BrowserKey;
        ScanQueue Queue;
        const char* Why;
    };
    const Case cases[] = {
        {"no target", ProbeDev, A, QString(), u"*x"_qs, ScanQueue::LiveScans, "no target"},
        {"no browser key", ProbeDev, A, Ip(A, 7), QString(), ScanQueue::LiveScans, "no device row key"},
        {"unknown kind", u"Bogus"_qs, A, Ip(A, 8), u"*8"_qs, ScanQueue::LiveScans, "no worker runs tasks of kind"},
        {"a sweep of no group", AsyncPing, QString(), u"nothing"_qs, u"256"_qs, ScanQueue::HighPri, "names no group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh rig per case keeps one case's log lines and queue counts out of the next.
        EngineRig r;
        r.QueueGroup(A);
        r.Engine.AddTask({c.Kind, c.Group, c.Target, c.BrowserKey, QString(), std::nullopt}, TaskSettingsUse::Program,
                         c.Queue);
        r.Queue(A, Ip(A, 20), ScanQueue::LiveScans);
        ASSERT_EQ(r.Queued(), 2);
        ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(A, 20)) == 1; }, 20));
        EXPECT_EQ(r.Queued(), 0);
        EXPECT_TRUE(r.Logged(QString::fromLatin1(c.Why)));
        EXPECT_TRUE(r.Logged(u"Dropped the queued task"_qs));
    }
}

// Checks that each task gets a copy of the program settings as they are at dispatch rather than at
// queuing, and that exactly one task per run is marked as the first probe.
TEST(TaskDispatch, ATaskGetsTheSettingsOfItsDispatch)
{
    EngineRig r;
    TaskSettings::SetIPDiscSettings(r.Program.SettingsColPrv, {u"PC"_qs, u"192.168.1.10"_qs, u"/tmp/a.db"_qs, true},
                                    false);
    r.QueueGroup(A);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
    // A limit of zero keeps the two handed-over hosts waiting through three ticks, so the settings
    // change below lands after they are queued but before they are dispatched.
    r.Program.LiveScanLimit = 0;
    r.Sweep.Hand(Ip(A, 20), ScanQueue::LiveScans);
    r.Sweep.Hand(Ip(A, 21), ScanQueue::LiveScans);
    for (int n = 0; n < 3; ++n)
        r.Tick();
    // ScanSpeed 70 is the value both tasks must see once the limit lets them start.
    TaskSettings::SetTaskSetting(r.Program.SettingsColPrv, ProbeProtocol::SettingKey::ScanSpeed, Value(std::int32_t{70}));
    r.Program.LiveScanLimit = 32;
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount() == 2 && r.Running() == 0; }));
    // Changed to 10 only after both probes have ended, so any task still reading the program's
    // live collection would show 10 instead of 70.
    TaskSettings::SetTaskSetting(r.Program.SettingsColPrv, ProbeProtocol::SettingKey::ScanSpeed, Value(std::int32_t{10}));

    const auto defined = r.Script.DefineValuesCalls();
    ASSERT_EQ(defined.size(), 2u);
    QStringList first;
    for (const auto& call : defined) {
        const auto settings = SettingsOf(call.Settings);
        ASSERT_TRUE(settings);
        // Each task's settings must be a separate collection, not the program's own.
        EXPECT_NE(settings.get(), &r.Program.SettingsColPrv);
        EXPECT_EQ(settings->Item(ProbeProtocol::SettingKey::ScanSpeed).value_or(Value()).ToText(), u"70");
        first << call.FirstProbe.ToText();
    }
    // The two start in one tick, on two threads: whichever took its values first, one was first.
    first.sort();
    EXPECT_EQ(first, (QStringList{u"False"_qs, u"True"_qs}));
    // The ProbeDev calls carry the dispatched value 70 as well.
    for (const auto& call : r.Script.Calls()) {
        if (call.Method == u"ProbeDev") {
            EXPECT_EQ(SettingsOf(call.Settings)->Item(ProbeProtocol::SettingKey::ScanSpeed).value_or(Value()).ToText(), u"70");
        }
    }

    // The next run's first probe is its first again.
    r.Sweep.End();
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    r.QueueGroup(B);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
    r.Sweep.Hand(Ip(B, 5), ScanQueue::LiveScans);
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(B, 5)) == 1; }));
    EXPECT_EQ(r.Script.DefineValuesCalls().back().FirstProbe.ToText(), u"True");
}
