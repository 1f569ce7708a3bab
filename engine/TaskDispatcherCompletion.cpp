// What happens when a worker's call ends, fails or never ends: completion, error, and the watch.

#include "engine/TaskDispatcher.h"

#include "browser/NetBrowser.h"
#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "core/ProgramState.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/EngineTables.h"
#include "engine/RunControl.h"
#include "engine/ScanGroupTable.h"
#include "engine/TaskQueue.h"
#include "engine/WorkerPool.h"
#include "engine/PingSweepLink.h"
#include "platform/worker/AsyncControl.h"

using namespace EngineTables;

// A completion counts only if its call id is the slot's running call; a zero id never counts,
// since Worker_OnError sets the slot's id to zero once it has flagged the call. For a ProbeDev
// call the worker is asked for its outcome, and the outcome's target replaces the running row's
// target only when it is not empty.
void TaskDispatcher::Worker_OnFinish(int index, const QString& name, std::uint64_t callId)
{
    WorkerPool::Slot* found = Pool.SlotOf(index);
    // A completion that does not end the running call is late: its task was settled already.
    if (!found || callId == 0 || callId != found->RunningCallId)
        return;
    WorkerPool::Slot& slot = *found;
    const QString indexKey = QString::number(index);
    QString target = Tasks.Running().CellText(indexKey, TWTarget).value_or(QString());
    if (name == ProbeDev) {
        WorkerArgs out;
        // If the Finish call fails or its reply reads as no outcome, the target from the running
        // row stands.
        if (slot.Control->AsyncCall(ProbeProtocol::Finish(ProbeDev), out).Ok)
            if (const std::optional<ProbeProtocol::ProbeOutcome> outcome = ProbeProtocol::ReadOutcome(out)) {
                if (!outcome->Target.isEmpty())
                    target = outcome->Target;
            }
    }
    const std::int64_t now = Clock::Current().NowMs();
    Run.NoteReclaim(now);
    // The slot's tag holds the reclaim time in milliseconds, as text.
    slot.Tag = QString::number(now);
    ReclaimThread(index, target);
}

// An error reclaims nothing. It flags the running row and ends the call, and CheckNextRunningTask
// later decides the task's fate once the worker reads as idle or closed.
void TaskDispatcher::Worker_OnError(int index, const QString& name, int errorCode, const QString& errorSource,
                                const QString& errorDescription, std::uint64_t callId)
{
    // An error that arrives while StartThread is making or calling a worker is logged, even if the
    // id check below then drops it as late.
    if (InStartThread)
        Link.Log.AddListGridInfo(
            QStringLiteral("TEngine running OnError! %1 - %2 - Error: %3").arg(index).arg(name).arg(errorCode), false,
            false);
    WorkerPool::Slot* slot = Pool.SlotOf(index);
    if (!slot || callId == 0 || callId != slot->RunningCallId)
        return;
    const QString indexKey = QString::number(index);
    Grid& running = Tasks.Running();
    // The running table is keyed by worker index; a row index of 0 means that worker has no
    // running row, so nothing gets flagged.
    if (running.RowIndex(indexKey) > 0)
        running.SetCellValue(indexKey, TWErr, Value(true));
    Link.Log.AddListGridInfo(QStringLiteral("A probe of %1 failed: %2 (%3 %4).")
                                 .arg(running.CellText(indexKey, TWTarget).value_or(QString()), errorDescription,
                                      errorSource)
                                 .arg(errorCode),
                             false, false);
    const std::int64_t now = Clock::Current().NowMs();
    Run.NoteReclaim(now);
    slot->Tag = QString::number(now);
    // The call has ended; the watch requeues the task or gives it up.
    slot->RunningCallId = 0;
}

