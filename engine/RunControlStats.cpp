// The engine's figures in the top bar and the diagnostic strip.

#include "engine/RunControl.h"

#include "core/Clock.h"
#include "browser/NetBrowser.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/ScanGroupTable.h"
#include "engine/WorkerPool.h"
#include "core/ProgramState.h"

#include <cmath>
#include <cstdlib>

using namespace EngineTables;

namespace {

// Reals as short decimal text: at most seven significant digits, no trailing zeros.
QString Real(float value)
{
    // Widening the float to double exposes binary noise (15.6f becomes 15.6000003814...); rounding
    // to seven significant digits gives back "15.6", and 1.0f prints as "1".
    return QString::number(static_cast<double>(value), 'g', 7);
}

// One semaphore's current and maximum count as the host reports them; both stay 0 when the host
// cannot report that semaphore.
struct SemaphoreCounts {
    int Current = 0;
    int Maximum = 0;
};

} // namespace

// Only while a run is on is the device count refreshed and the counter lit. The legends and
// progress are refreshed on every call, but the diagnostic grid is filled only while it is
// visible.
void RunControl::UpdateEngineStats()
{
    EngineState& v = Values;
    if (v.ScanRunning) {
        v.DeviceCount = Link.Browser.DeviceCount();
        const EngineStrip::Label& counter = LegendStrip.LegendLabel(EngineLook::DeviceCounter);
        // The caption is shown with grouping commas, which are stripped before parsing, so "1,234"
        // reads as 1234; an empty or unparsable caption reads as 0.
        const int shown = static_cast<int>(QString(counter.Caption).remove(u',').toLongLong());
        // The counter is lit only once per change: while it is already lit, its tag keeps the
        // millisecond stamp of when the light first came on.
        if (shown != v.DeviceCount && counter.Fore != EngineLook::CounterLit) {
            LegendStrip.SetTag(EngineLook::DeviceCounter, QString::number(Clock::Current().NowMs()));
            LegendStrip.SetFore(EngineLook::DeviceCounter, EngineLook::CounterLit);
        }
    }

    SemaphoreCounts udp, tcp, conn;
    // A failed query resets both counts, so its row shows "0/0" rather than whatever the query may
    // have half written.
    for (auto [name, counts] : {std::pair{"UDPSema", &udp}, {"TCPSema", &tcp}, {"ConnSema", &conn}})
        if (!Link.Host.QuerySemaphoreCount(QString::fromLatin1(name), counts->Current, counts->Maximum))
            *counts = SemaphoreCounts{};

    LegendStrip.SetCaption(EngineLook::IdleLegend, QStringLiteral("Idle (%1)").arg(Pool.IdleCount()));
    LegendStrip.SetCaption(EngineLook::LiveLegend, QStringLiteral("Live Scans (%1)").arg(v.RunningLive));
    LegendStrip.SetCaption(EngineLook::DiscoverLegend, QStringLiteral("Discover (%1)").arg(v.RunningPresence));
    // Between runs the caption keeps the last run's end.
    if (v.ScanRunning || v.TotalTasksQueued > 0)
        ShowProgress();

    if (!DarkBarStatsGrid.Visible())
        return;
    // The Clock's milliseconds rounded to the nearest second: 1499 gives 1 and 1500 gives 2.
    const auto uptime = static_cast<long long>(std::llround(static_cast<double>(Clock::Current().NowMs()) / 1000.0));
    const QString cells[DarkBarRows][2] = {
        {QStringLiteral("Q'd IP Ranges: %1").arg(GroupTable.Size()),
         QStringLiteral("Live Limit: %1").arg(v.LiveScanLimit)},
        {QStringLiteral("Q'd Total Scans: %1").arg(v.QueuedTotal),
         QStringLiteral("Disc Limit: %1").arg(v.PresenceScanLimit)},
        {QStringLiteral("Q'd Scans: %1").arg(v.QueuedLive), QStringLiteral("Live Scans: %1").arg(v.RunningLive)},
        {QStringLiteral("Q'd Discovery Scans: %1").arg(v.QueuedPresence),
         QStringLiteral("Disc Scans: %1").arg(v.RunningPresence)},
        {QStringLiteral("Avg. Discovery Scan: %1s").arg(v.AvgPresenceSecs),
         QStringLiteral("Total Running: %1").arg(v.RunningTotal)},
        {QStringLiteral("Timer res.: %1ms (%2)").arg(Real(v.TimerResolutionMs), Real(v.BaseSleepMs)),
         QStringLiteral("Ping: %1ms/%2ms").arg(Peers.Sweep->InitPingerInterval()).arg(Peers.Sweep->RepingInterval())},
        {QStringLiteral("UDP: %1/%2").arg(udp.Current).arg(udp.Maximum),
         QStringLiteral("Time: %1s").arg(EngineLook::GroupedCount(uptime))},
        {QStringLiteral("SMB: %1/%2").arg(conn.Current).arg(conn.Maximum),
         QStringLiteral("TCP: %1/%2").arg(tcp.Current).arg(tcp.Maximum)},
    };
    // Grid rows are counted from 1, so grid row n takes cells[n - 1]; row 0 is never written here.
    for (int row = 1; row <= DarkBarRows; ++row) {
        DarkBarStatsGrid.SetCellValue(row, DrkBarCol1, Value(cells[row - 1][0]));
        DarkBarStatsGrid.SetCellValue(row, DrkBarCol2, Value(cells[row - 1][1]));
    }
}

void RunControl::ShowProgress()
{
    const EngineState& v = Values;
    // The percentage is floored, so 2 of 3 shows "66% - 2 of 3" and 100% appears only when every
    // queued task is done; with nothing queued it shows 0 rather than dividing by zero.
    const int percent =
        v.TotalTasksQueued > 0 ? static_cast<int>(std::floor(100.0 * v.TotalTasksDone / v.TotalTasksQueued)) : 0;
    LegendStrip.SetCaption(EngineLook::Progress,
                           QStringLiteral("%1% - %2 of %3").arg(percent).arg(v.TotalTasksDone).arg(v.TotalTasksQueued));
}

void RunControl::NotePresenceCheckTime(int seconds)
{
    // This is not a true mean: each new time weighs half, and integer division truncates. With an
    // average of 10 and a new time of 3, the result is 6. While the average is 0, the next time is
    // taken as is.
    Values.AvgPresenceSecs = Values.AvgPresenceSecs == 0 ? seconds : (Values.AvgPresenceSecs + seconds) / 2;
}

bool RunControl::TakeAutowidthTurn(std::int64_t now, std::int64_t everyMs)
{
    std::int64_t& last = Values.LastAutowidthTick;
    // The absolute difference also grants a turn after the clock has moved back by more than
    // everyMs. A gap of exactly everyMs is not yet due: with last at 5000 and everyMs at 1000,
    // 6000 gives false and 6001 gives true.
    if (std::llabs(now - last) <= everyMs)
        return false;
    last = now;
    return true;
}

void RunControl::ToggleDispatchLight()
{
    // Any indicator value other than lit, not only off, switches the light to lit.
    LegendStrip.SetIndicator(EngineLook::DispatchLight,
                             LegendStrip.Indicator(EngineLook::DispatchLight) == EngineLook::DispatchLit
                                 ? EngineLook::LightOff
                                 : EngineLook::DispatchLit);
}
