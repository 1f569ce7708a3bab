// The engine's typed operations and queries for the sweeps, the result handlers and the window:
// the only way from outside into its scan groups, running tasks and shared values.

#include "engine/ScanEngine.h"

#include "engine/EngineTables.h"

#include <cstdlib>

using namespace EngineTables;

// Each view pairs one of this engine's tables with its title; the pointers stay valid only while
// the engine lives.
std::vector<ScanEngine::TableView> ScanEngine::DebugTableViews()
{
    return {{&ScanGroupQGrid, QStringLiteral("Scan groups")},
            {&TQGrid, QStringLiteral("Waiting tasks")},
            {&TWGrid, QStringLiteral("Running tasks")}};
}

bool ScanEngine::HasScanGroup(const QString& group) const
{
    // RowIndex gives 0 for a key that has no row, so a positive index means the group row exists.
    return ScanGroupQGrid.RowIndex(group) > 0;
}

bool ScanEngine::GroupQueuedProbes(const QString& group) const
{
    // Any non-empty SGQScansQueued text counts, whatever number it holds; a missing group or cell
    // gives false.
    return HasScanGroup(group) && !ScanGroupQGrid.CellText(group, SGQScansQueued).value_or(QString()).isEmpty();
}

void ScanEngine::DropScanGroup(const QString& group)
{
    if (HasScanGroup(group))
        ScanGroupQGrid.RemoveRow(group);
}

// The group's cells change only when its row exists, but the last-discovery tick moves in every
// case.
void ScanEngine::MarkGroupSweepStarted(const QString& group, const OleDate& at, std::int64_t tick)
{
    if (HasScanGroup(group)) {
        ScanGroupQGrid.SetCellValue(group, SGQPingSweeping, Value(true));
        ScanGroupQGrid.SetCellValue(group, SGQPingQueued, Value(false));
        ScanGroupQGrid.SetCellValue(group, SGQPingStartTime, Value(at));
    }
    Values.LastDiscoveryTick = tick;
}

void ScanEngine::MarkGroupSweepEnded(const QString& group, const OleDate& at)
{
    if (!HasScanGroup(group))
        return;
    ScanGroupQGrid.SetCellValue(group, SGQPingSweeping, Value(false));
    ScanGroupQGrid.SetCellValue(group, SGQPingEndTime, Value(at));
}

std::optional<OleDate> ScanEngine::GroupSweepStartedAt(const QString& group) const
{
    return ScanGroupQGrid.CellValue(group, SGQPingStartTime).value_or(Value()).TryDate();
}

// The tick and the run-wide swept total change whatever the group counter's bump returns.
void ScanEngine::CountSweptHosts(const QString& group, int hosts, std::int64_t tick)
{
    Values.LastDiscoveryTick = tick;
    BumpCellCounter(ScanGroupQGrid, group, SGQPingsDone, hosts);
    Values.TotalIPsSwept += hosts;
}

void ScanEngine::SetGroupSweptHosts(const QString& group, int hosts)
{
    if (HasScanGroup(group))
        ScanGroupQGrid.SetCellValue(group, SGQPingsDone, Value(std::int32_t{hosts}));
}

void ScanEngine::SetGroupArpCounts(const QString& group, ArpCounts counts)
{
    // Both counts are stored as 32-bit integers; GroupArpCounts reads them back through
    // CellNumber.
    ScanGroupQGrid.SetCellValue(group, SGARPCacheCnt, Value(std::int32_t{counts.Entries}));
    ScanGroupQGrid.SetCellValue(group, SGARPCacheInvCnt, Value(std::int32_t{counts.Invalid}));
}

std::optional<ScanEngine::ArpCounts> ScanEngine::GroupArpCounts(const QString& group) const
{
    if (!HasScanGroup(group))
        return std::nullopt;
    // A missing or non-numeric cell reads as 0 through CellNumber.
    return ArpCounts{static_cast<int>(CellNumber(ScanGroupQGrid, group, SGARPCacheCnt)),
                     static_cast<int>(CellNumber(ScanGroupQGrid, group, SGARPCacheInvCnt))};
}

int ScanEngine::CountPresenceTimeout(const QString& group)
{
    // When the counter could not be bumped, 0 is returned instead of the cell's value.
    if (!BumpCellCounter(ScanGroupQGrid, group, SGQScansTimeout, 1))
        return 0;
    return static_cast<int>(CellNumber(ScanGroupQGrid, group, SGQScansTimeout));
}

std::optional<ScanEngine::RunningTask> ScanEngine::RunningTaskOf(int worker) const
{
    // Running-task rows are keyed by the worker's number as text, so worker 7 is row "7".
    const QString row = QString::number(worker);
    if (TWGrid.RowIndex(row) == 0)
        return std::nullopt;
    return RunningTask{TWGrid.CellValue(row, TWCRC).value_or(Value()).ToText(),
                       TWGrid.CellValue(row, TWNBKey).value_or(Value()).ToText(),
                       TWGrid.CellValue(row, TWArgs).value_or(Value())};
}

QStringList ScanEngine::RunningTargets(const QString& group, const QString& queue) const
{
    return EngineTables::RunningTargets(TWGrid, group, queue);
}

int ScanEngine::RunningTaskCount() const
{
    // The queue header rows are subtracted so that only task rows count, and a running scanner
    // sweep adds one: 3 header rows plus 5 tasks, with a sweep running, gives 6.
    return TWGrid.RowCount() - Values.HeaderRowCount + (ScannerSweepRunning() ? 1 : 0);
}

bool ScanEngine::TakeAutowidthTurn(std::int64_t now, std::int64_t everyMs)
{
    std::int64_t& last = Values.LastAutowidthTick;
    // A turn comes only when more than everyMs lies between now and the last turn in either
    // direction, so a clock that jumped back also gets one. With everyMs 1000 and last 5000, a
    // turn comes from 6001 on.
    if (std::llabs(now - last) <= everyMs)
        return false;
    last = now;
    return true;
}
