// What happens when a worker's call ends, fails or never ends: completion, error, and the watch.

#include "engine/ScanEngine.h"

#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "platform/worker/AsyncControl.h"

using namespace EngineTables;

void ScanEngine::Worker_OnFinish(int index, const QString& name, std::uint64_t callId)
{
    // A callId of 0 never matches: Worker_OnError sets RunningCallId to 0, so a finish arriving
    // after an error is dropped.
    const auto it = Workers.find(index);
    // A completion that does not end the running call is late: its task was settled already.
    if (it == Workers.end() || callId == 0 || callId != it->second.RunningCallId)
        return;
    WorkerSlot& slot = it->second;
    const QString indexKey = QString::number(index);
    // The target starts as the running row's cell, keyed by the worker index, and is replaced by
    // the probe's reported target only when that is non-empty.
    QString target = TWGrid.CellText(indexKey, TWTarget).value_or(QString());
    Value result;
    // Only a probe call has an outcome to fetch; for other names, or when Finish fails or its
    // outcome cannot be read, result stays an empty Value.
    if (name == ProbeDev) {
        WorkerArgs out;
        if (slot.Control->AsyncCall(ProbeProtocol::Finish(ProbeDev), out).Ok)
            if (const std::optional<ProbeProtocol::ProbeOutcome> outcome = ProbeProtocol::ReadOutcome(out)) {
                if (!outcome->Target.isEmpty())
                    target = outcome->Target;
                result = Value(outcome->Found);
            }
    }
    const std::int64_t now = Clock::Current().NowMs();
    Values.LastReclaimTick = now;
    // The tick, written as text, replaces any "Abort" mark CheckHungCall left in Tag.
    slot.Tag = QString::number(now);
    ReclaimThread(index, target, result);
}

void ScanEngine::Worker_OnError(int index, const QString& name, int errorCode, const QString& errorSource,
                                const QString& errorDescription, std::uint64_t callId)
{
    // Logged only while InStartThread is set; the error is then handled like any other.
    if (Values.InStartThread)
        Link.Log.AddListGridInfo(
            QStringLiteral("TEngine running OnError! %1 - %2 - Error: %3").arg(index).arg(name).arg(errorCode), false,
            false);
    const auto it = Workers.find(index);
    if (it == Workers.end() || callId == 0 || callId != it->second.RunningCallId)
        return;
    const QString indexKey = QString::number(index);
    // The error is only marked here; ThreadCheck acts on the mark once the worker is idle or
    // closed.
    if (TWGrid.RowIndex(indexKey) > 0)
        TWGrid.SetCellValue(indexKey, TWErr, Value(true));
    Link.Log.AddListGridInfo(QStringLiteral("A probe of %1 failed: %2 (%3 %4).")
                                 .arg(TWGrid.CellText(indexKey, TWTarget).value_or(QString()), errorDescription,
                                      errorSource)
                                 .arg(errorCode),
                             false, false);
    const std::int64_t now = Clock::Current().NowMs();
    Values.LastReclaimTick = now;
    it->second.Tag = QString::number(now);
    // The call has ended; the watch requeues the task or gives it up.
    it->second.RunningCallId = 0;
}

void ScanEngine::ThreadCheck()
{
    // The cursor wraps to row 1 once it passes the last row, so each call checks one running row
    // and successive ticks cycle through them.
    if (Values.ThreadCheckCursor > TWGrid.RowCount())
        Values.ThreadCheckCursor = 1;
    const int row = Values.ThreadCheckCursor;
    ++Values.ThreadCheckCursor;
    const int index = static_cast<int>(CellNumber(TWGrid, TWGrid.RowKey(row), TWID));
    if (index <= 0)
        return;
    AsyncControl* worker = Worker(index);
    if (!worker) {
        // The worker is gone: its task cannot end by itself.
        ReclaimThread(index, TWGrid.CellText(row, TWTarget).value_or(QString()), Value(QStringLiteral("Error")), true);
        return;
    }
    TWGrid.SetCellValue(row, TWIOPend, Value(worker->IOPending()));
    const int status = worker->Status();
    const bool ended = status == AsyncControl::asStatusIdle || status == AsyncControl::asStatusClosed;
    const QString target = TWGrid.CellText(row, TWTarget).value_or(QString());

    // The mark written by Worker_OnError is tested as text, and nothing happens until the call has
    // ended.
    if (TWGrid.CellText(row, TWErr).value_or(QString()) == QStringLiteral("True")) {
        if (!ended)
            return;
        const QString taskKey = TWGrid.CellText(row, TWCRC).value_or(QString());
        // Failures are counted by case-folded task key; an abort request or reaching TaskAttempts
        // fails the task, otherwise it is requeued. Example: if TaskAttempts were 3, the first two
        // errors requeue and the third fails the task.
        int& failures = TaskFailures[taskKey.toCaseFolded()];
        ++failures;
        if (Values.AbortRequested || failures >= TaskAttempts)
            ReclaimThread(index, target, Value(QStringLiteral("Error")), true);
        else
            RequeueTask(row);
        return;
    }
    if (ended) {
        // The call ended without its completion reaching us.
        ReclaimThread(index, target, Value(QStringLiteral("Error")), true);
        return;
    }
    TWGrid.SetCellValue(row, TWStatus, Value(WorkerStatusText(status)));
    // The duration is shown only when the start cell holds a date, but it is measured on the
    // engine clock from the slot's StartedAt.
    if (const std::optional<Value> start = TWGrid.CellValue(row, TWStart); start && start->IsDate()) {
        const std::int64_t seconds = (Clock::Current().NowMs() - Workers[index].StartedAt) / 1000;
        TWGrid.SetCellValue(row, TWDur, Value(static_cast<std::int32_t>(seconds)));
    }
    CheckHungCall(index, row);
}

