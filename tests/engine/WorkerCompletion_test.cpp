/*
 * Drives a scan engine through a test rig to check what happens when probe workers finish, hang
 * past their deadline, fail, cannot start, or report completions that no longer match their call.
 * Each test builds a fresh EngineRig, queues group A and hands it devices through
 * SweepWithDevices, then moves the rig forward with Tick, TickUntil, Settle and its fake clock. It
 * then reads the engine's grids, browser cells, log and progress caption. The rig's ScannerScript
 * decides how each device's probe behaves and records every call, so probe counts and call order
 * can be checked. The tests that wait for Scan Complete call Sweep.End first.
 */
#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

using namespace EngineTables;
using EngineTestNames::A;
using EngineTestNames::Ip;
using B = ScannerScript::Behaviour;

namespace {

// Queues group A and waits until its ping sweep runs, then adds each host as a device and hands it
// to the sweep for the LiveScans queue. The ASSERT inside returns only from this helper, so a
// caller carries on after a failed wait.
void SweepWithDevices(EngineRig& r, const std::vector<int>& hosts)
{
    r.QueueGroup(A);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
    for (int host : hosts) {
        r.AddDevice(Ip(host));
        r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
    }
}

} // namespace

TEST(WorkerCompletion, AProbePastItsDeadlineIsAbortedAndAStubbornOneFails)
{
    // Host 21 always finishes, so a probe that stops when aborted ends at 2 of 2 and one that
    // ignores the abort ends at 1 of 2.
    struct Case {
        B Behaviour;
        bool Fails;
        const char* Progress;
    };
    for (const Case& c : {Case{B::HangUntilAbort, false, "100% - 2 of 2"}, Case{B::IgnoreAbort, true, "50% - 1 of 2"}}) {
        SCOPED_TRACE(c.Fails ? "ignores the abort" : "hangs until aborted");
        EngineRig r;
        r.Script.Set(Ip(20), c.Behaviour);
        SweepWithDevices(r, {20, 21});
        r.Sweep.End();
        // Waits until only host 20's probe is still running and host 21 has been probed once; the
        // five extra ticks show that no abort is sent while the clock stands still.
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1 && r.Script.ProbeCount(Ip(21)) == 1; }));
        for (int n = 0; n < 5; ++n)
            r.Tick();
        EXPECT_EQ(r.Script.AbortsSeen(), 0);

        // Advancing the fake clock by the whole deadline makes the engine abort host 20's probe
        // and log that it ran past its time; up to 40 ticks are allowed for that.
        r.Clock.Advance(ScanEngine::ProbeDeadlineMs);
        ASSERT_TRUE(r.TickUntil([&] { return r.Logged(u"ran past its time"_qs); }, 40));
        // Settle waits on the script's own count of live probes: a probe that hangs until aborted
        // stops, and one that ignores the abort stays at one.
        ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == (c.Fails ? 1 : 0); }));
        // The stubborn probe still counts as running for five more ticks; only after the further
        // grace period does the engine give up, mark the device failed and log that it was left
        // behind.
        if (c.Fails) {
            for (int n = 0; n < 5; ++n)
                r.Tick();
            EXPECT_EQ(r.Running(), 1);
            r.Clock.Advance(ScanEngine::AbortGraceMs);
        }
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }, 60));
        EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::Progress).Caption, QString::fromLatin1(c.Progress));
        // Only the device row, keyed by '*' and its address, shows Scan Failed; the group row A
        // shows Scan Complete in both cases.
        EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(20), u"NBScanStat"_qs) == u"Scan Failed", c.Fails);
        EXPECT_EQ(r.Cell(r.Browser, A, u"NBScanStat"_qs), u"Scan Complete");
        EXPECT_EQ(r.Logged(u"left behind"_qs), c.Fails);
        // An aborted probe is not retried: host 20 is probed exactly once.
        EXPECT_EQ(r.Script.ProbeCount(Ip(20)), 1);
        // The group the watch completed is not read again in the same tick as a group to sweep.
        EXPECT_EQ(r.Sweep.Started, QStringList{A});
        // Releases any probe the script still holds before this case's rig goes away.
        r.Script.ReleaseAll();
    }
}

