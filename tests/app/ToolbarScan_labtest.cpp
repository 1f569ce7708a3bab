// The scan commands in the lab, pressed on the real toolbars of the real program with the real
// scanner: the buttons' own click handlers queue the networks, abort the run, refresh a group and
// add one address, exactly as a user's clicks do.

#include "app/CommandBinding.h"
#include "app/Form1.h"
#include "browser/NetBrowserColumns.h"
#include "commands/GroupRowCommands.h"
#include "engine/EngineTestAccess.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/grid/view/GridView.h"
#include "support/CoreWait.h"
#include "support/EventLoopWait.h"
#include "support/ProgramLab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

class ToolbarScanLab : public ProgramLabTest {
protected:
    ToolbarScanLab() : ProgramLabTest(QStringLiteral("QvToolbarLab")) {}

    void SetUp() override
    {
        ProgramLabTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(P->Form_Load({}));
        ASSERT_NE(P->CommandLinksOf(), nullptr);
        ASSERT_NE(P->CommandLinksOf()->Bars(), nullptr);
    }

    CommandBars& Bars() const { return *P->CommandLinksOf()->Bars(); }
    void Press16(const char* key) { Bars().Browsers2_16TB().Press(QString::fromLatin1(key)); }
    void Press20(const char* key) { Bars().Browsers20TB().Press(QString::fromLatin1(key)); }
    bool RunsTo(const char* status, int ms)
    {
        return RunEventsUntil([&] { return RunStatus() == QString::fromLatin1(status); }, ms);
    }
    // The device rows under a group row, by key.
    QSet<QString> DeviceRows(const QString& group) const
    {
        QSet<QString> keys;
        const Grid& browser = P->Browser.ViewModel();
        const int row = browser.RowIndex(group);
        for (int child = 1; row > 0 && child <= browser.RowChildCount(row); ++child)
            keys.insert(browser.RowKey(browser.RowChild(row, child)));
        return keys;
    }
    void ExpectNothingRunning() const
    {
        EXPECT_EQ(P->Engine().CountBusyWorkers(), 0);
        EXPECT_FALSE(P->Engine().ScannerSweepRunning());
        EXPECT_FALSE(EngineTestAccess::State(P->Engine()).ScanRunning);
    }

    void ExpectBothNetworksAndEveryAnsweringHostComplete() const
    {
        for (const QString& group : {Lab1, Lab2}) {
            SCOPED_TRACE(group.toStdString());
            EXPECT_EQ(Cell(group, "NBScanStat"), u"Scan Complete");
        }
        for (int host = Lab::FirstAnswering; host <= Lab::LastAnswering; ++host) {
            SCOPED_TRACE(host);
            EXPECT_TRUE(Cell(u'*' + Net(host), "NBScanStat").startsWith(u"Scan Complete"))
                << Cell(u'*' + Net(host), "NBScanStat").toStdString();
        }
    }

    // The device rows whose scan status is `status`.
    int CountDeviceStatus(const QString& status) const
    {
        const Grid& browser = P->Browser.ViewModel();
        int count = 0;
        for (int row = 1; row <= browser.RowCount(); ++row)
            if (browser.RowKey(row).startsWith(u'*')
                && browser.CellText(row, QStringLiteral("NBScanStat")).value_or(QString()) == status)
                ++count;
        return count;
    }
    bool ProbesRunning() const
    {
        const Grid& running = EngineTestAccess::TWGrid(P->Engine());
        for (int row = 1; row <= running.RowCount(); ++row)
            if (running.CellText(row, EngineTables::TWSub).value_or(QString()) == EngineTables::ProbeDev)
                return true;
        return false;
    }
    // A left click on the address cell of the row `key` in the browser's view, as the user's
    // mouse gives it; false when the row is nowhere on screen.
    bool ClickRow(const QString& key)
    {
        Grid& grid = P->Browser.ViewModel();
        GridView& view = P->Window().NetBrowserView();
        const int row = grid.RowIndex(key);
        const int col = grid.ColIndex(NetBrowserColumns::Key::IP);
        grid.EnsureVisibleRow(row);
        QApplication::processEvents();
        for (int y = 0; y < view.viewport()->height(); y += 2)
            for (int x = 0; x < view.viewport()->width(); x += 8) {
                const QPoint at(x, y);
                if (view.RowAt(at) != row || view.ColAt(at) != col)
                    continue;
                const QPointF global = view.viewport()->mapToGlobal(QPointF(at));
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(view.viewport(), &press);
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QApplication::sendEvent(view.viewport(), &release);
                QApplication::processEvents();
                return true;
            }
        return false;
    }

