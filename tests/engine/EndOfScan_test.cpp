#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

using namespace EngineTables;
using EngineTestNames::A;
using EngineTestNames::Ip;

namespace {

// A run of group A whose sweep handed over `hosts` live tasks.
void StartRun(EngineRig& r, const std::vector<int>& hosts, bool endSweep)
{
    r.QueueGroup(A);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
    for (int host : hosts) {
        r.AddDevice(Ip(host));
        r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
    }
    if (endSweep)
        r.Sweep.End();
}

// The probe of `host` has shown its result, which the record writer put on its row ("Done",
// online), and now waits to store the record (another program holds the database) until the test
// releases it, whatever an abort says.
void ShowStoring(EngineRig& r, int host)
{
    // Its events are awaited, not ticked for: a call left behind and blocked in the script lets
    // the rig's ticks run on before this probe's call has come as far.
    ASSERT_TRUE(r.TickUntil([&] { return r.RunningRowOf(Ip(host)) > 0; }));
    ASSERT_TRUE(r.Settle([&] { return r.Events.Seen.contains(u"ProbeDev/Done/"_qs + Ip(host)); }));
    const int row = r.Browser.RowIndex(u'*' + Ip(host));
    r.BrowserRows.ShowRecordDone(row, u"Done"_qs, OleDate::Now());
    r.BrowserRows.ShowPresence(row, StatusIcons::NBOnState::Online);
}

// The abort's grace runs out on the probes still storing: their workers are left behind.
void OutlastGrace(EngineRig& r)
{
    r.Clock.Advance(ScanEngine::AbortGraceMs);
    ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
}

// What the window shows of the runs: how each ended ("Scan Aborted;Scan Complete;"), the progress
// caption, and a network's row in the browser.
struct RunWatch {
    explicit RunWatch(EngineRig& rig) : Rig(rig)
    {
        QObject::connect(&rig.Engine, &ScanEngine::RunEnded,
                         [this](const QString& status) { Ended += status.toStdString() + ';'; });
    }
    std::string Progress() const
    {
        return Rig.Engine.Strip().LegendLabel(EngineLook::Progress).Caption.toStdString();
    }
    std::string GroupRow(const QString& group) const
    {
        return Rig.Cell(Rig.Browser, group, u"NBScanStat"_qs).toStdString();
    }

    EngineRig& Rig;
    std::string Ended;
};

} // namespace

TEST(EndOfScan, AbortIsRefusedWhenNothingRunsWaitsOrSweeps)
{
    EngineRig r;
    EXPECT_FALSE(r.Engine.CanAbort());
    EXPECT_FALSE(r.Engine.AbortCommand());
    EXPECT_FALSE(EngineTestAccess::State(r.Engine).AbortRequested);
    EXPECT_TRUE(r.Host.Commands.isEmpty());
    r.Program.DeveloperMode = true;
    EXPECT_TRUE(r.Engine.AbortCommand());
}

TEST(EndOfScan, AnAbortEndsTheRunInEveryPhase)
{
    using B = ScannerScript::Behaviour;
    struct Case {
        const char* What;
        std::vector<std::pair<int, B>> Hosts;
        int LiveLimit;
        bool SweepRunsAtAbort;
        int Running;    // tasks running when the abort comes
        int AbortsSeen; // calls that saw the abort
    };
    const Case cases[] = {
        {"while the sweep runs", {}, 32, true, 0, 0},
        {"while tasks wait", {{20, B::Found}, {21, B::Found}, {22, B::Found}}, 0, false, 0, 0},
        {"while tasks run", {{20, B::HangUntilAbort}, {21, B::HangUntilAbort}, {22, B::Found}}, 2, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        QStringList ended;
        QObject::connect(&r.Engine, &ScanEngine::RunEnded, [&](const QString& status) { ended << status; });
        r.Program.LiveScanLimit = c.LiveLimit;
        std::vector<int> hosts;
        for (const auto& [host, behaviour] : c.Hosts) {
            r.Script.Set(Ip(host), behaviour);
            hosts.push_back(host);
        }
        StartRun(r, hosts, !c.SweepRunsAtAbort);
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == c.Running; }));
        // Every started probe has taken its values once the calls have settled.
        const auto dispatched = r.Script.DefineValuesCalls().size();

        ASSERT_TRUE(r.Engine.CanAbort());
        ASSERT_TRUE(r.Engine.AbortCommand());
        EXPECT_EQ(r.Queued(), 0);
        EXPECT_EQ(r.Sweep.AbortClicks, 1);
        // A host the sweep hands over late is not queued to run after the abort.
        r.Queue(A, Ip(99), ScanQueue::LiveScans);
        EXPECT_EQ(r.Queued(), 0);
        EXPECT_FALSE(r.Host.Enabled[u"AbortBtn"_qs]);
        // The aborted calls return on their own threads.
        ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
        for (int n = 0; n < 5; ++n)
            r.Tick();
        if (c.SweepRunsAtAbort) {
            // The run waits for the sweep to stop.
            EXPECT_EQ(r.RunStatus(), u"Scanning");
            r.Sweep.End();
        }
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 40));
        EXPECT_EQ(ended, QStringList{u"Scan Aborted"_qs});
        EXPECT_EQ(r.Script.DefineValuesCalls().size(), dispatched);
        EXPECT_EQ(r.Script.AbortsSeen(), c.AbortsSeen);
        EXPECT_EQ(r.Running(), 0);
        EXPECT_FALSE(EngineTestAccess::State(r.Engine).AbortRequested);
        EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::EngineCaption).Caption, u"Scan Engine");
        EXPECT_FALSE(r.Engine.CanAbort());
    }
}

