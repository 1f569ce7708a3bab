// A group refreshed by the scanner's own sweep, end to end on the fake clock: the scripted scanner
// sweeps on the discovery worker, the window's handlers park its replies and silent addresses in
// the holding tables, the intake turns them into devices and presence checks, the workers probe
// them, and only then does the group complete.

#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "engine/ScanSources.h"
#include "results/DiscoveryIntake.h"
#include "ping/StatusCellGrids.h"
#include "results/RecordIntake.h"
#include "results/ScanEventHandlers.h"
#include "support/EngineFixture.h"
#include "support/RecordingResultsHost.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

namespace {

using namespace EngineTables;
using EngineTestNames::A;
using EngineTestNames::Ip;
using Behaviour = ScannerScript::Behaviour;
namespace Key = NetBrowserColumns::Key;

// The engine with the window's real handlers and intake in place of the recording fakes.
struct RefreshRig {
    EngineRig Rig;
    Grid DeadIPGrid;
    StatusCellGrids Cells;
    RecordingResultsHost Host{A};
    RecordingLog Log;
    RecordIntake Records{{Rig.BrowserRows, Rig.Engine.SourceCounts(), Cells.MiniIPGrid, Host, Log}};
    DiscoveryIntake Intake{{Rig.Disc, DeadIPGrid, Rig.BrowserRows, Rig.Engine, Cells}};
    ScanEventHandlers Handlers{{Rig.BrowserRows, Intake, Rig.Engine, Cells, Records, Host}};

    RefreshRig()
    {
        NetBrowserColumns::InitNetBrowserGrid(Rig.Browser, false, {});
        MainWindowGrids::InitDiscGrid(Rig.Disc);
        MainWindowGrids::InitDeadIPGrid(DeadIPGrid);
        Cells.LayOutAtStartUp();
        Rig.Engine.BindEvents(&Handlers);
        Rig.Engine.BindIntake(&Intake);
    }
    ~RefreshRig()
    {
        Rig.Engine.BindIntake(nullptr);
        Rig.Engine.BindEvents(nullptr);
    }
    RefreshRig(const RefreshRig&) = delete;
    RefreshRig& operator=(const RefreshRig&) = delete;

    // The user refreshes a group queued for the scan, before its own sweep started.
    void Refresh(const QString& group)
    {
        Rig.QueueGroup(group);
        Rig.Engine.RefreshScanGroup(group, false);
    }
    QString Browser(const QString& row, const QString& col) const { return Rig.Cell(Rig.Browser, row, col); }
    QString Progress(const QString& group) const { return Rig.Cell(Rig.Sources, group, ScanSources::Column2SG); }
    bool GroupQueued(const QString& group) const { return EngineTestAccess::ScanGroupQGrid(Rig.Engine).RowIndex(group) > 0; }
    // Device rows that say they wait for a probe that is neither queued nor running.
    QStringList QueuedWithoutTask() const
    {
        QStringList rows;
        const Grid& b = Rig.Browser;
        for (int row = 1; row <= b.RowCount(); ++row) {
            if (b.CellText(row, Key::ScanStatus).value_or(QString()) != u"Queued to scan")
                continue;
            const QString ip = b.CellText(row, Key::IP).value_or(QString());
            const QString task = ProbeDev + A + ip;
            if (EngineTestAccess::TQGrid(Rig.Engine).RowIndex(task) == 0 && !EngineTestAccess::cTIGridColRep(Rig.Engine).Exists(task))
                rows << ip;
        }
        return rows;
    }
};

} // namespace

