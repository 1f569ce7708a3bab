// The queue's count of each network's probes, against what a walk of its tables finds, through
// every way a task row comes and goes: queued, started, given back, ended, failed, dropped,
// aborted and erased.

#include "engine/TaskQueue.h"
#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace EngineTables;
using EngineTestNames::A;
using EngineTestNames::Ip;

namespace {

using ProbeCount = TaskQueue::ProbeCount;

// The probes of `group` under the queue header rows of both tables, read cell by cell.
ProbeCount WalkedProbesOf(const TaskQueue& tasks, const QString& group)
{
    // Counts the rows under each queue's header whose kind cell is ProbeDev and whose group cell
    // matches. Only a header's direct children are visited, so rows outside the queue headers are
    // never counted.
    const auto walk = [&](const Grid& table, const QString& kindCol, const QString& groupCol) {
        int n = 0;
        for (const QString& queue : Queues) {
            const int header = table.RowIndex(queue);
            for (int child = 1; child <= table.RowChildCount(header); ++child) {
                const int row = table.RowChild(header, child);
                if (table.CellText(row, kindCol) == ProbeDev && table.CellText(row, groupCol) == group)
                    ++n;
            }
        }
        return n;
    };
    // The waiting table keeps kind and group in TQSub and TQCase, the running table in TWSub and
    // TWCase; the pair comes back as waiting, then running.
    return {walk(tasks.Waiting(), TQSub, TQCase), walk(tasks.Running(), TWSub, TWCase)};
}

// Turns a count into text so that a mismatch prints both numbers in one message.
std::string Shown(ProbeCount c)
{
    return std::to_string(c.Waiting) + " waiting, " + std::to_string(c.Running) + " running";
}

// Checks the kept counts of the networks against a walk, and remembers the most of each it saw, so
// a case shows it had something to count.
struct CountWatch {
    explicit CountWatch(QStringList groups) : Groups(std::move(groups)) {}

    // For each group, compares the kept counts with a fresh walk and checks that HoldsProbeOf is
    // true exactly when the walk finds at least one waiting or running probe.
    void Check(const TaskQueue& tasks, const std::string& when)
    {
        for (const QString& group : Groups) {
            const ProbeCount kept = tasks.ProbesOf(group);
            const ProbeCount walked = WalkedProbesOf(tasks, group);
            EXPECT_EQ(Shown(kept), Shown(walked)) << "network \"" << group.toStdString() << "\" " << when;
            EXPECT_EQ(tasks.HoldsProbeOf(group), walked.Waiting + walked.Running > 0)
                << "network \"" << group.toStdString() << "\" " << when;
            // Keeps the largest walked counts seen over all checks, so a test can show its cases
            // really put probes into the tables.
            MostWaiting = std::max(MostWaiting, walked.Waiting);
            MostRunning = std::max(MostRunning, walked.Running);
        }
    }

    QStringList Groups;
    int MostWaiting = 0;
    int MostRunning = 0;
};

// The second network, whose probes must never show up in A's counts.
const QString OtherNet = EngineTestNames::B;

} // namespace