TEST(WorkerCompletion, AFailingProbeIsRetriedFirstThenCountedAsFailed)
{
    EngineRig r;
    // One live scan at a time makes probes run one after another, so the ProbeDev calls below are
    // in dispatch order.
    r.Program.LiveScanLimit = 1;
    // Host 20 fails only its first probe; host 21 fails more often than it is retried, so it ends
    // up failed.
    r.Script.FailTimes(Ip(20), 1);
    r.Script.FailTimes(Ip(21), 99);
    SweepWithDevices(r, {20, 21, 22});
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(21)) == 1; }));
    // A task that failed waits at the head of its queue again, counted as waiting, not started.
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 0 && r.Queued() == 2; }));
    EXPECT_EQ(EngineTestAccess::TQGrid(r.Engine).RowKey(EngineTestAccess::TQGrid(r.Engine).RowChild(LiveScans, 1)), ProbeDev + A + Ip(21));
    EXPECT_EQ(CellNumber(EngineTestAccess::ScanGroupQGrid(r.Engine), A, SGQScansQueued), 2);
    EXPECT_EQ(CellNumber(EngineTestAccess::ScanGroupQGrid(r.Engine), A, SGQScansStarted), 1);

    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(22)) == 1 && r.Running() == 0; }));
    QStringList order;
    for (const auto& call : r.Script.Calls())
        if (call.Method == u"ProbeDev")
            order << call.Target.section(u'.', -1);
    // Host 21 gets three attempts and host 20 two: a probe is retried after a failure until three
    // attempts have failed, and each retry runs before the next host's first probe.
    EXPECT_EQ(order, (QStringList{u"20"_qs, u"20"_qs, u"21"_qs, u"21"_qs, u"21"_qs, u"22"_qs}));
    // Still sweeping: the group holds its counts.
    EXPECT_EQ(CellNumber(EngineTestAccess::ScanGroupQGrid(r.Engine), A, SGQScansFailed), 1);
    // Done counts hosts 20 and 22; host 21 counts only as failed.
    EXPECT_EQ(CellNumber(EngineTestAccess::ScanGroupQGrid(r.Engine), A, SGQScansDone), 2);
    EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(21), u"NBScanStat"_qs), u"Scan Failed");
    EXPECT_NE(r.Cell(r.Browser, u'*' + Ip(20), u"NBScanStat"_qs), u"Scan Failed");

    r.Sweep.End();
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    // Two of three probes succeeded: 2 * 100 / 3 is 66.67, shown truncated as 66%.
    EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::Progress).Caption, u"66% - 2 of 3");
    EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), r.Engine.HighestWorkerIndex());
}

TEST(WorkerCompletion, AWorkerThatCannotStartIsGivenBackAndItsTaskRetried)
{
    // Two scripted failures still end in one probe and no failed task; three end in no probe and
    // one failed task, so a task gets three attempts to start.
    struct Case {
        const char* What;
        std::function<void(ScannerScript&)> Script;
        int Probes;
        int Failed;
        // A worker that never came up is reported at dispatch; a scanner that refused the task's
        // values fails its call, which the watch reports.
        const char16_t* Logged;
    };
    const Case cases[] = {
        {"creation fails twice", [](ScannerScript& s) { s.FailCreation(2); }, 1, 0, u"Could not start the task"},
        {"creation fails three times", [](ScannerScript& s) { s.FailCreation(3); }, 0, 1, u"Could not start the task"},
        {"DefineValues fails twice", [](ScannerScript& s) { s.FailDefineValuesTimes(2); }, 1, 0, u"A probe of"},
        {"DefineValues fails three times", [](ScannerScript& s) { s.FailDefineValuesTimes(3); }, 0, 1, u"A probe of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        SweepWithDevices(r, {20});
        // The failures are scripted after the hand-off but before any tick, so the first dispatch
        // already meets them.
        c.Script(r.Script);
        ASSERT_TRUE(r.TickUntil([&] { return r.Queued() == 0 && r.Running() == 0; }));
        EXPECT_EQ(r.Script.ProbeCount(Ip(20)), c.Probes);
        EXPECT_TRUE(r.Logged(QString::fromUtf16(c.Logged)));
        EXPECT_EQ(EngineTestAccess::State(r.Engine).TotalTasksFailed, c.Failed);
        EXPECT_EQ(r.Cell(r.Browser, u'*' + Ip(20), u"NBScanStat"_qs) == u"Scan Failed", c.Failed == 1);
        // No worker index is lost or doubled: every loaded probe worker is free.
        EXPECT_LE(r.Engine.HighestWorkerIndex(), 1);
        EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), r.Engine.HighestWorkerIndex());
        EXPECT_EQ(r.Engine.CountBusyWorkers(), 0);

        r.Sweep.End();
        ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
        // The next task finds a working worker.
        r.Queue(A, Ip(30), ScanQueue::LiveScans);
        ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(30)) == 1 && r.Running() == 0; }));
        // The highest worker index stays at 1, so the new task ran on the worker that was given
        // back rather than on a newly loaded one.
        EXPECT_EQ(r.Engine.HighestWorkerIndex(), 1);
    }
}