TEST(EndOfScan, AWorkerThatIgnoresTheAbortIsLeftBehindAfterTheGrace)
{
    EngineRig r;
    r.Script.Set(Ip(20), ScannerScript::Behaviour::IgnoreAbort);
    r.Script.Set(Ip(21), ScannerScript::Behaviour::HangUntilAbort);
    StartRun(r, {20, 21}, true);
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 2 && r.Script.Running() == 2; }));
    const int stubborn = r.WorkerOf(Ip(20));
    ASSERT_TRUE(r.Engine.AbortCommand());

    // Within the grace the run waits for it.
    ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 1; }));
    for (int n = 0; n < 20; ++n)
        r.Tick();
    EXPECT_EQ(r.Running(), 1);
    EXPECT_EQ(r.RunStatus(), u"Scanning");

    r.Clock.Advance(ScanEngine::AbortGraceMs);
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 60));
    EXPECT_TRUE(r.Logged(u"its worker was left behind"_qs));
    EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(20), u"NBScanStat"_qs), u"Scan Failed");
    EXPECT_EQ(r.Engine.Worker(stubborn)->Status(), AsyncControl::asStatusClosed);
    EXPECT_TRUE(EngineTestAccess::cTFGridColRep(r.Engine).Contains(stubborn));
    // Its thread ends on its own once the call returns.
    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));

    // Every free worker takes a task again; the one left behind is made anew first.
    r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
    r.Queue(A, Ip(30), ScanQueue::LiveScans);
    r.Queue(A, Ip(31), ScanQueue::LiveScans);
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 2; }));
    EXPECT_EQ(r.Engine.Worker(stubborn)->Status(), AsyncControl::asStatusInvokingCall);
    EXPECT_EQ(r.Engine.HighestWorkerIndex(), 2);
}

// A probe that has shown its result and still stores its record (another program holds the
// database) when the user aborts: its row says "Aborting.." while the abort waits for it, and once
// the abort is over, what became of the probe, whether its store ends within the abort's grace or
// its worker is left behind ("Scan Failed" meanwhile) and ends later: a record stored late shows
// its result again, presence included, though the run counted the probe failed.
TEST(EndOfScan, ARowShowsWhatBecameOfItsProbeOnceTheAbortIsOver)
{
    using B = ScannerScript::Behaviour;
    const struct Case {
        const char* What;
        B Store;
        bool OutlastsGrace;
        std::string ShowsAtAbortEnd;
        std::string ShowsAtWorkerEnd;
    } cases[] = {
        {"the store ends within the grace", B::StoreUntilReleased, false, "Done", "Done"},
        {"the store outlasts the grace", B::StoreUntilReleased, true, "Scan Failed", "Done"},
        {"the store outlasts the grace and fails", B::StoreFailsWhenReleased, true, "Scan Failed", "Scan Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        r.Script.Set(Ip(20), c.Store);
        StartRun(r, {20}, true);
        const QString row = u'*' + Ip(20);
        const auto status = [&] { return r.Cell(r.Browser, row, u"NBScanStat"_qs).toStdString(); };
        const auto presence = [&] { return r.Cell(r.Browser, row, u"NBOn"_qs).toStdString(); };
        ASSERT_TRUE(r.TickUntil([&] { return r.Events.Seen.contains(u"ProbeDev/Done/"_qs + Ip(20)); }));
        // What the record writer shows of it.
        r.BrowserRows.ShowRecordDone(r.Browser.RowIndex(row), u"Done"_qs, OleDate::Now());
        r.BrowserRows.ShowPresence(r.Browser.RowIndex(row), StatusIcons::NBOnState::Online);
        const std::string shownPresence = presence();
        const AsyncControl* worker = r.Engine.Worker(r.WorkerOf(Ip(20)));
        ASSERT_NE(worker, nullptr);

        ASSERT_TRUE(r.Engine.AbortCommand());
        EXPECT_EQ(status(), "Aborting..");
        if (c.OutlastsGrace)
            r.Clock.Advance(ScanEngine::AbortGraceMs);
        else
            r.Script.Release(Ip(20));
        ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
        EXPECT_EQ(status(), c.ShowsAtAbortEnd) << "when the abort ended";

        r.Script.Release(Ip(20));
        ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
        // The end of a call left behind comes from its own thread, however slow that is.
        ASSERT_TRUE(r.Settle([&] { return !worker->ClosedFinishDue(); })) << "its worker's end was never heard";
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 40));
        for (int n = 0; n < 3; ++n)
            r.Tick();
        EXPECT_EQ(status(), c.ShowsAtWorkerEnd) << "after its worker ended";
        EXPECT_EQ(presence(), c.ShowsAtWorkerEnd == "Done" ? shownPresence : "3");
        EXPECT_EQ(r.RunStatus(), u"Scan Aborted");
    }
}

// The stored probe's call ends just as the abort's grace runs out: the watch finds it ended, its
// completion posted to the window's thread but not yet taken in, and lets its worker go. The row
// says "Scan Failed" meanwhile and then its result again; the run's counts stay as the let-go left
// them. The sweep still runs, so the run and its counts outlast the probe's end.
TEST(EndOfScan, ARowShowsTheResultOfAProbeWhoseEndWasOnItsWayWhenTheGraceRanOut)
{
    EngineRig r;
    r.Script.Set(Ip(20), ScannerScript::Behaviour::StoreUntilReleased);
    StartRun(r, {20}, false);
    ASSERT_NO_FATAL_FAILURE(ShowStoring(r, 20));
    const QString row = u'*' + Ip(20);
    const auto status = [&] { return r.Cell(r.Browser, row, u"NBScanStat"_qs).toStdString(); };
    const std::string shownPresence = r.Cell(r.Browser, row, u"NBOn"_qs).toStdString();
    AsyncControl* worker = r.Engine.Worker(r.WorkerOf(Ip(20)));
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(r.Engine.AbortCommand());

    r.Clock.Advance(ScanEngine::AbortGraceMs);
    r.Script.Release(Ip(20));
    ASSERT_TRUE(worker->Wait(EngineRig::SettleLimitMs));
    ASSERT_EQ(worker->Status(), AsyncControl::asStatusFiringFinishEvent);
    // Ticks with no turn of the event loop between them: the completion stays on its way.
    for (int n = 0; n < 40 && worker->Status() != AsyncControl::asStatusClosed; ++n) {
        r.Clock.Advance(101);
        r.Engine.MasterTmr_Timer();
    }
    ASSERT_EQ(worker->Status(), AsyncControl::asStatusClosed) << "the watch did not let the worker go";
    EXPECT_TRUE(r.Logged(u"its worker was left behind"_qs));
    EXPECT_EQ(status(), "Scan Failed");
    const auto counts = [&] {
        const EngineState& v = EngineTestAccess::State(r.Engine);
        return std::vector<int>{v.TotalTasksDone, v.TotalTasksFailed, v.TotalTasksQueued};
    };
    const std::vector<int> countsAtLetGo = counts();

    ASSERT_TRUE(r.Settle([&] { return status() != "Scan Failed"; })) << "the row never heard of the probe's end";
    EXPECT_EQ(status(), "Done");
    EXPECT_EQ(r.Cell(r.Browser, row, u"NBOn"_qs).toStdString(), shownPresence);
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(r.Tick());
    EXPECT_EQ(counts(), countsAtLetGo) << "the probe's late end changed the run's counts";
    EXPECT_EQ(r.RunStatus(), u"Scanning");
    r.Sweep.End();
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 40));
    EXPECT_EQ(status(), "Done");
}

