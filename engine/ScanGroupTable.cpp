/*
 * Keeps each scan group's typed values in a hash beside its grid row keyed by the group name, and
 * every setter stores the typed value first and then writes it into the matching cell. A group
 * exists only while its grid row does, so `Find` needs both the row and the hash entry.
 * `SweepsToBegin` is raised by `Add`, lowered by `Remove` and shifted by `SetMark` whenever a
 * group's `PingQueued` mark moves to or from False, and `Clear` resets it. The column arrays are
 * indexed by enum value, so their order must follow the enums'.
 */
#include "engine/ScanGroupTable.h"

#include "engine/EngineTables.h"

using namespace EngineTables;

namespace {

// The cell of each count, mark and time, in the order of their enums.
const std::array<const QString*, 12> CountColumns{&SGQPingsDone,  &SGARPCacheCnt,   &SGARPCacheInvCnt,
                                                  &SGQScansTimeout, &SGQScansQueued, &SGQLiveQueued,
                                                  &SGQPresQueued, &SGQScansStarted, &SGQLiveDone,
                                                  &SGQPresDone,   &SGQScansDone,    &SGQScansFailed};
// Indexed by `Mark` and `Time`, matching the two slots of `Marks` and `Times`.
const std::array<const QString*, 2> MarkColumns{&SGQPingQueued, &SGQPingSweeping};
const std::array<const QString*, 2> TimeColumns{&SGQPingStartTime, &SGQPingEndTime};

// An enum value as an array index; it relies on the enums being contiguous from 0, which the
// default numbering of these enum classes gives.
template <typename Enum>
std::size_t At(Enum e)
{
    return static_cast<std::size_t>(e);
}

} // namespace

ScanGroupTable::ScanGroupTable()
{
    // A `Count` added without its column in `CountColumns` stops the build here.
    static_assert(CountColumns.size() == CountKinds);
    ScanGroupQGrid.setObjectName(QStringLiteral("ScanGroupQGrid"));
}

void ScanGroupTable::Init()
{
    InitScanGroupQGrid(ScanGroupQGrid);
}

// The grid row decides whether the group exists; a hash entry whose row is gone is never returned.
const ScanGroupTable::GroupValues* ScanGroupTable::Find(const QString& group) const
{
    if (!Has(group))
        return nullptr;
    const auto it = Groups.constFind(group);
    return it == Groups.constEnd() ? nullptr : &*it;
}

ScanGroupTable::GroupValues* ScanGroupTable::Find(const QString& group)
{
    if (!Has(group))
        return nullptr;
    const auto it = Groups.find(group);
    return it == Groups.end() ? nullptr : &*it;
}

// A new group has no marks, so `SweepBegan` is false for it and it counts as a sweep still to
// begin. A row index of 0 means the grid refused the row, and then nothing is stored. The 254
// total is written to the grid only, not to the typed counts.
bool ScanGroupTable::Add(const QString& group)
{
    if (Has(group))
        return false;
    const int row = ScanGroupQGrid.AddRow(group);
    if (row == 0)
        return false;
    Groups.insert(group, GroupValues{});
    ++SweepsToBegin;
    ScanGroupQGrid.SetCellValue(row, SGQScanGroup, Value(group));
    ScanGroupQGrid.SetCellValue(row, SGQIPTotal, Value(std::int32_t{254}));
    ScanGroupQGrid.SetCellExtraIcon(row, SGQScanGroup, QStringLiteral("Blank16"));
    return true;
}

void ScanGroupTable::Remove(const QString& group)
{
    if (Has(group))
        ScanGroupQGrid.RemoveRow(group);
    // Lowered only while the group still counted as not begun, so `SweepsToBegin` stays the number
    // of stored groups whose `PingQueued` is not False.
    if (const auto it = Groups.constFind(group); it != Groups.constEnd() && !SweepBegan(*it))
        --SweepsToBegin;
    Groups.remove(group);
}

void ScanGroupTable::Clear()
{
    ScanGroupQGrid.Clear();
    Groups.clear();
    SweepsToBegin = 0;
}

// An unwritten count starts from 0: a first `AddTo(Timeouts, 1)` stores 1. It goes through `Set`,
// so the cell follows.
bool ScanGroupTable::AddTo(const QString& group, Count count, int delta)
{
    GroupValues* g = Find(group);
    if (!g)
        return false;
    return Set(group, count, g->Counts[At(count)].value_or(0) + delta);
}

bool ScanGroupTable::Set(const QString& group, Count count, int value)
{
    GroupValues* g = Find(group);
    if (!g)
        return false;
    g->Counts[At(count)] = value;
    ScanGroupQGrid.SetCellValue(group, *CountColumns[At(count)], Value(std::int32_t{value}));
    return true;
}

int ScanGroupTable::Get(const QString& group, Count count) const
{
    const GroupValues* g = Find(group);
    return g ? g->Counts[At(count)].value_or(0) : 0;
}

bool ScanGroupTable::Written(const QString& group, Count count) const
{
    const GroupValues* g = Find(group);
    return g && g->Counts[At(count)].has_value();
}

// `SweepsToBegin` moves by the change of `SweepBegan`: `PingQueued` going from unset or True to
// False adds 0 − 1 = −1, False back to True or unset adds +1, and any change of `PingSweeping`
// adds 0. An unset mark shows as an empty cell.
void ScanGroupTable::SetMark(const QString& group, Mark mark, std::optional<bool> on)
{
    GroupValues* g = Find(group);
    if (!g)
        return;
    const bool began = SweepBegan(*g);
    g->Marks[At(mark)] = on;
    SweepsToBegin += static_cast<int>(began) - static_cast<int>(SweepBegan(*g));
    ScanGroupQGrid.SetCellValue(group, *MarkColumns[At(mark)], on ? Value(*on) : Value(QString()));
}

std::optional<bool> ScanGroupTable::GetMark(const QString& group, Mark mark) const
{
    const GroupValues* g = Find(group);
    return g ? g->Marks[At(mark)] : std::nullopt;
}

void ScanGroupTable::SetTime(const QString& group, Time time, const OleDate& at)
{
    GroupValues* g = Find(group);
    if (!g)
        return;
    g->Times[At(time)] = at;
    ScanGroupQGrid.SetCellValue(group, *TimeColumns[At(time)], Value(at));
}

std::optional<OleDate> ScanGroupTable::GetTime(const QString& group, Time time) const
{
    const GroupValues* g = Find(group);
    return g ? g->Times[At(time)] : std::nullopt;
}

// `row` is 1-based; row 1 has no row above it, so only its own icon changes.
void ScanGroupTable::MarkSweepStart(int row)
{
    ScanGroupQGrid.SetCellExtraIcon(row, SGQScanGroup, QStringLiteral("Ruby16"));
    if (row != 1)
        ScanGroupQGrid.SetCellExtraIcon(row - 1, SGQScanGroup, QStringLiteral("Blank16"));
}

// Grid cells only: no typed value holds the completion time or duration.
void ScanGroupTable::ShowCompletion(const QString& group, const OleDate& at, const QString& duration)
{
    ScanGroupQGrid.SetCellValue(group, SGQScansTimeDone, Value(at));
    ScanGroupQGrid.SetCellValue(group, SGQScansDur, Value(duration));
}
