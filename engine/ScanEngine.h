#pragma once
// The scan engine: turns queued scan groups and probe tasks into work for a pool of worker threads,
// each hosting one scanner object, and keeps every count of a run honest. Everything runs on the
// UI thread; the master timer drives it, and a test drives it tick by tick through MasterTmr_Timer
// with a fake Clock. This class is a facade: it builds its parts, binds them and forwards to them.
//   TaskQueue        the waiting and running task tables, the running task keys, failed attempts.
//   WorkerPool       the workers, their relays and cells, the free set and each worker's call.
//   ScanGroupTable   the scan groups' rows with their typed counts, marks and times.
//   RunControl       the master timer and its tick, the shared values (EngineState), the start,
//                    end and abort of a run, the fatal state, the strip and its statistics table.
//   TaskDispatcher   queueing, dispatch of a task to a worker, completion, errors, the watch of
//                    running calls, requeue and reclaim, and the completion of scan groups.
// The run control asks the dispatcher for task work through TaskWork; the dispatcher tells the
// run control of counts and activity through its typed calls.
//
// What it needs of others comes through small interfaces: the window (EngineHost), the ping sweep
// (PingSweepLink), the receiver of the scanner's events (clsImplTestDLLEvents) and the intake of
// the scanner's own sweep (DiscoveryIntakeLink); it paints its worker cells itself, on a cell
// matrix it is given.

#include "core/KeyedCollection.h"
#include "core/OleDate.h"
#include "core/ProgramState.h"
#include "core/Value.h"
#include "engine/EngineLinks.h"
#include "engine/EngineStrip.h"
#include "engine/ResultsEngine.h"
#include "engine/RunControl.h"
#include "engine/ScanGroupTable.h"
#include "engine/ScanQueue.h"
#include "engine/ScanSources.h"
#include "engine/SweepEngine.h"
#include "engine/TaskDispatcher.h"
#include "engine/TaskQueue.h"
#include "engine/WorkerPool.h"
#include "platform/grid/Grid.h"
#include "scanner/ProbeProtocol.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ActivityLogger;
class DiscoveryIntakeLink;
class AsyncControl;
class CellGrid;
class EngineHost;
class PingSweepLink;
class clsImplTestDLLEvents;

class ScanEngine final : public QObject, public SweepEngine, public ResultsEngine {
    Q_OBJECT
public:
    static inline const QString& ScannerProgID = WorkerPool::ScannerProgID;
    // Workers 1..MaxWorkers take probe tasks; each has a relay and a worker cell.
    static constexpr int MaxWorkers = WorkerPool::MaxWorkers;
    static constexpr std::int64_t ProbeDeadlineMs = WorkerPool::ProbeDeadlineMs;
    static constexpr std::int64_t AbortGraceMs = WorkerPool::AbortGraceMs;
    // How long closing waits for each worker thread.
    static constexpr int CloseBoundMs = WorkerPool::CloseBoundMs;

    using Links = EngineLinks;

    explicit ScanEngine(Links links, QObject* parent = nullptr);
    ~ScanEngine() override;

    // Until bound, the sweep is InertPingSweep and events go to a receiver that does nothing.
    void BindSweep(PingSweepLink* sweep);
    void BindEvents(clsImplTestDLLEvents* receiver);
    void BindIntake(DiscoveryIntakeLink* intake);
    // Worker n's cell of this matrix shows whether the worker is free, busy or closed; until
    // bound no cell is painted.
    void BindWorkerCells(CellGrid* cells) { Pool.BindCells(cells); }
    // Where the workers' relays hand the scanner's events.
    clsImplTestDLLEvents& EventReceiver() const { return *Events; }

    // The engine's tables and state are its own; the sweeps, the result handlers and the window
    // reach them only through the typed operations and queries below.
    EngineStrip& Strip() override { return Run.Strip(); }
    QTimer& MasterTmr() { return Run.Timer(); }
    // The counts the sources tree shows per group; the sweeps and the result handlers change them
    // through its operations.
    ScanSources& SourceCounts() override { return Link.Sources; }
    const ScanSources& SourceCounts() const { return Link.Sources; }
    // The models the window's views bind to: the strip with its statistics table, and each
    // working table with its caption for the engine's debug window. Nothing but a view may use them.
    void BindStripView(const std::function<void(EngineStrip& strip, Grid& stats)>& bind)
    {
        bind(Run.Strip(), Run.StatsGrid());
    }
    void BindDebugViews(const std::function<void(Grid& model, const QString& caption)>& bind);
    // The strip's statistics are shown while the user asks for diagnostics.
    void SetStatsShown(bool shown) { Run.StatsGrid().SetVisible(shown); }

