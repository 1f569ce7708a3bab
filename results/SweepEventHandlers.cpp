// The scanner's own sweep of a /24, as WSend hands it over: "AsyncPing" "Start", then "Ping" with
// the replies so far, then "PSRangeDone" with the silent addresses. Replies and silent addresses
// go into the holding tables for DiscoveryIntake; this side keeps the group's counters, its times
// and ARP facts, and the sweep's labels.

#include "results/ScanEventHandlers.h"

#include "browser/GridStyle.h"
#include "browser/NetBrowserColumns.h"
#include "core/OleDate.h"
#include "engine/EngineTables.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "ping/StatusCellGrids.h"
#include "platform/grid/Grid.h"
#include "results/ResultsHost.h"
#include "scanner/ResultTable.h"

#include <cmath>

namespace {

using namespace EngineTables;
namespace Key = NetBrowserColumns::Key;

// Where a field of a sweep table goes in a holding table.
struct FieldColumn {
    int Field;
    const char* Column;
};
constexpr FieldColumn ReplyColumns[] = {
    {0, "DGIP"}, {2, "DGERR"}, {3, "DGMS"}, {4, "DGTTL"}, {5, "DGMAC"},
    {6, "DGDATE"}, {8, "DGMACVEND"}, {9, "DGMACDATE"}, {10, "DGTRY"},
};
constexpr FieldColumn SilentColumns[] = {
    {0, "DEDIP"}, {5, "DEDMAC"}, {6, "DEDDATE"}, {8, "DEDMACVEND"}, {9, "DEDMACDATE"},
};

// Appends the table's data rows that name an address, each with its group; the number appended.
// A row without address is nothing the intake could take in, so it adds no row and counts for
// nothing.
template <std::size_t N>
int AppendRows(Grid& holding, const Value& table, const FieldColumn (&columns)[N], const QString& groupColumn,
               const QString& group)
{
    const int n = ResultTable::DataRows(table);
    int appended = 0;
    for (int i = 0; i < n; ++i) {
        if (ResultTable::Cell(table, 0, i).ToText().isEmpty())
            continue;
        const int row = holding.AddRow();
        if (row == 0)
            continue;
        for (const FieldColumn& c : columns)
            holding.SetCellValue(row, QString::fromLatin1(c.Column), ResultTable::Cell(table, c.Field, i));
        holding.SetCellValue(row, groupColumn, Value(group));
        ++appended;
    }
    return appended;
}

double Number(const Value& v)
{
    return v.Val();
}

} // namespace

void ScanEventHandlers::SweepStart(const WSendEvent& e, const Target& t)
{
    Grid& groups = Link.Engine.ScanGroupQGrid;
    const QString& g = e.sCaseName;
    groups.SetCellValue(g, SGQPingSweeping, Value(true));
    groups.SetCellValue(g, SGQPingQueued, Value(false));
    groups.SetCellValue(g, SGQPingStartTime, Value(Link.Host.LocalNow()));
    Link.Engine.State().LastDiscoveryTick = t.T0;
}

int ScanEventHandlers::AppendReplies(const WSendEvent& e)
{
    const int n = AppendRows(Link.DiscGrid, e.vOut, ReplyColumns, QStringLiteral("DGPAR"), e.sCaseName);
    if (n > 0)
        Link.Engine.State().DiscRowsWaiting = true;
    return n;
}

int ScanEventHandlers::AppendSilent(const WSendEvent& e)
{
    const int n = AppendRows(Link.DeadIPGrid, e.vOut, SilentColumns, QStringLiteral("DEDPAR"), e.sMastKey);
    if (n > 0)
        Link.Engine.State().DeadIPRowsWaiting = true;
    return n;
}