// A worker left behind still reports the end of its probe when the pool has let go of it since
// (the user closed the idle workers, or every worker was stopped), and a worker made anew under
// its index, whose own probe is left behind as well, does not take that end for its own: each
// row shows its own probe's result once that probe has stored its record.
TEST(EndOfScan, AWorkerLeftBehindReportsItsEndAfterThePoolLetGoOfIt)
{
    enum class LetGo { CloseIdle, StopAll };
    const struct Case {
        const char* What;
        LetGo How;
        bool IndexTakenAgain;
    } cases[] = {
        {"the idle workers were closed", LetGo::CloseIdle, false},
        {"every worker was stopped", LetGo::StopAll, false},
        {"the idle workers were closed and a new worker left behind under the index",
         LetGo::CloseIdle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        r.Script.SetDefault(ScannerScript::Behaviour::StoreUntilReleased);
        StartRun(r, {20}, true);
        ASSERT_NO_FATAL_FAILURE(ShowStoring(r, 20));
        const int index = r.WorkerOf(Ip(20));
        ASSERT_TRUE(r.Engine.AbortCommand());
        ASSERT_NO_FATAL_FAILURE(OutlastGrace(r));
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 40));
        const auto status = [&](int host) {
            return r.Cell(r.Browser, u'*' + Ip(host), u"NBScanStat"_qs).toStdString();
        };
        EXPECT_EQ(status(20), "Scan Failed");

        if (c.How == LetGo::StopAll)
            r.Engine.StopAllWorkers(ScanEngine::CloseBoundMs);
        else
            r.Engine.CloseWorkers();
        EXPECT_EQ(r.Engine.Worker(index), nullptr) << "the pool still holds the worker";
        if (c.IndexTakenAgain) {
            r.AddDevice(Ip(21));
            r.Queue(A, Ip(21), ScanQueue::LiveScans);
            ASSERT_NO_FATAL_FAILURE(ShowStoring(r, 21));
            ASSERT_EQ(r.WorkerOf(Ip(21)), index);
            ASSERT_TRUE(r.Engine.AbortCommand());
            ASSERT_NO_FATAL_FAILURE(OutlastGrace(r));
            EXPECT_EQ(status(21), "Scan Failed");
        }

        r.Script.Release(Ip(20));
        ASSERT_TRUE(r.Settle([&] { return status(20) != "Scan Failed"; })) << "the row never heard of the probe's end";
        EXPECT_EQ(status(20), "Done");
        if (c.IndexTakenAgain) {
            EXPECT_EQ(status(21), "Scan Failed") << "another worker's end was taken for this one's";
            r.Script.Release(Ip(21));
            ASSERT_TRUE(r.Settle([&] { return status(21) != "Scan Failed"; }));
            EXPECT_EQ(status(21), "Done");
        }
        // The runs that counted the probes failed are over; a late end counts nothing.
        EXPECT_EQ(EngineTestAccess::State(r.Engine).TotalTasksFailed, 0);
        EXPECT_EQ(EngineTestAccess::State(r.Engine).TotalTasksDone, 0);
    }
}

// An abort drops the probes that wait: each row says "Aborted", as the row of a probe the abort
// stopped does, instead of "Queued to scan" for good, and its IP map cell leaves the in-progress
// colour. A dropped probe never ran, so its row keeps what is known of the device: online when
// the sweep heard it answer, alive without answering pings ("1", as a whole scan shows it) when
// the sweep found it only in the neighbour table, else what an earlier probe found, and never the
// aborted 3 (a scan in progress on the map); the group counts its unpingable devices as its rows
// now say. A row that a clear of the group's rows took before the abort is not made again.
TEST(EndOfScan, AnAbortShowsTheEndOfEveryWaitingProbeItDrops)
{
    const struct Case {
        const char* What;
        bool RowsCleared;
    } cases[] = {
        {"the rows are there", false},
        {"the group's rows were cleared first", true},
    };
    // The first host takes the one worker; the others wait.
    const struct Host {
        int Number;
        bool AnsweredPing;
        bool InNeighbourTable; // the sweep read its hardware address there
        Value Earlier; // the row's presence from an earlier run
        std::string Keeps;
    } hosts[] = {
        {20, true, true, Value(), ""},
        {21, true, true, Value(), "True"},
        {22, false, false, Value(true), "True"}, // known online, silent in this sweep
        {23, false, false, Value(), "False"},
        {24, false, false, Value(u"1"_qs), "1"}, // found by a presence check before
        {25, true, true, Value(std::int16_t{3}), "True"}, // aborted in an earlier run
        {26, false, false, Value(std::int16_t{3}), "False"},
        {27, false, true, Value(), "1"}, // answers ARP, not ping
        {28, false, true, Value(true), "1"},
        {29, false, true, Value(std::int16_t{3}), "1"},
    };
    const int unpingable = 4; // the rows that keep "1"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        r.Program.LiveScanLimit = 1;
        r.Script.SetDefault(ScannerScript::Behaviour::HangUntilAbort);
        r.QueueGroup(A);
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
        for (const Host& host : hosts) {
            DiscoveryRecord record;
            record.Address = Ip(host.Number);
            record.Found = true;
            record.Pingable = host.AnsweredPing;
            if (host.InNeighbourTable)
                record.MAC = QStringLiteral("00-1B-21-00-00-%1").arg(host.Number);
            r.Engine.HostFound(A, Ip(host.Number), record, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::Scan);
            if (!host.Earlier.IsEmpty())
                r.Browser.SetCellValue(u'*' + Ip(host.Number), u"NBOn"_qs, host.Earlier);
        }
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1 && r.Script.Running() == 1; }));
        ASSERT_EQ(r.Queued(), int(std::size(hosts)) - 1);
        const auto cell = [&](int host, const char16_t* col) {
            return r.Cell(r.Browser, u'*' + Ip(host), QString::fromUtf16(col)).toStdString();
        };
        QList<int> waiting;
        int running = 0;
        for (const Host& host : hosts) {
            if (r.RunningRowOf(Ip(host.Number)) > 0) {
                running = host.Number;
                continue;
            }
            waiting << host.Number;
            EXPECT_EQ(cell(host.Number, u"NBScanStat"), "Queued to scan") << host.Number;
        }
        ASSERT_EQ(running, hosts[0].Number);
        if (c.RowsCleared)
            r.BrowserRows.RemoveGroupDevices(A);

        ASSERT_TRUE(r.Engine.AbortCommand());
        EXPECT_EQ(r.Queued(), 0);
        QList<int> cells = r.Sweep.DroppedCells;
        std::sort(cells.begin(), cells.end());
        const auto expectDroppedRows = [&](const char* when) {
            for (const Host& host : hosts) {
                if (host.Number == running)
                    continue;
                EXPECT_EQ(cell(host.Number, u"NBScanStat"), "Aborted") << host.Number << when;
                EXPECT_EQ(cell(host.Number, u"NBOn"), host.Keeps) << host.Number << when;
            }
            EXPECT_EQ(r.BrowserRows.GroupUnpingable(A), unpingable) << when;
            EXPECT_EQ(r.SourceTree.Hidden(A), unpingable) << when;
        };
        if (c.RowsCleared) {
            for (const Host& host : hosts)
                EXPECT_FALSE(r.BrowserRows.HasRow(u'*' + Ip(host.Number))) << host.Number;
            EXPECT_TRUE(cells.isEmpty());
        } else {
            EXPECT_EQ(cells, waiting);
            expectDroppedRows(" at the abort");
            EXPECT_EQ(cell(running, u"NBScanStat"), "Aborting..");
        }

        ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
        r.Sweep.End();
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 40));
        if (!c.RowsCleared)
            expectDroppedRows(" when the run ended");
    }
}

