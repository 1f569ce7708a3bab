// "Refresh" and "Refresh (clear all)" of a group row, around a Refresh of the network A: the
// scanner's sweep of A runs on the discovery worker until the test ends it, and what it finds is
// handed over as probes of A, as the intake hands them over.

#include "engine/DiscoveryIntakeLink.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace EngineTables;
using EngineTestNames::A;
using EngineTestNames::B;
using EngineTestNames::Ip;
using Behaviour = ScannerScript::Behaviour;

// The intake of the scanner's sweep: rows wait in its holding tables once the test says so, until
// the next tick takes them in (they hold nobody new).
class HeldSweepIntake final : public DiscoveryIntakeLink {
public:
    bool RowsWaiting() const override { return Waiting; }
    void MarkHeldReplies() override {}
    void DiscoveryCheck(bool) override { Waiting = false; }
    bool Waiting = false;
};

struct RefreshOfA {
    EngineRig Rig;
    HeldSweepIntake Intake;

    RefreshOfA()
    {
        Rig.Engine.BindIntake(&Intake);
        Rig.Host.SetRefreshCommandsEnabled(true);
        Rig.Script.Set(A, Behaviour::FinishWhenReleased);
    }
    ~RefreshOfA() { Rig.Engine.BindIntake(nullptr); }
    RefreshOfA(const RefreshOfA&) = delete;
    RefreshOfA& operator=(const RefreshOfA&) = delete;

    // "on", "off", or what each command shows when they differ.
    std::string Commands()
    {
        const bool refresh = Rig.Host.Enabled[u"RefreshMnu"_qs];
        const bool clearAll = Rig.Host.Enabled[u"Refresh2Mnu"_qs];
        if (refresh == clearAll)
            return refresh ? "on" : "off";
        return std::string("Refresh ") + (refresh ? "on" : "off") + ", Refresh (clear all) " + (clearAll ? "on" : "off");
    }
    // A host of `prefix` whose probe runs until the test releases it.
    void HeldProbe(const QString& prefix, int host)
    {
        Rig.Script.Set(Ip(prefix, host), Behaviour::FinishWhenReleased);
        Rig.Queue(prefix, Ip(prefix, host), ScanQueue::LiveScans);
    }
    bool Runs(const QString& ip) const { return Rig.RunningRowOf(ip) > 0; }
};

using Step = std::function<void(RefreshOfA&)>;

struct RefreshCase {
    const char* What;
    // While the sweep of A runs.
    Step DuringSweep;
    // After it ended: the commands must be off now.
    Step AfterSweep;
    // Then the commands must show `Then`.
    Step Event;
    const char* Then;
};

// Refreshes A, runs the case, then lets everything end: both commands must be back on.
void RunRefreshCase(const RefreshCase& c)
{
    SCOPED_TRACE(c.What);
    RefreshOfA t;
    EngineRig& r = t.Rig;
    r.Engine.RefreshScanGroup(A, false);
    ASSERT_EQ(t.Commands(), "off") << "at the refresh";
    ASSERT_TRUE(r.TickUntil([&] { return r.Engine.ScannerSweepRunning(); }));
    if (c.DuringSweep)
        c.DuringSweep(t);
    r.Script.Release(A);
    ASSERT_TRUE(r.Settle([&] { return !r.Engine.ScannerSweepRunning(); }));
    if (c.AfterSweep)
        c.AfterSweep(t);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(t.Commands(), "off") << "once the sweep has ended";

    c.Event(t);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(t.Commands(), c.Then);

    // Whatever is left ends.
    r.Program.LiveScanLimit = 32;
    for (const QString& target : {A, B, Ip(5), Ip(6), Ip(B, 5)})
        r.Script.Release(target);
    ASSERT_TRUE(r.TickUntil([&] {
        // The program's own sweep of a network, played by the test, ends as soon as it runs.
        if (r.Sweep.PingSweepRunning())
            r.Sweep.End();
        return r.Idle() && r.RunStatus() == u"Scan Complete";
    }));
    EXPECT_EQ(t.Commands(), "on") << "after the run";
}

} // namespace

