/*
 * Runs one ICMP sweep of a three-octet prefix as a chain of steps over the shared SweepState.
 * StartPingSweep resets that state and builds one hidden results row per host. FirstPassPingStep
 * then sends at most one echo per call while the in-flight count is under its limit. Next,
 * RepingTimer_Timer serves the remeasure queue ahead of the silent-host queue, and FinishPingSweep
 * hands remaining rows over and reports to the engine. With DriveTimers set, three QTimers call
 * these steps; otherwise the caller runs them by hand, and each step takes in queued completions
 * through DrainCompletions.
 */
#include "ping/PingSweep.h"

#include "browser/NetBrowser.h"
#include "core/Clock.h"
#include "core/IP_Addresses.h"
#include "core/NumberHelpers.h"
#include "core/OleDate.h"
#include "engine/EngineStrip.h"
#include "engine/SweepEngine.h"
#include "engine/ScanSources.h"
#include "core/DiscoveryRecord.h"
#include "ping/IPMap.h"
#include "ping/SendOrder.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/icmp/IcmpEchoSender.h"

#include <QFile>
#include <QTimer>

#include <cmath>

using namespace PingColumns;

namespace {

// "a.b.c." with three decimal octets.
bool IsSweepPrefix(const QString& prefix)
{
    // Needs a trailing dot and exactly three dots in all: "10.0.0." passes this test, while
    // "10.0.0" and "10.0." fail it.
    if (!prefix.endsWith(u'.') || prefix.count(u'.') != 3)
        return false;
    return IP_Addresses::IsValidIP(prefix + u'1');
}

} // namespace

// The reader is built from the neighbour and vendor sources in the links.
PingSweep::PingSweep(Links links, IcmpEchoSender* icmp, bool driveTimers, QObject* parent)
    : QObject(parent),
      Link(links),
      Icmp(icmp),
      DriveTimers(driveTimers),
      Reader(links.Neighbours, links.Vendors)
{
    if (Icmp)
        connect(Icmp, &IcmpEchoSender::EchoCompleted, this, &PingSweep::EchoCompleted);
    // The timers exist only with DriveTimers, so every later use checks DriveTimers or the pointer
    // first, because they stay null otherwise.
    if (DriveTimers) {
        InitPingerTmr = new QTimer(this);
        // The step and re-ping timers tick every 1 and 16 ms, so they ask for precise timing; the
        // flash timer keeps the default type.
        InitPingerTmr->setTimerType(Qt::PreciseTimer);
        InitPingerTmr->setInterval(InitPingerIntervalMs);
        connect(InitPingerTmr, &QTimer::timeout, this, &PingSweep::FirstPassPingStep);
        RepingTimer = new QTimer(this);
        RepingTimer->setTimerType(Qt::PreciseTimer);
        RepingTimer->setInterval(RepingIntervalMs);
        connect(RepingTimer, &QTimer::timeout, this, &PingSweep::RepingTimer_Timer);
        PingFlashyTmr = new QTimer(this);
        PingFlashyTmr->setInterval(FlashStartIntervalMs);
        connect(PingFlashyTmr, &QTimer::timeout, this, &PingSweep::PingFlashyTmr_Timer);
    }
}

PingSweep::~PingSweep()
{
    // Icmp is null after Shutdown, so this disconnect only runs when Shutdown was never called.
    if (Icmp)
        disconnect(Icmp, nullptr, this, nullptr);
}

void PingSweep::Shutdown()
{
    if (DriveTimers) {
        InitPingerTmr->stop();
        RepingTimer->stop();
        PingFlashyTmr->stop();
    }
    // After this no completion reaches EchoCompleted, and the Pending.clear below drops those
    // queued but not yet drained.
    if (Icmp)
        disconnect(Icmp, nullptr, this, nullptr);
    Icmp = nullptr;
    Pending.clear();
}

std::int64_t PingSweep::Now() const
{
    return Clock::Current().NowMs();
}

// Resets the tunables on every call. Ping.Create only builds the tables on its first call, so
// image lists passed later are ignored.
void PingSweep::InitPingSubsystem(const QString& payloadFile, const QStringList& localAddresses,
                                  const GridImageList* pingImageList16, const GridImageList* pingLogosIL16,
                                  const GridImageList* pingIml16x11Flags)
{
    Values.InFlightLimit = SweepState::DefaultInFlightLimit;
    Values.PassCount = SweepState::DefaultPassCount;
    Values.RealtimeFirstPass = true;
    Values.RePingPayloadSize = EchoPayloads::FirstPassSize;
    PayloadText = EchoPayloads::PayloadTextFromFile(payloadFile);
    Values.AutoSpeedOn = true;
    Link.Cells.LayOutPingNewScanGrid();
    Ping.Create(pingImageList16, pingLogosIL16, pingIml16x11Flags);
    // The local addresses are rebuilt, not merged, and go to BuildPingTargets at each sweep start.
    LocalAddresses.clear();
    for (const QString& address : localAddresses)
        LocalAddresses.insert(address);
}