// The developer's erase of the queues and the fatal state drop the waiting probes too: their rows
// end as an abort's dropped ones do, rather than say "Queued to scan" for good.
TEST(EndOfScan, ProbesDroppedByAnEraseOrTheFatalStateShowTheirEnd)
{
    const struct Case {
        const char* What;
        std::function<void(EngineRig&)> Drop;
    } cases[] = {
        {"Erase Q", [](EngineRig& r) { r.Engine.EraseQ(); }},
        {"the fatal state",
         [](EngineRig& r) {
             // A task with no kind, group, target or key cannot get a row.
             r.Engine.AddTask({QString(), QString(), QString(), QString(), QString(), std::nullopt},
                              TaskSettingsUse::Program, ScanQueue::LiveScans);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        r.Script.Set(Ip(20), ScannerScript::Behaviour::FinishWhenReleased);
        r.Program.LiveScanLimit = 1;
        r.QueueGroup(A);
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
        for (const int host : {20, 21, 22}) {
            DiscoveryRecord record;
            record.Address = Ip(host);
            record.Pingable = host != 22;
            r.Engine.HostFound(A, Ip(host), record, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::Scan);
        }
        r.Sweep.End();
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
        c.Drop(r);
        EXPECT_EQ(r.Queued(), 0);
        for (const auto& [host, presence] : {std::pair{21, "True"}, {22, "False"}}) {
            EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(host), u"NBScanStat"_qs).toStdString(), "Aborted") << host;
            EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(host), u"NBOn"_qs).toStdString(), presence) << host;
        }
        EXPECT_EQ(r.Sweep.DroppedCells.size(), 2);
        r.Script.Release(Ip(20));
        ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).ScanRunning; }, 40));
        EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(21), u"NBScanStat"_qs).toStdString(), "Aborted") << "when the run ended";
    }
}

// A network whose turn had not come when the run was aborted or stopped, or whose sweep started
// no probe before that, will never be scanned in this run: its browser row and its cell in the
// sources tree say how the run ended instead of "Queued" for good.
TEST(EndOfScan, TheRunsEndSettlesTheNetworksStillQueued)
{
    const struct Case {
        const char* What;
        bool Fatal;
        bool Aborted;
        const char* Status;
    } cases[] = {
        {"aborted", false, true, "Scan Aborted"},
        {"stopped by the fatal state", true, false, "Scan Stopped"},
        {"stopped by the fatal state, then aborted", true, true, "Scan Stopped"},
    };
    using EngineTestNames::B;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        r.QueueGroup(A);
        r.QueueGroup(B);
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
        ASSERT_EQ(r.Sweep.Current, A);
        const auto browserRow = [&](const QString& group) {
            return r.Cell(r.Browser, group, u"NBScanStat"_qs).toStdString();
        };
        const auto sourcesRow = [&](const QString& group) {
            return r.Cell(r.Sources, group, ScanSources::Column2SG).toStdString();
        };
        for (const QString& group : {A, B})
            ASSERT_EQ(browserRow(group), "Queued") << group.toStdString();
        ASSERT_EQ(sourcesRow(B), "Queued");

        if (c.Fatal) {
            r.Engine.AddTask({QString(), QString(), QString(), QString(), QString(), std::nullopt},
                             TaskSettingsUse::Program, ScanQueue::LiveScans);
        }
        if (c.Aborted) {
            ASSERT_TRUE(r.Engine.AbortCommand());
        }
        r.Sweep.End();
        const QString status = QString::fromLatin1(c.Status);
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == status; }, 60));
        EXPECT_EQ(browserRow(B), c.Status);
        EXPECT_EQ(sourcesRow(B), c.Status);
        EXPECT_NE(browserRow(A), "Queued");
        EXPECT_NE(sourcesRow(A), "Queued");
        // Nothing of the network starts afterwards.
        for (int n = 0; n < 10; ++n)
            r.Tick();
        EXPECT_EQ(r.Sweep.Started, QStringList{A});
    }
}

