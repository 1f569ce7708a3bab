/*
 * Holds each scan group's sources-tree counts as numbers in a hash and rewrites a caption from the
 * number after each change. A count's row is keyed by the group plus a suffix (the empty suffix is
 * the group's own row), and a group whose row is missing changes nothing in the add and set calls.
 * `Show` writes answering hosts' counts to the value column and silent or detecting ones to the
 * status column. The clear calls zero an existing entry without creating one and blank the cells.
 */
#include "engine/ScanSourceCounts.h"

#include "engine/ScanSources.h"
#include "platform/grid/Grid.h"

#include <algorithm>

namespace {

// Each label starts with a space because `Show` appends it to the number: 12 pingable hosts show
// "12 Pingable".
const QString PingableLabel = QStringLiteral(" Pingable");
const QString UnpingableLabel = QStringLiteral(" Unpingable");
const QString DetectingLabel = QStringLiteral(" Detecting");
const QString FoundLabel = QStringLiteral(" found");
const QString OfGroupLabel = QStringLiteral(" of 254");

} // namespace

// An empty `suffix` checks the group's own row.
bool ScanSourceCounts::HasRow(const QString& group, const QString& suffix) const
{
    return SourcesGrid.RowIndex(group + suffix) > 0;
}

// `valueColumn` picks `Column2SG`, otherwise `StatusSG`.
void ScanSourceCounts::Show(const QString& group, const QString& suffix, bool valueColumn, int n,
                            const QString& label)
{
    SourcesGrid.SetCellValue(group + suffix, valueColumn ? ScanSources::Column2SG : ScanSources::StatusSG,
                             Value(QString::number(n) + label));
}

void ScanSourceCounts::Clear(const QString& group, const QString& suffix)
{
    SourcesGrid.SetCellValue(group + suffix, ScanSources::Column2SG, Value(QString()));
    SourcesGrid.SetCellValue(group + suffix, ScanSources::StatusSG, Value(QString()));
}

// `Groups[group]` creates a zeroed entry on first use. Three pingable hosts and then two more show
// "5 Pingable" in the value column; silent hosts go to the status column.
void ScanSourceCounts::AddSwept(const QString& group, int hosts, bool pingable)
{
    if (!HasRow(group, ScanSources::SGPingSweep))
        return;
    GroupCounts& g = Groups[group];
    int& c = pingable ? g.SweptPingable : g.SweptSilent;
    c += hosts;
    Show(group, ScanSources::SGPingSweep, pingable, c, pingable ? PingableLabel : UnpingableLabel);
}

// Overwrites the silent count instead of adding to it, and leaves the pingable count alone.
void ScanSourceCounts::SetSweptSilent(const QString& group, int hosts)
{
    if (!HasRow(group, ScanSources::SGPingSweep))
        return;
    Groups[group].SweptSilent = hosts;
    Show(group, ScanSources::SGPingSweep, false, hosts, UnpingableLabel);
}

// No row check here; the cells are blanked even when the group has no entry.
void ScanSourceCounts::ClearSwept(const QString& group)
{
    if (const auto it = Groups.find(group); it != Groups.end())
        it->SweptPingable = it->SweptSilent = 0;
    Clear(group, ScanSources::SGPingSweep);
}

void ScanSourceCounts::ProbeStarted(const QString& group, bool pingable)
{
    if (!HasRow(group, ScanSources::SGScanStat))
        return;
    GroupCounts& g = Groups[group];
    int& c = pingable ? g.ProbingPingable : g.ProbingDetecting;
    ++c;
    Show(group, ScanSources::SGScanStat, pingable, c, pingable ? PingableLabel : DetectingLabel);
}

// An end with no entry or with its count already at 0 is ignored, so no caption shows a negative
// count.
void ScanSourceCounts::ProbeEnded(const QString& group, bool pingable)
{
    if (!HasRow(group, ScanSources::SGScanStat))
        return;
    const auto it = Groups.find(group);
    if (it == Groups.end())
        return;
    int& c = pingable ? it->ProbingPingable : it->ProbingDetecting;
    if (c <= 0)
        return;
    --c;
    Show(group, ScanSources::SGScanStat, pingable, c, pingable ? PingableLabel : DetectingLabel);
}

void ScanSourceCounts::ClearProbing(const QString& group)
{
    if (const auto it = Groups.find(group); it != Groups.end())
        it->ProbingPingable = it->ProbingDetecting = 0;
    Clear(group, ScanSources::SGScanStat);
}