// ---- Start, steps, finish ----

void PingSweep::StartPingSweep(const QString& prefix, bool, bool)
{
    // A second start while one runs would take the running sweep's completions for its own.
    if (Values.SweepRunning || !IsSweepPrefix(prefix))
        return;
    SweepState& s = Values;
    const std::int64_t now = Now();

    Link.Engine.SourceCounts().ShowSweepStarting(prefix);
    Link.Engine.MarkGroupSweepStarted(prefix, OleDate::Now(), now);
    if (Link.ListGrid.RowCount() > 0)
        Link.ListGrid.Clear();

    s.SweepPrefix = prefix;
    Progress.SetArpColour(SweepPanel::ArpWaitingColour);
    s.FirstPassSent = 0;
    s.SweepRunning = true;
    Link.Engine.SweepStarted();
    s.Finished = false;
    s.HandedOverAny = false;
    // The generation sits above the host number in each echo's context, so completions from an
    // earlier sweep can be told apart from this one's.
    ++s.Generation;
    Reader.StartSweep(prefix);
    s.CurrentPass = 0;
    s.SendsTotal = 0;
    s.Rate = {};
    Ping.ClearSweepRows();
    s.InitialTimeoutMs = SweepState::StartTimeoutMs;
    s.Times = ReplyStatistics::SweepReplyTimes{};
    s.Times.EchoTimeoutMs = SweepState::StartTimeoutMs;
    s.ProgressCount = 0;
    // For example, with 4 passes and 254 hosts per prefix the bar's maximum is 4 × 254 × 1.75 =
    // 1778.
    s.ProgressMax = static_cast<int>(std::nearbyint(s.PassCount * SendOrder::HostsPerPrefix * 1.75));
    Progress.SetProgress(0, s.ProgressMax);
    Reader.Flush();
    s.SweepAborted = false;
    // The rows are rebuilt in send order, so row n is the n-th host sent in pass 1; ClearSweepRows
    // above has already emptied the queues and MAC tables.
    Ping.BuildHostRows(SendOrder::BuildPingTargets(prefix, LocalAddresses));
    Countries.fill(QString());
    Link.Cells.LocalSweepStarting();
    s.SendingColour = SweepState::StartSendingColour;
    Progress.HidePassLamps();
    s.SpeedValue = SweepSpeed::StartSpeed;
    s.SweepStartTick = now;
    s.FirstPassRunning = true;
    Progress.SetPass(Progress.PassCaption(), Progress.PassColour());
    // Pass 1 starts here: the step timer fires every millisecond, and the flash timer restarts at
    // its first interval.
    if (DriveTimers) {
        InitPingerTmr->start();
        PingFlashyTmr->start(FlashStartIntervalMs);
    }
}

void PingSweep::FirstPassPingStep()
{
    SweepState& s = Values;
    // Once every host has been counted, the next step ends pass 1. FirstPassRunning makes that
    // happen once.
    if (s.FirstPassSent >= SendOrder::HostsPerPrefix) {
        if (s.FirstPassRunning)
            EndFirstPass();
        return;
    }
    if (!s.FirstPassRunning || s.SweepPaused)
        return;
    // The counter moves before the checks below, so a non-pingable address or one with no slot
    // still uses up its row. After an abort, each step uses a row without sending, which brings
    // pass 1 to its end.
    ++s.FirstPassSent;
    if (s.RealtimeFirstPass)
        DrainCompletions();
    if (s.SweepAborted)
        return;
    if (s.AutoSpeedOn)
        AdjustSpeed();

    // FirstPassSent doubles as the results-grid row, so the first step reads row 1.
    const int row = s.FirstPassSent;
    const QString address = Ping.PingResultsGrid.CellText(row, IPCol).value_or(QString());
    if (!SendOrder::IsPingableAddress(address))
        return;
    const int slot = static_cast<int>(Ping.Number(address, OrigOrderCol));
    if (slot <= 0)
        return;

    // At the limit this host waits for the next step: completions are taken in meanwhile, and
    // the re-ping tick runs as often as its own timer would.
    if (s.InFlightCount >= s.InFlightLimit) {
        // Stepping back makes the next step retry this same row.
        --s.FirstPassSent;
        DrainCompletions();
        const std::int64_t now = Now();
        // LastCapTick limits the re-ping work to once per RepingIntervalMs (16 ms) while pass 1 is
        // held at the limit.
        if (now - LastCapTick >= RepingIntervalMs) {
            LastCapTick = now;
            RepingTimer_Timer();
        }
        return;
    }

    // The reply status and MAC cells are cleared, and the first-pass size is recorded, before the
    // echo goes out.
    Ping.PingResultsGrid.SetCellValue(address, ReplyStatCol, Value());
    Ping.PingResultsGrid.SetCellValue(address, MACAddrCol, Value());
    Ping.PingResultsGrid.SetCellValue(address, LastInitTrySizeCol, Value(std::int32_t{EchoPayloads::FirstPassSize}));
    SendEcho(address, slot, s.FirstPassPayload, s.Times.EchoTimeoutMs, 1, false, true);

    // The neighbour table is read again when the last new host and the last read are more than
    // 2000 ms apart; abs covers either order.
    if (std::abs(s.LastNewHostTick - Reader.LastReadTick()) > ArpReadGapMs)
        ReadARPTable();
}

