#pragma once
// A scan engine wired to fakes, for the engine's tests: a fake clock, the scripted scanner under the
// engine's ProgID, the sources tree and the browser columns the engine writes, a sweep the test
// starts and ends by hand, a window that records what it was told, and a receiver that records
// the scanner's events. The master timer never runs by itself: Tick() moves the clock past the
// back-offs, runs one tick and lets the completions it caused arrive.

#include "browser/NetBrowser.h"
#include "core/ProgramState.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "engine/clsImplTestDLLEvents.h"
#include "platform/grid/Grid.h"
#include "platform/worker/AsyncControl.h"
#include "scanner/ProbeProtocol.h"
#include "support/FakeClock.h"
#include "support/RecordingLog.h"
#include "support/ScriptedScanner.h"
#include "engine/EngineTestAccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class RecordingHost final : public EngineHost {
public:
    void SetCommandEnabled(const QString& key, bool enabled) override
    {
        Enabled[key] = enabled;
        Commands << key + (enabled ? QStringLiteral("+") : QStringLiteral("-"));
    }
    void SetStatusPanelText(const QString& panelKey, const QString& text) override { Panels << panelKey + u'=' + text; }
    void AutowidthNetBrowser() override { Fits << QString(); }
    void FitNetBrowserColumn(const QString& columnKey) override { Fits << columnKey; }
    bool QuerySemaphoreCount(const QString& name, int& currentCount, int& maximumCount) override
    {
        const auto it = Semaphores.find(name);
        if (it == Semaphores.end())
            return false;
        currentCount = it->second.first;
        maximumCount = it->second.second;
        return true;
    }

    std::map<QString, bool> Enabled;
    QStringList Commands;
    QStringList Panels;
    // The browser's column fits asked for: a key, or "" for every column.
    QStringList Fits;
    std::map<QString, std::pair<int, int>> Semaphores;
};

// The local sweep, played by the test: a started sweep runs until End().
class HandSweep final : public PingSweepLink {
public:
    explicit HandSweep(ScanEngine& engine) : Engine(engine) {}

    bool PingSweepRunning() const override { return !Current.isEmpty(); }
    void StartPingSweep(const QString& prefix, bool, bool) override
    {
        Started << prefix;
        if (!Current.isEmpty())
            return;
        Current = prefix;
        ScanGroupTable& groups = EngineTestAccess::ScanGroups(Engine);
        groups.SetMark(prefix, ScanGroupTable::Mark::PingQueued, false);
        groups.SetMark(prefix, ScanGroupTable::Mark::PingSweeping, true);
    }
    void AbortBtn_Click() override { ++AbortClicks; }
    void RefreshIPMap() override {}
    void MarkIPMapHost(int, bool) override {}
    void GreyUnsetIPMapCells() override {}
    void ShowIPMapHostDropped(int hostNumber) override { DroppedCells << hostNumber; }
    void ScannerSweepStarting() override { ++ScannerSweeps; }
    int InitPingerInterval() const override { return 25; }
    int RepingInterval() const override { return 900; }

    // The running sweep found a host: the engine gets its probe task.
    void Hand(const QString& ip, ScanQueue queue, bool pingable = true)
    {
        DiscoveryRecord record;
        record.Address = ip;
        record.Pingable = pingable;
        Engine.AddTask({EngineTables::ProbeDev, Current, ip, u'*' + ip, QString(), record},
                       TaskSettingsUse::Program, queue);
    }
    void End()
    {
        const QString prefix = Current;
        Current.clear();
        ScanGroupTable& groups = EngineTestAccess::ScanGroups(Engine);
        groups.SetMark(prefix, ScanGroupTable::Mark::PingQueued, false);
        groups.SetMark(prefix, ScanGroupTable::Mark::PingSweeping, false);
        groups.Set(prefix, ScanGroupTable::Count::PingsDone, 254);
        Engine.DiscoveryEnded(prefix);
    }

    QString Current;
    QStringList Started;
    int AbortClicks = 0;
    int ScannerSweeps = 0;
    // The hosts whose IP map cells left the in-progress colour when an abort dropped their probes.
    QList<int> DroppedCells;

private:
    ScanEngine& Engine;
};

class RecordingReceiver final : public clsImplTestDLLEvents {
public:
    void WSend(const WSendEvent& e) override { Seen << e.sSubName + u'/' + e.sSubCase + u'/' + e.sTarget; }
    QStringList Seen;
};

struct EngineRig {
    FakeClock Clock;
    ScannerScript Script;
    RecordingLog Log;
    NetBrowser BrowserRows;
    Grid& Browser = BrowserRows.ViewModel();
    ScanSources SourceTree{BrowserRows};
    // The sources tree as its view shows it.
    const Grid& Sources = SourceTree.ViewModel();
    // The scanner sweep's replies, held by a test's intake.
    Grid Disc;
    ProgramState Program;
    RecordingHost Host;
    std::unique_ptr<ScanEngine> EnginePtr;
    ScanEngine& Engine;
    HandSweep Sweep;
    RecordingReceiver Events;

