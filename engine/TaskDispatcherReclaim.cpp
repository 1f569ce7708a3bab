// The end of a running task (`ReclaimThread`) and the completion of a scan group.

#include "engine/TaskDispatcher.h"

#include "browser/NetBrowser.h"
#include "core/Clock.h"
#include "core/ProgramState.h"
#include "core/IP_Addresses.h"
#include "core/NumberHelpers.h"
#include "core/OleDate.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/RunControl.h"
#include "engine/ScanGroupTable.h"
#include "engine/TaskQueue.h"
#include "engine/WorkerPool.h"
#include "engine/PingSweepLink.h"
#include "engine/ScanSources.h"
#include "platform/worker/AsyncControl.h"

#include <cmath>

using namespace EngineTables;

namespace {

// Whole-second boundaries crossed between two times.
std::int64_t SecondsBetween(OleDate from, OleDate to)
{
    const auto seconds = [](OleDate d) { return static_cast<std::int64_t>(std::floor(d.Value() * 86400.0 + 1e-6)); };
    return seconds(to) - seconds(from);
}

} // namespace

void TaskDispatcher::ReclaimThread(int index, const QString& target, bool failed)
{
    Grid& running = Tasks.Running();
    const QString indexKey = QString::number(index);
    const int row = running.RowIndex(indexKey);
    const QString group = row > 0 ? running.CellText(row, TWCase).value_or(QString()) : QString();
    const QString queue = row > 0 ? running.RowKey(running.RowParent(row)) : QString();
    const QString browserKey = row > 0 ? running.CellText(row, TWNBKey).value_or(QString()) : QString();
    const QString taskKey = row > 0 ? running.CellText(row, TWCRC).value_or(QString()) : QString();
    const bool probe = row > 0 && running.CellText(row, TWSub).value_or(QString()) == ProbeDev;
    NetBrowser& browser = Link.Browser;

    // Group bookkeeping: a task that failed for good ends its part of the group without being done.
    // A probe that an abort found running lost its group's row, not its place in the run's
    // progress. One the run did not count queued counts nothing at its end.
    const bool counted = row > 0 && CountedInRun(running, row, TWRun);
    if (probe && counted) {
        if (failed) {
            GroupTable.AddTo(group, ScanGroupTable::Count::ScansFailed, 1);
            Run.CountTaskFailed();
        } else {
            GroupTable.AddTo(group, ScanGroupTable::Count::ScansDone, 1);
            Run.CountTaskDone();
            if (queue == LiveScans)
                GroupTable.AddTo(group, ScanGroupTable::Count::LiveDone, 1);
            else if (queue == StealthCheck)
                GroupTable.AddTo(group, ScanGroupTable::Count::PresDone, 1);
        }
    }
    // The sources tree counts the finished probes of a network under scan, whichever run counts
    // them.
    if (probe && !failed && (counted || GroupTable.Has(group)))
        SourceTallies.ProbeDone(group);

    // The worker is free again, unless it still runs something (a worker left behind is closed).
    const std::int64_t startedAt = Pool.Release(index);
    Pool.PaintCell(index, EngineLook::WorkerFree);
    if (!group.isEmpty() && group == Run.IPMapGroup()) {
        if (const int host = IP_Addresses::LastOctetOf(target); host > 0)
            Peers.Sweep->MarkIPMapHost(host, false);
    }
    if (!browserKey.isEmpty() && browser.HasRow(browserKey)) {
        browser.ClearWorkerMark(browserKey);
        if (failed && probe)
            MarkTaskFailed(browserKey);
    }
    // A probe that showed its result before an abort and ended without another word (its record
    // waited for the database's lock) shows that result again, not the abort's mark.
    if (!browserKey.isEmpty())
        browser.EndAbortMark(browserKey);
    Tasks.MarkNotRunning(taskKey);
    Tasks.ForgetFailures(taskKey);

    if (!group.isEmpty())
        SourceTallies.ThreadEnded(group);

    // The average run time of presence checks that found no device, on the engine's clock: the
    // local date may jump (a clock set, a change of summer time) while a check runs.
    if (row > 0 && queue == StealthCheck && !browser.HasRow(browserKey) && startedAt > 0) {
        Run.NotePresenceCheckTime(static_cast<int>((Clock::Current().NowMs() - startedAt) / 1000));
    }

    if (row > 0)
        Tasks.RemoveRunning(row);
    Run.NoteReclaim(Clock::Current().NowMs());
    // The address asked for while an abort stopped this probe is queued now that the key is free.
    QueueKeptRequest(taskKey);
    if (probe) {
        CompleteGroupIfDone(group);
        Run.DecideRefreshCommands();
    }
}

