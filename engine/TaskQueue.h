#pragma once
// The engine's task tables: the waiting tasks and the running tasks, each under the header row of
// its queue, the keys of the running tasks and the failed attempts of tasks not yet given up. The
// engine decides what moves where; this class keeps the tables and answers what they hold.

#include "core/KeyedCollection.h"
#include "platform/grid/Grid.h"

#include <QHash>
#include <QString>

class TaskQueue {
public:
    TaskQueue();

    // Gives the two tables their columns and queue header rows.
    void CreateTables(bool developerMode);

    Grid& Waiting() { return WaitingTasks; }
    const Grid& Waiting() const { return WaitingTasks; }
    Grid& Running() { return RunningTasks; }
    const Grid& Running() const { return RunningTasks; }

    // The running task at `runningRow` waits again, first in its queue, unless a copy of it waits
    // already; false when it could not be queued. Its running row stays.
    bool WaitFirst(int runningRow);

    // Whether the task waits or runs (the discovery worker's sweep included).
    bool Holds(const QString& taskKey) const;
    // Whether a probe of the group waits or runs.
    bool HoldsProbeOf(const QString& group) const;
    void MarkRunning(const QString& taskKey);
    void MarkNotRunning(const QString& taskKey);

    // One more failed attempt of the task: how many it has had now.
    int CountFailure(const QString& taskKey);
    // The task left the queues (done, given up or erased): its attempts no longer count.
    void ForgetFailures(const QString& taskKey);

private:
    friend class EngineTestAccess;

    Grid WaitingTasks;
    Grid RunningTasks;
    KeyedCollection RunningTaskKeys;
    // Failed attempts by task key, folded: keys differ in case between the tables and the scanner.
    QHash<QString, int> Failures;
};
