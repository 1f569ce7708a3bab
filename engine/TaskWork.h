#pragma once
// What the run control asks of the task work at its steps of the master timer tick: checking the
// running tasks, starting the next task of a queue, dropping what waits, and completing groups.
// The task dispatcher implements it.

#include "engine/ScanQueue.h"

#include <QString>

class TaskWork {
public:
    virtual ~TaskWork() = default;

    // One running task looked at (the cursor moves on each time), and the scanner's own sweep.
    virtual void CheckNextRunningTask() = 0;
    virtual void CheckHungDiscovery() = 0;
    // Starts the head task of the queue on a worker, when one can be had.
    virtual void StartNext(ScanQueue queue) = 0;
    // A high-priority task can start now.
    virtual bool HighPriStartable() const = 0;
    // Every waiting task of the queue is dropped, its device row showing that its probe was
    // aborted; with `status`, the device rows of the running tasks say it.
    virtual void DropWaiting(ScanQueue queue, const QString& status) = 0;
    // The group has tasks queued or running.
    virtual bool GroupHasWork(const QString& group) const = 0;
    // A group with nothing left to do completes now; the second form looks at every group.
    virtual void CompleteGroupIfDone(const QString& group) = 0;
    virtual void CompleteGroupsIfDone() = 0;
    // Every row of the scanner's sweep has been taken in: groups left with nothing to do complete,
    // and the sweep's end gives the refresh commands back if it had to wait for its rows.
    virtual void DiscoveryTakenIn() = 0;
    // The browser's scan status column was written since the last fit: true once, then false.
    virtual bool TakeScanStatusFit() = 0;
};
