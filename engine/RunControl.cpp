// The engine's main loop: one tick of the master timer, its interval, and the start-up timer probe.

#include "engine/RunControl.h"

#include "browser/NetBrowser.h"
#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "core/ProgramState.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/ScanGroupTable.h"
#include "engine/TaskQueue.h"
#include "engine/TaskWork.h"
#include "engine/WorkerPool.h"

#include <cmath>

using namespace EngineTables;

namespace {

// The tick backs off this long after a burst of scanner events or a finished worker.
constexpr std::int64_t BackOffMs = 64;
constexpr std::int64_t ThreadCheckEveryMs = 100;
constexpr std::int64_t StatsEveryMs = 1000;
constexpr std::int64_t AutowidthEveryMs = 5000;
// At most this many back-offs in a row: one lets a burst through, more would starve dispatch.
constexpr int MaxBackOffsInARow = 1;
// The next group's sweep starts only this long after the last discovery activity.
constexpr std::int64_t DiscoveryQuietMs = 3000;
// Group starts stop while this many live probes wait or run.
constexpr int GroupStartLiveLimit = 25;
// While the local sweep runs, presence probes are held to this many at once.
constexpr int PresenceDuringSweep = 10;

std::int64_t Age(std::int64_t now, std::int64_t then)
{
    return now >= then ? now - then : then - now;
}


} // namespace

RunControl::RunControl(const EngineParts& parts, TaskWork& work, QObject* parent)
    : QObject(parent), Link(parts.Link), Peers(parts.Peers), Pool(parts.Pool), GroupTable(parts.Groups),
      Tasks(parts.Tasks), Work(work)
{
    DarkBarStatsGrid.setObjectName(QStringLiteral("DarkBarStatsGrid"));
    // The timer is precise: intervals of 1 to 20 ms pace the dispatch while work is handed out.
    MasterTimer.setTimerType(Qt::PreciseTimer);
    MasterTimer.setInterval(50);
    connect(&MasterTimer, &QTimer::timeout, this, &RunControl::Tick);
    FollowUserLimits();
}

void RunControl::CreateTables(int headerRows)
{
    Values.HeaderRowCount = headerRows;
    InitDarkBarStatsGrid(DarkBarStatsGrid);
    EngineLook::InitStrip(LegendStrip);
}

void RunControl::SetMasterInterval(int interval, bool force)
{
    if (interval == Values.MasterInterval)
        return;
    if (!force && interval <= Values.MasterInterval)
        return;
    Values.MasterInterval = interval;
    MasterTimer.setInterval(interval);
}

void RunControl::FollowUserLimits()
{
    // The user's limits live in the program's state (the settings dialog and the toolbar write
    // them); the global one is held to the workers there are relays and cells for, and to one at
    // least, since a limit of none would leave every queued task waiting for good.
    const ProgramState& p = Link.Program;
    Values.GlobalThreadLimit = std::clamp(p.GlobalThreadLimit, 1, WorkerPool::MaxWorkers);
    Values.LiveScanLimit = std::max(0, p.LiveScanLimit);
    Values.PresenceScansOn = p.PresenceScansOn;
    Values.SpiceworksPresent = p.SpiceworksPresent;
    if (p.PresenceScanLimit != Values.UserPresenceLimit) {
        Values.UserPresenceLimit = p.PresenceScanLimit;
        Values.PresenceScanLimit = p.PresenceScanLimit;
    }
}

void RunControl::Tick()
{
    bool intervalPinned = false;
    const EngineState& v = Values;

    // 1. Heartbeat and lights.
    LegendStrip.SetIndicator(EngineLook::Heartbeat, LegendStrip.Indicator(EngineLook::Heartbeat) == EngineLook::HeartbeatLit
                                                        ? EngineLook::LightOff
                                                        : EngineLook::HeartbeatLit);
    if (LegendStrip.Indicator(EngineLook::DispatchLight) == EngineLook::DispatchLit)
        LegendStrip.SetIndicator(EngineLook::DispatchLight, EngineLook::LightOff);
    if (LegendStrip.Indicator(EngineLook::EventLight) == EngineLook::EventLit)
        LegendStrip.SetIndicator(EngineLook::EventLight, EngineLook::LightOff);
    const EngineStrip::Label& counter = LegendStrip.LegendLabel(EngineLook::DeviceCounter);
    const std::int64_t now = Clock::Current().NowMs();
    if (counter.Fore == EngineLook::CounterLit && Age(now, counter.Tag.toLongLong()) > EngineLook::CounterLitMs) {
        LegendStrip.SetCaption(EngineLook::DeviceCounter, EngineLook::GroupedCount(v.DeviceCount));
        LegendStrip.SetFore(EngineLook::DeviceCounter, EngineLook::StripText);
    }

    if (RunTickSteps(now, intervalPinned))
        EndOfTick();
}

