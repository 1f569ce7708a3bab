#include "results/ScanEventHandlers.h"

#include "browser/DeviceRecordRow.h"
#include "browser/NetBrowserRows.h"
#include "core/Clock.h"
#include "core/Conversions.h"
#include "core/IP_Addresses.h"
#include "engine/EngineLook.h"
#include "engine/EngineStrip.h"
#include "engine/ResultsEngine.h"
#include "engine/ScanSources.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "browser/NetBrowser.h"
#include "results/RecordIntake.h"
#include "results/ResultsHost.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/ResultTable.h"

#include <cmath>
#include <cstdlib>

namespace {

using DeviceRecordRow::Fact;
namespace Status = ProbeProtocol::Status;
namespace SubCase = ProbeProtocol::SubCase;
namespace NameListField = ProbeProtocol::NameListField;

// The ping values of a "Ping" event and the fact each is.
struct PingValue {
    const QString& Key;
    Fact Shows;
};
const PingValue PingFacts[] = {
    {ProbeProtocol::PingKey::Time, Fact::PingTime},
    {ProbeProtocol::PingKey::Attempts, Fact::PingAttempts},
    {ProbeProtocol::PingKey::TTL, Fact::PingTTL},
    {ProbeProtocol::PingKey::Hops, Fact::EstimatedHops},
};

} // namespace

// ---- Dispatch ----

void ScanEventHandlers::WSend(const WSendEvent& e)
{
    Clock& clock = Clock::Current();
    Target t;
    t.T0 = clock.NowMs();
    AutowidthWhenDue(t.T0);
    CountEvent(t.T0);
    const QString prefix = IP_Addresses::IPPrefixOf(e.sTarget);
    t.Shown = !prefix.isEmpty() && prefix == Link.Host.IPMapPrefix();
    t.Cell = IP_Addresses::LastOctetOf(e.sTarget);

    const bool aborting = Link.Engine.AbortRequested();
    if (e.sSubName == ProbeProtocol::ProbeDev)
        ProbeDev(e, t);
    else if (e.sSubName == ProbeProtocol::ProbeNewDev) {
        LightEventShape();
        ProbeNewDev(e);
    }
    else if (e.sSubName == ProbeProtocol::AsyncPing && !aborting) {
        if (e.sSubCase == SubCase::Start)
            SweepStart(e, t);
        else if (e.sSubCase == SubCase::Ping)
            SweepReplies(e, t);
    } else if (e.sSubName == ProbeProtocol::RangeDone && !aborting)
        SweepRangeDone(e, t);
}

void ScanEventHandlers::AutowidthWhenDue(std::int64_t t0)
{
    if (Link.Engine.TakeAutowidthTurn(t0, AutowidthEveryMs))
        Link.Host.AutowidthNetBrowser();
}

// The rate is the window's events over the window's real length: a quiet spell stretches a
// window past its second, and its few events must not read as a burst.
void ScanEventHandlers::CountEvent(std::int64_t t0)
{
    const std::int64_t length = t0 - Link.Engine.EventWindowStart();
    if (length < EventWindowMs) {
        ++EventCount;
        return;
    }
    const int rate = static_cast<int>(std::lround(EventCount * 1000.0 / static_cast<double>(length)));
    PeakRate = std::max(PeakRate, rate);
    Link.Engine.Strip().SetCaption(EngineLook::EventRate, QString::number(rate) + QStringLiteral(" events per sec, peak: ")
                                                               + QString::number(PeakRate));
    Link.Engine.OpenEventWindow(Clock::Current().NowMs());
    // The event that closes a window opens the next one.
    EventCount = 1;
}

// ---- Probe of one address ----

void ScanEventHandlers::ProbeDev(const WSendEvent& e, const Target& t)
{
    ToggleEventLight();
    switch (e.Index) {
    case Status::Started:
        ProbeStarted(e, t);
        return;
    case Status::NotFound:
        NoDeviceFound(e, t);
        return;
    case Status::Progress:
        ProgressStep(e, t);
        return;
    default:
        break;
    }
    const bool found = e.Index == Status::Found;
    const int row = found ? DeviceFound(e) : Link.Browser.RowOf(e.sKey);
    if (e.sSubCase == SubCase::Ping)
        PingValues(e, row);
    else if (e.sSubCase == SubCase::MaybeOnline)
        MaybeOnline(e, row, found);
    else if (e.sSubCase == SubCase::Done)
        DeviceDone(e, t, row);
}

