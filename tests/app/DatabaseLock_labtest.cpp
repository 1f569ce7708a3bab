// A lab scan while another program (the sqlite3 shell, a process of its own) holds the asset
// database's write lock for longer than the workers' busy timeout: the scan goes on, the workers
// say in the log that they wait for a lock, and once the other program lets go every device of the
// scan is in the database.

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
#include <QProcess>
#include <QStandardPaths>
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
        if (!Process.waitForStarted(5000)) {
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

TEST(DatabaseLockLab, EveryDeviceIsStoredOnceAnotherProgramLetsGoOfTheLock)
{
    QUARVELIN_REQUIRE_LAB();
    ProgramHome home{{QStringLiteral(QUARVELIN_ASSET_DB)}, QStringLiteral("QvLockLab")};
    ASSERT_TRUE(home.Failure.isEmpty()) << home.Failure.toStdString();
    ScriptedShell shell;
    clsScanner::Register();
    Program program;
    program.ScanEngineCalls().EndProcess = [] {};
    ASSERT_TRUE(program.Form_Load({}));
    const QString database = QDir(home.Path()).filePath(Program::AssetDatabaseFile);

    OtherProgram other(database);
    if (!other.Skip.isEmpty())
        GTEST_SKIP() << other.Skip.toStdString();
    ASSERT_TRUE(RunEventsUntil([&] { return other.Holding(); }, 10000))
        << "the other program never took the lock: " << other.Output.toStdString();
    ASSERT_TRUE(WriteLocked(database)) << "the other program holds no lock";

    const QString group = QStringLiteral("198.51.100.");
    const int groupRow = program.Browser.ViewModel().RowIndex(group);
    ASSERT_GT(groupRow, 0);
    bool doDefault = true;
    emit program.Browser.ViewModel().BeforeRowCollapseExpand(groupRow, false, &doDefault);
    const auto runStatus = [&] {
        return program.Engine().Strip().LegendLabel(EngineLook::RunStatus).Caption;
    };
    const auto logged = [&](const QString& part) {
        for (int row = 1; row <= program.ListGrid.RowCount(); ++row)
            if (program.ListGrid.CellValue(row, 1).value_or(Value()).ToText().contains(part))
                return true;
        return false;
    };
    const QString lockLine = QStringLiteral("holds the asset database locked");

    // The lock stays until a worker has waited past its busy timeout, and a while after that.
    RunEventsUntil([&] { return logged(lockLine) || runStatus() == u"Scan Complete"; }, 120000);
    QElapsedTimer held;
    held.start();
    RunEventsUntil([&] { return held.elapsed() > AssetStore::BusyTimeoutMs + 1000; }, 10000);
    other.Release();
    ASSERT_TRUE(RunEventsUntil([&] { return runStatus() == u"Scan Complete"; }, 240000)) << runStatus().toStdString();

    EXPECT_TRUE(logged(lockLine)) << "the workers said they wait for a lock";
    EXPECT_FALSE(logged(QStringLiteral("was not stored")));
    const QStringList stored = StoredAddresses(database);
    // Sorting moves rows: the group is looked up again.
    const int groupNow = program.Browser.ViewModel().RowIndex(group);
    const int rows = program.Browser.ViewModel().RowChildCount(groupNow);
    EXPECT_GE(rows, Lab::LastAnswering - Lab::FirstAnswering + 1);
    for (int child = 1; child <= rows; ++child) {
        const QString key = program.Browser.ViewModel().RowKey(program.Browser.ViewModel().RowChild(groupNow, child));
        EXPECT_TRUE(stored.contains(key.mid(1))) << key.toStdString() << " is not in the database";
    }
    EXPECT_EQ(program.Engine().CountBusyWorkers(), 0);
}
