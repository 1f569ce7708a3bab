// The scanner's own sweep of a /24, as WSend hands it over: "AsyncPing" "Start", then "Ping" with
// the replies so far, then "PSRangeDone" with the silent addresses. Replies and silent addresses
// are held by the DiscoveryIntake; this side tells the engine the group's counts, times and ARP
// facts, and writes the sweep's labels.

#include "results/ScanEventHandlers.h"

#include "browser/GridStyle.h"
#include "core/OleDate.h"
#include "results/DiscoveryIntake.h"
#include "engine/EngineStrip.h"
#include "engine/ResultsEngine.h"
#include "engine/ScanSources.h"
#include "ping/StatusCellGrids.h"
#include "browser/NetBrowser.h"
#include "results/ResultsHost.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/ResultTable.h"

#include <cmath>

namespace {

namespace SweepSummary = ProbeProtocol::SweepSummary;

double Number(const Value& v)
{
    return v.Val();
}

} // namespace

void ScanEventHandlers::SweepStart(const WSendEvent& e, const Target& t)
{
    Link.Engine.MarkGroupSweepStarted(e.sCaseName, Link.Host.LocalNow(), t.T0);
}

void ScanEventHandlers::SweepReplies(const WSendEvent& e, const Target& t)
{
    const QString& g = e.sCaseName;
    const int n = Link.Intake.HoldReplies(e.vOut, g);

    EngineStrip& strip = Link.Engine.Strip();
    SweepRepliesCounted += n;
    strip.SetCaption(SweepReplyCountLabel, QString::number(SweepRepliesCounted));
    const int summary = ResultTable::DataRows(e.vOut);
    if (summary >= 0)
        strip.SetCaption(SweepProgressLabel, QStringLiteral("Pinging (")
                                                 + ResultTable::Cell(e.vOut, SweepSummary::Percent, summary).ToText()
                                                 + QStringLiteral("%)"));

    Link.Engine.CountSweptHosts(g, n, t.T0);
    Link.Engine.SourceCounts().AddSwept(g, n, true);
}

void ScanEventHandlers::SweepRangeDone(const WSendEvent& e, const Target& t)
{
    const QString& g = e.sMastKey;
    const int n = Link.Intake.HoldSilent(e.vOut, g);

    const int summary = std::max(0, ResultTable::DataRows(e.vOut));
    const Value durationMs = ResultTable::Cell(e.vOut, SweepSummary::DurationMs, summary);
    const Value arpCount = ResultTable::Cell(e.vOut, SweepSummary::LearnedEntries, summary);
    const Value invalidCount = ResultTable::Cell(e.vOut, SweepSummary::InvalidEntries, summary);
    const auto sweepSeconds = static_cast<long long>(std::floor(Number(durationMs) / 1000.0));

    // The time since the group's start stamp; without one (its "Start" was missed), the
    // scanner's own measure of the sweep.
    const std::optional<OleDate> started = Link.Engine.GroupSweepStartedAt(g);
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

    Link.Engine.SourceCounts().ShowSweepEnded(g);
    Link.Engine.SourceCounts().SetSweptSilent(g, n);

    Link.Engine.CountSweptHosts(g, n, t.T0);
    Link.Engine.SetGroupArpCounts(g, {static_cast<int>(Number(arpCount)), static_cast<int>(Number(invalidCount))});

    Link.Browser.ShowArpCounts(g, arpCount, invalidCount, Number(invalidCount) > 0);

    Link.Engine.MarkGroupSweepEnded(g, now);
}