void ScanEventHandlers::ProbeStarted(const WSendEvent& e, const Target& t)
{
    Link.Browser.ShowProbeStarted(e.sKey, e.sSubCase);
    MarkMap(t, QString());
    // A probe without group is a presence check of a bare address.
    const bool probe = !e.sCaseName.isEmpty();
    PaintWorker(e.iThrdInd, probe ? ProbeStartedCell : PresenceStartedCell);
    PaintMap(t, probe ? ProbeStartedMapCell : PresenceStartedMapCell);

    // A task starting again on this worker ends again later.
    if (const std::optional<ResultsEngine::RunningTask> task = Link.Engine.RunningTaskOf(e.iThrdInd))
        EndCounted.remove(task->TaskKey);
}

void ScanEventHandlers::NoDeviceFound(const WSendEvent& e, const Target& t)
{
    PaintWorker(e.iThrdInd, WorkerDoneCell);
    MarkMap(t, IPMap::ProbeMarkKey);
    PaintMap(t, NotFoundMapCell);

    if (Link.Browser.RowOf(e.sKey) > 0) {
        Link.Browser.ShowOffline(e.sKey);
        if (!e.sMastKey.isEmpty())
            Link.Host.ShowAssetProbeEnded(e.sMastKey, QStringLiteral("Offline"));
    } else if (e.vOut == Value(true)) {
        // A presence check that timed out.
        if (const int timeouts = Link.Engine.CountPresenceTimeout(e.sCaseName); timeouts > 0)
            Link.Engine.Strip().SetCaption(PresenceTimeoutLabel,
                                           QStringLiteral("Presence Timeouts: ") + QString::number(timeouts));
    }
    LowerStartedCounter(e);
}

void ScanEventHandlers::ProgressStep(const WSendEvent& e, const Target& t)
{
    NetBrowser& b = Link.Browser;
    const int row = b.RowOf(e.sKey);
    if (row == 0) {
        // A probe without row yet: its cells blink while it works.
        PaintWorker(e.iThrdInd, QColor(), true);
        PaintMap(t, QColor(), true);
        return;
    }
    // A figure without its picture keeps the picture shown.
    b.ShowProgress(row, e.vOut.ToText(), e.sSubCase);
    if (e.sSubCase.startsWith(ProbeProtocol::FingerStep))
        b.SetConnectionMark(row, std::round(Conv::Val(e.sCaseName)));
}

int ScanEventHandlers::DeviceFound(const WSendEvent& e)
{
    NetBrowser& b = Link.Browser;
    int row = b.RowOf(e.sKey);
    if (row == 0)
        row = b.AddDevice(e.sKey, e.sCaseName, e.sTarget, false, std::nullopt);
    if (row == 0)
        return 0;
    b.ShowFound(row);
    b.RedrawAddressPipes(IP_Addresses::IPPrefixOf(e.sTarget), false);
    return row;
}

void ScanEventHandlers::PingValues(const WSendEvent& e, int row)
{
    if (row == 0 || !e.cOut)
        return;
    for (const PingValue& v : PingFacts)
        if (const std::optional<Value> value = e.cOut->Item(v.Key))
            Link.Browser.ShowFact(row, v.Shows, *value);
}

void ScanEventHandlers::MaybeOnline(const WSendEvent& e, int row, bool rowFromFound)
{
    NetBrowser& b = Link.Browser;
    if (row == 0)
        return;
    b.MarkAliveWithoutPing(row);
    Q_UNUSED(e);
    if (rowFromFound)
        b.ResortGroup(b.GroupRowOf(row));
}

void ScanEventHandlers::DeviceDone(const WSendEvent& e, const Target& t, int row)
{
    PaintWorker(e.iThrdInd, WorkerDoneCell);
    MarkMap(t, IPMap::ProbeMarkKey);
    LowerStartedCounter(e);
    // A "Done" without record has nothing to write.
    if (row > 0 && e.Record)
        Link.Records.WSendDone(row, e.sTarget, *e.Record, e.vOut, e.sCaseName);
    if (e.Record && !e.sMastKey.isEmpty())
        Link.Host.ShowAssetProbeEnded(e.sMastKey, e.Record->DoneStat);
}

void ScanEventHandlers::LowerStartedCounter(const WSendEvent& e)
{
    // Only the running task of this worker for this device raised a counter; an event that names
    // no such task (its start came from elsewhere, or it ended already) lowers nothing.
    const std::optional<ResultsEngine::RunningTask> task = Link.Engine.RunningTaskOf(e.iThrdInd);
    if (!task || task->BrowserKey != e.sKey)
        return;
    if (EndCounted.contains(task->TaskKey))
        return;
    EndCounted.insert(task->TaskKey);

    Link.Engine.SourceCounts().ProbeEnded(e.sCaseName, task->CountedPingable);
}