void PingSweep::EndFirstPass()
{
    // The table is read once pass 1 ends. Any deferred read is dropped because this read covers
    // it, and the re-ping timer takes over from the step timer.
    Values.FirstPassRunning = false;
    ReadARPTable();
    Values.PendingARPReadTick = 0;
    if (DriveTimers) {
        InitPingerTmr->stop();
        RepingTimer->start(RepingIntervalMs);
    }
}

void PingSweep::RepingTimer_Timer()
{
    SweepState& s = Values;
    const std::int64_t now = Now();
    // A deferred read runs once more than 500 ms have passed since it was asked for. During pass 1
    // it is dropped instead, since the stamp is cleared either way.
    if (s.PendingARPReadTick != 0 && std::abs(now - s.PendingARPReadTick) > DeferredArpReadMs) {
        if (!s.FirstPassRunning)
            ReadARPTable();
        s.PendingARPReadTick = 0;
    }
    if (SweepStatistics::UpdateRate(s.Rate, s.SendsTotal, now))
        UpdateStatistic("PingsPerSec");
    // During pass 1 the step adjusts the speed itself, so here the speed is only adjusted after
    // pass 1.
    if (s.AutoSpeedOn && s.SweepRunning && !s.FirstPassRunning)
        AdjustSpeed();
    // While paused, the rate and the speed still update, but neither queue is served.
    if (s.SweepPaused)
        return;

    // Answering hosts to measure again come first.
    if (s.CurrentPass != 1 && Ping.RePingOkGrid.RowCount() > 0) {
        DrainCompletions();
        if (Ping.RePingOkGrid.RowCount() > 0) {
            const QString address = Ping.RePingOkGrid.CellText(1, IPRepingOkCol).value_or(QString());
            const int size = static_cast<int>(Ping.Number(Ping.RePingOkGrid, address, PingTOutCol));
            Ping.RePingOkGrid.RemoveRow(1);
            const int slot = static_cast<int>(Ping.Number(address, OrigOrderCol));
            if (slot > 0 && size >= 0) {
                // Span is the payload text length minus the size, at least 1. For example, a
                // 1000-byte text and size 64 give a random value from 1 to 936, and a size at or
                // past the text length gives 1.
                const int span = std::max(1, static_cast<int>(PayloadText.size()) - size);
                const QByteArray payload =
                    EchoPayloads::RemeasurePayload(PayloadText, size, NumberHelpers::RandomBetween(1, span));
                SendEcho(address, slot, payload, s.Times.EchoTimeoutMs,
                         static_cast<int>(Ping.Number(address, AttemptsOkCol)) + 1, false, false);
            }
            // One send per tick: returning here skips the silent queue and the finish check until
            // a later tick.
            return;
        }
    } else {
        DrainCompletions();
    }

    // Then silent hosts, within the in-flight limit.
    if (Ping.RePingGrid.RowCount() > 0) {
        // At the limit the head of the queue stays in place, and the finish check is skipped for
        // this tick.
        if (s.InFlightCount >= s.InFlightLimit)
            return;
        const QString address = Ping.RePingGrid.CellText(1, IPRepingCol).value_or(QString());
        Ping.RePingGrid.RemoveRow(1);
        const int slot = static_cast<int>(Ping.Number(address, OrigOrderCol));
        if (slot > 0) {
            // The next size grows from the size last tried, and it is stored back so the following
            // attempt grows from it again.
            s.RePingPayloadSize = EchoPayloads::NextRePingSize(static_cast<int>(Ping.Number(address, LastInitTrySizeCol)));
            Ping.PingResultsGrid.SetCellValue(address, LastInitTrySizeCol, Value(std::int32_t(s.RePingPayloadSize)));
            // The failed-attempt count plus one serves as the pass number. For example, a host
            // silent once is re-sent as pass 2, which may advance the pass display.
            const int attempts = static_cast<int>(Ping.Number(address, AttemptsBadCol)) + 1;
            StartPassIfNew(attempts);
            SendEcho(address, slot, EchoPayloads::RePingPayload(s.RePingPayloadSize), s.Times.EchoTimeoutMs, attempts,
                     true, false);
        }
    }

    // The sweep ends once pass 1 is over, nothing waits and nothing is in flight.
    if (Ping.RePingGrid.RowCount() == 0 && s.SweepRunning && !s.FirstPassRunning && s.InFlightCount == 0
        && Pending.empty() && !s.Finished)
        FinishPingSweep();
}