    const QString Lab1 = QStringLiteral("198.51.100.");
    const QString Lab2 = QStringLiteral("203.0.113.");
};

} // namespace

// "Scan All IP Ranges" scans both networks to the end; a second press aborted in the middle ends
// "Scan Aborted" with no worker, sweep or run left.
TEST_F(ToolbarScanLab, ScanAllRunsBothNetworksToTheEndAndAnAbortedSecondRunStopsEverything)
{
    QUARVELIN_REQUIRE_LAB();
    Press16("ScanAll16TB");
    ASSERT_TRUE(RunsTo("Scan Complete", 240000)) << RunStatus().toStdString();
    ExpectBothNetworksAndEveryAnsweringHostComplete();
    EXPECT_TRUE(DeviceRows(Lab2).contains(QStringLiteral("*203.0.113.1"))) << "the computer's own address";
    ExpectNothingRunning();

    Press16("ScanAll16TB");
    ASSERT_TRUE(RunEventsUntil([&] { return P->Engine().CountBusyWorkers() >= 1; }, 60000));
    Press16("AbortBtn");
    ASSERT_TRUE(RunsTo("Scan Aborted", 30000)) << RunStatus().toStdString();
    // Nothing starts again once the run ended.
    RunEventsUntil([] { return false; }, 3000);
    EXPECT_EQ(RunStatus(), u"Scan Aborted");
    ExpectNothingRunning();
}

// "Scan All IP Ranges" aborted as soon as its first probes run, while most of the hosts the sweep
// found wait for theirs: once the run is over no device row says "Queued to scan" or "Aborting..",
// and no cell of the IP map keeps a colour of a scan in progress.
TEST_F(ToolbarScanLab, AnAbortedScanAllLeavesNoRowWaitingAndNoMapCellInProgress)
{
    QUARVELIN_REQUIRE_LAB();
    const QString queued = QStringLiteral("Queued to scan");
    const QString aborting = QStringLiteral("Aborting..");

    Press16("ScanAll16TB");
    ASSERT_TRUE(RunEventsUntil([&] { return ProbesRunning() && CountDeviceStatus(queued) > 0; }, 60000))
        << "no probe started while others waited";
    const int devices = P->Browser.DeviceCount();
    const int queuedAtAbort = CountDeviceStatus(queued);
    Press16("AbortBtn");
    ASSERT_TRUE(RunsTo("Scan Aborted", 60000)) << RunStatus().toStdString();
    RunEventsUntil([] { return false; }, 1000);

    const int queuedAfter = CountDeviceStatus(queued);
    const int abortingAfter = CountDeviceStatus(aborting);
    std::printf("[ figures ] %d device rows, %d \"Queued to scan\" at the abort; after it %d \"Queued to scan\", "
                "%d \"Aborting..\", %d \"Aborted\"\n",
                devices, queuedAtAbort, queuedAfter, abortingAfter, CountDeviceStatus(QStringLiteral("Aborted")));
    EXPECT_EQ(queuedAfter, 0) << "of " << P->Browser.DeviceCount() << " device rows";
    EXPECT_EQ(abortingAfter, 0);

    const CellGrid& map = P->CellGrids().MiniIPGrid;
    QList<QColor> inProgress{IPMap::LiveScan, IPMap::PingReply, IPMap::DiscoverScan};
    for (const IPMap::LegendEntry& entry : IPMap::Legend().subspan(3))
        inProgress << entry.Swatch;
    for (int r = 1; r <= map.RowCount(); ++r)
        for (int c = 1; c <= map.ColCount(); ++c)
            EXPECT_FALSE(inProgress.contains(map.CellColour(r, c)))
                << map.Caption().toStdString() << IPMap::HostAt(r, c) << " keeps " << map.CellColour(r, c).name().toStdString();
    ExpectNothingRunning();
}

