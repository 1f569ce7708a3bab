/*
 * Tests MasterTmr_Timer, the engine's scheduling tick: running queued groups to "Scan Complete",
 * picking the next timer interval, adapting the presence-scan limit, choosing which queue to start
 * from, gating group starts, capping presence checks during a sweep, and enforcing a floor of one
 * on the global limit. MeasuredTick sets the engine's tick timestamps through EngineTestAccess.
 * This lets a single tick skip or include the running-task check, and it counts the tasks that
 * tick started from the recorded DefineValues calls.
 */
#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

using namespace EngineTables;
using namespace EngineTestNames;

namespace {

// Runs one tick after the statistics step, with or without the running-task check, and returns
// how many tasks it started.
int MeasuredTick(EngineRig& r, bool checkRunning, std::int64_t eventAgo = -1, std::int64_t reclaimAgo = -1)
{
    // Moves the clock forward 101 ms before the tick. LastStatsTick is then set to now, so the
    // statistics step counts as already done.
    r.Clock.Advance(101);
    EngineState& v = EngineTestAccess::State(r.Engine);
    const std::int64_t now = r.Clock.NowMs();
    v.LastStatsTick = now;
    // A zero timestamp makes the running-task check due on this tick; setting it to now keeps it
    // from running.
    v.LastThreadCheckTick = checkRunning ? 0 : now;
    // A negative argument leaves the stored timestamp as it was. Otherwise it places the event
    // window start, or the last reclaim, that many ms before now.
    if (eventAgo >= 0)
        v.EventWindowStart = now - eventAgo;
    if (reclaimAgo >= 0)
        v.LastReclaimTick = now - reclaimAgo;
    // A started probe takes its values first, so once the tick's calls have settled the count of
    // DefineValues calls is the count of starts.
    const auto before = r.Script.DefineValuesCalls().size();
    r.Engine.MasterTmr_Timer();
    EXPECT_TRUE(r.Settle());
    return static_cast<int>(r.Script.DefineValuesCalls().size() - before);
}

} // namespace

TEST(MasterTimer, TwoGroupsRunToScanComplete)
{
    EngineRig r;
    QStringList ended;
    // Collects every RunEnded status, so the test can check that the run ends once, with "Scan
    // Complete".
    QObject::connect(&r.Engine, &ScanEngine::RunEnded, [&](const QString& status) { ended << status; });
    r.QueueGroup(A);
    r.QueueGroup(B);

    QStringList targets;
    for (const QString& prefix : {A, B}) {
        // Groups are swept in the order they were queued, A then B. Each one reports "Scanning"
        // while its sweep is current.
        ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.Current == prefix; })) << prefix.toStdString();
        EXPECT_EQ(r.RunStatus(), u"Scanning");
        for (int host : {20, 21, 22}) {
            r.AddDevice(Ip(prefix, host));
            r.Sweep.Hand(Ip(prefix, host), ScanQueue::LiveScans);
            targets << Ip(prefix, host);
        }
        // A presence check of an address with no device row, held for four seconds.
        r.Script.Set(Ip(prefix, 100), prefix == A ? ScannerScript::Behaviour::FinishWhenReleased
                                                  : ScannerScript::Behaviour::NotFound);
        // The presence check of A is held and released 4000 ms later, while B's reports NotFound
        // at once. That gives an average of (4 + 0) / 2 = 2 seconds, as checked below.
        r.Sweep.Hand(Ip(prefix, 100), ScanQueue::StealthCheck);
        targets << Ip(prefix, 100);
        ASSERT_TRUE(r.TickUntil([&] { return r.Queued() == 0; }));
        if (prefix == A) {
            r.Clock.Advance(4000);
            r.Script.Release(Ip(A, 100));
            ASSERT_TRUE(r.Settle([&] { return r.Running() == 0; }));
        }
        // Ending the sweep lets the engine finish this group and move on to the next one.
        r.Sweep.End();
    }
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));

    EXPECT_EQ(ended, QStringList{u"Scan Complete"_qs});
    EXPECT_EQ(r.Sweep.Started, (QStringList{A, B}));
    for (const QString& target : targets)
        EXPECT_EQ(r.Script.ProbeCount(target), 1) << target.toStdString();
    for (const QString& prefix : {A, B}) {
        EXPECT_TRUE(r.Cell(r.Sources, prefix, ScanSources::Column2SG).startsWith(u"Done in ")) << prefix.toStdString();
        EXPECT_EQ(r.Cell(r.Browser, prefix, u"NBScanStat"_qs), u"Scan Complete");
        EXPECT_EQ(r.Cell(r.Sources, prefix + ScanSources::SGThreads, ScanSources::Column2SG), u"0");
    }
    // Four tasks per group, three live and one presence check, make 8 of 8.
    EXPECT_EQ(r.Engine.Strip().LegendLabel(EngineLook::Progress).Caption, u"100% - 8 of 8");
    EXPECT_EQ(r.Running(), 0);
    EXPECT_EQ(EngineTestAccess::cTIGridColRep(r.Engine).Count(), 0);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(r.Engine).RowCount(), 0);
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 0);
    const int highest = r.Engine.HighestWorkerIndex();
    ASSERT_GE(highest, 1);
    // When the run ends, every worker index from 1 to the highest is back in the free-worker list,
    // and none is left in the in-use list.
    EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), highest);
    for (int index = 1; index <= highest; ++index)
        EXPECT_TRUE(EngineTestAccess::cTFGridColRep(r.Engine).Contains(index)) << index;
    // Four seconds for the first presence check, none for the second.
    EXPECT_EQ(EngineTestAccess::State(r.Engine).AvgPresenceSecs, 2);
    EXPECT_TRUE(r.Host.Enabled[u"ScanAll16TB"_qs]);
}

