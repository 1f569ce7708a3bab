/*
 * Sets up the two task grids and keeps the running-task key set and the per-task failure counts,
 * which are keyed by the case-folded task key.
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

bool TaskQueue::Holds(const QString& taskKey) const
{
    return RunningTaskKeys.Exists(taskKey) || WaitingTasks.RowIndex(taskKey) > 0;
}

void TaskQueue::MarkRunning(const QString& taskKey)
{
    RunningTaskKeys.Add(Value(taskKey), taskKey);
}

void TaskQueue::MarkNotRunning(const QString& taskKey)
{
    RunningTaskKeys.Remove(taskKey);
}

int TaskQueue::CountFailure(const QString& taskKey)
{
    // An unseen key starts at 0 under operator[], so its first failure returns 1.
    return ++Failures[taskKey.toCaseFolded()];
}

void TaskQueue::ForgetFailures(const QString& taskKey)
{
    // Removing a key that has no count leaves the hash unchanged.
    Failures.remove(taskKey.toCaseFolded());
}
