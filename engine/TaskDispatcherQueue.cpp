// Putting work into the task tables: scan groups, tasks, requeued tasks, and clearing.

#include "engine/TaskDispatcher.h"

#include "browser/NetBrowser.h"
#include "core/ActivityLogger.h"
#include "core/IP_Addresses.h"
#include "core/OleDate.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/RunControl.h"
#include "engine/ScanGroupTable.h"
#include "engine/TaskQueue.h"
#include "engine/WorkerPool.h"
#include "core/ProgramState.h"
#include "engine/ScanSources.h"
#include "platform/grid/GridRoutines.h"
#include "platform/worker/AsyncControl.h"

#include <QList>
#include <QSet>

using namespace EngineTables;

bool TaskDispatcher::AddTask(const ProbeRequest& request, TaskSettingsUse settings, ScanQueue queue,
                             const QString& key, TaskOrigin origin)
{
    return QueueTask(request, request.Discovery ? RecordCell(*request.Discovery) : Value(), settings, queue, key,
                     origin);
}

bool TaskDispatcher::QueueTask(const ProbeRequest& request, const Value& argument, TaskSettingsUse settings,
                               ScanQueue queueId, const QString& key, TaskOrigin origin)
{
    Grid& waiting = Tasks.Waiting();
    const QString& queue = QueueName(queueId);
    const QString& kind = request.Kind;
    const QString& group = request.Group;
    const QString& target = request.Target;
    const QString& browserKey = request.BrowserRowKey;
    const QString& assetKey = request.AssetKey;
    const QString taskKey = key.isEmpty() ? kind + group + target : key;
    if (Tasks.Holds(taskKey)) {
        const bool waits = waiting.RowIndex(taskKey) > 0;
        // The probe that runs for the key is being stopped, so what it finds is cut short: the
        // user's request for the address is kept until that probe ends, and queued then.
        if (!waits && origin == TaskOrigin::User && Run.AbortRequested())
            KeptRequests.insert_or_assign(taskKey, KeptRequest{request, argument, settings, queueId, key});
        return waits;
    }
    // Nothing of the scan waits while an abort empties the queues: it would run once the abort is
    // over. The user's own request is what the user wants next, so it waits for that.
    if (Run.AbortRequested() && origin != TaskOrigin::User)
        return false;

    const int header = waiting.RowIndex(queue);
    const int row = !taskKey.isEmpty() ? Tasks.AddWaiting(header, taskKey, kind, group) : 0;
    if (row == 0) {
        Run.EnterFatalState(QStringLiteral("CRITICAL ERROR adding TQGrid row: ")
                        + (header == 0 ? QStringLiteral("no queue named \"%1\"").arg(queue)
                                       : QStringLiteral("task key \"%1\" refused").arg(taskKey)));
        return false;
    }

    // A probe counts in its group and in the run only when its group is in the table now: one
    // queued outside (an address the user asked for, a presence check of a network that gave up
    // its group) counts in neither, even once a later scan queues its group.
    if (kind == ProbeDev && GroupTable.AddTo(group, ScanGroupTable::Count::ScansQueued, 1)) {
        Run.CountTasksQueued(1);
        waiting.SetCellValue(row, TQRun, Value(std::int32_t{Run.RunNumber()}));
        if (queue == LiveScans)
            GroupTable.AddTo(group, ScanGroupTable::Count::LiveQueued, 1);
        else if (queue == StealthCheck)
            GroupTable.AddTo(group, ScanGroupTable::Count::PresQueued, 1);
    }

    for (const auto& [col, text] : {std::pair{&TQTarget, &target}, {&TQNBKey, &browserKey}, {&TQMastKey, &assetKey}})
        if (!text->isEmpty())
            waiting.SetCellValue(row, *col, Value(*text));
    waiting.SetCellValue(row, TQCRC, Value(taskKey));
    if (!argument.IsEmpty())
        waiting.SetCellValue(row, TQArgs, argument);
    // The tag says which settings the task gets when it starts; the copy is taken then.
    waiting.SetRowTag(row, settings == TaskSettingsUse::Program ? Value(true) : Value());
    // A scan's tasks come with their run, which turns Abort on; the user's own may come alone.
    if (origin == TaskOrigin::User)
        Run.OfferAbort();
    return true;
}