// Each call checks one running row, in turn. With three rows the cursor reads 1, 2 and 3; at 4 it
// wraps back to 1.
void TaskDispatcher::CheckNextRunningTask()
{
    Grid& running = Tasks.Running();
    if (ThreadCheckCursor > running.RowCount())
        ThreadCheckCursor = 1;
    const int row = ThreadCheckCursor;
    ++ThreadCheckCursor;
    // TWID holds the worker index; a row without a positive index has no worker to check.
    const int index = static_cast<int>(CellNumber(running, running.RowKey(row), TWID));
    if (index <= 0)
        return;
    AsyncControl* worker = Pool.Worker(index);
    if (!worker) {
        // The worker is gone: its task cannot end by itself.
        ReclaimThread(index, running.CellText(row, TWTarget).value_or(QString()), true);
        return;
    }
    running.SetCellValue(row, TWIOPend, Value(worker->IOPending()));
    const int status = worker->Status();
    const bool ended = status == AsyncControl::asStatusIdle || status == AsyncControl::asStatusClosed;
    const QString target = running.CellText(row, TWTarget).value_or(QString());

    // The error flag was stored as true and reads back as "True". The task waits until the worker
    // has stopped. CountFailure's total is then compared with TaskAttempts: at 3 or more, or while
    // an abort is requested, the task fails; otherwise it is queued again.
    if (running.CellText(row, TWErr).value_or(QString()) == QStringLiteral("True")) {
        if (!ended)
            return;
        const QString taskKey = running.CellText(row, TWCRC).value_or(QString());
        const int failures = Tasks.CountFailure(taskKey);
        if (Run.AbortRequested() || failures >= TaskAttempts)
            ReclaimThread(index, target, true);
        else
            RequeueTask(row);
        return;
    }
    if (ended) {
        // The call ended without its completion reaching us.
        ReclaimThread(index, target, true);
        return;
    }
    running.SetCellValue(row, TWStatus, Value(WorkerPool::StatusText(status)));
    // Duration is whole seconds since the slot's start time; for example, 12 500 ms shows as 12.
    // It is written only when TWStart holds a date.
    if (const std::optional<Value> start = running.CellValue(row, TWStart); start && start->IsDate()) {
        const std::int64_t seconds = (Clock::Current().NowMs() - Pool.SlotOf(index)->StartedAt) / 1000;
        running.SetCellValue(row, TWDur, Value(static_cast<std::int32_t>(seconds)));
    }
    CheckHungCall(index, row);
}

// Works in two stages. Past ProbeDeadlineMs from its start, the call is asked to abort; past
// AbortGraceMs after that, its worker is abandoned. A StartedAt of 0 means the call is not being
// timed.
void TaskDispatcher::CheckHungCall(int index, int row)
{
    WorkerPool::Slot& slot = *Pool.SlotOf(index);
    const std::int64_t now = Clock::Current().NowMs();
    if (slot.AbortPostedAt == 0) {
        if (slot.StartedAt == 0 || now - slot.StartedAt <= WorkerPool::ProbeDeadlineMs)
            return;
        slot.Control->PostAbort();
        // Through AbortTag, ClearQueueGroup skips this row when it marks running probes as
        // aborting.
        slot.Tag = WorkerPool::AbortTag;
        slot.AbortPostedAt = now;
        Link.Log.AddListGridInfo(QStringLiteral("The probe of %1 ran past its time and was asked to stop.")
                                     .arg(Tasks.Running().CellText(row, TWTarget).value_or(QString())),
                                 false, false);
        return;
    }
    if (now - slot.AbortPostedAt <= WorkerPool::AbortGraceMs)
        return;
    // It did not stop: it is left to end on its own, its events unheard, and its task fails. The
    // worker is made again before its next task. Its row keeps what the probe said for the end
    // it may still come to.
    const QString target = Tasks.Running().CellText(row, TWTarget).value_or(QString());
    // The device row key is remembered only when the browser shows the row as left behind. It is
    // keyed by worker index and the call id the slot still holds, which is the pair
    // LeftBehind_OnFinish looks up.
    if (const QString browserKey = Tasks.Running().CellText(row, TWNBKey).value_or(QString());
        Link.Browser.ShowLeftBehind(browserKey))
        LeftBehindRows.insert_or_assign({index, slot.RunningCallId}, browserKey);
    Pool.Abandon(index);
    Link.Log.AddListGridInfo(QStringLiteral("The probe of %1 did not stop; its worker was left behind.").arg(target),
                             false, false);
    ReclaimThread(index, target, true);
}

