#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace EngineTables;
using namespace EngineTestNames;

namespace {

// Four workers, each holding a task until released.
void FourHeldTasks(EngineRig& r, ScannerScript::Behaviour behaviour)
{
    r.Script.SetDefault(behaviour);
    for (int host = 1; host <= 4; ++host)
        r.Queue(A, Ip(host), ScanQueue::LiveScans);
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 4; }));
    ASSERT_EQ(r.Engine.HighestWorkerIndex(), 4);
}

} // namespace

TEST(ScanEngine, CloseWorkersClosesTheIdleOnesHighestFirstAndKeepsTheBusy)
{
    EngineRig r;
    FourHeldTasks(r, ScannerScript::Behaviour::FinishWhenReleased);
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 4);
    const int busy = r.WorkerOf(Ip(2));
    for (int host : {1, 3, 4})
        r.Script.Release(Ip(host));
    ASSERT_TRUE(r.Settle([&] { return r.Running() == 1; }));
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 1);
    EXPECT_EQ(r.Engine.IdleWorkerCount(), 3);

    r.Engine.CloseWorkers();
    EXPECT_EQ(r.Host.Panels, (QStringList{u"TestSB3=Close: 4"_qs, u"TestSB3=Close: 3"_qs, u"TestSB3=Close: 2"_qs,
                                          u"TestSB3=Close: 1"_qs}));
    for (int index = 1; index <= 4; ++index)
        EXPECT_EQ(r.Engine.Worker(index) != nullptr, index == busy) << index;
    EXPECT_NE(r.Engine.Worker(0), nullptr);
    EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), 0);
    EXPECT_EQ(r.Engine.CountBusyWorkers(), 1);

    // The busy one finishes normally and is reused.
    r.Script.Release(Ip(2));
    ASSERT_TRUE(r.Settle([&] { return r.Running() == 0; }));
    EXPECT_EQ(EngineTestAccess::cTFGridColRep(r.Engine).Count(), 1);
    EXPECT_TRUE(EngineTestAccess::cTFGridColRep(r.Engine).Contains(busy));
    r.Script.Set(Ip(9), ScannerScript::Behaviour::Found);
    r.Queue(A, Ip(9), ScanQueue::LiveScans);
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.ProbeCount(Ip(9)) == 1 && r.Running() == 0; }));
    EXPECT_EQ(r.Engine.HighestWorkerIndex(), busy);
}

TEST(ScanEngine, TheLocalAndTheScannersSweepEachKeepTheEngineSweeping)
{
    EngineRig r;
    r.QueueGroup(A);
    r.Engine.RefreshScanGroup(A, false);
    // Without the event loop the scanner's sweep cannot end.
    for (int n = 0; n < 10 && !r.Engine.ScannerSweepRunning(); ++n) {
        r.Clock.Advance(101);
        r.Engine.MasterTmr_Timer();
    }
    ASSERT_TRUE(r.Engine.ScannerSweepRunning());
    EXPECT_TRUE(r.Engine.AnySweepRunning());

    // A local sweep that ends while the scanner's runs leaves it sweeping, and the other way round.
    r.Sweep.StartPingSweep(B, false, false);
    r.Sweep.End();
    EXPECT_TRUE(r.Engine.AnySweepRunning());
    r.Sweep.StartPingSweep(B, false, false);
    ASSERT_TRUE(r.Settle([&] { return !r.Engine.ScannerSweepRunning(); }));
    EXPECT_TRUE(r.Engine.AnySweepRunning());
    r.Sweep.End();
    EXPECT_FALSE(r.Engine.AnySweepRunning());
}

TEST(ScanEngine, WorkerStatusTexts)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Uninitialized"}, {1, "Idle"}, {2, "Working"}, {3, "Finishing"}, {4, "Dispatching Msg"},
        {5, "Closed"},        {7, "Unknown: 7"}, {-1, "Unknown: -1"}};
    for (const auto& [status, text] : cases)
        EXPECT_EQ(ScanEngine::WorkerStatusText(status), QString::fromLatin1(text)) << status;
}

TEST(ScanEngine, ShutdownWhileWorkersRunKeepsItsBound)
{
    constexpr int Bound = 300;
    // Wall time for the work around the joins, on a loaded machine with sanitizers.
    constexpr int Slack = 250;
    for (const auto behaviour : {ScannerScript::Behaviour::HangUntilAbort, ScannerScript::Behaviour::IgnoreAbort}) {
        SCOPED_TRACE(behaviour == ScannerScript::Behaviour::IgnoreAbort ? "ignoring the abort" : "hanging");
        EngineRig r;
        FourHeldTasks(r, behaviour);
        QElapsedTimer timer;
        timer.start();
        r.Engine.StopAllWorkers(Bound);
        EXPECT_LT(timer.elapsed(), Bound + Slack);
        EXPECT_EQ(r.Engine.HighestWorkerIndex(), -1);
        EXPECT_EQ(r.Engine.DWorker(), nullptr);
        EXPECT_EQ(r.Engine.CountBusyWorkers(), 0);
        r.Script.ReleaseAll();
        EXPECT_TRUE(r.Settle([&] { return r.Script.Running() == 0; }));
    }
}
