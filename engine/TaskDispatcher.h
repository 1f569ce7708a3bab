#pragma once
// The task dispatcher: the life of a task from its queueing to its end. It queues tasks and scan
// groups, hands the head task of a queue to a worker, takes the worker's completion or error,
// watches running calls (hung ones are aborted, then left behind), gives tasks back or up, and
// completes a scan group once nothing of it is left. The tables it works on are the task queue's
// and the scan group table's; the run's counts and switches are the run control's, told and asked
// through its typed calls.

#include "browser/DeviceRows.h"
#include "core/Value.h"
#include "engine/EngineLinks.h"
#include "engine/ScanQueue.h"
#include "engine/TaskWork.h"
#include "scanner/ProbeProtocol.h"

#include <QString>
#include <cstdint>
#include <map>
#include <utility>

class RunControl;
class ScanGroupTable;
class ScanSources;
class TaskQueue;
class WorkerPool;

class TaskDispatcher final : public TaskWork {
public:
    // A task whose worker failed is tried this many times in all before it counts as failed.
    static constexpr int TaskAttempts = 3;
    // Whether a task whose record cell (TQArgs, TWArgs) holds this counts as pingable in the
    // sources tree while it runs (else as detecting); its start and its end read it alike.
    static bool CountsAsPingable(const Value& recordCell);
    // What the sweep that queued a task heard of its host, as its record cell says: a host it
    // found without an answer, but with a hardware address, was only in the neighbour table.
    static DeviceRows::SweepFind SweepFindOf(const Value& recordCell);

    // The sources tree's counts follow the tasks; the run control hears of them.
    TaskDispatcher(const EngineParts& parts, ScanSources& sourceTallies, RunControl& run);

    // ---- Queueing ----
    // True when a task for the request waits afterwards (this one or one queued before).
    bool AddTask(const ProbeRequest& request, TaskSettingsUse settings, ScanQueue queue, const QString& key,
                 TaskOrigin origin = TaskOrigin::Scan);
    void QueueScanGroup(const QString& group);
    void RefreshScanGroup(const QString& group, bool clearRows);
    // Every queue emptied.
    void EraseQueues();

    // ---- Dispatch and completion ----
    void StartThread(ScanQueue queue);
    void Worker_OnFinish(int index, const QString& name, std::uint64_t callId);
    void Worker_OnError(int index, const QString& name, int errorCode, const QString& errorSource,
                        const QString& errorDescription, std::uint64_t callId);
    void DWorker_OnFinish(std::uint64_t callId);
    // The call of a worker left behind ended after all: a probe whose record got stored has its
    // row say so again.
    void LeftBehind_OnFinish(int index, const QString& name, std::uint64_t callId, const WorkerArgs& args);

    // ---- TaskWork ----
    void CheckNextRunningTask() override;
    void CheckHungDiscovery() override;
    void StartNext(ScanQueue queue) override { StartThread(queue); }
    bool HighPriStartable() const override { return FirstStartableHighPri() > 0; }
    void DropWaiting(ScanQueue queue, const QString& status) override;
    bool GroupHasWork(const QString& group) const override;
    void CompleteGroupIfDone(const QString& group) override;
    void CompleteGroupsIfDone() override;
    void DiscoveryTakenIn() override;
    bool TakeScanStatusFit() override;

private:
    friend class EngineTestAccess;

    // A request the user made for an address whose probe an abort was stopping: it is queued once
    // that probe has ended, so the address is probed again after the abort.
    struct KeptRequest {
        ProbeRequest Request;
        Value Argument;
        TaskSettingsUse Settings = TaskSettingsUse::None;
        ScanQueue Queue = ScanQueue::LiveScans;
        QString Key;
    };

    // Queueing: AddTask with the value the task's TQArgs cell holds.
    bool QueueTask(const ProbeRequest& request, const Value& argument, TaskSettingsUse settings, ScanQueue queue,
                   const QString& key, TaskOrigin origin);
    // The probe that held `taskKey` has ended: a request kept for it is queued now, its row marked.
    void QueueKeptRequest(const QString& taskKey);
    void RequeueTask(int runningRow);
    // Drops the waiting tasks of the queue `parentKey`; every dropped probe's row says it was
    // aborted. With `status` (an abort's mark), every running probe's device row shows it.
    void ClearQueueGroup(const QString& parentKey, const QString& status = QString());

    // Whether the open run counted the task on `row` when it was queued (its `runCol`, TQRun or
    // TWRun, holds the run's number): only then do its group's counts and the run's follow it.
    bool CountedInRun(const Grid& table, int row, const QString& runCol) const;

    // Dispatch.
    void DispatchFailed(const QString& taskKey, int index, bool loaded, const QString& why);
    bool StartAsyncPing(int taskRow);
    int FirstStartableHighPri() const;
    void RemoveMalformedRow(int row, const QString& why);
    Value SettingsSnapshot(const Value& rowTag) const;
    QString LocalIPList() const;

    // Completion and reclaim.
    void ReclaimThread(int index, const QString& target, bool failed = false);
    void CheckHungCall(int index, int row);
    // The device row of a task that failed for good says so and no longer reads as checking.
    void MarkTaskFailed(const QString& browserKey);
    void EndDiscoveryCall(bool failed);

    // Group completion.
    bool GroupDiscoveryEnded(const QString& group) const;
    void CompleteGroup(const QString& group);

    EngineLinks Link;
    const EnginePeers& Peers;
    WorkerPool& Pool;
    ScanGroupTable& GroupTable;
    TaskQueue& Tasks;
    ScanSources& SourceTallies;
    RunControl& Run;
    // A handler that runs while a worker is being made or called must not start a second dispatch.
    bool InStartThread = false;
    int ThreadCheckCursor = 1;
    // The device rows of the probes whose workers were left behind, by worker and call.
    std::map<std::pair<int, std::uint64_t>, QString> LeftBehindRows;
    // The user's requests that wait for the probe holding their task key to end, by that key.
    std::map<QString, KeptRequest> KeptRequests;
    // The browser's scan status column is fitted once a second at most, not at every write: a
    // fit measures every group row.
    bool ScanStatusFitDue = false;
};