TEST(EndOfScan, TheFatalStateStopsDispatchAndEndsTheRunVisibly)
{
    EngineRig r;
    QStringList ended;
    QObject::connect(&r.Engine, &ScanEngine::RunEnded, [&](const QString& status) { ended << status; });
    r.Program.LiveScanLimit = 1;
    r.Script.Set(Ip(20), ScannerScript::Behaviour::FinishWhenReleased);
    StartRun(r, {20, 21, 22}, true);
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));

    // A task with no kind, group, target or key cannot get a row.
    r.Engine.AddTask({QString(), QString(), QString(), QString(), QString(), std::nullopt}, TaskSettingsUse::Program,
                     ScanQueue::LiveScans);
    EXPECT_TRUE(r.Logged(u"CRITICAL ERROR adding TQGrid row: "_qs));
    EXPECT_EQ(r.Queued(), 0);
    r.Queue(A, Ip(24), ScanQueue::LiveScans);
    r.Program.LiveScanLimit = 32;
    for (int n = 0; n < 15; ++n)
        r.Tick();
    EXPECT_EQ(r.RunStatus(), u"Scanning");
    EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::EngineCaption).Caption, u"Fatal Error");

    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Stopped"; }, 40));
    EXPECT_EQ(ended, QStringList{u"Scan Stopped"_qs});
    EXPECT_EQ(r.Script.ProbeCount(), 1);
    for (int n = 0; n < 15; ++n)
        r.Tick();
    EXPECT_EQ(r.Script.ProbeCount(), 1);
    EXPECT_FALSE(EngineTestAccess::State(r.Engine).ScanRunning);
}

TEST(EndOfScan, AGroupCannotBeQueuedWhileAnAbortClearsThemAndCanAfterwards)
{
    EngineRig r;
    r.Script.Set(Ip(20), ScannerScript::Behaviour::IgnoreAbort);
    StartRun(r, {20}, true);
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
    ASSERT_TRUE(r.Engine.AbortCommand());
    r.Tick();
    // The user opens another network while the abort waits for its worker.
    r.QueueGroup(EngineTestNames::B);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(r.Engine).RowIndex(EngineTestNames::B), 0);
    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 100));

    r.QueueGroup(EngineTestNames::B);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Started.contains(EngineTestNames::B); }, 80));
}

// "Scan All" pressed the moment an abort is over, before the next tick, or while an address the
// user asked for during the abort is still probed: the aborted run has ended "Scan Aborted" with
// its own counts, and the new scan is a run of its own that counts only its own tasks and ends
// "Scan Complete".
TEST(EndOfScan, AScanStartedAsSoonAsAnAbortIsOverIsARunOfItsOwn)
{
    using EngineTestNames::B;
    const QString elsewhere = u"172.16.0."_qs;
    const struct Case {
        const char* What;
        bool AddressAskedDuringAbort;
    } cases[] = {
        {"pressed before the next tick", false},
        {"pressed while an address asked for during the abort is probed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        RunWatch watch(r);
        r.Program.LiveScanLimit = 1;
        r.Script.Set(Ip(20), ScannerScript::Behaviour::HangUntilAbort);
        StartRun(r, {20, 21, 22, 23}, true);
        r.QueueGroup(B);
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1 && r.Script.Running() == 1; }));
        ASSERT_TRUE(r.Engine.AbortCommand());
        const QString asked = Ip(elsewhere, 5);
        if (c.AddressAskedDuringAbort) {
            r.Script.Set(asked, ScannerScript::Behaviour::FinishWhenReleased);
            r.Engine.HostFound(elsewhere, asked, std::nullopt, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::User);
        }
        ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
        ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
        if (c.AddressAskedDuringAbort) {
            ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 1; }));
        }

        EXPECT_EQ(watch.Ended, "Scan Aborted;") << "the aborted run is not over";
        EXPECT_EQ(r.RunStatus().toStdString(), "Scan Aborted");
        EXPECT_TRUE(watch.Progress().ends_with(" of 4")) << watch.Progress();
        EXPECT_EQ(watch.GroupRow(B), "Scan Aborted");
        // The probe asked for during the abort can be aborted in its turn.
        EXPECT_EQ(r.Host.Enabled[u"AbortBtn"_qs], c.AddressAskedDuringAbort);

        // "Scan All IP Ranges" again.
        for (const QString& group : {A, B})
            r.Engine.QueueScanGroup(group);
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Current == A; }));
        EXPECT_EQ(r.RunStatus().toStdString(), "Scanning");
        EXPECT_EQ(watch.Progress(), "0% - 0 of 0") << "before the new run's first probe is queued";
        r.Engine.UpdateEngineStats();
        EXPECT_EQ(watch.Progress(), "0% - 0 of 0") << "before the new run's first probe is queued";
        for (const int host : {30, 31}) {
            r.AddDevice(Ip(host));
            r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
        }
        r.Engine.UpdateEngineStats();
        EXPECT_EQ(watch.Progress(), "0% - 0 of 2") << "while the new run's first network is swept";
        r.Sweep.End();
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Current == B; }));
        r.AddDevice(Ip(B, 40));
        r.Sweep.Hand(Ip(B, 40), ScanQueue::LiveScans);
        r.Sweep.End();
        if (c.AddressAskedDuringAbort)
            r.Script.Release(asked);
        ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).ScanRunning && r.Idle(); }));

        EXPECT_EQ(watch.Ended, "Scan Aborted;Scan Complete;");
        EXPECT_EQ(r.RunStatus().toStdString(), "Scan Complete");
        EXPECT_EQ(watch.Progress(), "100% - 3 of 3");
        for (const QString& group : {A, B})
            EXPECT_EQ(watch.GroupRow(group), "Scan Complete") << group.toStdString();
    }
}