void TaskDispatcher::QueueKeptRequest(const QString& taskKey)
{
    const auto it = KeptRequests.find(taskKey);
    if (it == KeptRequests.end())
        return;
    const KeptRequest kept = std::move(it->second);
    KeptRequests.erase(it);
    if (QueueTask(kept.Request, kept.Argument, kept.Settings, kept.Queue, kept.Key, TaskOrigin::User))
        Link.Browser.ShowQueuedForProbe(kept.Request.BrowserRowKey);
}

void TaskDispatcher::RequeueTask(int runningRow)
{
    Grid& running = Tasks.Running();
    if (runningRow <= 0 || runningRow > running.RowCount())
        return;
    const QString taskKey = running.CellText(runningRow, TWCRC).value_or(QString());
    const int index = static_cast<int>(CellNumber(running, running.RowKey(runningRow), TWID));
    const bool counted = CountedInRun(running, runningRow, TWRun);
    if (!Tasks.WaitFirst(runningRow))
        return;

    // The call has ended (its completion was delivered), so the worker is free again.
    if (WorkerPool::Slot* slot = Pool.SlotOf(index);
        slot && slot->Control
        && (slot->Control->Status() == AsyncControl::asStatusIdle
            || slot->Control->Status() == AsyncControl::asStatusClosed)) {
        Pool.Free().Add(index);
        slot->RunningCallId = 0;
    }
    Tasks.MarkNotRunning(taskKey);
    const QString group = running.CellText(runningRow, TWCase).value_or(QString());
    // It waits again: the group counts it as waiting, not as started, so the next start of it
    // does not count it twice.
    if (counted && running.CellText(runningRow, TWSub).value_or(QString()) == ProbeDev
        && GroupTable.AddTo(group, ScanGroupTable::Count::ScansQueued, 1))
        GroupTable.AddTo(group, ScanGroupTable::Count::ScansStarted, -1);
    Tasks.RemoveRunning(runningRow);
    // The task no longer runs on a thread of its group.
    if (!group.isEmpty())
        SourceTallies.ThreadRequeued(group);
    Pool.PaintCell(index, EngineLook::WorkerFree);
}

void TaskDispatcher::ClearQueueGroup(const QString& parentKey, const QString& status)
{
    Grid& grid = Tasks.Waiting();
    Grid& running = Tasks.Running();
    const bool suspended = grid.BeginUpdateCount() == 0;
    if (suspended)
        grid.BeginUpdate();

    QSet<QString> groups;
    // The device rows and map cells of the probes dropped here.
    struct Dropped {
        QString BrowserKey;
        QString Group;
        QString Target;
        DeviceRows::SweepFind Found = DeviceRows::SweepFind::Nothing;
    };
    QList<Dropped> dropped;
    // A request kept for the end of a probe is one of the queue's too: it goes with the rest.
    std::erase_if(KeptRequests, [&](const auto& kept) { return QueueName(kept.second.Queue) == parentKey; });
    const int parent = grid.RowIndex(parentKey);
    if (parent > 0) {
        for (int n = grid.RowChildCount(parent); n >= 1; --n) {
            const int child = grid.RowChild(parent, n);
            const QString taskKey = grid.CellText(child, TQCRC).value_or(QString());
            Tasks.MarkNotRunning(taskKey);
            Tasks.ForgetFailures(taskKey);
            // A waiting probe that will never run leaves its group's count of waiting tasks, and
            // the run's. One whose group an abort took first stays in the run's total.
            const QString group = grid.CellText(child, TQCase).value_or(QString());
            const bool probe = grid.CellText(child, TQSub).value_or(QString()) == ProbeDev;
            if (probe && CountedInRun(grid, child, TQRun)
                && GroupTable.AddTo(group, ScanGroupTable::Count::ScansQueued, -1))
                Run.CountTasksQueued(-1);
            if (probe) {
                groups.insert(group);
                dropped.append({grid.CellText(child, TQNBKey).value_or(QString()), group,
                                grid.CellText(child, TQTarget).value_or(QString()),
                                SweepFindOf(grid.CellValue(child, TQArgs).value_or(Value()))});
            }
            Tasks.RemoveWaiting(child);
        }
    }

    NetBrowser& browser = Link.Browser;
    const bool browserSuspended = !browser.InUpdate() && (!dropped.isEmpty() || !status.isEmpty());
    if (browserSuspended)
        browser.BeginUpdate();
    // A dropped probe will never run, whoever dropped it: its row shows its end as an aborted
    // one does rather than wait for good. Only rows that are still there: a clear of the group's
    // rows may have taken them first.
    QSet<QString> shownGroups;
    for (const Dropped& probe : dropped) {
        if (!browser.HasRow(probe.BrowserKey))
            continue;
        browser.ShowProbeDropped(probe.BrowserKey, probe.Found);
        shownGroups.insert(probe.Group);
        if (probe.Group == Run.IPMapGroup())
            if (const int host = IP_Addresses::LastOctetOf(probe.Target); host > 0)
                Peers.Sweep->ShowIPMapHostDropped(host);
    }
    // A row may have become, or stopped being, one of a host that does not answer pings: the
    // group's count says so, in the browser and in the sources tree, as after a finished probe.
    for (const QString& group : shownGroups)
        SourceTallies.SetHidden(group, browser.RecountUnpingable(group));
    if (!status.isEmpty()) {
        for (int row = 1; row <= running.RowCount(); ++row) {
            const int index = static_cast<int>(CellNumber(running, running.RowKey(row), TWID));
            if (index <= 0 || Pool.Tag(index) == WorkerPool::AbortTag)
                continue;
            const QString browserKey = running.CellText(row, TWNBKey).value_or(QString());
            browser.MarkAborting(browserKey, status);
        }
    }
    if (browserSuspended)
        browser.EndUpdate();

    if (suspended)
        grid.EndUpdate();
    for (const QString& group : groups)
        CompleteGroupIfDone(group);
    if (!groups.isEmpty())
        Run.DecideRefreshCommands();
}

