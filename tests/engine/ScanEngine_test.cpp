/*
 * Drives a ScanEngine through an EngineRig that has a scripted scanner and a clock the test moves
 * by hand. The tests check how worker threads are closed, reused and stopped within a bound, and
 * how the local sweep and the scanner's sweep together decide whether the engine counts as
 * sweeping. They also check what a found host or a presence check leaves in the browser, the
 * counts and the task queue. Tests move the rig forward with TickUntil or Settle until a condition
 * holds, and each case builds its own rig, so no state carries over. FourHeldTasks is the shared
 * setup: it leaves four tasks held in workers 1 to 4, so a test can release them one at a time.
 */
#include "support/CoreWait.h"
#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

using namespace EngineTables;
using namespace EngineTestNames;

namespace {

// Four workers, each holding a task until released.
void FourHeldTasks(EngineRig& r, ScannerScript::Behaviour behaviour)
{
    // The default applies to every queued address that has no behaviour of its own, so all four
    // hosts behave alike.
    r.Script.SetDefault(behaviour);
    for (int host = 1; host <= 4; ++host)
        r.Queue(A, Ip(host), ScanQueue::LiveScans);
    // An ASSERT in a void helper only returns from the helper, so a failed setup here does not
    // stop the calling test by itself.
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 4; }));
    // Four held tasks fill workers numbered 1 to 4; the slot at index 0 is checked apart below and
    // survives CloseWorkers.
    ASSERT_EQ(r.Engine.HighestWorkerIndex(), 4);
}

} // namespace

TEST(ScanEngine, CloseWorkersClosesTheIdleOnesHighestFirstAndKeepsTheBusy)
{
    EngineRig r;
    FourHeldTasks(r, ScannerScript::Behaviour::FinishWhenReleased);
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 4);
    // Host 2 is kept held, so its worker is the one expected to survive closing; its index is read
    // before the others are released.
    const int busy = r.WorkerOf(Ip(2));
    for (int host : {1, 3, 4})
        r.Script.Release(Ip(host));
    // Settle waits until only host 2's task is left running, which leaves three workers idle.
    ASSERT_TRUE(r.Settle([&] { return r.Running() == 1; }));
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 1);
    EXPECT_EQ(r.Engine.IdleWorkerCount(), 3);

    r.Engine.CloseWorkers();
    // The panel gets a Close line for each index from 4 down to 1, the busy worker's index
    // included, even though only the idle workers go.
    EXPECT_EQ(r.Host.Panels, (QStringList{u"TestSB3=Close: 4"_qs, u"TestSB3=Close: 3"_qs, u"TestSB3=Close: 2"_qs,
                                          u"TestSB3=Close: 1"_qs}));
    for (int index = 1; index <= 4; ++index)
        EXPECT_EQ(r.Engine.Worker(index) != nullptr, index == busy) << index;
    EXPECT_NE(r.Engine.Worker(0), nullptr);
    // cTFGridColRep lists idle worker indices: closing empties it, and the busy worker's index
    // joins it once that worker finishes.
    EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), 0);
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 1);

    // The busy one finishes normally and is reused.
    r.Script.Release(Ip(2));
    ASSERT_TRUE(r.Settle([&] { return r.Running() == 0; }));
    EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), 1);
    EXPECT_TRUE(EngineTestAccess::cTFGridColRep(r.Engine).Contains(busy));
    r.Script.Set(Ip(9), ScannerScript::Behaviour::Found);
    r.Queue(A, Ip(9), ScanQueue::LiveScans);
    // TickUntil needs both the single probe and no running task, so host 9 has passed through a
    // worker before the index is checked.
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(9)) == 1 && r.Running() == 0; }));
    // No new worker was made: the highest index is still the surviving one's, so host 9's task
    // went to it.
    EXPECT_EQ(r.Engine.HighestWorkerIndex(), busy);
}