// "Scan All IP Ranges" aborted 1.6 s in at the earliest, once probes run while most hosts the
// sweep found still wait for theirs, then a click on a device row of each network that has some,
// which repaints the IP map with that network: a row whose probe never started (no "Scan Start
// Time") keeps what is known of its device, never the aborted presence 3, and its cell shows it,
// a host that answered a ping live, never a scan in progress; no network's row says "Queued", the
// one whose turn never came included.
TEST_F(ToolbarScanLab, AnAbortedScanAllKeepsTheSweepsFindingsOnEveryRowItsProbeNeverReached)
{
    QUARVELIN_REQUIRE_LAB();
    namespace Key = NetBrowserColumns::Key;
    const Grid& browser = P->Browser.ViewModel();
    const CellGrid& map = P->CellGrids().MiniIPGrid;
    const auto text = [&](int row, const QString& col) { return browser.CellText(row, col).value_or(QString()); };
    // The map's network's dropped rows against their cells; the count of those looked at.
    const auto expectDroppedRowsKeepTheirFindings = [&](const char* when) {
        const QString prefix = map.Caption().chopped(1);
        int dropped = 0;
        int pinged = 0;
        for (int host = 1; host <= 254; ++host) {
            const int row = browser.RowIndex(u'*' + prefix + QString::number(host));
            if (row <= 0 || !text(row, Key::StartTime).isEmpty())
                continue;
            ++dropped;
            const auto place = CellGrids::CellOfIndex(host, IPMap::Rows, IPMap::Columns);
            const QColor cell = map.CellColour(place->Row, place->Column);
            const std::string where = (prefix + QString::number(host)).toStdString() + ' ' + when;
            EXPECT_EQ(text(row, Key::ScanStatus).toStdString(), "Aborted") << where;
            EXPECT_NE(text(row, Key::Presence).toStdString(), "3") << where;
            EXPECT_NE(cell.name().toStdString(), IPMap::LiveScan.name().toStdString()) << where;
            if (!text(row, Key::PingMS).isEmpty()) {
                ++pinged;
                EXPECT_EQ(cell.name().toStdString(), IPMap::Online.name().toStdString()) << where << " answered a ping";
            }
        }
        std::printf("[ figures ] %s, map of %s: %d rows whose probe never started, %d of them answered a ping\n",
                    when, qPrintable(map.Caption()), dropped, pinged);
        return dropped;
    };
    const auto expectNoGroupQueued = [&](const char* when) {
        for (int row = 1; row <= browser.RowCount(); ++row) {
            if (browser.RowLevel(row) == 0) {
                EXPECT_NE(text(row, Key::ScanStatus).toStdString(), "Queued") << browser.RowKey(row).toStdString() << ' ' << when;
            }
        }
    };
    const QString queued = QStringLiteral("Queued to scan");

    QElapsedTimer sinceScanAll;
    Press16("ScanAll16TB");
    sinceScanAll.start();
    ASSERT_TRUE(RunEventsUntil(
        [&] { return sinceScanAll.elapsed() >= 1600 && ProbesRunning() && CountDeviceStatus(queued) > 0; }, 60000))
        << "no probe ran while others waited";
    const int queuedAtAbort = CountDeviceStatus(queued);
    Press16("AbortBtn");
    ASSERT_TRUE(RunsTo("Scan Aborted", 60000)) << RunStatus().toStdString();
    RunEventsUntil([] { return false; }, 1000);
    std::printf("[ figures ] %d device rows, %d \"Queued to scan\" at the abort %lld ms in; %d \"Aborted\" after it\n",
                P->Browser.DeviceCount(), queuedAtAbort, static_cast<long long>(sinceScanAll.elapsed()),
                CountDeviceStatus(QStringLiteral("Aborted")));
    EXPECT_EQ(CountDeviceStatus(queued), 0);
    expectNoGroupQueued("at the end of the run");
    int dropped = expectDroppedRowsKeepTheirFindings("at the end of the run");

    // A click on a device row of each network repaints the map with that network.
    for (const QString& group : {Lab1, Lab2}) {
        SCOPED_TRACE(group.toStdString());
        const QSet<QString> rows = DeviceRows(group);
        if (rows.isEmpty())
            continue;
        ASSERT_TRUE(ClickRow(*rows.cbegin()));
        ASSERT_TRUE(RunEventsUntil([&] { return map.Caption() == IPMap::Caption(group); }, 60000))
            << "the map shows " << map.Caption().toStdString();
        dropped += expectDroppedRowsKeepTheirFindings("after a click on a row");
        expectNoGroupQueued("after a click on a row");
    }
    EXPECT_GT(dropped, 0) << "the abort dropped no probe";
    ExpectNothingRunning();
}

