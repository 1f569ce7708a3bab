// The engine's typed operations and queries for the sweeps, the result handlers and the window:
// the only way from outside into its scan groups, running tasks and shared values.

#include "engine/ScanEngine.h"

#include "browser/NetBrowser.h"
#include "browser/NetBrowserRows.h"
#include "core/Clock.h"
#include "engine/EngineTables.h"

using namespace EngineTables;

// Calls `bind` three times, in this order: scan groups, waiting tasks, running tasks.
void ScanEngine::BindDebugViews(const std::function<void(Grid& model, const QString& caption)>& bind)
{
    bind(GroupTable.Table(), QStringLiteral("Scan groups"));
    bind(Tasks.Waiting(), QStringLiteral("Waiting tasks"));
    bind(Tasks.Running(), QStringLiteral("Running tasks"));
}

bool ScanEngine::HasScanGroup(const QString& group) const
{
    return GroupTable.Has(group);
}

// Whether the group's queued-scans count was ever written, not its value: a count written as 0
// still gives true. False for a group without its row.
bool ScanEngine::GroupQueuedProbes(const QString& group) const
{
    return GroupTable.Written(group, ScanGroupTable::Count::ScansQueued);
}

// Also lowers the count of sweeps still to begin when this group's sweep had not begun.
void ScanEngine::DropScanGroup(const QString& group)
{
    GroupTable.Remove(group);
}

// Setting `PingQueued` to False, not unsetting it, is what counts the group's sweep as begun. For
// a group without its row the marks and time are not written, but the run still records the group
// and the discovery tick.
void ScanEngine::MarkGroupSweepStarted(const QString& group, const OleDate& at, std::int64_t tick)
{
    GroupTable.SetMark(group, ScanGroupTable::Mark::PingSweeping, true);
    GroupTable.SetMark(group, ScanGroupTable::Mark::PingQueued, false);
    GroupTable.SetTime(group, ScanGroupTable::Time::PingStart, at);
    Run.NoteSweptGroup(group);
    Run.NoteDiscovery(tick);
}

// `PingQueued` stays False, so the group still counts as begun after its sweep ends.
void ScanEngine::MarkGroupSweepEnded(const QString& group, const OleDate& at)
{
    GroupTable.SetMark(group, ScanGroupTable::Mark::PingSweeping, false);
    GroupTable.SetTime(group, ScanGroupTable::Time::PingEnd, at);
}

// nullopt for a group without its row or one whose start was never recorded.
std::optional<OleDate> ScanEngine::GroupSweepStartedAt(const QString& group) const
{
    return GroupTable.GetTime(group, ScanGroupTable::Time::PingStart);
}

// The run's discovery time and host total change even when the group has no row; only the group's
// own counter needs it.
void ScanEngine::CountSweptHosts(const QString& group, int hosts, std::int64_t tick)
{
    Run.NoteDiscovery(tick);
    GroupTable.AddTo(group, ScanGroupTable::Count::PingsDone, hosts);
    Run.CountIPsSwept(hosts);
}

void ScanEngine::SetGroupSweptHosts(const QString& group, int hosts)
{
    GroupTable.Set(group, ScanGroupTable::Count::PingsDone, hosts);
}

// Both writes do nothing for a group without its row.
void ScanEngine::SetGroupArpCounts(const QString& group, ArpCounts counts)
{
    GroupTable.Set(group, ScanGroupTable::Count::ArpEntries, counts.Entries);
    GroupTable.Set(group, ScanGroupTable::Count::ArpInvalid, counts.Invalid);
}

// The row check tells an unknown group apart from one whose ARP counts were never written, which
// would read as 0s.
std::optional<ScanEngine::ArpCounts> ScanEngine::GroupArpCounts(const QString& group) const
{
    if (!HasScanGroup(group))
        return std::nullopt;
    return ArpCounts{GroupTable.Get(group, ScanGroupTable::Count::ArpEntries),
                     GroupTable.Get(group, ScanGroupTable::Count::ArpInvalid)};
}

// Returns the new total, e.g. 3 on the third timeout; 0 for a group without its row.
int ScanEngine::CountPresenceTimeout(const QString& group)
{
    if (!GroupTable.AddTo(group, ScanGroupTable::Count::Timeouts, 1))
        return 0;
    return GroupTable.Get(group, ScanGroupTable::Count::Timeouts);
}

// Running rows are keyed by the worker number as text, and a row index of 0 means that worker has
// no task. A missing cell reads as an empty `Value` before conversion.
std::optional<ScanEngine::RunningTask> ScanEngine::RunningTaskOf(int worker) const
{
    const Grid& running = Tasks.Running();
    const QString row = QString::number(worker);
    if (running.RowIndex(row) == 0)
        return std::nullopt;
    return RunningTask{running.CellValue(row, TWCRC).value_or(Value()).ToText(),
                       running.CellValue(row, TWNBKey).value_or(Value()).ToText(),
                       TaskDispatcher::CountsAsPingable(running.CellValue(row, TWArgs).value_or(Value()))};
}

QStringList ScanEngine::RunningTargets(const QString& group, ScanQueue queue) const
{
    return EngineTables::RunningTargets(Tasks.Running(), group, QueueName(queue));
}

// The running grid's header rows are subtracted, and the scanner's sweep, which has no row, counts
// as one task while it runs: 3 header rows and 2 task rows with the sweep running give 5 − 3 + 1 =
// 3.
int ScanEngine::RunningTaskCount() const
{
    return Tasks.Running().RowCount() - Run.HeaderRows() + (ScannerSweepRunning() ? 1 : 0);
}

// A host counts as pingable only when it has a record that says so. The browser row is added
// before the probe task is queued, and the row it returns is passed back whether or not the task
// was accepted.
int ScanEngine::HostFound(const QString& group, const QString& address, const std::optional<DiscoveryRecord>& record,
                          ScanQueue queue, SweptTally tally, TaskOrigin origin)
{
    if (tally == SweptTally::Add) {
        // The sources tree counts pingable and unpingable hosts apart.
        SourceCounts().AddSwept(group, 1, record && record->Pingable);
        // Stamps the current time as the last discovery and adds the host to the group's swept
        // count and the run's total.
        CountSweptHosts(group, 1, Clock::Current().NowMs());
    }
    const QString rowKey = NetBrowserRows::DeviceRowKey(address);
    const int row = Link.Browser.AddDevice(rowKey, group, address, false, record);
    // The row says it is queued only when a task for it waits: not when its probe still runs (or
    // stores its record), nor when an abort refuses the scan's task.
    if (Dispatcher.AddTask({ProbeProtocol::ProbeDev, group, address, rowKey, QString(), record},
                           TaskSettingsUse::Program, queue, QString(), origin))
        Link.Browser.ShowQueuedForProbe(rowKey);
    return row;
}

// Always queued as the scan's own task on the stealth-check queue, so an abort refuses it; whether
// the task was accepted is not checked, and the browser row is not marked as queued.
void ScanEngine::CheckPresence(const QString& group, const QString& target, const DiscoveryRecord& record)
{
    const QString rowKey = NetBrowserRows::DeviceRowKey(target);
    Dispatcher.AddTask({ProbeProtocol::ProbeDev, group, target, rowKey, QString(), record}, TaskSettingsUse::Program,
                       ScanQueue::StealthCheck, QString(), TaskOrigin::Scan);
}