// "Scan All" pressed, an address of its network asked for and Abort pressed, all before the tick
// that would start the run: the scan that never started takes what it counted with it, and the
// next one shows and ends with its own figures.
TEST(EndOfScan, AnAbortBeforeARunsFirstTickLeavesNoCountToTheNextRun)
{
    EngineRig r;
    RunWatch watch(r);
    r.QueueGroup(A);
    r.Engine.HostFound(A, Ip(5), std::nullopt, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::User);
    ASSERT_TRUE(r.Engine.AbortCommand());
    ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
    ASSERT_FALSE(EngineTestAccess::State(r.Engine).ScanRunning);
    EXPECT_EQ(EngineTestAccess::State(r.Engine).TotalTasksQueued, 0);
    EXPECT_EQ(watch.Ended, "") << "no run started";

    r.QueueGroup(A);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Current == A; }));
    EXPECT_EQ(watch.Progress(), "0% - 0 of 0") << "at the new run's start";
    for (const int host : {30, 31}) {
        r.AddDevice(Ip(host));
        r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
    }
    r.Sweep.End();
    ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).ScanRunning && r.Idle(); }));
    EXPECT_EQ(watch.Ended, "Scan Complete;");
    EXPECT_EQ(watch.Progress(), "100% - 2 of 2");
    EXPECT_EQ(watch.GroupRow(A), "Scan Complete");
}

// Probes queued while their network was in no run's count: an address the user asked for ("Add
// Single IP & Scan"), before any run or while an abort ran, and presence checks of a silent
// network queued outside any run. "Scan All IP Ranges" pressed while they wait or run takes their
// network in: the run counts only the probes queued in it and ends at 100% of them, the network
// completes only once the last of its probes has ended, and none of its counts goes below zero.
// Abort is on while a probe the user asked for waits or runs.
TEST(EndOfScan, ARunCountsOnlyTheProbesQueuedInIt)
{
    using EngineTestNames::B;
    using Count = ScanGroupTable::Count;
    const struct Case {
        const char* What;
        bool AskedDuringAbort;
        bool RunningAtScanAll; // else they wait
        bool PresenceChecks;   // else an address the user asked for
    } cases[] = {
        {"an address asked for runs", false, true, false},
        {"an address asked for waits", false, false, false},
        {"an address asked for during an abort runs", true, true, false},
        {"an address asked for during an abort waits", true, false, false},
        {"presence checks of a silent network run", false, true, true},
        {"presence checks of a silent network wait", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        RunWatch watch(r);
        const ScanGroupTable& groups = EngineTestAccess::ScanGroups(r.Engine);
        int lowest = 0;
        const auto watchCounts = [&] {
            for (const Count count : {Count::ScansQueued, Count::ScansStarted, Count::LiveQueued, Count::PresQueued})
                lowest = std::min(lowest, groups.Get(A, count));
        };
        const std::vector<int> asked = c.PresenceChecks ? std::vector<int>{1, 2, 3} : std::vector<int>{5};
        for (const int host : asked)
            r.Script.Set(Ip(host), ScannerScript::Behaviour::FinishWhenReleased);
        const auto ask = [&] {
            for (const int host : asked) {
                if (c.PresenceChecks)
                    r.Engine.CheckPresence(A, Ip(host), DiscoveryRecord::ForPresenceCheck());
                else
                    r.Engine.HostFound(A, Ip(host), std::nullopt, ScanQueue::LiveScans, SweptTally::None,
                                       TaskOrigin::User);
            }
        };
        r.SourceTree.AddScanSource(Ip(1), u"Expand to Scan"_qs);
        if (c.AskedDuringAbort) {
            r.Script.Set(Ip(B, 20), ScannerScript::Behaviour::HangUntilAbort);
            r.QueueGroup(B);
            ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Current == B; }));
            r.AddDevice(Ip(B, 20));
            r.Sweep.Hand(Ip(B, 20), ScanQueue::LiveScans);
            r.Sweep.End();
            ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 1; }));
            ASSERT_TRUE(r.Engine.AbortCommand());
            ask();
            ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
            ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
            ASSERT_EQ(watch.Ended, "Scan Aborted;");
        } else {
            ask();
        }
        EXPECT_EQ(r.Host.Enabled[u"AbortBtn"_qs], !c.PresenceChecks) << "while the address asked for waits";
        if (c.RunningAtScanAll)
            ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == int(asked.size()); }));
        else
            ASSERT_EQ(r.Queued(), int(asked.size()));

        // "Scan All IP Ranges"; the sweep finds the probed addresses again, and more.
        r.QueueGroup(A);
        if (c.AskedDuringAbort)
            r.QueueGroup(B);
        ASSERT_TRUE(r.TickUntil([&] { watchCounts(); return r.Sweep.Current == A; }));
        for (const int host : asked)
            r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
        for (const int host : {30, 31}) {
            r.AddDevice(Ip(host));
            r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
        }
        r.Sweep.End();
        int own = 2;
        if (c.AskedDuringAbort) {
            ASSERT_TRUE(r.TickUntil([&] { watchCounts(); return r.Sweep.Current == B; }));
            r.AddDevice(Ip(B, 40));
            r.Sweep.Hand(Ip(B, 40), ScanQueue::LiveScans);
            r.Sweep.End();
            ++own;
        }
        const EngineState& v = EngineTestAccess::State(r.Engine);
        ASSERT_TRUE(r.TickUntil([&] {
            watchCounts();
            return v.TotalTasksDone == own && r.Queued() == 0 && r.Script.Running() == int(asked.size());
        }));
        for (int n = 0; n < 5; ++n) {
            ASSERT_TRUE(r.Tick());
            watchCounts();
        }
        EXPECT_EQ(r.RunStatus().toStdString(), "Scanning") << "while the network's probes run";
        EXPECT_NE(watch.GroupRow(A), "Scan Complete") << "while the network's probes run";

        for (const int host : asked)
            r.Script.Release(Ip(host));
        ASSERT_TRUE(r.TickUntil([&] {
            watchCounts();
            return !v.ScanRunning && r.Idle();
        }));
        EXPECT_EQ(watch.Ended, c.AskedDuringAbort ? "Scan Aborted;Scan Complete;" : "Scan Complete;");
        EXPECT_EQ(watch.Progress(), QStringLiteral("100% - %1 of %1").arg(own).toStdString());
        EXPECT_EQ(watch.GroupRow(A), "Scan Complete");
        EXPECT_EQ(lowest, 0) << "a count of the network went below zero";
    }
}