// The queue on its own, moved the way the dispatcher moves its rows.
TEST(TaskQueue, ItsProbeCountsFollowEveryRowThatComesAndGoes)
{
    // The ops copy the dispatcher's row moves: queue a waiting row, start it into a running row,
    // give a running row back through WaitFirst, end a running row, drop a waiting row, or empty a
    // whole queue.
    enum class Op { Queue, Start, Requeue, End, Drop, ClearQueue };
    struct Step {
        Op What;
        QString Key;   // task key (Queue, Start, Drop), worker key (Requeue, End), queue (ClearQueue)
        QString Kind = ProbeDev;
        QString Group = A;
        QString Queue = LiveScans;
        bool Refused = false; // Queue: the queue adds no row
    };
    struct Case {
        const char* What;
        std::vector<Step> Steps;
        ProbeCount EndsWithA;
    };
    // p1 and p2 are probes of A, and p3 is a probe of the other network.
    const QString p1 = ProbeDev + A + u"1"_qs, p2 = ProbeDev + A + u"2"_qs, p3 = ProbeDev + OtherNet + u"3"_qs;
    // EndsWithA is A's final count as waiting, running. In the two-running case, worker 2's row is
    // given back, ClearQueue drops both waiting rows and worker 1 still runs, which leaves {0, 1}.
    // In the refused case, the duplicate p1 and the p2 aimed at NoSuchQueue add nothing, so the
    // later Drop and End find no row.
    const Case cases[] = {
        {"queued in every queue, one dropped",
         {{Op::Queue, p1}, {Op::Queue, p2, ProbeDev, A, StealthCheck}, {Op::Queue, p3, ProbeDev, OtherNet, HighPri},
          {Op::Drop, p1}},
         {1, 0}},
        {"started and ended", {{Op::Queue, p1}, {Op::Queue, p2}, {Op::Start, p1}, {Op::End, u"1"_qs}}, {1, 0}},
        {"given back, started again, ended",
         {{Op::Queue, p1}, {Op::Start, p1}, {Op::Requeue, u"1"_qs}, {Op::Start, p1}, {Op::End, u"2"_qs}},
         {0, 0}},
        {"given back while a copy waits",
         {{Op::Queue, p1}, {Op::Start, p1}, {Op::Queue, p1}, {Op::Requeue, u"1"_qs}},
         {1, 0}},
        {"two running, one given back, then both queues dropped",
         {{Op::Queue, p1}, {Op::Queue, p2}, {Op::Start, p1}, {Op::Start, p2}, {Op::Requeue, u"2"_qs},
          {Op::ClearQueue, LiveScans}},
         {0, 1}},
        {"sweeps and other kinds are not probes",
         {{Op::Queue, AsyncPing + A + u"nothing"_qs, AsyncPing, A, HighPri}, {Op::Queue, u"BogusA"_qs, u"Bogus"_qs},
          {Op::Queue, p1}, {Op::Start, AsyncPing + A + u"nothing"_qs}},
         {1, 0}},
        {"refused rows count nothing",
         {{Op::Queue, p1}, {Op::Queue, p1, ProbeDev, A, LiveScans, true},
          {Op::Queue, p2, ProbeDev, A, u"NoSuchQueue"_qs, true}, {Op::Drop, p2}, {Op::End, u"9"_qs}},
         {1, 0}},
        {"a probe of no network",
         {{Op::Queue, ProbeDev + u"x"_qs, ProbeDev, QString()}, {Op::Start, ProbeDev + u"x"_qs}, {Op::Queue, p1}},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TaskQueue tasks;
        // Each case starts from new, empty tables.
        tasks.CreateTables(false);
        const Grid& waiting = tasks.Waiting();
        const Grid& running = tasks.Running();
        // The empty group is watched too, so a probe of no network is counted under its own empty
        // key and never under A.
        CountWatch watch({A, OtherNet, QString()});
        // Worker keys are numbered 1, 2 and so on in start order, which is how Requeue and End
        // steps name a running row as "1" or "2".
        int workers = 0;
        for (size_t n = 0; n < c.Steps.size(); ++n) {
            const Step& s = c.Steps[n];
            switch (s.What) {
            case Op::Queue:
                // AddWaiting returns 0 when it adds no row, and that must happen exactly for the
                // steps marked Refused.
                EXPECT_EQ(tasks.AddWaiting(waiting.RowIndex(s.Queue), s.Key, s.Kind, s.Group) == 0, s.Refused);
                break;
            case Op::Start: {
                // As the dispatcher starts a task: its running row first, then its waiting row goes.
                const int row = waiting.RowIndex(s.Key);
                ASSERT_GT(row, 0);
                // The running row goes under the header of the same queue the waiting row sat in.
                const QString queue = waiting.RowKey(waiting.RowParent(row));
                const int twRow = tasks.AddRunning(running.RowIndex(queue), QString::number(++workers),
                                                   waiting.CellText(row, TQSub).value_or(QString()),
                                                   waiting.CellText(row, TQCase).value_or(QString()));
                ASSERT_GT(twRow, 0);
                tasks.Running().SetCellValue(twRow, TWCRC, Value(s.Key));
                EXPECT_TRUE(tasks.RemoveWaiting(row));
                break;
            }
            case Op::Requeue: {
                const int row = running.RowIndex(s.Key);
                // WaitFirst must succeed before the running row is removed, so the task is back in
                // the waiting table before it leaves the running one.
                ASSERT_TRUE(tasks.WaitFirst(row));
                EXPECT_TRUE(tasks.RemoveRunning(row));
                break;
            }
            case Op::End:
                // End and Drop ignore the result, so a step naming a key that has no row must
                // leave the counts as they were.
                tasks.RemoveRunning(running.RowIndex(s.Key));
                break;
            case Op::Drop:
                tasks.RemoveWaiting(waiting.RowIndex(s.Key));
                break;
            case Op::ClearQueue: {
                const int header = waiting.RowIndex(s.Key);
                // Children are removed from the last back to the first, so removing one does not
                // shift the index of the next.
                for (int child = waiting.RowChildCount(header); child >= 1; --child)
                    EXPECT_TRUE(tasks.RemoveWaiting(waiting.RowChild(header, child)));
                break;
            }
            }
            watch.Check(tasks, "after step " + std::to_string(n + 1));
        }
        EXPECT_EQ(Shown(tasks.ProbesOf(A)), Shown(c.EndsWithA));
        // Every case must have held at least one waiting probe at some check.
        EXPECT_GT(watch.MostWaiting, 0);
    }
}

// The engine's own paths, the counts checked after every tick: a network's end is asked of them
// whenever its own counts say it is done.
TEST(TaskQueue, TheEnginesProbeCountsMatchItsTablesThroughEveryPath)
{
    using B = ScannerScript::Behaviour;
    struct Case {
        const char* What;
        // Play drives the rig through one engine path using the given until, which ticks and
        // checks the counts on every tick; Runs says whether a probe should have reached the
        // running table while the counts were watched.
        std::function<void(EngineRig&, const std::function<bool(const std::function<bool()>&)>&)> Play;
        bool Runs; // a probe ran while the counts were watched
    };
    // A run of network A whose sweep handed over `hosts`.
    const auto sweep = [](EngineRig& r, const auto& until, const std::vector<int>& hosts) {
        r.QueueGroup(A);
        ASSERT_TRUE(until([&] { return r.Sweep.PingSweepRunning(); }));
        for (const int host : hosts) {
            r.AddDevice(Ip(host));
            r.Sweep.Hand(Ip(host), ScanQueue::LiveScans);
        }
        r.Sweep.End();
    };
    const Case cases[] = {
        {"probes end, one given back once, one failing for good",
         [&](EngineRig& r, const auto& until) {
             // With two live probes at a time, host 21 fails once and is probed a second time,
             // while host 22 keeps failing and the run must still complete.
             r.Program.LiveScanLimit = 2;
             r.Script.FailTimes(Ip(21), 1);
             r.Script.FailTimes(Ip(22), 99);
             sweep(r, until, {20, 21, 22, 23});
             ASSERT_TRUE(until([&] { return r.RunStatus() == u"Scan Complete"; }));
             EXPECT_EQ(r.Script.ProbeCount(Ip(21)), 2);
         },
         true},
        {"a task no worker can be made for is given up from its queue",
         [&](EngineRig& r, const auto& until) {
             // Creation fails often enough that the task's third attempt is logged and the queue
             // empties; creation is then allowed again so the run can complete.
             r.Script.FailCreation(3 * ScanEngine::MaxWorkers);
             sweep(r, until, {20});
             ASSERT_TRUE(until([&] { return r.Logged(u"attempt 3 of 3"_qs) && r.Queued() == 0; }));
             r.Script.FailCreation(0);
             ASSERT_TRUE(until([&] { return r.RunStatus() == u"Scan Complete"; }));
         },
         false},
        {"malformed rows are dropped, a refresh's sweep starts",
         [&](EngineRig& r, const auto& until) {
             r.Script.Set(Ip(20), B::FinishWhenReleased);
             r.QueueGroup(A);
             // A probe with no target and one of an unknown kind are queued ahead of a
             // stealth-check probe of host 20, and a refresh of the other network queues its sweep
             // alongside them.
             r.Engine.AddTask({ProbeDev, A, QString(), u"*x"_qs, QString(), std::nullopt}, TaskSettingsUse::Program,
                              ScanQueue::LiveScans);
             r.Engine.AddTask({u"Bogus"_qs, A, Ip(8), u"*8"_qs, QString(), std::nullopt}, TaskSettingsUse::Program,
                              ScanQueue::LiveScans);
             r.Queue(A, Ip(20), ScanQueue::StealthCheck);
             r.Engine.RefreshScanGroup(OtherNet, false);
             ASSERT_TRUE(until([&] { return r.Logged(u"no worker runs tasks"_qs) && r.Script.Running() == 1; }));
             r.Script.Release(Ip(20));
             ASSERT_TRUE(until([&] { return r.Running() == 0; }));
         },
         true},
        {"an abort drops what waits and ends what runs",
         [&](EngineRig& r, const auto& until) {
             r.Program.LiveScanLimit = 2;
             // Probes hang until aborted; the test waits for three probes to be running, then
             // aborts and expects the run to end as aborted with the rig idle.
             r.Script.SetDefault(B::HangUntilAbort);
             sweep(r, until, {20, 21, 22, 23, 24});
             r.Queue(OtherNet, Ip(OtherNet, 5), ScanQueue::StealthCheck);
             ASSERT_TRUE(until([&] { return r.Script.Running() == 3; }));
             ASSERT_TRUE(r.Engine.AbortCommand());
             ASSERT_TRUE(until([&] { return r.RunStatus() == u"Scan Aborted" && r.Idle(); }));
         },
         true},
        {"a probe left behind by the abort ends after it",
         [&](EngineRig& r, const auto& until) {
             // These probes ignore the abort. Advancing the clock by the grace time lets the
             // engine clear AbortRequested while they still run, and only releasing them lets the
             // rig go idle.
             r.Script.SetDefault(B::IgnoreAbort);
             sweep(r, until, {20, 21});
             ASSERT_TRUE(until([&] { return r.Script.Running() == 2; }));
             ASSERT_TRUE(r.Engine.AbortCommand());
             r.Clock.Advance(ScanEngine::AbortGraceMs);
             ASSERT_TRUE(until([&] { return !EngineTestAccess::State(r.Engine).AbortRequested; }));
             r.Script.ReleaseAll();
             ASSERT_TRUE(until([&] { return r.Idle(); }));
         },
         true},
        {"erased queues, and the user's own probe of a network outside the run",
         [&](EngineRig& r, const auto& until) {
             // With no live slots, A's three hosts and the user's probe of the other network all
             // wait, giving the four rows that EraseQ empties at once. The same user probe is then
             // queued again and runs.
             r.Program.LiveScanLimit = 0;
             sweep(r, until, {20, 21, 22});
             r.Engine.HostFound(OtherNet, Ip(OtherNet, 7), std::nullopt, ScanQueue::LiveScans, SweptTally::None,
                                TaskOrigin::User);
             ASSERT_TRUE(until([&] { return r.Queued() == 4; }));
             r.Engine.EraseQ();
             EXPECT_EQ(r.Queued(), 0);
             r.Program.LiveScanLimit = 32;
             r.Script.Set(Ip(OtherNet, 7), B::FinishWhenReleased);
             r.Engine.HostFound(OtherNet, Ip(OtherNet, 7), std::nullopt, ScanQueue::LiveScans, SweptTally::None,
                                TaskOrigin::User);
             ASSERT_TRUE(until([&] { return r.Script.Running() == 1; }));
             r.Script.Release(Ip(OtherNet, 7));
             ASSERT_TRUE(until([&] { return r.Idle(); }));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EngineRig r;
        CountWatch watch({A, OtherNet, QString()});
        const TaskQueue& tasks = EngineTestAccess::Tasks(r.Engine);
        int ticks = 0;
        // Wraps TickUntil so the counts are checked before each test of the condition, with ticks
        // numbered for failure messages.
        const auto until = [&](const std::function<bool()>& done) {
            return r.TickUntil([&] {
                watch.Check(tasks, "after tick " + std::to_string(++ticks));
                return done();
            });
        };
        c.Play(r, until);
        watch.Check(tasks, "at the end");
        EXPECT_GT(watch.MostWaiting, 0);
        // MostRunning above zero must match the case's Runs flag, so the no-worker case shows its
        // task never reached the running table.
        EXPECT_EQ(watch.MostRunning > 0, c.Runs);
        // Releases any probe still held before the rig goes out of scope.
        r.Script.ReleaseAll();
    }
}

// A running task's key is found and taken out whatever the case it is spelled in, as the tables
// find their rows; an empty key is never running.
TEST(TaskQueue, RunningKeysCompareIgnoringCase)
{
    TaskQueue tasks;
    tasks.CreateTables(false);
    const QString key = ProbeDev + A + u"7"_qs;
    tasks.MarkRunning(key);
    // A second mark in upper case is the same key: a single upper-case removal below clears it, so
    // the two marks did not count twice.
    tasks.MarkRunning(key.toUpper());
    // An empty key is ignored, so Holds of an empty key stays false.
    tasks.MarkRunning(QString());
    EXPECT_TRUE(tasks.Holds(key.toLower()));
    EXPECT_FALSE(tasks.Holds(QString()));
    EXPECT_FALSE(tasks.Holds(ProbeDev + A + u"8"_qs));
    tasks.MarkNotRunning(key.toUpper());
    EXPECT_FALSE(tasks.Holds(key));
}