TEST(RefreshPath, TheGroupWaitsForTheProbesOfWhatItsSweepFound)
{
    RefreshRig r;
    r.Rig.Script.SetLiveHosts({Ip(5), Ip(6)});
    for (int host : {5, 6})
        r.Rig.Script.Set(Ip(host), Behaviour::FinishWhenReleased);
    r.Refresh(A);

    // The sweep is over and its replies are devices whose probes run, counted in the group.
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.Running() == 2; }));
    EXPECT_FALSE(r.Rig.Engine.ScannerSweepRunning());
    EXPECT_TRUE(r.GroupQueued(A)) << "the group completed before its probes ran";
    EXPECT_NE(r.Browser(A, Key::ScanStatus), u"Scan Complete");
    EXPECT_EQ(r.Rig.RunStatus(), u"Scanning");
    EXPECT_EQ(r.Rig.Cell(EngineTestAccess::ScanGroupQGrid(r.Rig.Engine), A, SGQScansStarted), u"2");

    r.Rig.Script.ReleaseAll();
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.RunStatus() == u"Scan Complete"; }));
    EXPECT_FALSE(r.GroupQueued(A));
    EXPECT_EQ(r.Browser(A, Key::ScanStatus), u"Scan Complete");
    EXPECT_TRUE(r.Progress(A).startsWith(u"Done in ")) << r.Progress(A).toStdString();
    // The neighbour table knew the two hosts, so the silent rest holds nobody to check.
    EXPECT_EQ(r.Rig.Browser.RowChildCount(A), 2);
    EXPECT_EQ(r.Rig.Script.ProbeCount(), 2);
    for (int host : {5, 6}) {
        const QString device = u'*' + Ip(host);
        EXPECT_NE(r.Browser(device, Key::ScanStatus), u"Queued to scan") << host;
        EXPECT_NE(r.Browser(device, Key::Presence), QString()) << "a finished record";
    }
}

TEST(RefreshPath, ASweepThatHeardNobodyChecksEveryAddressWithinTheGroup)
{
    RefreshRig r;
    r.Rig.Script.SetDefault(Behaviour::NotFound);
    r.Refresh(A);
    bool completedEarly = false;
    ASSERT_TRUE(r.Rig.TickUntil([&] {
        completedEarly = completedEarly || (!r.GroupQueued(A) && r.Rig.Script.ProbeCount() < 254);
        return r.Rig.RunStatus() == u"Scan Complete";
    }));
    EXPECT_FALSE(completedEarly);
    EXPECT_EQ(r.Rig.Script.ProbeCount(), 254);
    EXPECT_EQ(r.Rig.Browser.RowChildCount(A), 0) << "nobody was there";
    EXPECT_EQ(r.Browser(A, Key::ScanStatus), u"Scan Complete");
    EXPECT_TRUE(r.Progress(A).startsWith(u"Done in ")) << r.Progress(A).toStdString();
}

// "Refresh" and "Refresh (clear all)" are off while the scanner sweeps the group: the end of the
// probe of a host the sweep reported, while the sweep goes on, must not give them back (a refresh
// then would clear the group's counts and queue a second sweep of it); the end of what the sweep
// left does.
TEST(RefreshPath, TheRefreshCommandsStayOffWhileTheScannersSweepRunsAfterAProbeOfItEnds)
{
    RefreshRig r;
    r.Rig.Script.SetLiveHosts({Ip(5)});
    r.Rig.Script.Set(A, Behaviour::FinishWhenReleased);
    r.Refresh(A);
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.Script.ProbeCount(Ip(5)) == 1; }));
    ASSERT_TRUE(r.Rig.Settle([&] { return r.Rig.Running() == 0; }));
    ASSERT_TRUE(r.Rig.Engine.ScannerSweepRunning());
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_FALSE(r.Rig.Host.Enabled[QString::fromLatin1(key)]) << key << " on while the sweep runs";

    r.Rig.Script.Release(A);
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.RunStatus() == u"Scan Complete"; }));
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        EXPECT_TRUE(r.Rig.Host.Enabled[QString::fromLatin1(key)]) << key << " off after the sweep";
}