TEST(ScanEngine, TheLocalAndTheScannersSweepEachKeepTheEngineSweeping)
{
    EngineRig r;
    r.QueueGroup(A);
    // Refreshing the group starts the scanner's sweep, which begins only as the master timer
    // fires.
    r.Engine.RefreshScanGroup(A, false);
    // Without the event loop the scanner's sweep cannot end.
    for (int n = 0; n < 10 && !r.Engine.ScannerSweepRunning(); ++n) {
        // Each pass moves the rig's clock by 101 before firing the master timer by hand; ten
        // passes bound the loop, so a sweep that never starts fails the ASSERT.
        r.Clock.Advance(101);
        r.Engine.MasterTmr_Timer();
    }
    ASSERT_TRUE(r.Engine.ScannerSweepRunning());
    EXPECT_TRUE(r.Engine.AnySweepRunning());

    // A local sweep that ends while the scanner's runs leaves it sweeping, and the other way round.
    r.Sweep.StartPingSweep(B, false, false);
    // Ending the local sweep while the scanner's sweep runs must not clear the engine's sweeping
    // state.
    r.Sweep.End();
    EXPECT_TRUE(r.Engine.AnySweepRunning());
    r.Sweep.StartPingSweep(B, false, false);
    // Settle runs the event loop so the scanner's sweep can end while the second local sweep is
    // still open.
    ASSERT_TRUE(r.Settle([&] { return !r.Engine.ScannerSweepRunning(); }));
    EXPECT_TRUE(r.Engine.AnySweepRunning());
    r.Sweep.End();
    // Only once both sweeps have ended does AnySweepRunning turn false.
    EXPECT_FALSE(r.Engine.AnySweepRunning());
}

TEST(ScanEngine, WorkerStatusTexts)
{
    // Codes 0 to 5 have names; 7 and -1 stand for any other code, shown as "Unknown: " followed by
    // the number.
    const std::pair<int, const char*> cases[] = {
        {0, "Uninitialized"}, {1, "Idle"}, {2, "Working"}, {3, "Finishing"}, {4, "Dispatching Msg"},
        {5, "Closed"},        {7, "Unknown: 7"}, {-1, "Unknown: -1"}};
    for (const auto& [status, text] : cases)
        EXPECT_EQ(ScanEngine::WorkerStatusText(status), QString::fromLatin1(text)) << status;
}

TEST(ScanEngine, ShutdownWhileWorkersRunKeepsItsBound)
{
    // StopAllWorkers gets Bound as its limit and must return within Bound plus Slack.
    constexpr int Bound = 300;
    // The work around the joins, with sanitizers. Timed in the UI thread's own time, less its waits
    // for a core, which a busy machine adds (the waits for the workers count in full).
    constexpr int Slack = 250;
    // Neither behaviour lets a task end before the abort: one hangs until aborted and one ignores
    // the abort, so the bound must hold even when the abort is not obeyed.
    for (const auto behaviour : {ScannerScript::Behaviour::HangUntilAbort, ScannerScript::Behaviour::IgnoreAbort}) {
        SCOPED_TRACE(behaviour == ScannerScript::Behaviour::IgnoreAbort ? "ignoring the abort" : "hanging");
        EngineRig r;
        FourHeldTasks(r, behaviour);
        const OwnTime took;
        r.Engine.StopAllWorkers(Bound);
        EXPECT_LT(took.ElapsedMs(), Bound + Slack);
        // After stopping, no worker index is left (-1), DWorker is gone and nothing counts as
        // busy.
        EXPECT_EQ(r.Engine.HighestWorkerIndex(), -1);
        EXPECT_EQ(r.Engine.DWorker(), nullptr);
        EXPECT_EQ(r.Engine.CountBusyWorkers(), 0);
        // The scripted tasks are released afterwards, and Settle waits until every one has
        // returned before the rig is destroyed.
        r.Script.ReleaseAll();
        EXPECT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
    }
}

