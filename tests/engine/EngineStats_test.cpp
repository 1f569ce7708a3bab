/*
 * Tests that UpdateEngineStats and MasterTmr_Timer fill the engine's legend captions, progress
 * line, diagnostic strip and device counter from engine state. Each test builds an EngineRig, sets
 * up workers, counters, clock or host semaphores (directly or through EngineTestAccess), runs a
 * stats update, then reads the strip or grid cells back as text.
 */
#include "support/EngineFixture.h"
#include "engine/EngineTestAccess.h"

#include <QLocale>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace EngineTables;
using namespace EngineTestNames;

namespace {

QString Caption(EngineRig& r, int label)
{
    // Reads the caption of one legend label straight from the engine's strip, so each check sees
    // what the strip holds at that moment.
    return r.Engine.Strip().LegendLabel(label).Caption;
}

QString Strip(EngineRig& r, int row, const QString& col)
{
    return EngineTestAccess::DarkBarStatsGrid(r.Engine).CellText(row, col).value_or(u"<none>"_qs);
}

} // namespace

TEST(EngineStats, LegendsCountRealWorkers)
{
    EngineRig r;
    r.Script.SetDefault(ScannerScript::Behaviour::FinishWhenReleased);
    r.Queue(A, Ip(1), ScanQueue::LiveScans);
    r.Queue(A, Ip(2), ScanQueue::LiveScans);
    r.Queue(A, Ip(3), ScanQueue::StealthCheck);
    r.Queue(A, Ip(4), ScanQueue::LiveScans);
    ASSERT_TRUE(r.TickUntil([&] { return r.Script.Running() == 4; }));
    // With one live scan released, three tasks remain: two live scans and one stealth check. The
    // freed worker is counted as Idle, and the stealth check is counted under Discover.
    r.Script.Release(Ip(4));
    ASSERT_TRUE(r.TickUntil([&] { return r.Running() == 3; }));
    r.Tick();
    r.Engine.UpdateEngineStats();
    EXPECT_EQ(Caption(r, EngineLook::IdleLegend), u"Idle (1)");
    EXPECT_EQ(Caption(r, EngineLook::LiveLegend), u"Live Scans (2)");
    EXPECT_EQ(Caption(r, EngineLook::DiscoverLegend), u"Discover (1)");
}

TEST(EngineStats, ProgressLine)
{
    struct Case {
        int Done;
        int Queued;
        const char* Text;
    };
    EngineRig r;
    // 7 of 9 is 77.7%, and the expected text is 77%, so the percentage is truncated. With nothing
    // queued (0 of 0), the expected text is the previous "9 of 9" line, so the caption is left as
    // it was.
    for (const Case& c : {Case{7, 9, "77% - 7 of 9"}, Case{9, 9, "100% - 9 of 9"}, Case{0, 0, "100% - 9 of 9"}}) {
        EngineTestAccess::State(r.Engine).TotalTasksDone = c.Done;
        EngineTestAccess::State(r.Engine).TotalTasksQueued = c.Queued;
        r.Engine.UpdateEngineStats();
        EXPECT_EQ(Caption(r, EngineLook::Progress), QString::fromLatin1(c.Text)) << c.Done << " of " << c.Queued;
    }
}

TEST(EngineStats, TheDiagnosticStrip)
{
    // Thousands separators follow the user's locale; this test reads them in English.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Puts the previous default locale back when the test ends, so later tests do not inherit
    // English separators.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    EngineRig r;
    // Each semaphore pair is shown as "UDP: 10/10" and "TCP: 3/5". The SMB entry has no semaphore
    // set and is expected to read 0/0.
    r.Host.Semaphores[u"UDPSema"_qs] = {10, 10};
    r.Host.Semaphores[u"TCPSema"_qs] = {3, 5};
    // The strip shows the timer resolution with BaseSleepMs in brackets: "15.625ms (2)".
    EngineTestAccess::State(r.Engine).TimerResolutionMs = 15.625f;
    EngineTestAccess::State(r.Engine).BaseSleepMs = 2;

    // Hidden, it is not written.
    r.Engine.UpdateEngineStats();
    // While the grid is hidden, the update leaves its cells empty rather than missing.
    EXPECT_EQ(Strip(r, 1, DrkBarCol1), u"");

    EngineTestAccess::DarkBarStatsGrid(r.Engine).SetVisible(true);
    // Advances by the difference, so NowMs lands on exactly 1,234,567 ms. That rounds to "1,235s",
    // with the English thousands separator.
    r.Clock.Advance(1'234'567 - r.Clock.NowMs());
    r.Engine.UpdateEngineStats();
    const std::pair<QString, QString> rows[] = {
        {u"Q'd IP Ranges: 0"_qs, u"Live Limit: 32"_qs},
        {u"Q'd Total Scans: 0"_qs, u"Disc Limit: 100"_qs},
        {u"Q'd Scans: 0"_qs, u"Live Scans: 0"_qs},
        {u"Q'd Discovery Scans: 0"_qs, u"Disc Scans: 0"_qs},
        {u"Avg. Discovery Scan: 0s"_qs, u"Total Running: 0"_qs},
        {u"Timer res.: 15.625ms (2)"_qs, u"Ping: 25ms/900ms"_qs},
        {u"UDP: 10/10"_qs, u"Time: 1,235s"_qs},
        {u"SMB: 0/0"_qs, u"TCP: 3/5"_qs},
    };
    for (int row = 1; row <= DarkBarRows; ++row) {
        EXPECT_EQ(Strip(r, row, DrkBarCol1), rows[row - 1].first) << row;
        EXPECT_EQ(Strip(r, row, DrkBarCol2), rows[row - 1].second) << row;
    }

    // The seconds round half up: 500 and 1,499 ms both show 1s. At 499 ms the expected text has no
    // number at all.
    for (const auto& [ms, text] : {std::pair{499, "Time: s"}, {500, "Time: 1s"}, {1'499, "Time: 1s"}}) {
        r.Clock.Advance(ms - r.Clock.NowMs());
        r.Engine.UpdateEngineStats();
        EXPECT_EQ(Strip(r, 7, DrkBarCol2), QString::fromLatin1(text)) << ms;
    }
}

TEST(EngineStats, TheDeviceCounterFlashesBeforeItShowsTheNewCount)
{
    EngineRig r;
    r.QueueGroup(A);
    ASSERT_TRUE(r.TickUntil([&] { return EngineTestAccess::State(r.Engine).ScanRunning; }));
    for (int host : {5, 6, 7})
        r.AddDevice(Ip(host));
    // Right after devices are added, the counter is drawn in the lit colour and still shows the
    // old count.
    r.Engine.UpdateEngineStats();
    const EngineStrip::Label& counter = r.Engine.Strip().LegendLabel(EngineLook::DeviceCounter);
    EXPECT_EQ(counter.Fore, EngineLook::CounterLit);
    EXPECT_EQ(counter.Caption, u"0");
    const auto tickAfter = [&](int ms) {
        r.Clock.Advance(ms);
        // Marks the statistics step as just done, so the timer call only advances the counter's
        // flash.
        EngineTestAccess::State(r.Engine).LastStatsTick = r.Clock.NowMs();
        r.Engine.MasterTmr_Timer();
    };
    // After 140 ms the old count still shows. One more millisecond switches it to the new count of
    // 3, in normal strip colour.
    tickAfter(140);
    EXPECT_EQ(counter.Caption, u"0");
    tickAfter(1);
    EXPECT_EQ(counter.Caption, u"3");
    EXPECT_EQ(counter.Fore, EngineLook::StripText);
}