// The discovery worker's completion is heard only while a sweep call is active and its id matches.
void TaskDispatcher::DWorker_OnFinish(std::uint64_t callId)
{
    if (!Pool.Discovery().Active || callId != Pool.Discovery().CallId)
        return;
    EndDiscoveryCall(false);
}

void TaskDispatcher::LeftBehind_OnFinish(int index, const QString& name, std::uint64_t callId,
                                         const WorkerArgs& args)
{
    // Each left-behind entry is used at most once. A later or unknown call finds nothing and is
    // ignored.
    const auto it = LeftBehindRows.find({index, callId});
    if (it == LeftBehindRows.end())
        return;
    const QString browserKey = it->second;
    LeftBehindRows.erase(it);
    // Only a ProbeDev call carries an outcome. Without one, the row is ended as not stored.
    const std::optional<ProbeProtocol::ProbeOutcome> outcome =
        name == ProbeDev ? ProbeProtocol::ReadOutcome(args) : std::nullopt;
    // The run counted the task failed when it let go of the worker; that count stands.
    Link.Browser.EndLeftBehind(browserKey, outcome && outcome->Stored);
}

// Works like CheckHungCall for the sweep call, except that a requested abort posts the stop at
// once, without waiting for the deadline.
void TaskDispatcher::CheckHungDiscovery()
{
    WorkerPool::DiscoveryCall& discovery = Pool.Discovery();
    if (!discovery.Active)
        return;
    const std::int64_t now = Clock::Current().NowMs();
    if (discovery.AbortPostedAt == 0) {
        if (!Run.AbortRequested() && now - discovery.StartedAt <= WorkerPool::ProbeDeadlineMs)
            return;
        // The post time is recorded even when there is no discovery worker, so the grace period
        // still runs and the call is ended after it.
        if (AsyncControl* worker = Pool.DWorker())
            worker->PostAbort();
        discovery.AbortPostedAt = now;
        return;
    }
    if (now - discovery.AbortPostedAt <= WorkerPool::AbortGraceMs)
        return;
    Pool.AbandonDiscoveryWorker();
    Link.Log.AddListGridInfo(
        QStringLiteral("The scanner's sweep of %1 did not stop; its worker was left behind.").arg(discovery.Group),
        false, false);
    EndDiscoveryCall(true);
}

void TaskDispatcher::EndDiscoveryCall(bool failed)
{
    // The group is copied first, because resetting the discovery record below clears it.
    const QString group = Pool.Discovery().Group;
    Tasks.MarkNotRunning(Pool.Discovery().Key);
    Pool.Discovery() = WorkerPool::DiscoveryCall{};
    Run.NoteReclaim(Clock::Current().NowMs());
    if (GroupTable.Has(group)) {
        // A sweep that ended without its result still ended.
        const bool sweeping = GroupTable.GetMark(group, ScanGroupTable::Mark::PingSweeping) == true;
        const bool asked = GroupTable.GetMark(group, ScanGroupTable::Mark::PingQueued) == true;
        // The ping marks are cleared and PingEnd is stamped only when the sweep failed or the
        // group was still marked as sweeping or queued for one.
        if (failed || sweeping || asked) {
            GroupTable.SetMark(group, ScanGroupTable::Mark::PingSweeping, false);
            GroupTable.SetMark(group, ScanGroupTable::Mark::PingQueued, false);
            GroupTable.SetTime(group, ScanGroupTable::Time::PingEnd, OleDate::Now());
        }
    }
    // What the sweep found becomes the group's probes only as the intake takes it in: until then
    // the commands stay off.
    Run.DecideRefreshCommands();
    CompleteGroupIfDone(group);
}