// Every road that finds a host hands it over alike: its device row, its count among the swept
// hosts when the road counts it there, and its probe task carrying the record.
TEST(ScanEngine, AFoundHostGetsItsRowItsCountAndItsProbe)
{
    // One record for a host that answered the ping; the neighbour-only copy differs only in
    // Pingable and its timed-out ICMP status.
    DiscoveryRecord answered;
    answered.Address = Ip(A, 7);
    answered.Pingable = true;
    answered.ReplyMs = 2;
    answered.MAC = u"00-1B-21-0A-0B-07"_qs;
    DiscoveryRecord neighbourOnly = answered;
    neighbourOnly.Pingable = false;
    neighbourOnly.IcmpStatus = DiscoveryRecord::StatusTimedOut;
    struct Case {
        const char* Name;
        std::optional<DiscoveryRecord> Record;
        ScanQueue Queue;
        SweptTally Tally;
        TaskOrigin Origin;
        int SweptPingable;
        int SweptSilent;
    };
    // SweptTally::Add counts the host among the group's swept hosts, as pingable or silent by its
    // record; None leaves both counts at 0, and a host the user names carries no record.
    const Case cases[] = {
        {"the local sweep's answering host", answered, ScanQueue::LiveScans, SweptTally::Add, TaskOrigin::Scan, 1, 0},
        {"the local sweep's neighbour-only host", neighbourOnly, ScanQueue::StealthCheck, SweptTally::Add,
         TaskOrigin::Scan, 0, 1},
        {"the scanner's sweep's host", answered, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::Scan, 0, 0},
        {"a host the user names", std::nullopt, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::User, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EngineRig r;
        r.QueueGroup(A);
        const QString ip = Ip(A, 7);

        // HostFound returns the index of the device row it made for the host.
        const int row = r.Engine.HostFound(A, ip, c.Record, c.Queue, c.Tally, c.Origin);

        EXPECT_GT(row, 0);
        // Device rows are keyed by the address with a '*' in front; the task's TQNBKey cell holds
        // the same key.
        EXPECT_EQ(row, r.Browser.RowIndex(u'*' + ip));
        EXPECT_EQ(r.Browser.CellText(row, u"NBIP"_qs), ip);
        EXPECT_EQ(r.Browser.CellText(row, u"NBScanStat"_qs), u"Queued to scan");
        EXPECT_EQ(r.Engine.SourceCounts().Swept(A, true), c.SweptPingable);
        EXPECT_EQ(r.Engine.SourceCounts().Swept(A, false), c.SweptSilent);
        // PingsDone rises with every host tallied as swept, whether it answered or not.
        EXPECT_EQ(EngineTestAccess::ScanGroups(r.Engine).Get(A, ScanGroupTable::Count::PingsDone),
                  c.SweptPingable + c.SweptSilent);
        const Grid& waiting = EngineTestAccess::TQGrid(r.Engine);
        // Probe tasks are keyed ProbeDev + group + address and sit under a parent row named after
        // their queue.
        const QString task = ProbeDev + A + ip;
        ASSERT_GT(waiting.RowIndex(task), 0);
        EXPECT_EQ(waiting.RowKey(waiting.RowParent(waiting.RowIndex(task))), QueueName(c.Queue));
        EXPECT_EQ(waiting.CellText(task, TQNBKey), u'*' + ip);
        // A missing TQArgs cell becomes an empty Value, which RecordIn must read back as no record
        // for the user-named case to pass.
        EXPECT_EQ(RecordIn(waiting.CellValue(task, TQArgs).value_or(Value())), c.Record);
    }
}

TEST(ScanEngine, APresenceCheckQueuesAProbeButMakesNoRow)
{
    EngineRig r;
    r.QueueGroup(A);
    const QString ip = Ip(A, 9);
    // A presence check queues its probe the way HostFound does, but it makes no device row and
    // counts no swept host.
    r.Engine.CheckPresence(A, ip, DiscoveryRecord::ForPresenceCheck());

    EXPECT_EQ(r.Browser.RowIndex(u'*' + ip), 0);
    EXPECT_EQ(r.Engine.SourceCounts().Swept(A, false), 0);
    const Grid& waiting = EngineTestAccess::TQGrid(r.Engine);
    const QString task = ProbeDev + A + ip;
    ASSERT_GT(waiting.RowIndex(task), 0);
    // The probe goes to the StealthCheck queue.
    EXPECT_EQ(waiting.RowKey(waiting.RowParent(waiting.RowIndex(task))), StealthCheck);
    EXPECT_EQ(waiting.CellText(task, TQNBKey), u'*' + ip);
    EXPECT_EQ(RecordIn(waiting.CellValue(task, TQArgs).value_or(Value())), DiscoveryRecord::ForPresenceCheck());
}
