// Handing one queued task to a worker (`StartThread`).

#include "engine/TaskDispatcher.h"

#include "browser/NetBrowser.h"
#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "core/IP_Addresses.h"
#include "core/OleDate.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/RunControl.h"
#include "engine/ScanGroupTable.h"
#include "engine/ScanSources.h"
#include "engine/TaskQueue.h"
#include "engine/WorkerPool.h"
#include "core/ProgramState.h"
#include "engine/PingSweepLink.h"
#include "platform/worker/WorkerRegistry.h"
#include "engine/TaskSettings.h"
#include "platform/worker/AsyncControl.h"

using namespace EngineTables;

namespace {


// Marks the dispatch as running for the event handlers, and never lets it run inside itself.
class DispatchGuard {
public:
    explicit DispatchGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~DispatchGuard() { Flag = false; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    bool& Flag;
};

QString Text(const Grid& grid, int row, const QString& col)
{
    return grid.CellText(row, col).value_or(QString());
}

} // namespace

TaskDispatcher::TaskDispatcher(const EngineParts& parts, ScanSources& sourceTallies, RunControl& run)
    : Link(parts.Link), Peers(parts.Peers), Pool(parts.Pool), GroupTable(parts.Groups), Tasks(parts.Tasks),
      SourceTallies(sourceTallies), Run(run)
{
}

void TaskDispatcher::StartThread(ScanQueue queueId)
{
    const QString& queue = QueueName(queueId);
    Grid& waiting = Tasks.Waiting();
    Grid& running = Tasks.Running();
    // A handler that runs while a worker is being made or called must not start a second dispatch
    // of the same head task.
    if (InStartThread)
        return;
    // A program built without a scanner has nothing to run a task on: tasks stay queued.
    if (!WorkerRegistry::IsRegistered(WorkerPool::ScannerProgID))
        return;
    DispatchGuard guard(InStartThread);

    Run.ToggleDispatchLight();

    const int header = waiting.RowIndex(queue);
    int row = 0;
    if (queueId == ScanQueue::HighPri) {
        row = FirstStartableHighPri();
    } else if (header > 0) {
        row = waiting.RowChild(header, 1);
    }
    if (row <= 0)
        return;

    QString taskKey = waiting.RowKey(row);
    if (taskKey.isEmpty()) {
        if (!Run.AnySweepRunning()) {
            RemoveMalformedRow(row, QStringLiteral("it has no key"));
            return;
        }
        taskKey = ProbeDev + Text(waiting, row, TQCase) + Text(waiting, row, TQTarget);
        if (!waiting.SetRowKey(row, taskKey)) {
            RemoveMalformedRow(row, QStringLiteral("its key is taken"));
            return;
        }
    }

    const QString kind = Text(waiting, row, TQSub);
    if (kind == AsyncPing) {
        StartAsyncPing(row);
        return;
    }
    if (kind != ProbeDev) {
        RemoveMalformedRow(row, QStringLiteral("no worker runs tasks of kind \"%1\"").arg(kind));
        return;
    }
    const QString group = Text(waiting, row, TQCase);
    const QString target = Text(waiting, row, TQTarget);
    const QString browserKey = Text(waiting, row, TQNBKey);
    if (target.isEmpty() || browserKey.isEmpty()) {
        RemoveMalformedRow(row, QStringLiteral("it has no target or no device row key"));
        return;
    }
    // The abort empties the queues itself.
    if (Run.AbortRequested())
        return;

    bool loaded = false;
    const int index = Pool.Take(loaded, Run.GlobalThreadLimit());
    if (index <= 0)
        return;
    if (!Pool.EnsureCreated(index)) {
        DispatchFailed(taskKey, index, loaded, QStringLiteral("the scanner could not be created"));
        return;
    }
    WorkerPool::Slot& slot = *Pool.SlotOf(index);
    if (!loaded)
        slot.Tag.clear();

    // The running row comes first: a task that cannot be recorded is not started.
    const QString indexKey = QString::number(index);
    const int runningHeader = running.RowIndex(queue);
    const int twRow = running.RowIndex(indexKey) == 0 ? Tasks.AddRunning(runningHeader, indexKey, kind, group) : 0;
    if (twRow == 0) {
        DispatchFailed(taskKey, index, loaded, QStringLiteral("its running row could not be added"));
        return;
    }
    const Value record = waiting.CellValue(row, TQArgs).value_or(Value());
    const Value tag = waiting.RowTag(row).value_or(Value());
    const bool counted = CountedInRun(waiting, row, TQRun);
    running.SetCellValue(twRow, TWArgs, record);
    running.SetCellValue(twRow, TWID, Value(std::int32_t{index}));
    running.SetCellValue(twRow, TWTarget, Value(target));
    running.SetCellValue(twRow, TWNBKey, Value(browserKey));
    running.SetCellValue(twRow, TWMastKey, waiting.CellValue(row, TQMastKey).value_or(Value()));
    running.SetCellValue(twRow, TWCRC, Value(taskKey));
    running.SetCellValue(twRow, TWStart, Value(OleDate::Now()));
    if (counted)
        running.SetCellValue(twRow, TWRun, Value(std::int32_t{Run.RunNumber()}));
    running.SetRowTag(twRow, tag);
    Tasks.MarkRunning(taskKey);

    const int deviceRow = Link.Browser.RowOf(browserKey);
    const QString sMastKey = deviceRow > 0 ? browserKey : QString();

    // The scanner takes the task's values on its own thread right before the probe: the UI thread
    // never waits for a worker. A scanner that refuses them fails the call, which the watch retries.
    const Value settings = SettingsSnapshot(tag);
    const ProbeRequest request{ProbeDev, group, target, browserKey, sMastKey, RecordIn(record)};
    const ProbeProtocol::ProbeStart start{index, loaded, LocalIPList(), settings, Run.FirstProbe()};
    const AsyncControl::PreparedCall define{ProbeProtocol::DefineValues, ProbeProtocol::DefineValuesArgs(request, start)};
    WorkerArgs begin = ProbeProtocol::ProbeDevArgs(request, start);
    std::uint64_t callId = 0;
    const WorkerCallResult result =
        slot.Control->AsyncCall(ProbeProtocol::Begin(ProbeDev), begin, &callId, &define);
    if (result.Ok)
        Run.FirstProbeSent();
    if (!result.Ok) {
        Tasks.RemoveRunning(twRow);
        Tasks.MarkNotRunning(taskKey);
        DispatchFailed(taskKey, index, loaded,
                       QStringLiteral("the scanner refused it (%1: %2)").arg(result.Code).arg(result.Description));
        return;
    }
    slot.RunningCallId = callId;
    slot.StartedAt = Clock::Current().NowMs();
    slot.AbortPostedAt = 0;

    if (deviceRow > 0)
        Link.Browser.ShowWorkerStarted(deviceRow, index, Value(OleDate::Now()));

    // The group's started-task counters in the sources tree.
    SourceTallies.ProbeStarted(group, CountsAsPingable(record));
    if (counted) {
        GroupTable.AddTo(group, ScanGroupTable::Count::ScansStarted, 1);
        GroupTable.AddTo(group, ScanGroupTable::Count::ScansQueued, -1);
    }
    // A group's completion or the run's end writes its row back; a probe outside any run (one
    // device added after it) has neither, so it leaves the row as it is.
    if ((Run.ScanRunning() || GroupTable.Has(group)) && Link.Browser.ShowGroupScanning(group, target))
        ScanStatusFitDue = true;
    SourceTallies.ThreadStarted(group);

    Pool.PaintCell(index, EngineLook::WorkerBusy);
    if (group == Run.IPMapGroup())
        Peers.Sweep->MarkIPMapHost(IP_Addresses::LastOctetOf(target), true);
    Tasks.RemoveWaiting(row);
}

int TaskDispatcher::FirstStartableHighPri() const
{
    const Grid& waiting = Tasks.Waiting();
    // A sweep of a group waits while the discovery worker sweeps another; probes behind it go on.
    const int header = waiting.RowIndex(HighPri);
    const bool discoveryBusy = Pool.Discovery().Active;
    for (int n = 1; n <= waiting.RowChildCount(header); ++n) {
        const int row = waiting.RowChild(header, n);
        if (discoveryBusy && Text(waiting, row, TQSub) == AsyncPing)
            continue;
        return row;
    }
    return 0;
}

void TaskDispatcher::RemoveMalformedRow(int row, const QString& why)
{
    Grid& waiting = Tasks.Waiting();
    Link.Log.AddListGridInfo(QStringLiteral("Dropped the queued task \"%1\" for %2: %3.")
                                 .arg(waiting.RowKey(row), Text(waiting, row, TQTarget), why),
                             false, false);
    Tasks.ForgetFailures(waiting.RowKey(row));
    const QString group = Text(waiting, row, TQCase);
    const bool probe = Text(waiting, row, TQSub) == ProbeDev;
    const bool counted = CountedInRun(waiting, row, TQRun);
    Tasks.RemoveWaiting(row);
    if (probe && counted && GroupTable.AddTo(group, ScanGroupTable::Count::ScansQueued, -1))
        Run.CountTasksQueued(-1);
    if (probe) {
        CompleteGroupIfDone(group);
        Run.DecideRefreshCommands();
    }
}

void TaskDispatcher::DispatchFailed(const QString& taskKey, int index, bool loaded, const QString& why)
{
    Grid& waiting = Tasks.Waiting();
    // The worker goes back: a new one that never came up is unloaded, one whose scanner refused
    // the task is closed so a fresh scanner takes the next.
    Pool.ReturnUnstarted(index, loaded);
    const int failures = Tasks.CountFailure(taskKey);
    Link.Log.AddListGridInfo(QStringLiteral("Could not start the task \"%1\" (attempt %2 of %3): %4.")
                                 .arg(taskKey)
                                 .arg(failures)
                                 .arg(TaskAttempts)
                                 .arg(why),
                             false, false);
    if (failures < TaskAttempts)
        return;
    // Given up: the task leaves its queue and counts as failed in its group.
    const int row = waiting.RowIndex(taskKey);
    if (row <= 0)
        return;
    const QString group = Text(waiting, row, TQCase);
    const QString browserKey = Text(waiting, row, TQNBKey);
    const bool probe = Text(waiting, row, TQSub) == ProbeDev;
    const bool counted = CountedInRun(waiting, row, TQRun);
    Tasks.ForgetFailures(taskKey);
    Tasks.RemoveWaiting(row);
    MarkTaskFailed(browserKey);
    if (probe && counted && GroupTable.Has(group)) {
        // It counts as started and failed, so the group's counts still add up.
        GroupTable.AddTo(group, ScanGroupTable::Count::ScansQueued, -1);
        GroupTable.AddTo(group, ScanGroupTable::Count::ScansStarted, 1);
        GroupTable.AddTo(group, ScanGroupTable::Count::ScansFailed, 1);
        Run.CountTaskFailed();
    }
    if (probe) {
        CompleteGroupIfDone(group);
        Run.DecideRefreshCommands();
    }
}

bool TaskDispatcher::CountedInRun(const Grid& table, int row, const QString& runCol) const
{
    const std::optional<Value> run = table.CellValue(row, runCol);
    return run && run->TryInt32() == Run.RunNumber();
}

Value TaskDispatcher::SettingsSnapshot(const Value& rowTag) const
{
    if (rowTag.IsBoolean() && rowTag.ToText() == QStringLiteral("True"))
        return Value(ObjectRef::Of(TaskSettings::Snapshot(Link.Program.SettingsColPrv)));
    return Value(ObjectRef::Of(std::make_shared<KeyedCollection>()));
}

bool TaskDispatcher::StartAsyncPing(int taskRow)
{
    Grid& waiting = Tasks.Waiting();
    const QString taskKey = waiting.RowKey(taskRow);
    const QString group = Text(waiting, taskRow, TQCase);
    if (group.isEmpty()) {
        RemoveMalformedRow(taskRow, QStringLiteral("it names no group"));
        return false;
    }
    if (Run.AbortRequested())
        return false;
    AsyncControl* worker = Pool.ReadyDiscoveryWorker();
    std::uint64_t callId = 0;
    WorkerCallResult result = WorkerCallResult::Failed(429, QStringLiteral("ScanEngine"),
                                                       QStringLiteral("the discovery worker is not available"));
    if (worker) {
        const ProbeRequest request{AsyncPing, group, Text(waiting, taskRow, TQTarget), Text(waiting, taskRow, TQNBKey),
                                   Text(waiting, taskRow, TQMastKey), std::nullopt};
        WorkerArgs args =
            ProbeProtocol::AsyncPingArgs(request, SettingsSnapshot(waiting.RowTag(taskRow).value_or(Value())));
        result = worker->AsyncCall(ProbeProtocol::Begin(AsyncPing), args, &callId);
    }
    Tasks.RemoveWaiting(taskRow);
    if (!result.Ok) {
        // The group is swept by the program itself instead: the rotation starts its local sweep.
        Link.Log.AddListGridInfo(QStringLiteral("The scanner's sweep of %1 could not start (%2); sweeping it here.")
                                     .arg(group, result.Description),
                                 false, false);
        GroupTable.SetMark(group, ScanGroupTable::Mark::PingQueued, std::nullopt);
        return false;
    }
    Pool.Discovery() = WorkerPool::DiscoveryCall{true, callId, group, taskKey, Clock::Current().NowMs(), 0};
    Tasks.MarkRunning(taskKey);
    Run.NoteDiscovery(Pool.Discovery().StartedAt);
    // The sweep's counters live in its legend beside its map, which this starts again.
    Peers.Sweep->ScannerSweepStarting();
    return true;
}

QString TaskDispatcher::LocalIPList() const
{
    QString list;
    for (const QString& address : Link.Program.LocalAddresses)
        list += address + u',';
    return list;
}

bool TaskDispatcher::CountsAsPingable(const Value& recordCell)
{
    const std::optional<DiscoveryRecord> record = RecordIn(recordCell);
    return record && record->Pingable;
}

DeviceRows::SweepFind TaskDispatcher::SweepFindOf(const Value& recordCell)
{
    using DeviceRows::SweepFind;
    const std::optional<DiscoveryRecord> record = RecordIn(recordCell);
    if (!record)
        return SweepFind::Nothing;
    if (record->Pingable)
        return SweepFind::PingAnswer;
    return record->Found && record->MAC ? SweepFind::NeighbourEntry : SweepFind::Nothing;
}