void ScanEventHandlers::SweepReplies(const WSendEvent& e, const Target& t)
{
    const QString& g = e.sCaseName;
    const int n = AppendReplies(e);
    EngineState& state = Link.Engine.State();
    state.LastDiscoveryTick = t.T0;

    EngineStrip& strip = Link.Engine.Strip();
    const int replies = static_cast<int>(Number(Value(strip.LegendLabel(SweepReplyCountLabel).Caption))) + n;
    strip.SetCaption(SweepReplyCountLabel, QString::number(replies));
    const int summary = ResultTable::DataRows(e.vOut);
    if (summary >= 0)
        strip.SetCaption(SweepProgressLabel, QStringLiteral("Pinging (")
                                                 + ResultTable::Cell(e.vOut, 3, summary).ToText() + QStringLiteral("%)"));

    BumpCellCounter(Link.Engine.ScanGroupQGrid, g, SGQPingsDone, n);
    state.TotalIPsSwept += n;
    BumpCellCounter(Link.SourcesGrid, g + ScanSources::SGPingSweep, ScanSources::Column2SG, n,
                    QStringLiteral(" Pingable"));
}

void ScanEventHandlers::SweepRangeDone(const WSendEvent& e, const Target& t)
{
    const QString& g = e.sMastKey;
    const int n = AppendSilent(e);
    EngineState& state = Link.Engine.State();
    state.LastDiscoveryTick = t.T0;

    const int summary = std::max(0, ResultTable::DataRows(e.vOut));
    const Value durationMs = ResultTable::Cell(e.vOut, 0, summary);
    const Value arpCount = ResultTable::Cell(e.vOut, 10, summary);
    const Value invalidCount = ResultTable::Cell(e.vOut, 4, summary);
    const auto sweepSeconds = static_cast<long long>(std::floor(Number(durationMs) / 1000.0));

    // The time since the group's start stamp; without one (its "Start" was missed), the
    // scanner's own measure of the sweep.
    Grid& groups = Link.Engine.ScanGroupQGrid;
    const std::optional<OleDate> started = groups.CellValue(g, SGQPingStartTime).value_or(Value()).TryDate();
    const OleDate now = Link.Host.LocalNow();
    const long long seconds = started && !started->IsZero() && *started <= now
                                  ? static_cast<long long>(std::floor((now.Value() - started->Value()) * 86400.0 + 1e-6))
                                  : sweepSeconds;

    EngineStrip& strip = Link.Engine.Strip();
    strip.SetCaption(SweepProgressLabel, QStringLiteral("Completed in ") + QString::number(seconds) + u's');
    strip.SetCaption(SweepGroupLabel, g + QStringLiteral("x (254 IPs)"));
    strip.SetCaption(SweepSilentLabel, QString::number(n) + QStringLiteral(" not found in ")
                                           + QString::number(sweepSeconds) + QStringLiteral(" sec"));
    SweepLegend& legend = Link.Cells.PingScanLegend;
    if (legend.Value(SweepLegend::Count::PingReplies) == 0)
        legend.ShowCount(SweepLegend::Count::PingReplies);

    Grid& sources = Link.SourcesGrid;
    const QString sweepRow = g + ScanSources::SGPingSweep;
    GridStyle::SetIconByKey(sources, sweepRow, ScanSources::TreeColSG, GridStyle::IconSlot::ExtraIcon,
                            QStringLiteral("Broom16"));
    sources.SetCellValue(sweepRow, ScanSources::StatusSG, Value(QString::number(n) + QStringLiteral(" Unpingable")));

    BumpCellCounter(groups, g, SGQPingsDone, n);
    state.TotalIPsSwept += n;
    groups.SetCellValue(g, SGARPCacheCnt, arpCount);
    groups.SetCellValue(g, SGARPCacheInvCnt, invalidCount);

    Grid& b = Link.NetBrowserGrid;
    if (const int groupRow = b.RowIndex(g); groupRow > 0) {
        b.SetCellValue(groupRow, Key::ResultPending, Value(QStringLiteral("ARP Cache Count: ") + arpCount.ToText()));
        b.SetCellValue(groupRow, Key::ThreadID, Value(QStringLiteral("ARP Invalid Count: ") + invalidCount.ToText()));
        if (Number(invalidCount) > 0)
            b.SetCellValue(groupRow, Key::IP, Value(QStringLiteral("ARP-Capable")));
    }

    groups.SetCellValue(g, SGQPingSweeping, Value(false));
    groups.SetCellValue(g, SGQPingEndTime, Value(now));
}
