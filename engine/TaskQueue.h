#pragma once
// The engine's task tables: the waiting tasks and the running tasks, each under the header row of
// its queue, the keys of the running tasks and the failed attempts of tasks not yet given up. The
// engine decides what moves where; this class keeps the tables and answers what they hold.
//
// Task rows are added and removed only through the operations below, never through the tables'
// own AddRow and RemoveRow, and a row's kind and network cells are written only by them: the
// count of each network's probes follows every row that comes and goes, so asking whether a
// network still has a probe costs the same however long the queues are.

#include "platform/grid/Grid.h"
#include "platform/grid/GridKey.h"

#include <QHash>
#include <QSet>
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

    // A task of `kind` for the network `group` waits last under the queue header row `queueHeader`
    // (its other cells are the caller's to write); its row, or 0 when the header is missing or the
    // key is taken.
    int AddWaiting(int queueHeader, const QString& taskKey, const QString& kind, const QString& group);
    // The same for a task that starts running, its row keyed by its worker.
    int AddRunning(int queueHeader, const QString& workerKey, const QString& kind, const QString& group);
    // The task leaves its table; false for no such row.
    bool RemoveWaiting(int row);
    bool RemoveRunning(int row);
    // The running task at `runningRow` waits again, first in its queue, unless a copy of it waits
    // already; false when it could not be queued. Its running row stays.
    bool WaitFirst(int runningRow);

    // Whether the task waits or runs (the discovery worker's sweep included).
    bool Holds(const QString& taskKey) const;
    struct ProbeCount {
        int Waiting = 0;
        int Running = 0;
    };
    // How many probes of the network wait and run, whether a run counted them or not.
    ProbeCount ProbesOf(const QString& group) const { return Probes.value(group); }
    // Whether a probe of the group waits or runs.
    bool HoldsProbeOf(const QString& group) const { return Probes.contains(group); }
    void MarkRunning(const QString& taskKey);
    void MarkNotRunning(const QString& taskKey);

    // One more failed attempt of the task: how many it has had now.
    int CountFailure(const QString& taskKey);
    // The task left the queues (done, given up or erased): its attempts no longer count.
    void ForgetFailures(const QString& taskKey);

private:
    friend class EngineTestAccess;

    // The keys of the running tasks, compared ignoring case as the tables compare their row keys.
    // A set: a task that ends takes its key out wherever it stands among the others, at no cost
    // to them, and no key is folded into a copy.
    class KeySet {
    public:
        void Add(const QString& key);
        void Remove(const QString& key);
        bool Exists(const QString& key) const;
        int Count() const { return static_cast<int>(Keys.size()); }

    private:
        QSet<GridKey> Keys;
    };

    // Adds a task row to `table` (waiting or running) with its kind and network, counted.
    int AddTask(Grid& table, int queueHeader, const QString& key, const QString& kind, const QString& group);
    // Counts a task of `kind` for `group` in the probes of `table` (delta +1) or out (-1), when it
    // is a probe.
    void CountProbe(const Grid& table, const QString& kind, const QString& group, int delta);
    // The same for the task on `row`, as its kind and network cells read now.
    void CountProbeAt(const Grid& table, int row, int delta);

    Grid WaitingTasks;
    Grid RunningTasks;
    // The probes in each table by network, as their rows' cells read (exact text); a network
    // with none has no entry.
    QHash<QString, ProbeCount> Probes;
    KeySet RunningTaskKeys;
    // Failed attempts by task key, folded: keys differ in case between the tables and the scanner.
    QHash<QString, int> Failures;
};