void RunControl::EndOfTick()
{
    EngineState& v = Values;
    v.TickEnd = Clock::Current().NowMs();
    LegendStrip.SetCaption(EngineLook::TimingLine, QStringLiteral("Mast: %1 - %2 TrueInterval: %3")
                                                       .arg(v.TickEnd - v.TickStart)
                                                       .arg(v.MasterInterval)
                                                       .arg(v.TrueInterval));
    AdaptPresenceLimit();
}

bool RunControl::RunTickSteps(std::int64_t now, bool& intervalPinned)
{
    EngineState& v = Values;
    // 3. Back off while events and completions arrive in a burst.
    // A steady stream of completions would otherwise hold dispatch back for good: after a few
    // back-offs in a row the tick goes on.
    if ((Age(now, v.EventWindowStart) < BackOffMs || Age(now, v.LastReclaimTick) < BackOffMs)
        && BackOffsInARow < MaxBackOffsInARow) {
        ++BackOffsInARow;
        SetMasterInterval(static_cast<int>(BackOffMs), true);
        return true;
    }
    BackOffsInARow = 0;

    // 4. Column fit now and then, once the events have fitted them a first time.
    if (v.ScanRunning && v.LastAutowidthTick > 0 && Age(now, v.LastAutowidthTick) > AutowidthEveryMs) {
        v.LastAutowidthTick = now;
        Link.Host.AutowidthNetBrowser();
    }

    // 5, 6. Counts.
    v.TrueInterval = static_cast<double>(now - v.TickStart);
    v.TickStart = now;
    FollowUserLimits();
    CountTasks();

    // 7. One running task checked, and the scanner's own sweep.
    if (Age(now, v.LastThreadCheckTick) > ThreadCheckEveryMs) {
        v.LastThreadCheckTick = now;
        Work.CheckHungDiscovery();
        if (v.RunningTotal >= 1) {
            Work.CheckNextRunningTask();
            intervalPinned = true;
            SetMasterInterval(100, true);
        }
    }

    // 8. Statistics once a second.
    if (Age(now, v.LastStatsTick) > StatsEveryMs) {
        if (v.EngineFatal)
            ShowFatalState();
        v.LastStatsTick = now;
        UpdateEngineStats();
        if (Work.TakeScanStatusFit())
            Link.Host.FitNetBrowserColumn(QStringLiteral("NBScanStat"));
        Peers.Intake->MarkHeldReplies();
        SetMasterInterval(100, false);
        return true;
    }

    // 9. Discovery results waiting to be taken in.
    if (Peers.Intake->RowsWaiting()) {
        Peers.Intake->DiscoveryCheck(true);
        if (Peers.Intake->RowsWaiting()) {
            intervalPinned = true;
            SetMasterInterval(1, true);
        } else {
            // A group whose sweep results gave it no task (or only tasks done already) ends here.
            Work.DiscoveryTakenIn();
        }
        return true;
    }

    // 10. An abort ends once nothing runs or sweeps.
    if (v.AbortRequested) {
        if (v.RunningTotal == 0 && !AnySweepRunning())
            FinishAbort();
        return true;
    }

    // 11. After a fatal error nothing starts; the run still ends once its workers are done.
    if (!v.EngineOK) {
        if (v.ScanRunning && v.RunningTotal == 0 && !AnySweepRunning())
            EndRun(QStringLiteral("Scan Stopped"));
        return false;
    }

    // 12. The next group's sweep.
    if (GroupRotation(intervalPinned))
        return true;

    // 13. A run starts with its first group.
    if (!v.ScanRunning && v.ScanGroupCount > 0)
        StartRun();

    // 15. A run ends when nothing sweeps, waits or runs, and no group waits for its sweep.
    if (v.ScanRunning && !AnySweepRunning() && v.RunningTotal == 0 && v.QueuedTotal == 0
        && GroupTable.Size() == 0)
        FinishScan();

    // 16. Hand out one task.
    Dispatch(intervalPinned);

    return true;
}