// The probes an abort lets finish still count in the run's progress, though the abort emptied the
// table of their groups: the run's end reads the share of its probes that ended, not only of those
// that ended before the abort (the two it dropped never ran). A presence check outside any group
// never counted in the run and counts nothing at its end.
TEST(EndOfScan, ProbesThatEndAfterTheAbortCountInTheRunsProgress)
{
    EngineRig r;
    r.Program.LiveScanLimit = 3;
    r.Script.SetDefault(ScannerScript::Behaviour::IgnoreAbort);
    StartRun(r, {20, 21, 22, 23, 24, 25}, true);
    const QString outside = Ip(EngineTestNames::B, 5);
    r.Queue(EngineTestNames::B, outside, ScanQueue::StealthCheck);
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 4; }));
    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.TickUntil([&] { return EngineTestAccess::State(r.Engine).TotalTasksDone == 1; }));
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 4; }));

    ASSERT_TRUE(r.Engine.AbortCommand());
    const EngineState& v = EngineTestAccess::State(r.Engine);
    EXPECT_EQ(v.TotalTasksQueued, 6);
    r.Script.ReleaseAll();
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 0; }, 60));
    EXPECT_EQ(v.TotalTasksDone, 4) << "while the run is open";
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Aborted"; }, 40));
    EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::Progress).Caption, u"66% - 4 of 6");
}

TEST(EndOfScan, ErasedTasksLeaveTheProgressCount)
{
    EngineRig r;
    r.Script.Set(Ip(20), ScannerScript::Behaviour::FinishWhenReleased);
    r.Program.LiveScanLimit = 1;
    StartRun(r, {20, 21, 22, 23}, true);
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
    r.Engine.EraseQ();
    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::Progress).Caption, u"100% - 1 of 1");
}

// A network whose sweep found nobody gives up its scan group and gets presence checks instead, so
// no group completion ever writes its browser row: the end of the run leaves it complete, or
// aborted, rather than "Scanning" its last address.
TEST(EndOfScan, TheRunsEndSettlesANetworkLeftWithOnlyPresenceChecks)
{
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "complete");
        EngineRig r;
        r.Script.Set(Ip(3), abort ? ScannerScript::Behaviour::HangUntilAbort : ScannerScript::Behaviour::NotFound);
        r.QueueGroup(A);
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
        EngineTestAccess::ScanGroups(r.Engine).Remove(A);
        for (int host : {1, 2, 3})
            r.Queue(A, Ip(host), ScanQueue::StealthCheck);
        r.Sweep.End();
        ASSERT_TRUE(r.TickUntil([&] { return r.Queued() == 0 && r.Running() == (abort ? 1 : 0); }));
        EXPECT_TRUE(r.Cell(r.Browser, A, u"NBScanStat"_qs).startsWith(u"Scanning ")) << "while its checks run";
        if (abort) {
            ASSERT_TRUE(r.Engine.AbortCommand());
        }
        const QString status = abort ? u"Scan Aborted"_qs : u"Scan Complete"_qs;
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == status; }, 60));
        EXPECT_EQ(r.Cell(r.Browser, A, u"NBScanStat"_qs), status);
    }
}

// "Add Single IP & Scan" of an address whose probe an abort is still stopping (the probe stores its
// record while another program holds the database): the request is kept until that probe has
// ended, whether its store ends within the abort's grace or its worker is left behind, and the
// address is probed once the abort is over, outside the aborted run; Abort is on while it waits.
// A second abort (developer mode) drops the kept request with everything else the user asked for.
TEST(EndOfScan, AnAddressAskedForWhileAnAbortStopsItsProbeIsProbedOnceTheAbortIsOver)
{
    const struct Case {
        const char* What;
        bool OutlastsGrace;
        bool SecondAbort;
    } cases[] = {
        {"the store ends within the grace", false, false},
        {"the store outlasts the grace", true, false},
        {"a second abort follows the request", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        RunWatch watch(r);
        r.Program.DeveloperMode = c.SecondAbort;
        r.Script.Set(Ip(20), ScannerScript::Behaviour::StoreUntilReleased);
        StartRun(r, {20}, true);
        ASSERT_NO_FATAL_FAILURE(ShowStoring(r, 20));
        const auto status = [&] { return r.Cell(r.Browser, u'*' + Ip(20), u"NBScanStat"_qs).toStdString(); };
        ASSERT_TRUE(r.Engine.AbortCommand());
        // The next probe of the address finds it at once.
        r.Script.Set(Ip(20), ScannerScript::Behaviour::Found);
        r.Engine.HostFound(A, Ip(20), std::nullopt, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::User);
        EXPECT_EQ(status(), "Aborting..") << "while its probe is being stopped";
        if (c.SecondAbort) {
            ASSERT_TRUE(r.Engine.AbortCommand());
        }

        if (c.OutlastsGrace) {
            ASSERT_NO_FATAL_FAILURE(OutlastGrace(r));
        } else {
            r.Script.Release(Ip(20));
            ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
        }
        const int asked = c.SecondAbort ? 0 : 1;
        EXPECT_EQ(watch.Ended, "Scan Aborted;");
        EXPECT_EQ(r.Queued(), asked) << "waiting once the abort is over";
        EXPECT_EQ(r.Script.ProbeCount(Ip(20)), 1) << "the address was probed again during the abort";
        EXPECT_EQ(status() == "Queued to scan", asked == 1) << status();
        EXPECT_EQ(r.Host.Enabled[u"AbortBtn"_qs], asked == 1);

        r.Script.Release(Ip(20));
        ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(20)) == 1 + asked && r.Idle(); }));
        ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(r.Tick());
        EXPECT_EQ(r.Script.ProbeCount(Ip(20)), 1 + asked);
        EXPECT_EQ(watch.Ended, "Scan Aborted;") << "the probe asked for ran in no run";
    }
}

