// The whole road in the lab, through the program's own code with the real scanner: the user opens
// the computer's networks, the sweep finds the hosts, the workers probe them, the handlers fill
// the browser, and the run ends "Scan Complete"; the asset database holds the devices. An abort
// in the middle ends "Scan Aborted" with no worker left busy. (The other lab network holds the
// computer's own address, so its sweep finds that one host.)

#include "engine/EngineTables.h"
#include "support/EventLoopWait.h"
#include "support/ProgramLab.h"
#include "engine/EngineTestAccess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class WholeScanLab : public ProgramLabTest {
protected:
    WholeScanLab() : ProgramLabTest(QStringLiteral("QvScanLab")) {}

    // The user opens a network's group row.
    void Expand(const QString& prefix)
    {
        const int row = P->Browser.ViewModel().RowIndex(prefix);
        ASSERT_GT(row, 0) << prefix.toStdString();
        bool doDefault = true;
        emit P->Browser.ViewModel().BeforeRowCollapseExpand(row, false, &doDefault);
    }
    // A cell of a device's row.
    QString Cell(const QString& ip, const char* column) const { return ProgramLabTest::Cell(u'*' + ip, column); }
    int AssetRows() const
    {
        sqlite3* db = nullptr;
        int count = -1;
        const QByteArray path = QFile::encodeName(QDir(Home.Path()).filePath(Program::AssetDatabaseFile));
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tbl_Assets", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                count = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return count;
    }
};

} // namespace

TEST_F(WholeScanLab, BothNetworksRunToScanCompleteWithTheirFacts)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Dnsmasq);
    ASSERT_TRUE(P->Form_Load({}));
    Expand(QStringLiteral("198.51.100."));
    Expand(QStringLiteral("203.0.113."));
    ASSERT_TRUE(RunEventsUntil([&] { return RunStatus() == u"Scan Complete"; }, 240000)) << RunStatus().toStdString();

    // Every answering and every ARP-only host has a finished row with its facts.
    for (int host = Lab::FirstAnswering; host <= Lab::LastAnswering; ++host) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(Cell(Net(host), "NBScanStat").startsWith(u"Scan Complete")) << Cell(Net(host), "NBScanStat").toStdString();
        EXPECT_FALSE(Cell(Net(host), "NBMac").isEmpty());
    }
    for (int host = Lab::FirstSilent; host <= Lab::LastSilent; ++host) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(Cell(Net(host), "NBScanStat").startsWith(u"Scan Complete")) << Cell(Net(host), "NBScanStat").toStdString();
        EXPECT_EQ(Cell(Net(host), "NBDiscShortMeth"), u"ARP");
    }
    EXPECT_EQ(Cell(Net(Lab::NmbdHost), "MachineNameNB"), QString::fromLatin1(Lab::NmbdName));
    EXPECT_EQ(Cell(Net(Lab::FirstAnswering), "MachineNameNB"), u"h10");
    EXPECT_TRUE(Cell(Net(Lab::WebHost), "NBPorts").contains(u"80-HTTP"));
    EXPECT_TRUE(Cell(Net(Lab::SshHost), "NBOS").contains(u"Linux")) << Cell(Net(Lab::SshHost), "NBOS").toStdString();
    // The other network holds nobody but the computer itself.
    const int other = P->Browser.ViewModel().RowIndex(QStringLiteral("203.0.113."));
    ASSERT_EQ(P->Browser.ViewModel().RowChildCount(other), 1);
    EXPECT_EQ(P->Browser.ViewModel().RowKey(P->Browser.ViewModel().RowChild(other, 1)), u"*203.0.113.1");
    EXPECT_EQ(P->Engine().CountBusyWorkers(), 0);
    EXPECT_GE(AssetRows(), (Lab::LastAnswering - Lab::FirstAnswering + 1) + (Lab::LastSilent - Lab::FirstSilent + 1));
}

// With the computer's own address taken off it, 203.0.113.0/24 holds nobody and lies behind a
// router with no route to it: the sweep finds no host, every address gets a presence check by the
// real scanner, and the group still completes with no device row.
TEST_F(WholeScanLab, AnEmptyNetworkEndsInPresenceChecksAndCompletes)
{
    QUARVELIN_REQUIRE_LAB();
    ASSERT_TRUE(P->Form_Load({}));
    const Lab::Change ownAddressOff = Lab::TakeOffOwnAddress("203.0.113.1/24");
    ASSERT_TRUE(ownAddressOff.Made());
    Expand(QStringLiteral("203.0.113."));
    const QueuedTargets queued(EngineTestAccess::TQGrid(P->Engine()));
    Expand(QStringLiteral("203.0.113."));
    ASSERT_TRUE(RunEventsUntil([&] { return RunStatus() == u"Scan Complete"; }, 240000)) << RunStatus().toStdString();
    const QSet<QString> targets = queued.Within(QStringLiteral("203.0.113."));
    EXPECT_EQ(targets.size(), 254) << "a presence check of every address";
    const int group = P->Browser.ViewModel().RowIndex(QStringLiteral("203.0.113."));
    ASSERT_GT(group, 0);
    EXPECT_EQ(P->Browser.ViewModel().RowChildCount(group), 0);
    EXPECT_EQ(P->Browser.ViewModel().CellText(QStringLiteral("203.0.113."), QStringLiteral("NBScanStat")).value_or(QString()),
              u"Scan Complete");
    EXPECT_EQ(P->Engine().CountBusyWorkers(), 0);
}

TEST_F(WholeScanLab, AnAbortMidScanEndsItWithNothingLeftRunning)
{
    QUARVELIN_REQUIRE_LAB();
    ASSERT_TRUE(P->Form_Load({}));
    Expand(QStringLiteral("198.51.100."));
    // Some probes run: the ones of hosts that drop pings wait on their echo.
    ASSERT_TRUE(RunEventsUntil([&] { return P->Engine().CountBusyWorkers() >= 1; }, 60000));
    ASSERT_TRUE(P->Engine().AbortCommand());
    ASSERT_TRUE(RunEventsUntil([&] { return RunStatus() == u"Scan Aborted"; }, 30000)) << RunStatus().toStdString();
    EXPECT_EQ(P->Engine().CountBusyWorkers(), 0);
    EXPECT_FALSE(EngineTestAccess::State(P->Engine()).ScanRunning);
}