void ScanEngine::CheckHungCall(int index, int row)
{
    WorkerSlot& slot = Workers[index];
    const std::int64_t now = Clock::Current().NowMs();
    // Two stages: past ProbeDeadlineMs from the start, an abort is posted once; past AbortGraceMs
    // after that, the worker is abandoned. A StartedAt of 0 means no deadline applies. Example: if
    // they were 60000 and 10000, a probe started at tick 0 is asked to stop at the first check
    // after 60000 and abandoned at the first check after 70000.
    if (slot.AbortPostedAt == 0) {
        if (slot.StartedAt == 0 || now - slot.StartedAt <= ProbeDeadlineMs)
            return;
        slot.Control->PostAbort();
        slot.Tag = QStringLiteral("Abort");
        slot.AbortPostedAt = now;
        Link.Log.AddListGridInfo(QStringLiteral("The probe of %1 ran past its time and was asked to stop.")
                                     .arg(TWGrid.CellText(row, TWTarget).value_or(QString())),
                                 false, false);
        return;
    }
    if (now - slot.AbortPostedAt <= AbortGraceMs)
        return;
    // It did not stop: it is left to end on its own, its events unheard, and its task fails. The
    // worker is made again before its next task.
    const QString target = TWGrid.CellText(row, TWTarget).value_or(QString());
    WorkerWrappers[static_cast<std::size_t>(index)].SetMyEvent(nullptr);
    slot.Control->CloseWorker(0);
    Link.Log.AddListGridInfo(QStringLiteral("The probe of %1 did not stop; its worker was left behind.").arg(target),
                             false, false);
    ReclaimThread(index, target, Value(QStringLiteral("Error")), true);
}

void ScanEngine::DWorker_OnFinish(int, const QString&, std::uint64_t callId)
{
    // A finish for any call but the current sweep, or one arriving after the sweep ended, is
    // ignored.
    if (!Discovery.Active || callId != Discovery.CallId)
        return;
    EndDiscoveryCall(false);
}

void ScanEngine::CheckHungDiscovery()
{
    if (!Discovery.Active)
        return;
    AsyncControl* worker = DWorker();
    const std::int64_t now = Clock::Current().NowMs();
    if (Discovery.AbortPostedAt == 0) {
        // Unlike a probe, the sweep is asked to stop at once when an abort is requested, without
        // waiting for its deadline.
        if (!Values.AbortRequested && now - Discovery.StartedAt <= ProbeDeadlineMs)
            return;
        // With no worker the abort time is still recorded, so the grace period runs and the sweep
        // is ended after it.
        if (worker)
            worker->PostAbort();
        Discovery.AbortPostedAt = now;
        return;
    }
    if (now - Discovery.AbortPostedAt <= AbortGraceMs)
        return;
    DWorkerWrapper.SetMyEvent(nullptr);
    if (worker)
        worker->CloseWorker(0);
    Link.Log.AddListGridInfo(
        QStringLiteral("The scanner's sweep of %1 did not stop; its worker was left behind.").arg(Discovery.Group),
        false, false);
    EndDiscoveryCall(true);
}

void ScanEngine::EndDiscoveryCall(bool failed)
{
    const QString group = Discovery.Group;
    cTIGridColRep.Remove(Discovery.Key);
    // The sweep's record is cleared before the group's marks are set, so no active sweep remains
    // recorded when the group is checked for completion.
    Discovery = DiscoveryCall{};
    Values.LastReclaimTick = Clock::Current().NowMs();
    if (GroupTable.Has(group)) {
        // A sweep that ended without its result still ended.
        const bool sweeping = GroupTable.GetMark(group, ScanGroupTable::Mark::PingSweeping) == true;
        const bool asked = GroupTable.GetMark(group, ScanGroupTable::Mark::PingQueued) == true;
        // Both marks end False and PingEnd is stamped; PingQueued False with PingSweeping not True
        // is what GroupDiscoveryEnded reads as a sweep that began and has ended.
        if (failed || sweeping || asked) {
            GroupTable.SetMark(group, ScanGroupTable::Mark::PingSweeping, false);
            GroupTable.SetMark(group, ScanGroupTable::Mark::PingQueued, false);
            GroupTable.SetTime(group, ScanGroupTable::Time::PingEnd, OleDate::Now());
        }
    }
    // Called even when the group is gone; CompleteGroupIfDone returns at once for an empty or
    // unknown group.
    CompleteGroupIfDone(group);
}