    // ---- What the sweeps and the result handlers tell the engine, and ask of it ----
    // Whether the user's Abort is being carried out.
    bool AbortRequested() const override { return Run.AbortRequested(); }
    // The group the IP map shows ("" for none); the window changes it when the user picks another.
    const QString& IPMapGroup() const override { return Run.IPMapGroup(); }
    void ShowGroupOnIPMap(const QString& group) { Run.ShowGroupOnIPMap(group); }
    // Whether the group is queued or being scanned (it has its counter row).
    bool HasScanGroup(const QString& group) const override;
    // Whether the group has had a probe task queued.
    bool GroupQueuedProbes(const QString& group) const override;
    // A group whose sweep found nothing and queued nothing is dropped.
    void DropScanGroup(const QString& group) override;
    // A sweep of the group started, or ended, at `at` (local time); `tick` is the Clock's now, the
    // last sign of discovery.
    void MarkGroupSweepStarted(const QString& group, const OleDate& at, std::int64_t tick) override;
    void MarkGroupSweepEnded(const QString& group, const OleDate& at) override;
    // When the group's sweep started; nullopt when it has no start stamp.
    std::optional<OleDate> GroupSweepStartedAt(const QString& group) const override;
    // `hosts` more addresses of the group were swept (its counter and the run's), at `tick`.
    void CountSweptHosts(const QString& group, int hosts, std::int64_t tick) override;
    // The group's sweep is over with `hosts` addresses swept.
    void SetGroupSweptHosts(const QString& group, int hosts) override;
    // What the sweep found in the neighbour (ARP) table for the group: entries, and entries
    // without hardware address. Nullopt for a group without counter row (its sweep is over).
    using ArpCounts = ResultsEngine::ArpCounts;
    void SetGroupArpCounts(const QString& group, ArpCounts counts) override;
    std::optional<ArpCounts> GroupArpCounts(const QString& group) const override;
    // A presence check of the group timed out: the group's timeout count after it, 0 when the
    // group has no counter row.
    int CountPresenceTimeout(const QString& group) override;
    // The task a worker runs, as its events need it; nullopt when the worker runs none.
    using RunningTask = ResultsEngine::RunningTask;
    std::optional<RunningTask> RunningTaskOf(int worker) const override;
    // The targets of the group's running tasks from one queue, in table order.
    QStringList RunningTargets(const QString& group, ScanQueue queue) const override;
    // The running tasks, the scanner's own sweep included.
    int RunningTaskCount() const;
    // Whether the tasks are at rest with the redraw of the working tables suspended.
    bool TablesRedrawSuspended() const { return Tasks.Waiting().BeginUpdateCount() > 0; }
    // The scan groups' stored values and the waiting tasks, read by the grid export.
    QList<QStringList> ScanGroupRows() const { return GroupTable.StoredRows(); }
    int QueuedTaskCount() const { return Tasks.Waiting().RowCount(); }
    // The browser's columns are fitted at most once per `everyMs` (the master timer shares the
    // time stamp): true, and the stamp moved to `now`, when a fit is due.
    bool TakeAutowidthTurn(std::int64_t now, std::int64_t everyMs) override { return Run.TakeAutowidthTurn(now, everyMs); }
    // The scanner's event rate is measured over windows; the engine backs off while one is young.
    std::int64_t EventWindowStart() const override { return Run.EventWindowStart(); }
    void OpenEventWindow(std::int64_t at) override { Run.OpenEventWindow(at); }

    // ---- Start-up and shutdown ----
    void CreateGrids();
    bool ProbeTimerResolution(bool apply) { return Run.ProbeTimerResolution(apply); }
    // The discovery worker and probe worker 0, with their scanner objects; false after the scanner
    // could not be created (a message says so).
    bool CreateWorkerPool();
    // Starts the master timer (the last start-up step).
    void StartMasterTimer() { Run.Timer().start(); }
    void StopMasterTimer() { Run.Timer().stop(); }
    // Closes the idle probe workers (index 1 and up); busy ones stay.
    void CloseWorkers();
    // Shutdown: every worker is asked to abort and closed, each within a bound; nothing is killed.
    void StopAllWorkers(int boundMs);
    int CountBusyWorkers() const { return Pool.CountBusy(); }
    static QString WorkerStatusText(int status) { return WorkerPool::StatusText(status); }