void ScanEventHandlers::ProbeNewDev(const WSendEvent& e)
{
    PaintWorker(e.iThrdInd, WorkerDoneCell);
    if (e.Index != Status::NameList)
        return;
    NetBrowser& b = Link.Browser;
    const int row = b.RowOf(e.sKey);
    const int n = ResultTable::DataRows(e.vOut);
    if (row == 0 || n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        const QString kind = ResultTable::Cell(e.vOut, NameListField::Kind, i).ToText();
        if (kind == ProbeProtocol::ReverseDNS)
            b.ShowFact(row, Fact::ReverseDNS, ResultTable::Cell(e.vOut, NameListField::Name, i));
        else if (kind == SubCase::DevName)
            b.ShowFact(row, Fact::DeviceName, ResultTable::Cell(e.vOut, NameListField::Name, i));
    }
}

// ---- Names and percent ----

void ScanEventHandlers::NewSend(const WSendEvent& e)
{
    LightEventShape();
    NetBrowser& b = Link.Browser;
    const int row = b.RowOf(e.sKey);
    if (row == 0)
        return;
    // Anything but a name or a system line is not ours to show.
    const std::optional<Fact> fact = e.sSubCase == SubCase::DevName  ? std::optional(Fact::DeviceName)
                                     : e.sSubCase == SubCase::LongOS ? std::optional(Fact::OSCombined)
                                                                     : std::nullopt;
    if (!fact || !b.ShowFact(row, *fact, e.vOut))
        return;
    b.ShowCertainty(row, *fact, e.lTest >= CertainAt);
}

void ScanEventHandlers::ScanStatEnv(const ScanStatEnvEvent& e)
{
    LightEventShape();
    if (e.lPercent == DatabaseReport::Percent) {
        // What happened goes to the log, whose pane opens the first time. A failure also shows in
        // the status bar; a lock does not: the worker waits it out and loses nothing.
        Link.Host.AddLogLine(e.sMsgLong.isEmpty() ? e.sMsgShort : e.sMsgLong);
        if (e.sMsgShort != DatabaseReport::Locked)
            Link.Host.SetStatusPanel(QStringLiteral("DBokSBT"), QStringLiteral("Database Status: BAD"),
                                     QStringLiteral("DBNo"));
        if (!Link.Host.ActivityLogShown())
            Link.Host.ShowActivityLog();
        return;
    }
    if (!e.sMastKey.isEmpty())
        Link.Host.ShowAssetProgress(e.sMastKey, e.lPercent);
    Link.Browser.ShowScanPercent(e.sNBKey, e.lPercent);
}

// ---- Cells ----

void ScanEventHandlers::PaintWorker(int worker, const QColor& colour, bool flash)
{
    CellGrid& cells = Link.Cells.ThrdStatGrid;
    int row = 0;
    int column = 0;
    if (worker > 0)
        CellGrids::ChangeThrStatGrid(cells, worker, colour, cells.RowCount(), cells.ColCount(), row, column, flash);
}

void ScanEventHandlers::PaintMap(const Target& t, const QColor& colour, bool flash)
{
    CellGrid& map = Link.Cells.MiniIPGrid;
    int row = 0;
    int column = 0;
    if (t.Shown && t.Cell > 0)
        CellGrids::ChangeThrStatGrid(map, t.Cell, colour, map.RowCount(), map.ColCount(), row, column, flash);
}

void ScanEventHandlers::MarkMap(const Target& t, const QString& key)
{
    if (!t.Shown)
        return;
    CellGrid& map = Link.Cells.MiniIPGrid;
    if (const auto place = CellGrids::CellOfIndex(t.Cell, map.RowCount(), map.ColCount()))
        map.SetCellMark(place->Row, place->Column, key);
}

// The shape shows a probe's activity: each of its progress events flips it, so a stream of them
// flickers, and the master timer's tick darkens it again. The probe's other events light it.
void ScanEventHandlers::ToggleEventLight()
{
    EngineStrip& strip = Link.Engine.Strip();
    strip.SetIndicator(EngineLook::EventLight,
                       strip.Indicator(EngineLook::EventLight) == EngineLook::EventLit ? EngineLook::LightOff
                                                                                       : EngineLook::EventLit);
}

void ScanEventHandlers::LightEventShape()
{
    Link.Engine.Strip().SetIndicator(EngineLook::EventLight, EngineLook::EventLit);
}