// A row says "Queued to scan" only while a task for it waits: a scan's find of an address whose
// own probe still stores its record, or one that comes while an abort refuses the scan's new
// tasks, leaves the row as it was.
TEST(EndOfScan, ARowSaysQueuedToScanOnlyWhileATaskForItWaits)
{
    enum class Before { ProbeStores, AbortRuns, TaskWaits, Nothing };
    const struct Case {
        const char* What;
        Before State;
        std::string Shows;
        int Waiting;
    } cases[] = {
        {"its probe still stores its record", Before::ProbeStores, "Done", 0},
        {"an abort runs", Before::AbortRuns, "", 0},
        {"a task for it waits already", Before::TaskWaits, "Queued to scan", 1},
        {"nothing of it waits or runs", Before::Nothing, "Queued to scan", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        const auto status = [&] { return r.Cell(r.Browser, u'*' + Ip(20), u"NBScanStat"_qs).toStdString(); };
        switch (c.State) {
        case Before::ProbeStores:
            r.Script.Set(Ip(20), ScannerScript::Behaviour::StoreUntilReleased);
            StartRun(r, {20}, false);
            ASSERT_NO_FATAL_FAILURE(ShowStoring(r, 20));
            break;
        case Before::AbortRuns:
            r.Script.Set(Ip(21), ScannerScript::Behaviour::IgnoreAbort);
            StartRun(r, {21}, false);
            ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
            ASSERT_TRUE(r.Engine.AbortCommand());
            break;
        case Before::TaskWaits:
            r.Program.LiveScanLimit = 0;
            StartRun(r, {20}, false);
            break;
        case Before::Nothing:
            StartRun(r, {}, false);
            break;
        }

        // The sweep finds the address (again).
        DiscoveryRecord record;
        record.Address = Ip(20);
        record.Found = true;
        record.Pingable = true;
        r.Engine.HostFound(A, Ip(20), record, ScanQueue::LiveScans, SweptTally::Add, TaskOrigin::Scan);
        EXPECT_EQ(status(), c.Shows);
        EXPECT_EQ(r.Queued(), c.Waiting);

        if (c.State == Before::ProbeStores) {
            r.Script.Release(Ip(20));
            ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 0; }));
            EXPECT_EQ(status(), c.Shows) << "once its probe has ended";
            EXPECT_EQ(r.Script.ProbeCount(Ip(20)), 1);
        }
    }
}

// A Refresh aborted while the scanner's sweep of the group runs, or while that sweep waits for the
// discovery worker, gives "Refresh" and "Refresh (clear all)" back once the abort is over, with no
// other scan's probe to end.
TEST(EndOfScan, AnAbortedRefreshGivesTheRefreshCommandsBack)
{
    using EngineTestNames::B;
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "its sweep waits" : "its sweep runs");
        EngineRig r;
        r.Script.SetLiveHosts({Ip(5), Ip(B, 5)});
        r.QueueGroup(A);
        r.QueueGroup(B);
        r.Engine.RefreshScanGroup(A, false);
        if (waits)
            r.Engine.RefreshScanGroup(B, true);
        // Without the event loop the sweep's end cannot arrive: the discovery worker stays busy.
        for (int n = 0; n < 10 && !r.Engine.ScannerSweepRunning(); ++n) {
            r.Clock.Advance(101);
            r.Engine.MasterTmr_Timer();
        }
        ASSERT_TRUE(r.Engine.ScannerSweepRunning());
        ASSERT_EQ(QueueCount(EngineTestAccess::TQGrid(r.Engine), HighPri), waits ? 1 : 0);
        for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
            ASSERT_FALSE(r.Host.Enabled[QString::fromLatin1(key)]) << key << " while the sweep runs";

        ASSERT_TRUE(r.Engine.AbortCommand());
        ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
        EXPECT_FALSE(r.Engine.ScannerSweepRunning());
        EXPECT_EQ(r.RunStatus(), u"Scan Aborted");
        for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
            EXPECT_TRUE(r.Host.Enabled[QString::fromLatin1(key)]) << key;
    }
}

// While an abort runs, "Refresh" and "Refresh (clear all)" are off as the scan commands are, and a
// refresh asked for all the same neither clears the group's rows nor queues a sweep: it would only
// have removed them. The abort's end gives both commands back.
TEST(EndOfScan, ARefreshIsRefusedWhileAnAbortRuns)
{
    EngineRig r;
    r.Host.SetRefreshCommandsEnabled(true);
    r.Script.Set(Ip(20), ScannerScript::Behaviour::IgnoreAbort);
    StartRun(r, {20}, true);
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
    ASSERT_TRUE(r.Engine.AbortCommand());
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_FALSE(r.Host.Enabled[QString::fromLatin1(key)]) << key << " during the abort";

    r.Engine.RefreshScanGroup(A, true);
    EXPECT_TRUE(r.BrowserRows.HasRow(u'*' + Ip(20))) << "the refresh cleared the rows";
    EXPECT_EQ(r.Queued(), 0);

    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(r.Tick());
    const auto calls = r.Script.Calls();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const auto& call) { return call.Method == u"AsyncPing"; }))
        << "the refresh swept the group";
    EXPECT_EQ(r.Queued(), 0);
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_TRUE(r.Host.Enabled[QString::fromLatin1(key)]) << key;
}

// "Refresh" and "Refresh (clear all)" stay off for the whole of an abort: the end of a network's
// last probe while a probe of another network is still being stopped does not give them back
// (a refresh would be refused until the abort is over); the abort's end does.
TEST(EndOfScan, TheRefreshCommandsStayOffUntilTheWholeAbortIsOver)
{
    using EngineTestNames::B;
    EngineRig r;
    r.Host.SetRefreshCommandsEnabled(true);
    for (const QString& host : {Ip(20), Ip(B, 20)})
        r.Script.Set(host, ScannerScript::Behaviour::IgnoreAbort);
    StartRun(r, {20}, true);
    r.QueueGroup(B);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Current == B; }));
    r.AddDevice(Ip(B, 20));
    r.Sweep.Hand(Ip(B, 20), ScanQueue::LiveScans);
    r.Sweep.End();
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 2 && r.Script.Running() == 2; }));
    ASSERT_TRUE(r.Engine.AbortCommand());

    const auto refreshOn = [&] {
        return r.Host.Enabled[u"RefreshMnu"_qs] || r.Host.Enabled[u"Refresh2Mnu"_qs];
    };
    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }, 60));
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(r.Tick());
    ASSERT_TRUE(EngineTestAccess::State(r.Engine).AbortRequested);
    EXPECT_FALSE(refreshOn()) << "on while the probe of " << Ip(B, 20).toStdString() << " is still being stopped";

    r.Script.Release(Ip(B, 20));
    ASSERT_TRUE(r.TickUntil([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }, 60));
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_TRUE(r.Host.Enabled[QString::fromLatin1(key)]) << key;
}