// The group-row command refreshes a group that waits for nothing: one never queued, or one whose
// run has ended (the end of a run empties the scan-group table). The refresh is a run of its own
// with the group in it, so the group completes once its probes are done, and the run ends.
TEST(RefreshPath, ARefreshOfAGroupThatIsNotQueuedRunsItToScanCompleteWithTheSameDevices)
{
    struct Case {
        const char* Name;
        bool ScannedBefore;
    };
    for (const Case& c : {Case{"never scanned", false}, Case{"after its run ended", true}}) {
        SCOPED_TRACE(c.Name);
        RefreshRig r;
        QStringList ended;
        QObject::connect(&r.Rig.Engine, &ScanEngine::RunEnded, [&](const QString& status) { ended << status; });
        r.Rig.Script.SetLiveHosts({Ip(5), Ip(6)});
        if (c.ScannedBefore) {
            r.Refresh(A);
            ASSERT_TRUE(r.Rig.TickUntil([&] { return ended.size() == 1; }));
            ASSERT_EQ(r.Browser(A, Key::ScanStatus), u"Scan Complete");
        } else {
            r.Rig.SourceTree.AddScanSource(Ip(1), QStringLiteral("Imported"));
        }
        const int runsBefore = static_cast<int>(ended.size());
        const int probesBefore = r.Rig.Script.ProbeCount();
        const int rowsBefore = r.Rig.Browser.RowCount();

        // As the group row's "Refresh" does it: no queuing of the group first.
        r.Rig.Engine.RefreshScanGroup(A, false);
        bool sawScanning = false;
        ASSERT_TRUE(r.Rig.TickUntil([&] {
            sawScanning = sawScanning || r.Browser(A, Key::ScanStatus) != u"Scan Complete";
            return static_cast<int>(ended.size()) > runsBefore;
        })) << r.Browser(A, Key::ScanStatus).toStdString();
        EXPECT_EQ(ended.back(), u"Scan Complete");
        EXPECT_TRUE(sawScanning);
        EXPECT_EQ(r.Browser(A, Key::ScanStatus), u"Scan Complete");
        EXPECT_TRUE(r.Progress(A).startsWith(u"Done in ")) << r.Progress(A).toStdString();
        EXPECT_FALSE(r.GroupQueued(A));
        EXPECT_TRUE(r.Rig.Idle());
        EXPECT_EQ(r.Rig.Script.ProbeCount() - probesBefore, 2) << "each device probed again, once";
        EXPECT_EQ(r.Rig.Browser.RowChildCount(A), 2);
        if (c.ScannedBefore) {
            EXPECT_EQ(r.Rig.Browser.RowCount(), rowsBefore) << "no extra rows";
        }
        EXPECT_TRUE(r.Rig.Host.Enabled[QStringLiteral("RefreshMnu")]) << "the group's commands are back on";
    }
}

// "Add Single IP & Scan" after a finished run probes one device of a group that is no longer
// queued: the probe runs outside any run, so nothing would ever take back a "Scanning" written on
// the group's row.
TEST(RefreshPath, ASingleDeviceProbedAfterTheRunLeavesItsGroupRowAsItWas)
{
    RefreshRig r;
    QStringList ended;
    QObject::connect(&r.Rig.Engine, &ScanEngine::RunEnded, [&](const QString& status) { ended << status; });
    r.Rig.Script.SetLiveHosts({Ip(5), Ip(6)});
    r.Refresh(A);
    ASSERT_TRUE(r.Rig.TickUntil([&] { return ended.size() == 1; }));
    ASSERT_EQ(r.Browser(A, Key::ScanStatus), u"Scan Complete");
    const int probesBefore = r.Rig.Script.ProbeCount();

    const QString key = NetBrowserRows::DeviceRowKey(Ip(6));
    r.Rig.Engine.AddTask({ProbeProtocol::ProbeDev, A, Ip(6), key, QString(), std::nullopt}, TaskSettingsUse::Program,
                         ScanQueue::LiveScans);
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.Script.ProbeCount() > probesBefore && r.Rig.Idle(); }));
    EXPECT_EQ(r.Browser(A, Key::ScanStatus), u"Scan Complete");
}

TEST(RefreshPath, AnAbortWhileTheSweepsResultsWaitLeavesNoDeviceWaitingForNothing)
{
    RefreshRig r;
    r.Rig.Script.SetLiveHosts({Ip(5), Ip(6)});
    r.Refresh(A);
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.Disc.RowCount() > 0 && !r.Rig.Engine.ScannerSweepRunning(); }));
    ASSERT_TRUE(r.Rig.Engine.AbortCommand());
    ASSERT_TRUE(r.Rig.TickUntil([&] { return r.Rig.RunStatus() == u"Scan Aborted"; }));
    EXPECT_EQ(r.QueuedWithoutTask(), QStringList());
    EXPECT_EQ(r.Rig.Disc.RowCount() + r.DeadIPGrid.RowCount(), 0);
    EXPECT_EQ(r.Rig.Script.ProbeCount(), 0);
}