// "Scan All IP Ranges" aborted about 2 s in and pressed again as soon as it comes back: the
// aborted run is over by then, and the new scan is a run of its own. Its progress counts only its
// own tasks, and it ends "Scan Complete" at 100% of them with every answering host's row complete.
TEST_F(ToolbarScanLab, ScanAllPressedAgainAsSoonAsAnAbortIsOverIsARunOfItsOwn)
{
    QUARVELIN_REQUIRE_LAB();
    const KeyedToolbar& bar = Bars().Browsers2_16TB();
    const QString scanAll = QStringLiteral("ScanAll16TB");
    const auto progress = [&] { return P->Engine().Strip().LegendLabel(EngineLook::Progress).Caption; };
    QStringList ended;
    QObject::connect(&P->Engine(), &ScanEngine::RunEnded, [&](const QString& status) { ended << status; });

    QElapsedTimer since;
    Press16("ScanAll16TB");
    since.start();
    RunEventsUntil([&] { return since.elapsed() >= 2000; }, 2000);
    ASSERT_TRUE(EngineTestAccess::State(P->Engine()).ScanRunning) << "the run was over within 2 s";
    Press16("AbortBtn");
    ASSERT_FALSE(bar.IsEnabled(scanAll));
    ASSERT_TRUE(RunEventsUntil([&] { return bar.IsEnabled(scanAll); }, 60000)) << "Scan All never came back";
    // Pressed in the same pass of the event loop, within a tenth of a second of the UI thread's own
    // time (less its waits for a core, which only a busy machine adds).
    const OwnTime sinceBack;
    const QString statusAtPress = RunStatus();
    const QString progressAtPress = progress();
    const qsizetype endedBefore = ended.size();
    QueuedTargets queued(EngineTestAccess::TQGrid(P->Engine()));
    Press16("ScanAll16TB");
    const qint64 pressedAfterMs = sinceBack.ElapsedMs();

    // Every progress the new run shows, apart from what the last run left shown.
    QStringList shown;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            if (const QString now = progress(); now != progressAtPress && !shown.contains(now))
                shown << now;
            return ended.size() > endedBefore;
        },
        240000))
        << "the new scan never ended; " << RunStatus().toStdString();
    const int own = int(queued.Within(Lab1).size() + queued.Within(Lab2).size());
    std::printf("[ figures ] pressed %lld ms after Scan All came back; then \"%s\", \"%s\"; the new run ended "
                "\"%s\", \"%s\", %d probes queued\n",
                static_cast<long long>(pressedAfterMs), qPrintable(statusAtPress), qPrintable(progressAtPress),
                qPrintable(ended.last()), qPrintable(progress()), own);
    EXPECT_LT(pressedAfterMs, 100);
    EXPECT_EQ(statusAtPress.toStdString(), "Scan Aborted") << "the aborted run was still open";
    EXPECT_EQ(ended.last().toStdString(), "Scan Complete");
    EXPECT_EQ(RunStatus().toStdString(), "Scan Complete");
    EXPECT_EQ(progress().toStdString(), QStringLiteral("100% - %1 of %1").arg(own).toStdString());
    static const QRegularExpression figures(QStringLiteral("^\\d+% - (\\d+) of (\\d+)$"));
    for (const QString& caption : shown) {
        const QRegularExpressionMatch m = figures.match(caption);
        ASSERT_TRUE(m.hasMatch()) << caption.toStdString();
        EXPECT_LE(m.captured(2).toInt(), own) << "the new run showed " << caption.toStdString();
    }
    ExpectBothNetworksAndEveryAnsweringHostComplete();
    ExpectNothingRunning();
}