// A new entry starts at 0, so a first call with 0 devices shows nothing and the caption stays
// empty.
void ScanSourceCounts::SetHidden(const QString& group, int devices)
{
    if (!HasRow(group, ScanSources::SGStealthCnt))
        return;
    int& c = Groups[group].Hidden;
    if (c == devices)
        return;
    c = devices;
    Show(group, ScanSources::SGStealthCnt, true, c, FoundLabel);
}

// Only the value column is blanked, the one column `SetHidden` writes.
void ScanSourceCounts::ClearHidden(const QString& group)
{
    if (const auto it = Groups.find(group); it != Groups.end())
        it->Hidden = 0;
    SourcesGrid.SetCellValue(group + ScanSources::SGStealthCnt, ScanSources::Column2SG, Value(QString()));
}

// Pre-incremented: the first finished probe shows "1 of 254" on the group's own row.
void ScanSourceCounts::ProbeDone(const QString& group)
{
    if (!HasRow(group, QString()))
        return;
    Show(group, QString(), true, ++Groups[group].ProbesDone, OfGroupLabel);
}

// No row check; the status replaces the count text in the value column, and the next `ProbeDone`
// starts again from 1.
void ScanSourceCounts::ShowGroupStatus(const QString& group, const QString& status)
{
    if (const auto it = Groups.find(group); it != Groups.end())
        it->ProbesDone = 0;
    SourcesGrid.SetCellValue(group, ScanSources::Column2SG, Value(status));
}

// Blanks both the value and the status column of the group's row.
void ScanSourceCounts::ShowSweepStarting(const QString& group)
{
    if (!HasRow(group, QString()))
        return;
    ShowGroupStatus(group, QString());
    SourcesGrid.SetCellValue(group, ScanSources::StatusSG, Value(QString()));
}

// Sets the icon without checking that the sweep's row exists.
void ScanSourceCounts::ShowSweepEnded(const QString& group)
{
    GridStyle::SetIconByKey(SourcesGrid, group + ScanSources::SGPingSweep, ScanSources::TreeColSG,
                            GridStyle::IconSlot::ExtraIcon, QStringLiteral("Broom16"));
}

int ScanSourceCounts::ProbesDone(const QString& group) const
{
    const auto it = Groups.constFind(group);
    return it == Groups.constEnd() ? 0 : it->ProbesDone;
}

int ScanSourceCounts::Swept(const QString& group, bool pingable) const
{
    const auto it = Groups.constFind(group);
    if (it == Groups.constEnd())
        return 0;
    return pingable ? it->SweptPingable : it->SweptSilent;
}

int ScanSourceCounts::Probing(const QString& group, bool pingable) const
{
    const auto it = Groups.constFind(group);
    if (it == Groups.constEnd())
        return 0;
    return pingable ? it->ProbingPingable : it->ProbingDetecting;
}

int ScanSourceCounts::Hidden(const QString& group) const
{
    const auto it = Groups.constFind(group);
    return it == Groups.constEnd() ? 0 : it->Hidden;
}

// Clamped at 0, so a release without a matching start leaves 0. The count is written as a number,
// not as a captioned text.
void ScanSourceCounts::AddThreads(const QString& group, int delta)
{
    if (!HasRow(group, ScanSources::SGThreads))
        return;
    int& threads = Groups[group].Threads;
    threads = std::max(0, threads + delta);
    SourcesGrid.SetCellValue(group + ScanSources::SGThreads, ScanSources::Column2SG, Value(std::int32_t{threads}));
}

void ScanSourceCounts::ThreadStarted(const QString& group)
{
    AddThreads(group, 1);
}

void ScanSourceCounts::ThreadRequeued(const QString& group)
{
    AddThreads(group, -1);
}

// True once the count is 0 after the release, also when it was 0 already; e.g. 1 thread → 0 clears
// the Scan Status counts and returns true. False without the Threads row.
bool ScanSourceCounts::ThreadEnded(const QString& group)
{
    if (!HasRow(group, ScanSources::SGThreads))
        return false;
    AddThreads(group, -1);
    if (Threads(group) > 0)
        return false;
    ClearProbing(group);
    return true;
}

int ScanSourceCounts::Threads(const QString& group) const
{
    const auto it = Groups.constFind(group);
    return it == Groups.constEnd() ? 0 : it->Threads;
}