void PingSweep::StartPassIfNew(int pass)
{
    SweepState& s = Values;
    // Passes only move forward, so a lower or repeated number is ignored.
    if (pass <= s.CurrentPass)
        return;
    s.CurrentPass = pass;
    // Only passes 2 up to the lamp count get a lamp and a caption. The colour index pass−2 is
    // clamped, so pass 3 uses PassColours[1]. Higher passes update CurrentPass silently.
    if (pass >= 2 && pass <= SweepPanel::PassLamps) {
        Progress.ShowPassLamp(pass, SweepPanel::PassLampColour);
        Progress.SetPass(QStringLiteral(" Pass %1 of 4 - %2x").arg(pass).arg(s.SweepPrefix),
                         PassColours[std::min(pass, 4) - 2]);
        if (!s.FirstPassRunning)
            ReadARPTable();
    }
}

void PingSweep::FinishPingSweep()
{
    SweepState& s = Values;
    if (s.Finished)
        return;
    s.Finished = true;
    // A last flash tick runs before the flash queue is replaced below.
    PingFlashyTmr_Timer();

    // Found hosts not handed over yet go now: those that answered as pingable, the rest not.
    Grid& r = Ping.PingResultsGrid;
    // Hidden rows and rows whose Added cell is already filled are skipped, so only hosts not yet
    // handed over go now.
    for (int row = 1; row <= r.RowCount(); ++row) {
        if (!r.RowVisible(row) || !r.CellText(row, PingGridAddedCol).value_or(QString()).isEmpty())
            continue;
        const QString address = r.CellText(row, IPCol).value_or(QString());
        const bool answered = Ping.Number(address, AttemptsOkCol) > 0;
        AddIPAssetSurrogate(address, r.CellText(row, MACAddrCol).value_or(QString()), answered);
        // Silent hosts are marked "Yes/Gem" only when the sweep was not aborted.
        if (!answered && !s.SweepAborted)
            r.SetCellValue(row, PingGridAddedCol, Value(QStringLiteral("Yes/Gem")));
    }

    if (DriveTimers)
        RepingTimer->stop();
    s.SweepRunning = false;
    const QString prefix = s.SweepPrefix;
    Link.Engine.MarkGroupSweepEnded(prefix, OleDate::Now());
    Link.Engine.SetGroupSweptHosts(prefix, SendOrder::HostsPerPrefix);

    // A group whose sweep found nothing, and so queued no probe, gets a presence check of every
    // address instead; the checks then run outside any group.
    if (!Link.Engine.GroupQueuedProbes(prefix) && !s.HandedOverAny) {
        Link.Engine.DropScanGroup(prefix);
        if (!s.SweepAborted) {
            const DiscoveryRecord record = DiscoveryRecord::ForPresenceCheck();
            for (int n = 1; n <= SendOrder::HostsPerPrefix; ++n)
                Link.Engine.CheckPresence(prefix, prefix + QString::number(n), record);
        }
    }

    // The abort flag is read and then reset here, so the next sweep starts without it.
    const bool aborted = s.SweepAborted;
    if (aborted) {
        s.SweepAborted = false;
        Progress.SetPassCaption(SweepPanel::AbortedCaption);
    } else {
        // The elapsed time is rounded to whole seconds, e.g. 12 400 ms shows as 12s.
        const double seconds = double(Now() - s.SweepStartTick) / 1000.0;
        Progress.SetPass(QStringLiteral(" Sweep of %1x finished in %2s").arg(prefix).arg(std::nearbyint(seconds)),
                         SweepPanel::FinishedColour);
    }
    if (DriveTimers)
        PingFlashyTmr->stop();
    // A fresh flash queue drops any flashes not yet shown.
    FlashQueue = FlashDisplay();
    Progress.LampsChanged();
    // Listeners hear of the finish before the engine is told discovery ended.
    emit SweepFinished(prefix, aborted);
    Link.Engine.DiscoveryEnded(prefix);
}

