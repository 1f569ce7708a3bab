// A lab scan while another program (the sqlite3 shell, a process of its own) holds the asset
// database's write lock for longer than the workers' busy timeout: the scan goes on, the workers
// say in the log that they wait for a lock, and once the other program lets go every device of the
// scan is in the database; an abort meanwhile leaves no row saying "Aborting..".

#include "app/CommandBinding.h"
#include "app/Program.h"

#include "engine/EngineLook.h"
#include "engine/ScanEngine.h"
#include "scanner/AssetStore.h"
#include "scanner/clsScanner.h"
#include "support/EventLoopWait.h"
#include "support/Lab.h"
#include "support/ProgramHome.h"
#include "support/ScriptedShell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The sqlite3 shell with a write transaction open on the database, until Release().
class OtherProgram {
public:
    explicit OtherProgram(const QString& path)
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty()) {
            Skip = QStringLiteral("the sqlite3 shell is not installed (scripts/install-deps)");
            return;
        }
        Process.start(shell, {QStringLiteral("-batch"), path});
        if (!Process.waitForStarted(60000)) {
            Skip = QStringLiteral("the sqlite3 shell does not start");
            return;
        }
        Process.write("PRAGMA busy_timeout=10000;\nBEGIN IMMEDIATE;\nINSERT INTO tbl_MACAddresses VALUES "
                      "('FE-FE-FE', 'Other program', '');\nSELECT 'holding the lock';\n");
    }
    // The shell answers once its write transaction is open. A lock seen before that may be a
    // passing one of the program's own start-up.
    bool Holding()
    {
        Output += Process.readAllStandardOutput();
        return Output.contains("holding the lock");
    }
    ~OtherProgram() { Release(); }
    void Release()
    {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.write("ROLLBACK;\n.quit\n");
        Process.closeWriteChannel();
        if (!Process.waitForFinished(5000))
            Process.kill();
    }

    QString Skip;
    QProcess Process;
    QByteArray Output;
};

// Whether another connection holds the write lock now (a write of our own fails at once).
bool WriteLocked(const QString& path)
{
    sqlite3* db = nullptr;
    bool locked = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        locked = rc == SQLITE_BUSY;
        if (rc == SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return locked;
}

// The addresses the database holds a device for.
QStringList StoredAddresses(const QString& path)
{
    QStringList addresses;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Workers may be storing while this reads: wait for their lock rather than read part of
        // the table (a busy step ends the loop early).
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT aip_IPAddress FROM tbl_AssetIPs", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                addresses << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return addresses;
}

} // namespace

// A program started on a copy of the asset database, with the sqlite3 shell holding the database's
// write lock; OpenLabGroup() then scans the lab's network.
class DatabaseLockLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUARVELIN_REQUIRE_LAB();
        ASSERT_TRUE(Home.Failure.isEmpty()) << Home.Failure.toStdString();
        clsScanner::Register();
        App.emplace();
        App->ScanEngineCalls().EndProcess = [] {};
        ASSERT_TRUE(App->Form_Load({}));
        Database = QDir(Home.Path()).filePath(Program::AssetDatabaseFile);
        Other.emplace(Database);
        if (!Other->Skip.isEmpty())
            GTEST_SKIP() << Other->Skip.toStdString();
        ASSERT_TRUE(RunEventsUntil([&] { return Other->Holding(); }, 60000))
            << "the other program never took the lock: " << Other->Output.toStdString();
    }

    // Opening the group's row scans it.
    bool OpenLabGroup()
    {
        const int groupRow = Rows().RowIndex(Group);
        bool doDefault = true;
        if (groupRow > 0)
            emit Rows().BeforeRowCollapseExpand(groupRow, false, &doDefault);
        return groupRow > 0;
    }
    Grid& Rows() { return App->Browser.ViewModel(); }
    // The scan status of each device row of the group, by key.
    QHash<QString, QString> Statuses()
    {
        QHash<QString, QString> shown;
        const int groupNow = Rows().RowIndex(Group);
        for (int child = 1; child <= Rows().RowChildCount(groupNow); ++child) {
            const int row = Rows().RowChild(groupNow, child);
            shown.insert(Rows().RowKey(row), Rows().CellText(row, QStringLiteral("NBScanStat")).value_or(QString()));
        }
        return shown;
    }
    // Scans the group and aborts once a worker waits for the lock; `waiting` gets the rows that had
    // shown "Scan Complete" and say "Aborting.." because their workers still store them.
    void AbortWhileWorkersWaitForTheLock(QStringList& waiting)
    {
        ASSERT_TRUE(OpenLabGroup());
        ASSERT_TRUE(RunEventsUntil([&] { return Logged(LockLine); }, 120000)) << "no worker waited for the lock";
        const QHash<QString, QString> before = Statuses();
        ASSERT_TRUE(App->CommandLinksOf()->Abort());
        for (const auto& [key, status] : Statuses().asKeyValueRange())
            if (status == u"Aborting.." && before.value(key) == u"Scan Complete")
                waiting << key;
        ASSERT_FALSE(waiting.isEmpty()) << "no worker with a shown result was running at the abort";
    }
    QString RunStatus() { return App->Engine().Strip().LegendLabel(EngineLook::RunStatus).Caption; }
    bool Logged(const QString& part)
    {
        for (int row = 1; row <= App->ListGrid.RowCount(); ++row)
            if (App->ListGrid.CellValue(row, 1).value_or(Value()).ToText().contains(part))
                return true;
        return false;
    }

    const QString Group = QStringLiteral("198.51.100.");
    const QString LockLine = QStringLiteral("holds the asset database locked");
    ProgramHome Home{{QStringLiteral(QUARVELIN_ASSET_DB)}, QStringLiteral("QvLockLab")};
    ScriptedShell Shell;
    std::optional<Program> App;
    QString Database;
    std::optional<OtherProgram> Other;
};