TEST(MasterTimer, TheNextIntervalFollowsWhatTheTickDid)
{
    struct Case {
        const char* What;
        std::function<void(EngineRig&)> Setup;
        bool CheckRunning;
        std::int64_t EventAgo;
        std::int64_t ReclaimAgo;
        int Interval;
        int Started;
    };
    const auto queueLive = [](EngineRig& r) { r.Queue(A, Ip(A, 5), ScanQueue::LiveScans); };
    // One task runs (held) at the global limit of one, and one more waits.
    const auto atGlobalLimit = [](EngineRig& r) {
        r.Program.GlobalThreadLimit = 1;
        r.Script.Set(Ip(A, 4), ScannerScript::Behaviour::FinishWhenReleased);
        r.Queue(A, Ip(A, 4), ScanQueue::LiveScans);
        r.TickUntil([&] { return r.Running() == 1; });
        r.Queue(A, Ip(A, 5), ScanQueue::LiveScans);
    };
    // Expected intervals: 500 ms when nothing can start (idle, or at the global limit), and 250 ms
    // when work is queued but the limits allow none. A running-task check at the limit gives 100
    // ms. An event window or reclaim 10 ms ago gives 64 ms. A live start gives 20 ms, and a
    // presence start gives 50 ms.
    const Case cases[] = {
        {"nothing queued", [](EngineRig&) {}, false, -1, -1, 500, 0},
        {"queued but the limits allow none",
         [](EngineRig& r) {
             r.Program.LiveScanLimit = 0;
             r.Program.PresenceScansOn = false;
             r.Queue(A, Ip(A, 5), ScanQueue::LiveScans);
             r.Queue(A, Ip(A, 6), ScanQueue::StealthCheck);
         },
         false, -1, -1, 250, 0},
        {"at the global limit", atGlobalLimit, false, -1, -1, 500, 0},
        {"at the global limit after a running-task check", atGlobalLimit, true, -1, -1, 100, 0},
        {"an event window began 10 ms ago", queueLive, false, 10, -1, 64, 0},
        {"a worker finished 10 ms ago", queueLive, false, -1, 10, 64, 0},
        {"a live task started", queueLive, false, -1, -1, 20, 1},
        {"a live task started after a running-task check",
         [](EngineRig& r) {
             r.Script.Set(Ip(A, 4), ScannerScript::Behaviour::FinishWhenReleased);
             r.Queue(A, Ip(A, 4), ScanQueue::LiveScans);
             r.TickUntil([&] { return r.Running() == 1; });
             r.Queue(A, Ip(A, 5), ScanQueue::LiveScans);
         },
         true, -1, -1, 20, 1},
        {"a presence task started", [](EngineRig& r) { r.Queue(A, Ip(A, 6), ScanQueue::StealthCheck); }, false, -1, -1, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        c.Setup(r);
        EXPECT_EQ(MeasuredTick(r, c.CheckRunning, c.EventAgo, c.ReclaimAgo), c.Started);
        EXPECT_EQ(EngineTestAccess::State(r.Engine).MasterInterval, c.Interval);
        EXPECT_EQ(r.Engine.MasterTmr().interval(), c.Interval);
        // After the tick, the new interval is set on the timer, but the timer itself is left
        // stopped.
        EXPECT_FALSE(r.Engine.MasterTmr().isActive());
    }
}

TEST(MasterTimer, ThePresenceLimitAdaptsAndReturnsToTheUsersChoice)
{
    struct Case {
        int UserLimit;
        int StartLimit;
        int LiveRunning;
        int LiveQueued;
        int PresenceQueued;
        int AfterOne;
        int AfterTwo;
    };
    // Presence waiting with quiet live work raises a limit of at most 100 to 150. Heavy live work
    // (2 running + 48 queued) first restores the user's limit, then drops it to 50. A limit of 50
    // goes back to the user's value once live work is light again (12 in all). A user limit of 128
    // is never changed.
    const Case cases[] = {
        {100, 100, 0, 0, 5, 150, 150},  // presence waits, live is quiet: more presence checks
        {100, 150, 2, 48, 5, 100, 50},  // live work arrives: back to the user's limit, then fewer
        {100, 150, 0, 0, 0, 100, 100},  // nothing waits for presence any more
        {20, 20, 0, 0, 5, 150, 150},
        {20, 150, 2, 48, 5, 20, 50},    // the user's 20 comes back, not 100
        {128, 128, 0, 0, 5, 128, 128},  // a limit above 100 that is not 150 is left alone
        {128, 128, 2, 48, 5, 128, 128},
        {100, 50, 2, 10, 5, 100, 100},  // the low limit lasts only while live work crowds
        {100, 50, 0, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.UserLimit << " from " << c.StartLimit << ", live " << c.LiveRunning
                                        << "+" << c.LiveQueued << ", presence " << c.PresenceQueued);
        EngineRig r;
        r.Program.PresenceScanLimit = c.UserLimit;
        // With presence scans off, the stealth checks stay queued. That keeps the running count
        // equal to the live scans.
        r.Program.PresenceScansOn = false;
        // Setting the live limit to LiveRunning lets exactly that many live scans run, while the
        // rest stay queued.
        r.Program.LiveScanLimit = c.LiveRunning;
        r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
        for (int n = 0; n < c.LiveRunning + c.LiveQueued; ++n)
            r.Queue(A, Ip(A, 10 + n), ScanQueue::LiveScans);
        for (int n = 0; n < c.PresenceQueued; ++n)
            r.Queue(A, Ip(A, 100 + n), ScanQueue::StealthCheck);
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == c.LiveRunning; }));
        // Written after the start-up ticks, so the first measured tick starts from this limit and
        // not from the one those ticks computed.
        EngineTestAccess::State(r.Engine).PresenceScanLimit = c.StartLimit;
        MeasuredTick(r, false);
        EXPECT_EQ(EngineTestAccess::State(r.Engine).PresenceScanLimit, c.AfterOne);
        MeasuredTick(r, false);
        EXPECT_EQ(EngineTestAccess::State(r.Engine).PresenceScanLimit, c.AfterTwo);
        EXPECT_EQ(r.Running(), c.LiveRunning);
    }
}