// The last probe of the refreshed network gives both commands back when it ends, and so does its
// drop, whichever way it was dropped, whether or not the network has its row in the sources tree.
TEST(RefreshCommands, TheRefreshedNetworksLastProbeGivesThemBackWhenItEndsOrIsDropped)
{
    const Step heldProbeRuns = [](RefreshOfA& t) {
        t.HeldProbe(A, 5);
        ASSERT_TRUE(t.Rig.TickUntil([&] { return t.Runs(Ip(5)); }));
    };
    // The probe waits: no live probe may start.
    const Step probeWaits = [](RefreshOfA& t) {
        t.Rig.Program.LiveScanLimit = 0;
        t.Rig.Queue(A, Ip(5), ScanQueue::LiveScans);
    };
    const Step startAgain = [](RefreshOfA& t) {
        t.Rig.Program.LiveScanLimit = 32;
        ASSERT_TRUE(t.Rig.TickUntil([&] { return t.Rig.Queued() == 0 && t.Rig.Running() == 0; }));
    };
    const RefreshCase cases[] = {
        {"its probe outlasts the sweep (the network has no row in the sources tree)", heldProbeRuns, {},
         [](RefreshOfA& t) {
             t.Rig.Script.Release(Ip(5));
             ASSERT_TRUE(t.Rig.Settle([&] { return t.Rig.Running() == 0; }));
         },
         "on"},
        {"its probe outlasts the sweep (the network has its row in the sources tree)",
         [&](RefreshOfA& t) {
             t.Rig.SourceTree.AddScanSource(Ip(1), u"Queued"_qs);
             heldProbeRuns(t);
         },
         {},
         [](RefreshOfA& t) {
             t.Rig.Script.Release(Ip(5));
             ASSERT_TRUE(t.Rig.Settle([&] { return t.Rig.Running() == 0; }));
         },
         "on"},
        {"Erase Q drops its probe", probeWaits, {}, [](RefreshOfA& t) { t.Rig.Engine.EraseQ(); }, "on"},
        {"its probe is given up", probeWaits, [](RefreshOfA& t) { t.Rig.Script.FailCreation(3); }, startAgain, "on"},
        {"its probe is malformed",
         [](RefreshOfA& t) {
             t.Rig.Program.LiveScanLimit = 0;
             t.Rig.Engine.AddTask({ProbeDev, A, QString(), u"*x"_qs, QString(), std::nullopt}, TaskSettingsUse::Program,
                                  ScanQueue::LiveScans);
         },
         {}, startAgain, "on"},
    };
    for (const RefreshCase& c : cases)
        RunRefreshCase(c);
}

// Both commands stay off while anything of a Refresh is left: a probe of the refreshed network
// that waits, a sweep that waits to begin, or what a sweep found that waits to be taken in; the end
// of some other probe meanwhile does not give them back.
TEST(RefreshCommands, TheyStayOffWhileAnythingOfARefreshIsLeft)
{
    const RefreshCase cases[] = {
        {"a probe of the network ends while another waits for the live-scan limit",
         [](RefreshOfA& t) {
             t.Rig.SourceTree.AddScanSource(Ip(1), u"Queued"_qs);
             t.Rig.Program.LiveScanLimit = 1;
             t.HeldProbe(A, 5);
             t.HeldProbe(A, 6);
             ASSERT_TRUE(t.Rig.TickUntil([&] { return t.Runs(Ip(5)); }));
         },
         {},
         [](RefreshOfA& t) {
             t.Rig.Script.Release(Ip(5));
             ASSERT_TRUE(t.Rig.Settle([&] { return t.Rig.Running() == 0; }));
             ASSERT_EQ(t.Rig.Queued(), 1);
         },
         "off"},
        {"a probe of another network ends",
         [](RefreshOfA& t) {
             t.Rig.SourceTree.AddScanSource(Ip(B, 1), u"Queued"_qs);
             t.HeldProbe(A, 5);
             t.HeldProbe(B, 5);
             ASSERT_TRUE(t.Rig.TickUntil([&] { return t.Runs(Ip(5)) && t.Runs(Ip(B, 5)); }));
         },
         {},
         [](RefreshOfA& t) {
             t.Rig.Script.Release(Ip(B, 5));
             ASSERT_TRUE(t.Rig.Settle([&] { return t.Rig.Running() == 1; }));
         },
         "off"},
        {"another network waits for its sweep",
         [](RefreshOfA& t) { t.Rig.QueueGroup(B); }, {}, [](RefreshOfA&) {}, "off"},
        {"the sweep of another Refresh waits for the discovery worker",
         [](RefreshOfA& t) {
             t.Rig.Script.Set(B, Behaviour::FinishWhenReleased);
             t.Rig.Engine.RefreshScanGroup(B, false);
         },
         {}, [](RefreshOfA&) {}, "off"},
        {"a probe of another network ends while what the sweep found waits to be taken in",
         [](RefreshOfA& t) {
             t.Rig.SourceTree.AddScanSource(Ip(B, 1), u"Queued"_qs);
             t.HeldProbe(B, 5);
             ASSERT_TRUE(t.Rig.TickUntil([&] { return t.Runs(Ip(B, 5)); }));
             t.Intake.Waiting = true;
         },
         {},
         [](RefreshOfA& t) {
             t.Rig.Script.Release(Ip(B, 5));
             ASSERT_TRUE(t.Rig.Settle([&] { return t.Rig.Running() == 0; }));
         },
         "off"},
    };
    for (const RefreshCase& c : cases)
        RunRefreshCase(c);
}