void PingSweep::AbortBtn_Click()
{
    // Emptying both queues lets the re-ping tick reach its finish check. The flag is only set
    // while a sweep runs, so an idle abort just clears the queues.
    Ping.RePingOkGrid.Clear();
    Ping.RePingGrid.Clear();
    if (Values.SweepRunning)
        Values.SweepAborted = true;
}

void PingSweep::PausePingBtn_Click()
{
    if (Values.SweepPaused) {
        Values.SweepPaused = false;
        Progress.SetPauseCaption(QStringLiteral("Pause"));
    } else {
        Values.SweepPaused = true;
        Progress.SetPauseCaption(QStringLiteral("Paused"));
    }
}

void PingSweep::PingFlashyTmr_Timer()
{
    // A tick may name a cell to paint, a new interval, both or neither.
    const FlashDisplay::Tick tick = FlashQueue.PingFlashyTmr_Timer(Now());
    if (tick.Cell)
        PaintHost(*tick.Cell, FlashDisplay::FlashedCellColour);
    if (tick.NewInterval && PingFlashyTmr)
        PingFlashyTmr->setInterval(*tick.NewInterval);
    Progress.LampsChanged();
}

// ---- Small helpers ----

void PingSweep::PaintHost(int hostNumber, const QColor& colour)
{
    // The row and column filled in by the call are not used here.
    int row = 0;
    int column = 0;
    CellGrid& map = Link.Cells.PingNewScanGrid;
    CellGrids::ChangeThrStatGrid(map, hostNumber, colour, map.RowCount(), map.ColCount(), row, column, false);
}

bool PingSweep::NeighbourOnly(const QString& address) const
{
    // True only for a host with a MAC-cache row whose Replied? cell has the neighbour-only colour.
    return Ping.MACacheGrid.RowIndex(address) > 0
           && Ping.MACacheGrid.CellBackColor(address, RepliedColMAC) == NeighbourOnlyColour;
}

void PingSweep::UpdateStatistic(const char* key)
{
    // The current reply times, speed and rate are gathered, and the key picks which statistic row
    // is rewritten.
    const SweepStatistics::StatisticSources sources{Values.Times.LowestReplyTime, Values.Times.HighestReplyTime,
                                                    Values.SpeedValue, Values.Rate.PingsPerSecond};
    SweepStatistics::StatGridUpdate(Ping.StatsGrid, Ping.StatCellIndex, QString::fromLatin1(key), std::nullopt, sources);
}

void PingSweep::AdjustSpeed()
{
    const SweepSpeed::SpeedInputs in{Values.AutoSpeedOn, Values.Times.LowestFirstReplyTime, Values.SpeedValue,
                                     Values.Times.EchoTimeoutMs, Values.InitialTimeoutMs};
    // The speed and its statistic change only when the adjuster returns a change.
    if (const std::optional<SweepSpeed::SpeedChange> change = SweepSpeed::AutoAdjustSpeed(in)) {
        Values.SpeedValue = change->SpeedValue;
        UpdateStatistic("PingSpeed");
    }
}

// ---- What the engine asks of the displays ----

void PingSweep::RefreshIPMap()
{
    const QString& group = Link.Engine.IPMapGroup();
    IPMap::RefreshIPMap(Link.Cells.MiniIPGrid, group, Link.Browser,
                        Link.Engine.RunningTargets(group, ScanQueue::StealthCheck), Link.Engine.HasScanGroup(group));
}

void PingSweep::MarkIPMapHost(int hostNumber, bool probing)
{
    IPMap::MarkIPMapHost(Link.Cells.MiniIPGrid, hostNumber, probing);
}

void PingSweep::GreyUnsetIPMapCells()
{
    IPMap::GreyUnsetIPMapCells(Link.Cells.MiniIPGrid);
}

void PingSweep::ShowIPMapHostDropped(int hostNumber)
{
    // The row keeps what is known of the device without its probe: the cell shows the same as
    // after any later repaint.
    IPMap::PaintIPMapHostRow(Link.Cells.MiniIPGrid, Link.Engine.IPMapGroup(), hostNumber, Link.Browser);
}

void PingSweep::ScannerSweepStarting()
{
    Link.Cells.ScannerSweepStarting();
}