TEST(MasterTimer, TheQueueChoice)
{
    struct Task {
        int Host;
        ScanQueue Queue;
    };
    struct Case {
        const char* What;
        int LiveLimit;
        bool PresenceOn;
        std::vector<Task> Tasks;
        int FirstStarted; // 0: none; a tick may start more behind it
    };
    // Expected order: high-priority tasks first, and they ignore the limits. Live scans come
    // before presence checks. Presence checks start only once the live limit is reached, and only
    // if presence scans are on.
    const Case cases[] = {
        {"the high-priority queue goes first", 32, true, {{1, ScanQueue::LiveScans}, {2, ScanQueue::HighPri}}, 2},
        {"live before presence", 32, true, {{1, ScanQueue::StealthCheck}, {2, ScanQueue::LiveScans}}, 2},
        {"presence once the live limit is reached", 0, true, {{1, ScanQueue::LiveScans}, {2, ScanQueue::StealthCheck}}, 2},
        {"nothing when presence checks are off", 0, false, {{1, ScanQueue::LiveScans}, {2, ScanQueue::StealthCheck}}, 0},
        {"the high-priority queue ignores the limits", 0, false, {{1, ScanQueue::LiveScans}, {2, ScanQueue::HighPri}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        r.Program.LiveScanLimit = c.LiveLimit;
        r.Program.PresenceScansOn = c.PresenceOn;
        // The probes stay running, so the first worker still shows the task it was given first.
        r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
        for (const Task& t : c.Tasks)
            r.Queue(A, Ip(A, t.Host), t.Queue);
        MeasuredTick(r, false);
        // Worker row "1" holds the target of the first task that tick started. It reads empty when
        // nothing started.
        const QString first = EngineTestAccess::TWGrid(r.Engine).CellText(u"1"_qs, TWTarget).value_or(QString());
        EXPECT_EQ(first, c.FirstStarted == 0 ? QString() : Ip(A, c.FirstStarted));
        r.Script.ReleaseAll();
    }
}

TEST(MasterTimer, AGroupStartsOnlyWhileFewLiveTasksWaitOrRun)
{
    // The group starts when 25 live tasks exist (1 running + 24 waiting), but not when there are
    // 26.
    for (const auto& [live, starts] : {std::pair{25, true}, {26, false}}) {
        SCOPED_TRACE(live);
        EngineRig r;
        r.Program.LiveScanLimit = 1;
        r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
        // One of them runs, the rest wait.
        for (int n = 0; n < live; ++n)
            r.Queue(B, Ip(B, 10 + n), ScanQueue::LiveScans);
        r.QueueGroup(A);
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
        // The result of this wait is not asserted, because in the 26 case no start is expected and
        // the wait simply times out after 40 ticks.
        r.TickUntil([&] { return !r.Sweep.Started.isEmpty(); }, 40);
        EXPECT_EQ(r.Sweep.Started.size(), starts ? 1 : 0);
        // Starting the group adds nothing to the queue. Only the waiting live tasks are counted.
        EXPECT_EQ(r.Queued(), live - 1);
    }
}

TEST(MasterTimer, DuringASweepAtMostTenPresenceChecksRun)
{
    EngineRig r;
    r.QueueGroup(A);
    ASSERT_TRUE(r.TickUntil([&] { return r.Sweep.PingSweepRunning(); }));
    r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
    for (int host = 100; host < 112; ++host)
        r.Sweep.Hand(Ip(A, host), ScanQueue::StealthCheck);
    for (int n = 0; n < 40; ++n)
        r.Tick();
    // While the sweep runs, 10 of the 12 presence checks run and 2 stay queued.
    EXPECT_EQ(r.Running(), 10);
    EXPECT_EQ(r.Script.Running(), 10);
    EXPECT_EQ(r.Queued(), 2);

    r.Sweep.End();
    // Once the sweep ends, the cap no longer applies and all 12 checks run together.
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 12; }));
    r.Script.ReleaseAll();
    ASSERT_TRUE(r.TickUntil([&] { return r.RunStatus() == u"Scan Complete"; }));
    // Each of the 12 hosts is probed once, so the capped checks were not started twice.
    EXPECT_EQ(r.Script.ProbeCount(), 12);
}

TEST(MasterTimer, AGlobalLimitBelowOneStillRunsOneTaskAtATime)
{
    // Limits of 1, 0 and -5 all run exactly one task at a time.
    for (int limit : {1, 0, -5}) {
        SCOPED_TRACE(limit);
        EngineRig r;
        r.Program.GlobalThreadLimit = limit;
        r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
        for (int host = 5; host < 8; ++host)
            r.Queue(A, Ip(A, host), ScanQueue::LiveScans);
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 1; }));
        for (int n = 0; n < 10; ++n)
            r.Tick();
        EXPECT_EQ(r.Running(), 1);
        EXPECT_EQ(r.Queued(), 2);
        // Each end lets the next one start.
        r.Script.ReleaseAll();
        ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 0 && r.Queued() == 0; }));
        // As each released task ends, the next one starts. The most that ever ran at once stays at
        // 1.
        EXPECT_EQ(r.Script.MaxRunning(), 1);
    }
}