void RunControl::CountTasks()
{
    Grid& waiting = Tasks.Waiting();
    Grid& running = Tasks.Running();
    EngineState& v = Values;
    v.QueuedLive = QueueCount(waiting, LiveScans);
    v.QueuedPresence = QueueCount(waiting, StealthCheck);
    v.RunningLive = QueueCount(running, LiveScans);
    v.RunningPresence = QueueCount(running, StealthCheck);
    v.QueuedTotal = waiting.RowCount() - v.HeaderRowCount;
    v.RunningTotal = running.RowCount() - v.HeaderRowCount;
    v.ScanGroupCount = GroupTable.Size();
}

void RunControl::StartRun()
{
    EngineState& v = Values;
    v.ScanRunning = true;
    v.RunAborted = false;
    LegendStrip.SetCaption(EngineLook::RunStatus, QStringLiteral("Scanning"));
    // The caption still shows the last run's end; the new run's figures replace it at once, not
    // when its first probe is queued.
    ShowProgress();
    Link.Host.SetCommandEnabled(QStringLiteral("AbortBtn"), true);
    if (v.SpiceworksPresent)
        Link.Host.SetCommandEnabled(QStringLiteral("Spiceworks16TBtn"), false);
    v.FirstProbe = true;
    emit RunStarted();
}

bool RunControl::GroupRotation(bool& intervalPinned)
{
    EngineState& v = Values;
    // The running-task check may have completed a group and removed its row since the counts.
    v.ScanGroupCount = GroupTable.Size();
    if (v.QueuedLive + v.RunningLive > GroupStartLiveLimit || v.ScanGroupCount == 0)
        return false;
    const std::int64_t now = Clock::Current().NowMs();
    if (AnySweepRunning()) {
        v.LastDiscoveryTick = now;
        v.GroupCursor = 1;
        return false;
    }
    if (Age(now, v.LastDiscoveryTick) <= DiscoveryQuietMs) {
        v.GroupCursor = 1;
        return false;
    }
    if (v.GroupCursor > v.ScanGroupCount || v.GroupCursor == 0) {
        v.GroupCursor = 1;
        if (!intervalPinned) {
            SetMasterInterval(100, true);
            return true;
        }
    }
    const int row = v.GroupCursor;
    const QString group = GroupTable.GroupAt(row);
    const std::optional<bool> asked = GroupTable.GetMark(group, ScanGroupTable::Mark::PingQueued);
    if (!asked) {
        const QString& prefix = group;
        if (v.CurrentGroupPrefix.isEmpty() || !GroupTable.Has(v.CurrentGroupPrefix)) {
            v.CurrentGroupPrefix = prefix;
            Peers.Sweep->RefreshIPMap();
        }
        Link.Browser.ExpandEmptyGroup(prefix);
        // The run starts with its first sweep, so a sweep that ends at once still belongs to it.
        if (!v.ScanRunning)
            StartRun();
        // The marks go on before the sweep starts: one that ends at once may remove the row.
        GroupTable.MarkSweepStart(row);
        Peers.Sweep->StartPingSweep(prefix, false, false);
        v.LastStartedGroup = prefix;
        v.LastDiscoveryTick = now;
        // A sweep that ended at once (nothing to sweep with) may leave the group complete.
        if (!AnySweepRunning())
            Work.CompleteGroupIfDone(prefix);
        return true;
    }
    // A group asked to be swept by the scanner again: it waits while its sweep waits or runs, or
    // while its tasks do; a request that was lost makes the program sweep it itself.
    if (*asked && !Work.GroupHasWork(group) && !(Pool.Discovery().Active && Pool.Discovery().Group == group)
        && Tasks.Waiting().RowIndex(AsyncPing + group + QStringLiteral("nothing")) == 0)
        GroupTable.SetMark(group, ScanGroupTable::Mark::PingQueued, std::nullopt);
    ++v.GroupCursor;
    if (v.GroupCursor > v.ScanGroupCount) {
        v.GroupCursor = 1;
        if (!intervalPinned)
            SetMasterInterval(100, true);
    }
    return false;
}

