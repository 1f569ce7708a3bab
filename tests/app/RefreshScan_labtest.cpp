// A refreshed network in the lab, through the program's own code with the real scanner: the
// scanner sweeps the group on the discovery worker, the window's handlers park its replies and
// silent addresses, the master timer takes them in, the workers probe what the sweep found (or
// check every address of a network where it heard nobody) within the group, and the run ends
// "Scan Complete" once the last of them is done.

#include "engine/EngineTables.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "support/EventLoopWait.h"
#include "support/ProgramLab.h"
#include "engine/EngineTestAccess.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

class RefreshScanLab : public ProgramLabTest {
protected:
    RefreshScanLab() : ProgramLabTest(QStringLiteral("QvRefreshLab")) {}

    // The user refreshes a network while it waits for its scan.
    void Refresh(const QString& group)
    {
        P->Engine().QueueScanGroup(group);
        P->Engine().RefreshScanGroup(group, false);
    }
    // Whether a probe of the group runs while the group has no counter row: its devices would be
    // probed outside it.
    bool ProbeRunsOutsideItsGroup(const QString& group) const
    {
        const ScanEngine& engine = P->Engine();
        if (EngineTestAccess::ScanGroupQGrid(engine).RowIndex(group) > 0)
            return false;
        for (int row = 1; row <= EngineTestAccess::TWGrid(engine).RowCount(); ++row)
            if (EngineTestAccess::TWGrid(engine).CellText(row, EngineTables::TWCase).value_or(QString()) == group)
                return true;
        return false;
    }
};

} // namespace

TEST_F(RefreshScanLab, ARefreshedNetworkIsProbedWithinItsGroupAndRunsToScanComplete)
{
    QUARVELIN_REQUIRE_LAB();
    ASSERT_TRUE(P->Form_Load({}));
    const QString group = QStringLiteral("198.51.100.");
    ScanEngine& engine = P->Engine();
    Refresh(group);

    bool swept = false;
    bool outside = false;
    const bool completed = RunEventsUntil(
        [&] {
            swept = swept || engine.ScannerSweepRunning();
            outside = outside || ProbeRunsOutsideItsGroup(group);
            return RunStatus() == u"Scan Complete";
        },
        240000);
    ASSERT_TRUE(completed) << RunStatus().toStdString();
    EXPECT_TRUE(swept) << "the scanner swept the group itself";
    EXPECT_FALSE(outside) << "the group completed while its devices were still probed";
    EXPECT_EQ(Cell(group, "NBScanStat"), u"Scan Complete");
    EXPECT_TRUE(P->Sources.ViewModel().CellText(group, ScanSources::Column2SG).value_or(QString()).startsWith(u"Done in "));

    // Every host the sweep heard or the neighbour table knew has a finished row with its facts.
    for (int host = Lab::FirstAnswering; host <= Lab::LastAnswering; ++host) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(Cell(u'*' + Net(host), "NBScanStat").startsWith(u"Scan Complete"))
            << Cell(u'*' + Net(host), "NBScanStat").toStdString();
        EXPECT_FALSE(Cell(u'*' + Net(host), "NBMac").isEmpty());
    }
    for (int host = Lab::FirstSilent; host <= Lab::LastSilent; ++host) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(Cell(u'*' + Net(host), "NBScanStat").startsWith(u"Scan Complete"))
            << Cell(u'*' + Net(host), "NBScanStat").toStdString();
        EXPECT_EQ(Cell(u'*' + Net(host), "NBDiscShortMeth"), u"ARP");
    }
    EXPECT_EQ(Cell(u'*' + Net(Lab::NmbdHost), "MachineNameNB"), QString::fromLatin1(Lab::NmbdName));
    // Addresses where nobody is stay without a row.
    EXPECT_EQ(P->Browser.ViewModel().RowIndex(u'*' + Net(120)), 0);
    EXPECT_EQ(engine.CountBusyWorkers(), 0);
    EXPECT_FALSE(engine.ScannerSweepRunning());
}

// With the computer's own address taken off it, 203.0.113.0/24 holds nobody and lies behind a
// router: the scanner's sweep hears nobody, so every address gets a presence check by the real
// scanner within the group, none of which finds a device, and the group completes after the last
// of them. The neighbour table still holds what a scan of the network left while it was reached
// directly (entries still resolving or failed); they tell nothing of it now.
TEST_F(RefreshScanLab, ARefreshedEmptyNetworkChecksEveryAddressAndShowsNobody)
{
    QUARVELIN_REQUIRE_LAB();
    ASSERT_TRUE(P->Form_Load({}));
    const Lab::LeftoverNeighbours resolving("203.0.113.", 2, 127, "incomplete");
    const Lab::LeftoverNeighbours failed("203.0.113.", 128, 254, "failed");
    ASSERT_TRUE(resolving.Made() && failed.Made());
    const Lab::Change ownAddressOff = Lab::TakeOffOwnAddress("203.0.113.1/24");
    ASSERT_TRUE(ownAddressOff.Made());
    const QString group = QStringLiteral("203.0.113.");
    ScanEngine& engine = P->Engine();
    const QueuedTargets queued(EngineTestAccess::TQGrid(engine));
    Refresh(group);

    bool outside = false;
    const bool completed = RunEventsUntil(
        [&] {
            outside = outside || ProbeRunsOutsideItsGroup(group);
            return RunStatus() == u"Scan Complete";
        },
        240000);
    ASSERT_TRUE(completed) << RunStatus().toStdString();
    const QSet<QString> checked = queued.Within(group);
    EXPECT_EQ(checked.size(), 254) << "a presence check of every address";
    EXPECT_FALSE(outside);
    EXPECT_EQ(P->Browser.ViewModel().RowChildCount(P->Browser.ViewModel().RowIndex(group)), 0) << "nobody is there";
    EXPECT_EQ(Cell(group, "NBScanStat"), u"Scan Complete");
    EXPECT_TRUE(P->Sources.ViewModel().CellText(group, ScanSources::Column2SG).value_or(QString()).startsWith(u"Done in "));
    EXPECT_EQ(engine.CountBusyWorkers(), 0);
}