    EngineRig()
        : EnginePtr(MakeEngine(*this)), Engine(*EnginePtr), Sweep(Engine)
    {
        Engine.BindSweep(&Sweep);
        Engine.BindEvents(&Events);
        Engine.CreateGrids();
        Engine.CreateWorkerPool();
    }
    ~EngineRig()
    {
        // Blocked calls end first, so closing the workers never waits on them.
        Script.ReleaseAll();
        EnginePtr.reset();
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    static std::unique_ptr<ScanEngine> MakeEngine(EngineRig& rig)
    {
        rig.Script.Register(ScanEngine::ScannerProgID);
        rig.SourceTree.InitGrid();
        for (const char* col : {"MachineNameNB", "NBScanStat", "NBIP", "NBOn", "NBThrdID", "NBStartTime", "NBRefreshTime"})
            rig.Browser.AddCol(QString::fromLatin1(col));
        rig.Program.GlobalThreadLimit = 256;
        rig.Program.LiveScanLimit = 32;
        rig.Program.PresenceScanLimit = 100;
        rig.Program.PresenceScansOn = true;
        rig.Program.LocalAddresses = {QStringLiteral("192.168.1.10")};
        return std::make_unique<ScanEngine>(
            ScanEngine::Links{rig.SourceTree, rig.BrowserRows, rig.Program, rig.Log, rig.Host});
    }

    // A /24 in the sources tree and the browser, queued for a scan.
    void QueueGroup(const QString& prefix)
    {
        SourceTree.AddScanSource(prefix + u'1', QStringLiteral("Queued"));
        Engine.QueueScanGroup(prefix);
    }
    // A device row of the browser under its group, keyed as the sweep keys it.
    void AddDevice(const QString& ip)
    {
        const QString prefix = ip.left(ip.lastIndexOf(u'.') + 1);
        Browser.AddRow(u'*' + ip, Browser.RowIndex(prefix));
        Browser.SetCellValue(u'*' + ip, QStringLiteral("NBIP"), Value(ip));
    }
    // A probe task queued outside any sweep.
    void Queue(const QString& prefix, const QString& ip, ScanQueue queue)
    {
        DiscoveryRecord record;
        record.Address = ip;
        record.Pingable = true;
        Engine.AddTask({EngineTables::ProbeDev, prefix, ip, u'*' + ip, QString(), record},
                       TaskSettingsUse::Program, queue);
    }

    // Settled once no completion waits for delivery and every worker still in a call is blocked
    // in the script (a call the engine left behind may stay blocked there too). A released or
    // aborted call that has not woken yet is not blocked.
    int WorkersInState(int status) const
    {
        int n = 0;
        const auto count = [&](const AsyncControl* worker) {
            if (worker && worker->Status() == status)
                ++n;
        };
        for (int index = 0; index <= ScanEngine::MaxWorkers; ++index)
            count(Engine.Worker(index));
        count(Engine.DWorker());
        return n;
    }
    bool Settled() const
    {
        return WorkersInState(AsyncControl::asStatusFiringFinishEvent) == 0
               && WorkersInState(AsyncControl::asStatusInvokingCall) <= Script.Stuck();
    }
    // The state must hold over two looks, so a completion posted between them is taken in.
    bool Settle(const std::function<bool()>& until = {})
    {
        QElapsedTimer timer;
        timer.start();
        for (int stable = 0; timer.elapsed() < SettleLimitMs;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 3);
            stable = Settled() && (!until || until()) ? stable + 1 : 0;
            if (stable >= 2)
                return true;
        }
        return false;
    }
    // Only a bound for a broken test; a loaded machine (sanitizers, two cores) may need many seconds.
    static constexpr int SettleLimitMs = 30000;

    // One tick, past the back-offs, then its completions; false when they did not arrive.
    bool Tick(std::int64_t advanceMs = 101)
    {
        Clock.Advance(advanceMs);
        Engine.MasterTmr_Timer();
        return Settle();
    }
    // Ticks until `done` holds; false when it did not within maxTicks.
    bool TickUntil(const std::function<bool()>& done, int maxTicks = 400)
    {
        for (int n = 0; n < maxTicks && !done(); ++n)
            if (!Tick())
                return false;
        return done();
    }

    QString RunStatus() const { return Engine.Strip().LegendLabel(EngineLook::RunStatus).Caption; }
    QString Cell(const Grid& grid, const QString& row, const QString& col) const
    {
        return grid.CellText(row, col).value_or(QStringLiteral("<none>"));
    }
    int Queued() const { return EngineTestAccess::TQGrid(Engine).RowCount() - EngineTestAccess::State(Engine).HeaderRowCount; }
    int Running() const { return EngineTestAccess::TWGrid(Engine).RowCount() - EngineTestAccess::State(Engine).HeaderRowCount; }
    bool Idle() const { return Queued() == 0 && Running() == 0 && !Engine.AnySweepRunning(); }
    // The running row of a target (0 when it does not run).
    int RunningRowOf(const QString& ip) const
    {
        for (int row = 1; row <= EngineTestAccess::TWGrid(Engine).RowCount(); ++row)
            if (EngineTestAccess::TWGrid(Engine).CellText(row, EngineTables::TWTarget).value_or(QString()) == ip)
                return row;
        return 0;
    }
    int WorkerOf(const QString& ip) const
    {
        const int row = RunningRowOf(ip);
        return row > 0 ? EngineTestAccess::TWGrid(Engine).RowKey(row).toInt() : 0;
    }
    bool Logged(const QString& part) const
    {
        for (const QString& line : Log.Lines)
            if (line.contains(part))
                return true;
        return false;
    }
};

// The groups the engine tests scan, and their addresses.
namespace EngineTestNames {
inline const QString A = QStringLiteral("192.168.1.");
inline const QString B = QStringLiteral("10.0.0.");
inline QString Ip(const QString& prefix, int host)
{
    return prefix + QString::number(host);
}
inline QString Ip(int host)
{
    return Ip(A, host);
}
} // namespace EngineTestNames