void TaskDispatcher::MarkTaskFailed(const QString& browserKey)
{
    if (browserKey.isEmpty() || !Link.Browser.HasRow(browserKey))
        return;
    Link.Browser.ShowScanFailed(browserKey);
}

bool TaskDispatcher::GroupDiscoveryEnded(const QString& group) const
{
    if (Pool.Discovery().Active && Pool.Discovery().Group == group)
        return false;
    // What the scanner's sweep found waits in the holding tables until the master timer takes it
    // in; each row may still become a device or a presence check of the group. Rows wait a few
    // ticks at most, so no group completes meanwhile.
    if (Peers.Intake->RowsWaiting())
        return false;
    const std::optional<bool> queued = GroupTable.GetMark(group, ScanGroupTable::Mark::PingQueued);
    // False (not unset) once a sweep began; it stays False after the sweep was answered.
    const bool began = queued == false;
    const bool running = GroupTable.GetMark(group, ScanGroupTable::Mark::PingSweeping) == true;
    return began && !running;
}

bool TaskDispatcher::GroupHasWork(const QString& group) const
{
    using Count = ScanGroupTable::Count;
    const int queued = GroupTable.Get(group, Count::ScansQueued);
    const int started = GroupTable.Get(group, Count::ScansStarted);
    const int ended = GroupTable.Get(group, Count::ScansDone) + GroupTable.Get(group, Count::ScansFailed);
    // A probe of the network that its counts do not hold (queued before the network was) still
    // keeps it from completing.
    return queued + started > ended || Tasks.HoldsProbeOf(group);
}

void TaskDispatcher::DiscoveryTakenIn()
{
    Run.DecideRefreshCommands();
    CompleteGroupsIfDone();
}

void TaskDispatcher::CompleteGroupsIfDone()
{
    for (int row = GroupTable.Size(); row >= 1; --row)
        CompleteGroupIfDone(GroupTable.GroupAt(row));
}

void TaskDispatcher::CompleteGroupIfDone(const QString& group)
{
    if (group.isEmpty() || !GroupTable.Has(group))
        return;
    if (!GroupDiscoveryEnded(group) || GroupHasWork(group))
        return;
    CompleteGroup(group);
}

void TaskDispatcher::CompleteGroup(const QString& group)
{
    const OleDate now = OleDate::Now();
    QString duration;
    if (const std::optional<OleDate> start = GroupTable.GetTime(group, ScanGroupTable::Time::PingStart))
        duration = NumberHelpers::SecondsToDuration(static_cast<double>(SecondsBetween(*start, now)), true, false,
                                                    false);
    GroupTable.ShowCompletion(group, now, duration);
    SourceTallies.ShowGroupStatus(group, QStringLiteral("Done in ") + duration);
    GroupTable.Remove(group);
    if (group == Run.IPMapGroup())
        Peers.Sweep->GreyUnsetIPMapCells();
    if (Link.Browser.ShowGroupComplete(group, Value(now)))
        ScanStatusFitDue = true;
}

bool TaskDispatcher::TakeScanStatusFit()
{
    const bool due = ScanStatusFitDue;
    ScanStatusFitDue = false;
    return due;
}