    // ---- The task queue ----
    // Queues the request on `queue`, under `key` or, when that is empty, under its kind, group and
    // target joined. During an abort only a user's request is queued; it starts after the abort.
    void AddTask(const ProbeRequest& request, TaskSettingsUse settings, ScanQueue queue,
                 const QString& key = QString())
    {
        Dispatcher.AddTask(request, settings, queue, key, TaskOrigin::Scan);
    }
    void AddTask(const ProbeRequest& request, TaskSettingsUse settings, ScanQueue queue, const QString& key,
                 TaskOrigin origin)
    {
        Dispatcher.AddTask(request, settings, queue, key, origin);
    }
    // A host found by a sweep, or named by the user, is handed over: its device row in the network
    // browser, marked queued to scan while a task for it waits; with SweptTally::Add, its count
    // among the group's swept hosts (pingable or not as the record says); and its probe task on
    // `queue`, unless a probe of it waits or runs already (the user's request made while an abort
    // stops that probe waits for the probe's end). `record` is what discovery learned of the host:
    // a host the user names has none, and its row keeps the facts it shows. The task is queued
    // even when the row could not be made: the writer of the probe's result adds the row of a
    // device it reports that has none. Gives the device row (0: none).
    int HostFound(const QString& group, const QString& address, const std::optional<DiscoveryRecord>& record,
                  ScanQueue queue, SweptTally tally, TaskOrigin origin) override;
    // A presence check of `target`, an address the sweep did not hear from: a probe task on the
    // stealth queue carrying `record`, and no device row (the probe's result makes one if it finds
    // a device).
    void CheckPresence(const QString& group, const QString& target, const DiscoveryRecord& record) override;
    void QueueScanGroup(const QString& group) { Dispatcher.QueueScanGroup(group); }
    void RefreshScanGroup(const QString& group, bool clearRows) { Dispatcher.RefreshScanGroup(group, clearRows); }
    // The group-row commands that sweep a group again ("RefreshMnu", "Refresh2Mnu") are decided
    // by the run control: off while a sweep runs.
    void SweepStarted() override;
    // "EraseQ": empties the three queues.
    void EraseQ();

    // ---- The master timer and the end of a run ----
    void MasterTmr_Timer() { Run.Tick(); }
    // The Abort command; false when there is nothing to abort.
    bool AbortCommand() { return Run.AbortCommand(); }
    // Whether the Abort command would act now.
    bool CanAbort() const { return Run.CanAbort(); }
    // The sweep reports that a group's discovery has ended: the refresh commands come back if
    // nothing holds them off any more, and a group with nothing left to do completes now.
    void DiscoveryEnded(const QString& group) override;

    // ---- Dispatch and completion (the workers' signals reach them; tests call them) ----
    void StartThread(ScanQueue queue) { Dispatcher.StartThread(queue); }
    void Worker_OnFinish(int index, const QString& name, std::uint64_t callId)
    {
        Dispatcher.Worker_OnFinish(index, name, callId);
    }
    void Worker_OnError(int index, const QString& name, int errorCode, const QString& errorSource,
                        const QString& errorDescription, std::uint64_t callId)
    {
        Dispatcher.Worker_OnError(index, name, errorCode, errorSource, errorDescription, callId);
    }

    // ---- Statistics ----
    void UpdateEngineStats() { Run.UpdateEngineStats(); }
    void AutowidthEngineGrids();
    // Idle probe workers (loaded, index 1 and up, status Idle).
    int IdleWorkerCount() const { return Pool.IdleCount(); }

    // Loaded worker controls (index -> control), for the watch, tests and statistics.
    AsyncControl* Worker(int index) const { return Pool.Worker(index); }
    AsyncControl* DWorker() const { return Pool.DWorker(); }
    int HighestWorkerIndex() const { return Pool.HighestIndex(); }
    // Whether the scanner's own sweep runs on the discovery worker, and whether any sweep runs.
    bool ScannerSweepRunning() const { return Pool.Discovery().Active; }
    bool AnySweepRunning() const { return Run.AnySweepRunning(); }

signals:
    // A run started or ended ("Scan Complete", "Scan Aborted", "Scan Stopped").
    void RunStarted();
    void RunEnded(const QString& status);

private:
    friend class EngineTestAccess;

    Links Link;
    // The inert sweep, intake and receiver are bound until the program binds its own.
    std::unique_ptr<PingSweepLink> OwnInertSweep;
    std::unique_ptr<DiscoveryIntakeLink> OwnInertIntake;
    std::unique_ptr<clsImplTestDLLEvents> OwnInertEvents;
    EnginePeers Peers;
    clsImplTestDLLEvents* Events = nullptr;
    WorkerPool Pool;
    ScanGroupTable GroupTable;
    TaskQueue Tasks;
    RunControl Run;
    TaskDispatcher Dispatcher;
};