TEST(WorkerCompletion, AStaleCompletionChangesNothing)
{
    EngineRig r;
    r.Script.Set(Ip(20), B::FinishWhenReleased);
    SweepWithDevices(r, {20});
    r.Sweep.End();
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 1; }));
    const int index = r.WorkerOf(Ip(20));
    ASSERT_GT(index, 0);
    // The id of the live probe call; a completion that carries any other id must be ignored.
    const std::uint64_t callId = r.Engine.Worker(index)->CurrentCallId();
    const int row = r.RunningRowOf(Ip(20));

    // Zero and the ids on either side of the current one are each sent as a finish and as an
    // error; none of them matches the live call.
    for (std::uint64_t stale : {std::uint64_t{0}, callId - 1, callId + 1}) {
        r.Engine.Worker_OnFinish(index, ProbeDev, stale);
        r.Engine.Worker_OnError(index, ProbeDev, 5, u"x"_qs, u"late"_qs, stale);
    }
    // None of the stale reports took effect: the task keeps its running row, the worker is neither
    // flagged in error nor freed, no scan is counted done and nothing is logged as failed.
    EXPECT_EQ(r.RunningRowOf(Ip(20)), row);
    EXPECT_NE(r.Cell(EngineTestAccess::TWGrid(r.Engine), QString::number(index), TWErr), u"True");
    EXPECT_FALSE(EngineTestAccess::cTFGridColRep(r.Engine).Contains(index));
    EXPECT_EQ(CellNumber(EngineTestAccess::ScanGroupQGrid(r.Engine), A, SGQScansDone), 0);
    EXPECT_FALSE(r.Logged(u"failed"_qs));
    for (int n = 0; n < 5; ++n)
        r.Tick();
    EXPECT_EQ(r.Running(), 1);

    // Only the real finish, after the script releases the probe, ends the task, and the probe is
    // not repeated.
    r.Script.Release(Ip(20));
    ASSERT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    EXPECT_EQ(r.Script.ProbeCount(Ip(20)), 1);
    EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::Progress).Caption, u"100% - 1 of 1");
}

TEST(WorkerCompletion, TheGroupRowCountsTheFinishedProbesItHolds)
{
    EngineRig r;
    r.Program.LiveScanLimit = 1;
    SweepWithDevices(r, {20, 21});
    const auto shown = [&] { return r.Cell(r.Sources, A, ScanSources::Column2SG); };
    // With one live scan at a time, the caption reaches 1 of 254 after the first probe.
    ASSERT_TRUE(r.TickUntil([&] { return shown() == u"1 of 254"; }));
    // A caption written by someone else is not where the count comes from.
    r.SourceTree.ViewModel().SetCellValue(A, ScanSources::Column2SG, Value(u"40 of 254"_qs));
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(21)) == 1 && r.Running() == 0; }));
    // The count moves from 1 to 2 rather than from the 40 written into the cell, so the engine
    // keeps it apart from the caption text.
    EXPECT_EQ(shown(), u"2 of 254");
}