void TaskDispatcher::QueueScanGroup(const QString& group)
{
    // The end of an abort clears every group: one queued meanwhile would be lost unseen.
    if (Run.AbortRequested())
        return;
    // Only a /24 can be swept; any other text (the browser's folder row, an address) would wait
    // for a sweep that never starts and hold the run for good.
    if (!ScanSources::IsGroupPrefix(group)) {
        Link.Log.AddListGridInfo(QStringLiteral("\"%1\" names no /24 network; it is not scanned.").arg(group), false,
                                 false);
        return;
    }
    SourceTallies.ShowGroupQueued(group);
    if (Link.Browser.ShowGroupQueued(group))
        ScanStatusFitDue = true;
    if (GroupTable.Add(group)) {
        Run.CountIPsQueued(254);
        // Its sweep waits to begin.
        Run.DecideRefreshCommands();
    }
}

void TaskDispatcher::RefreshScanGroup(const QString& group, bool clearRows)
{
    if (!IP_Addresses::IsValidIP(group + QStringLiteral("1")))
        return;
    // An abort refuses every new sweep: the refresh would only clear the rows and sweep nothing.
    if (Run.AbortRequested())
        return;
    // Only a queued group counts its probes and completes, and only queued groups start and end a
    // run. A group refreshed after its run ended (or never scanned) has no row any more, so its
    // sweep's probes would run outside any group and leave it "Scanning" for good.
    if (!GroupTable.Has(group))
        QueueScanGroup(group);
    if (clearRows)
        Link.Browser.RemoveGroupDevices(group);
    Run.NoteSweptGroup(group);

    SourceTallies.ClearHidden(group);
    SourceTallies.ClearSwept(group);
    SourceTallies.FitColumns();

    // The sweep's task shows the number of addresses it covers where a probe keeps its record.
    QueueTask({AsyncPing, group, QStringLiteral("nothing"), QStringLiteral("256"),
               Run.FirstProbe() ? QStringLiteral("True") : QStringLiteral("False"), std::nullopt},
              Value(std::int32_t{256}), TaskSettingsUse::Program, ScanQueue::HighPri, QString(), TaskOrigin::Scan);
    GroupTable.SetMark(group, ScanGroupTable::Mark::PingQueued, true);
    Run.DecideRefreshCommands();
}

void TaskDispatcher::EraseQueues()
{
    for (const QString& queue : Queues)
        ClearQueueGroup(queue);
}

void TaskDispatcher::DropWaiting(ScanQueue queue, const QString& status)
{
    ClearQueueGroup(QueueName(queue), status);
}