// "Refresh" on a scanned group's row sweeps it again with the scanner on the discovery worker and
// ends with the same devices in the same rows.
TEST_F(ToolbarScanLab, RefreshOfAScannedGroupSweepsItAgainWithTheSameDevices)
{
    QUARVELIN_REQUIRE_LAB();
    Press16("ScanAll16TB");
    ASSERT_TRUE(RunsTo("Scan Complete", 240000)) << RunStatus().toStdString();
    const QSet<QString> before = DeviceRows(Lab1);
    ASSERT_FALSE(before.isEmpty());
    const int rowsBefore = P->Browser.ViewModel().RowCount();

    GroupRowCommands::Run(QStringLiteral("RefreshMnu"), Lab1, *P->CommandLinksOf());
    bool swept = false;
    const bool completed = RunEventsUntil(
        [&] {
            swept = swept || P->Engine().ScannerSweepRunning();
            // The refresh is a run of its own, which ends a tick after its group completed.
            return swept && !P->Engine().ScannerSweepRunning() && Cell(Lab1, "NBScanStat") == u"Scan Complete"
                && P->Engine().CountBusyWorkers() == 0 && !EngineTestAccess::State(P->Engine()).ScanRunning;
        },
        240000);
    ASSERT_TRUE(completed) << RunStatus().toStdString() << " / " << Cell(Lab1, "NBScanStat").toStdString();
    EXPECT_TRUE(swept) << "the scanner swept the group on the discovery worker";
    EXPECT_EQ(RunStatus(), u"Scan Complete");
    EXPECT_EQ(Cell(Lab1, "NBScanStat"), u"Scan Complete");
    EXPECT_EQ(DeviceRows(Lab1), before);
    EXPECT_EQ(P->Browser.ViewModel().RowCount(), rowsBefore) << "no extra rows";
    ExpectNothingRunning();
}

// "Add Single IP & Scan" of a lab host (its address typed in the input box) gives the host a row
// that its probe fills. The lab's networks are documentation ranges, not private ones, so the
// program is in developer mode here.
TEST_F(ToolbarScanLab, AddSingleIPFillsTheRowOfTheHost)
{
    QUARVELIN_REQUIRE_LAB();
    P->State().DeveloperMode = true;
    const QString host = Net(Lab::NmbdHost);
    Shell.InputAnswers.push_back(host);
    Press20("AddOneIP20Btn");
    ASSERT_EQ(Shell.InputBoxes.size(), 1);
    ASSERT_GT(P->Browser.ViewModel().RowIndex(u'*' + host), 0) << "the row comes at once";
    ASSERT_TRUE(RunEventsUntil(
        [&] {
            return Cell(u'*' + host, "NBScanStat").startsWith(u"Scan Complete") && P->Engine().CountBusyWorkers() == 0;
        },
        120000))
        << Cell(u'*' + host, "NBScanStat").toStdString();
    EXPECT_EQ(Cell(u'*' + host, "MachineNameNB"), QString::fromLatin1(Lab::NmbdName));
    EXPECT_FALSE(Cell(u'*' + host, "NBMac").isEmpty());
    EXPECT_TRUE(Shell.Messages.isEmpty()) << Shell.Messages.front().Text.toStdString();
    ExpectNothingRunning();
}
