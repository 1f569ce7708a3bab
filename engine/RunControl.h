#pragma once
// The run control: the master timer and its tick, the engine's shared values (EngineState), the
// start, end and abort of a run, the fatal state, and the figures of the strip and its statistics
// table. The tick's steps are kept here in their order; what a step does to tasks and groups it
// asks of the task work (TaskWork). The task dispatcher tells it of queued, finished and failed
// tasks and of discovery activity through the typed calls below.

#include "engine/EngineLinks.h"
#include "engine/EngineState.h"
#include "engine/EngineStrip.h"
#include "engine/ScanQueue.h"
#include "platform/grid/Grid.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

class ScanGroupTable;
class TaskQueue;
class TaskWork;
class WorkerPool;

class RunControl final : public QObject {
    Q_OBJECT
public:
    // A tick hands out at most this many tasks, and stops early once it took this long.
    static constexpr int DispatchBatch = 64;
    static constexpr std::int64_t DispatchBudgetMs = 4;

    // The task work is asked at the tick's steps.
    RunControl(const EngineParts& parts, TaskWork& work, QObject* parent = nullptr);

    // The strip and its statistics table get their rows; `headerRows` is the running-task
    // table's count of queue header rows.
    void CreateTables(int headerRows);
    bool ProbeTimerResolution(bool apply);
    EngineStrip& Strip() { return LegendStrip; }
    Grid& StatsGrid() { return DarkBarStatsGrid; }
    QTimer& Timer() { return MasterTimer; }

    // One tick of the master timer.
    void Tick();
    void UpdateEngineStats();

    // ---- The user's commands ----
    bool AbortCommand();
    bool CanAbort() const;
    // Something the user may abort waits or runs outside a run's start (a probe the user asked
    // for): Abort is on, unless an abort under way holds it off until that abort is over.
    void OfferAbort();
    // "Refresh" and "Refresh (clear all)" are on when no sweep runs or waits to begin (the
    // program's or the scanner's), nothing a sweep found waits to be taken in, no abort runs (a
    // refresh is refused until it is over), and no probe of a network a sweep swept waits or
    // runs. Asked again wherever one of these may have changed: a refresh, a group queued, a
    // sweep's start and end, the intake of its finds, a probe's end or drop, an abort's start and end.
    void DecideRefreshCommands();
    // `group` is swept (a scan's sweep or a Refresh's): its probes hold both commands off until
    // none is left, as its sweep's start turned them off.
    void NoteSweptGroup(const QString& group) { SweptGroups.insert(group); }

    // ---- What the task work and the sweeps ask ----
    bool AbortRequested() const { return Values.AbortRequested; }
    bool ScanRunning() const { return Values.ScanRunning; }
    int GlobalThreadLimit() const { return Values.GlobalThreadLimit; }
    const QString& IPMapGroup() const { return Values.CurrentGroupPrefix; }
    void ShowGroupOnIPMap(const QString& group) { Values.CurrentGroupPrefix = group; }
    // The run's first probe has not been sent yet (the scanner prepares itself once per run).
    bool FirstProbe() const { return Values.FirstProbe; }
    void FirstProbeSent() { Values.FirstProbe = false; }
    bool AnySweepRunning() const;
    // The count of queue header rows in each task table.
    int HeaderRows() const { return Values.HeaderRowCount; }
    std::int64_t EventWindowStart() const { return Values.EventWindowStart; }
    void OpenEventWindow(std::int64_t at) { Values.EventWindowStart = at; }
    bool TakeAutowidthTurn(std::int64_t now, std::int64_t everyMs);

    // ---- What the task work and the sweeps tell ----
    // Discovery was active at `tick`; the next group's sweep waits for a quiet spell after it.
    void NoteDiscovery(std::int64_t tick) { Values.LastDiscoveryTick = tick; }
    // A worker's call ended at `tick`; the tick backs off briefly after it.
    void NoteReclaim(std::int64_t tick) { Values.LastReclaimTick = tick; }
    // A presence check that found no device took `seconds`.
    void NotePresenceCheckTime(int seconds);
    // The run whose progress counts a task queued now; a task counted in an earlier run counts
    // nothing in this one.
    int RunNumber() const { return Values.RunNumber; }
    void CountTasksQueued(int delta) { Values.TotalTasksQueued += delta; }
    void CountTaskDone() { ++Values.TotalTasksDone; }
    void CountTaskFailed() { ++Values.TotalTasksFailed; }
    void CountIPsQueued(int addresses) { Values.TotalIPsQueued += addresses; }
    void CountIPsSwept(int addresses) { Values.TotalIPsSwept += addresses; }
    // A dispatch was tried: the strip's dispatch light blinks.
    void ToggleDispatchLight();
    // Nothing will start any more; the line goes to the log.
    void EnterFatalState(const QString& line);

signals:
    void RunStarted();
    void RunEnded(const QString& status);

private:
    friend class EngineTestAccess;

    bool RunTickSteps(std::int64_t now, bool& intervalPinned);
    void EndOfTick();
    void StartRun();
    bool GroupRotation(bool& intervalPinned);
    void Dispatch(bool& intervalPinned);
    std::optional<ScanQueue> ChooseQueue(bool& intervalPinned);
    void CountTasks();
    // The progress caption: the share of the run's counted probes that are done.
    void ShowProgress();
    void AdaptPresenceLimit();
    void FollowUserLimits();
    void SetMasterInterval(int interval, bool force);
    void ShowFatalState();
    void FinishScan();
    void FinishAbort();
    // What the end of a run gives back: the scan commands and the inventory export.
    void EnableScanCommands();
    // A run, a sweep, or a task that waits or runs.
    bool SomethingToAbort() const;
    bool RefreshCommandsOn();
    void EndRun(const QString& status);
    // The counts of a run go, and the next run's number comes: a task counted so far counts in
    // no later run.
    void ForgetRunCounts();
    // The run ended with `status`: the browser's and the sources tree's group rows that still
    // wait or scan show it.
    void EndGroupRows(const QString& status);

    EngineLinks Link;
    const EnginePeers& Peers;
    WorkerPool& Pool;
    ScanGroupTable& GroupTable;
    TaskQueue& Tasks;
    TaskWork& Work;
    EngineState Values;
    EngineStrip LegendStrip;
    Grid DarkBarStatsGrid;
    QTimer MasterTimer;
    int BackOffsInARow = 0;
    // The networks swept in this run, kept while their probes wait or run.
    QSet<QString> SweptGroups;
    // What the two commands show, once told: a probe's end tells the window only of a change.
    std::optional<bool> RefreshShown;
};
