/*
 * Keeps the waiting and running task tables together with three side records: how many probe rows
 * each network has in each table, the keys of running tasks, and a failure count per task. Each
 * way a row enters or leaves goes through AddTask, RemoveWaiting, RemoveRunning or WaitFirst.
 * These adjust the probe tally from the row's kind and network cells, so HoldsProbeOf is one hash
 * lookup. WaitFirst copies a running row back into the waiting table, ahead of the other tasks in
 * its queue. Failure counts are keyed by the case-folded task key.
 */
#include "engine/TaskQueue.h"

#include "engine/EngineTables.h"

TaskQueue::TaskQueue()
{
    WaitingTasks.setObjectName(QStringLiteral("TQGrid"));
    RunningTasks.setObjectName(QStringLiteral("TWGrid"));
}

void TaskQueue::CreateTables(bool developerMode)
{
    EngineTables::InitTQGrid(WaitingTasks);
    EngineTables::InitTWGrid(RunningTasks, developerMode);
}

int TaskQueue::AddWaiting(int queueHeader, const QString& taskKey, const QString& kind, const QString& group)
{
    return AddTask(WaitingTasks, queueHeader, taskKey, kind, group);
}

int TaskQueue::AddRunning(int queueHeader, const QString& workerKey, const QString& kind, const QString& group)
{
    return AddTask(RunningTasks, queueHeader, workerKey, kind, group);
}

bool TaskQueue::RemoveWaiting(int row)
{
    // The row is counted out before it is removed, while its kind and network cells can still be
    // read; removing it first would leave the network's tally too high and HoldsProbeOf true for
    // good.
    CountProbeAt(WaitingTasks, row, -1);
    return WaitingTasks.RemoveRow(row);
}

bool TaskQueue::RemoveRunning(int row)
{
    CountProbeAt(RunningTasks, row, -1);
    return RunningTasks.RemoveRow(row);
}

int TaskQueue::AddTask(Grid& table, int queueHeader, const QString& key, const QString& kind, const QString& group)
{
    // The table is told apart by its address, so only WaitingTasks itself gets the TQ columns and
    // any other grid is treated as the running one.
    const bool waiting = &table == &WaitingTasks;
    // With no header row, AddRow is not asked; a 0 from either path returns before any cell is
    // written or anything is counted.
    const int row = queueHeader > 0 ? table.AddRow(key, queueHeader) : 0;
    if (row == 0)
        return 0;
    table.SetCellValue(row, waiting ? EngineTables::TQSub : EngineTables::TWSub, Value(kind));
    // A waiting task of no network has no network cell, as its copy has when it waits again.
    if (!waiting || !group.isEmpty())
        table.SetCellValue(row, waiting ? EngineTables::TQCase : EngineTables::TWCase, Value(group));
    // The cells read as the texts they were given.
    CountProbe(table, kind, group, 1);
    return row;
}

void TaskQueue::CountProbe(const Grid& table, const QString& kind, const QString& group, int delta)
{
    if (kind != EngineTables::ProbeDev)
        return;
    const bool waiting = &table == &WaitingTasks;
    auto it = Probes.find(group);
    if (it == Probes.end())
        it = Probes.insert(group, ProbeCount{});
    (waiting ? it->Waiting : it->Running) += delta;
    // An entry whose two counts are both back at 0 is erased, so HoldsProbeOf turns false when a
    // network's last probe row leaves both tables. Example: a waiting probe (1,0) that starts
    // running becomes (1,1) on AddRunning, then (0,1) on RemoveWaiting, and the entry stays;
    // RemoveRunning makes (0,0) and it goes.
    if (it->Waiting == 0 && it->Running == 0)
        Probes.erase(it);
}

void TaskQueue::CountProbeAt(const Grid& table, int row, int delta)
{
    using namespace EngineTables;
    const bool waiting = &table == &WaitingTasks;
    // The kind and network are read back from the row; an empty network cell gives an empty group,
    // which matches AddTask writing no network cell for a waiting task of no network.
    const std::optional<QString> kind = table.CellText(row, waiting ? TQSub : TWSub);
    if (kind == ProbeDev)
        CountProbe(table, *kind, table.CellText(row, waiting ? TQCase : TWCase).value_or(QString()), delta);
}

bool TaskQueue::WaitFirst(int runningRow)
{
    using namespace EngineTables;
    const QString taskKey = RunningTasks.CellText(runningRow, TWCRC).value_or(QString());
    // A copy already waiting under the same key counts as success, so a second call queues nothing
    // more.
    if (WaitingTasks.RowIndex(taskKey) != 0)
        return true;
    // The waiting header is found by the running row's parent key, so both tables must key each
    // queue's header row alike.
    const int header = WaitingTasks.RowIndex(RunningTasks.RowKey(RunningTasks.RowParent(runningRow)));
    const int row = header > 0 ? WaitingTasks.AddRow(taskKey, header) : 0;
    if (row == 0)
        return false;
    // Only non-empty cells are copied, so an empty running cell leaves the waiting cell unset.
    const std::pair<const QString*, const QString*> copies[] = {
        {&TWCase, &TQCase}, {&TWMastKey, &TQMastKey}, {&TWNBKey, &TQNBKey}, {&TWSub, &TQSub},
        {&TWTarget, &TQTarget}, {&TWArgs, &TQArgs}, {&TWRun, &TQRun}};
    for (const auto& [from, to] : copies)
        if (std::optional<Value> v = RunningTasks.CellValue(runningRow, *from); v && !v->IsEmpty())
            WaitingTasks.SetCellValue(row, *to, *v);
    WaitingTasks.SetCellValue(row, TQCRC, Value(taskKey));
    WaitingTasks.SetRowTag(row, RunningTasks.RowTag(runningRow).value_or(Value()));
    // Counted only after the kind and network cells are copied, because CountProbeAt reads them.
    CountProbeAt(WaitingTasks, row, 1);
    // First in its queue: it runs before every task that waited there.
    const int first = WaitingTasks.RowChild(header, 1);
    // The new row was added last; when it is already the first child (the queue was empty before)
    // it needs no move.
    if (first > 0 && first != row)
        WaitingTasks.MoveRow(row, first);
    return true;
}

bool TaskQueue::Holds(const QString& taskKey) const
{
    // The running side is checked only through the marked keys, since running rows are keyed by
    // worker.
    return RunningTaskKeys.Exists(taskKey) || WaitingTasks.RowIndex(taskKey) > 0;
}

void TaskQueue::MarkRunning(const QString& taskKey)
{
    RunningTaskKeys.Add(taskKey);
}

void TaskQueue::MarkNotRunning(const QString& taskKey)
{
    RunningTaskKeys.Remove(taskKey);
}

int TaskQueue::CountFailure(const QString& taskKey)
{
    // operator[] starts an unseen key at 0, so the first failure returns 1.
    return ++Failures[taskKey.toCaseFolded()];
}

void TaskQueue::ForgetFailures(const QString& taskKey)
{
    // Most tasks end without a failed attempt: their keys need no folding.
    if (!Failures.isEmpty())
        Failures.remove(taskKey.toCaseFolded());
}

void TaskQueue::KeySet::Add(const QString& key)
{
    // Empty keys are ignored by Add, Remove and Exists alike, so an empty key is never reported
    // present.
    if (!key.isEmpty())
        Keys.insert(GridKey{key});
}

void TaskQueue::KeySet::Remove(const QString& key)
{
    if (!key.isEmpty())
        Keys.remove(GridKey{key});
}

bool TaskQueue::KeySet::Exists(const QString& key) const
{
    return !key.isEmpty() && Keys.contains(GridKey{key});
}