std::optional<ScanQueue> RunControl::ChooseQueue(bool& intervalPinned)
{
    const EngineState& v = Values;
    if (Work.HighPriStartable())
        return ScanQueue::HighPri;
    const bool gated = v.PresenceScanLimit > 192 && AnySweepRunning() && v.RunningTotal > 0
                       && !(v.RunningLive <= v.LiveScanLimit / 2 && v.RunningPresence <= v.PresenceScanLimit / 2);
    if (gated)
        return std::nullopt;
    if (v.RunningLive < v.LiveScanLimit && v.QueuedLive > 0) {
        intervalPinned = false;
        return ScanQueue::LiveScans;
    }
    if (v.PresenceScansOn && !(AnySweepRunning() && v.RunningPresence >= PresenceDuringSweep)
        && v.RunningPresence < v.PresenceScanLimit && v.QueuedPresence > 0) {
        intervalPinned = true;
        SetMasterInterval(50, true);
        return ScanQueue::StealthCheck;
    }
    return std::nullopt;
}

void RunControl::Dispatch(bool& intervalPinned)
{
    EngineState& v = Values;
    // A tick hands out a batch while the limits allow, within a small share of a frame, so a /24
    // is under way in a few ticks and the window stays responsive.
    const std::int64_t started = Clock::Current().NowMs();
    for (int n = 0; n < DispatchBatch; ++n) {
        if (v.QueuedTotal <= 0 || v.RunningTotal >= v.GlobalThreadLimit) {
            if (n == 0 && !intervalPinned)
                SetMasterInterval(500, true);
            break;
        }
        const std::optional<ScanQueue> queue = ChooseQueue(intervalPinned);
        if (!queue) {
            if (n == 0)
                SetMasterInterval(250, true);
            break;
        }
        const int waiting = Tasks.Waiting().RowCount();
        Work.StartNext(*queue);
        if (!intervalPinned)
            SetMasterInterval(20, true);
        if (Tasks.Waiting().RowCount() == waiting || Clock::Current().NowMs() - started >= DispatchBudgetMs)
            break;
        CountTasks();
    }
}

void RunControl::AdaptPresenceLimit()
{
    EngineState& v = Values;
    const int base = v.UserPresenceLimit;
    if (v.PresenceScanLimit <= 100 && v.QueuedPresence > 0) {
        if (v.QueuedLive <= 2 && v.RunningLive <= 2)
            v.PresenceScanLimit = 150;
        if (v.QueuedLive + v.RunningLive >= 50)
            v.PresenceScanLimit = 50;
    } else if (v.PresenceScanLimit == 150 && (v.QueuedPresence == 0 || v.QueuedLive > 2 || v.RunningLive > 2)) {
        // Back to what the user chose, not to a fixed value.
        v.PresenceScanLimit = base;
    }
    // The low limit holds only while live work crowds the workers.
    if (v.PresenceScanLimit == 50 && base != 50 && v.QueuedLive + v.RunningLive < 50)
        v.PresenceScanLimit = base;
}

bool RunControl::ProbeTimerResolution(bool apply)
{
    Clock& clock = Clock::Current();
    const std::int64_t t0 = clock.NowMs();
    float average = 0;
    bool coarse = false;
    for (int sleeps = 1; sleeps <= 1000; ++sleeps) {
        clock.SleepMs(1);
        if (sleeps % 50 != 0)
            continue;
        const std::int64_t elapsed = clock.NowMs() - t0;
        if (elapsed > 100) {
            average = static_cast<float>(elapsed) / static_cast<float>(sleeps);
            coarse = apply && average > 3;
            break;
        }
    }
    // Linux sleeps are fine-grained: there is no coarser system period to raise, so a run never
    // needs to hold one. A coarse measurement is still reported.
    Values.HiResTimerNeeded = false;
    Values.BaseSleepMs = average;
    Values.TimerResolutionMs = average;
    return coarse;
}