TEST_F(DatabaseLockLab, EveryDeviceIsStoredOnceAnotherProgramLetsGoOfTheLock)
{
    ASSERT_TRUE(WriteLocked(Database)) << "the other program holds no lock";
    ASSERT_TRUE(OpenLabGroup());

    // The lock stays until a worker has waited past its busy timeout, and a while after that.
    RunEventsUntil([&] { return Logged(LockLine) || RunStatus() == u"Scan Complete"; }, 120000);
    QElapsedTimer held;
    held.start();
    RunEventsUntil([&] { return held.elapsed() > AssetStore::BusyTimeoutMs + 1000; }, 10000);
    Other->Release();
    ASSERT_TRUE(RunEventsUntil([&] { return RunStatus() == u"Scan Complete"; }, 240000)) << RunStatus().toStdString();

    EXPECT_TRUE(Logged(LockLine)) << "the workers said they wait for a lock";
    EXPECT_FALSE(Logged(QStringLiteral("was not stored")));
    const QStringList stored = StoredAddresses(Database);
    // Sorting moves rows: the group is looked up again.
    const int groupNow = Rows().RowIndex(Group);
    const int rows = Rows().RowChildCount(groupNow);
    EXPECT_GE(rows, Lab::LastAnswering - Lab::FirstAnswering + 1);
    for (int child = 1; child <= rows; ++child) {
        const QString key = Rows().RowKey(Rows().RowChild(groupNow, child));
        EXPECT_TRUE(stored.contains(key.mid(1))) << key.toStdString() << " is not in the database";
    }
    EXPECT_EQ(App->Engine().CountBusyWorkers(), 0);
}

// The user aborts while workers wait for the lock to store devices whose results they have shown:
// those rows say "Aborting.." while the abort waits for them, and once the other program lets go
// and the abort is over, no row says so: each shows its result again.
TEST_F(DatabaseLockLab, AnAbortOverWorkersWaitingForTheLockLeavesEveryRowItsResult)
{
    QStringList waiting;
    ASSERT_NO_FATAL_FAILURE(AbortWhileWorkersWaitForTheLock(waiting));

    Other->Release();
    ASSERT_TRUE(RunEventsUntil([&] { return !App->Engine().AbortRequested() && App->Engine().CountBusyWorkers() == 0; },
                               60000));
    const QHash<QString, QString> after = Statuses();
    for (const auto& [key, status] : after.asKeyValueRange())
        EXPECT_NE(status.toStdString(), "Aborting..") << key.toStdString();
    for (const QString& key : waiting)
        EXPECT_EQ(after.value(key).toStdString(), "Scan Complete") << key.toStdString();
}

// The same abort, with the lock held past the abort's grace: the run lets go of the workers still
// waiting for it and counts their probes failed. Once the other program lets go they store their
// devices after all, and each row whose device is then in the database says "Scan Complete" again.
TEST_F(DatabaseLockLab, AWorkerLeftBehindThatStoresItsDeviceGivesItsRowItsResultBack)
{
    QStringList waiting;
    ASSERT_NO_FATAL_FAILURE(AbortWhileWorkersWaitForTheLock(waiting));

    // The abort is over once its grace has passed; the lock is still held.
    ASSERT_TRUE(RunEventsUntil([&] { return !App->Engine().AbortRequested(); }, 60000));
    ASSERT_TRUE(WriteLocked(Database)) << "the other program let go within the grace";
    int failed = 0;
    for (const QString& key : waiting)
        failed += Statuses().value(key) == u"Scan Failed" ? 1 : 0;
    Other->Release();

    // The workers left behind store their devices and end on their own.
    const auto allStored = [&] {
        const QStringList stored = StoredAddresses(Database);
        return std::all_of(waiting.cbegin(), waiting.cend(), [&](const QString& key) { return stored.contains(key.mid(1)); });
    };
    ASSERT_TRUE(RunEventsUntil(allStored, 60000)) << "the devices waiting at the abort were not stored";
    // Each worker tells its row once it has stored the device.
    RunEventsUntil(
        [&] {
            const QHash<QString, QString> shown = Statuses();
            return std::all_of(waiting.cbegin(), waiting.cend(), [&](const QString& key) { return shown.value(key) == u"Scan Complete"; });
        },
        60000);
    const QHash<QString, QString> after = Statuses();
    int complete = 0;
    for (const QString& key : waiting) {
        complete += after.value(key) == u"Scan Complete" ? 1 : 0;
        EXPECT_EQ(after.value(key).toStdString(), "Scan Complete") << key.toStdString();
    }
    std::printf("[ figures ] %lld rows waited for the lock at the abort; %d said \"Scan Failed\" once the grace "
                "was over; %d say \"Scan Complete\" once their devices were stored\n",
                static_cast<long long>(waiting.size()), failed, complete);
}
