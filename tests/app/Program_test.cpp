#include "app/Form1.h"
#include "app/BrowserPane.h"
#include "platform/grid/view/GridView.h"
#include "browser/NetBrowserColumns.h"
#include "commands/GroupRowCommands.h"
#include "commands/KeyedToolbar.h"
#include "app/Program.h"
#include "app/WindowBindings.h"
#include "app/WindowLook.h"
#include "app/CommandBinding.h"
#include "ping/PingSweep.h"
#include "ping/ReplyStatistics.h"
#include "ping/SendOrder.h"
#include "core/ActivityLogger.h"
#include "core/ProgramInfo.h"
#include "platform/kernelobj/LockFile.h"
#include "platform/kernelobj/SingleInstance.h"
#include "app/EngineDebugView.h"
#include "engine/EngineLook.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "platform/worker/AsyncControl.h"
#include "platform/grid/Grid.h"
#include "support/AccessAcls.h"
#include "support/AssetDatabaseFiles.h"
#include "support/ProgramHome.h"
#include "support/EventLoopWait.h"
#include "update/UpdateCheck.h"
#include "support/FakeClock.h"
#include "support/HostileFiles.h"
#include "support/LinkedFolders.h"
#include "support/LockFolders.h"
#include "support/OtherAccount.h"
#include "support/ScriptedScanner.h"
#include "support/PythonCsv.h"
#include "support/ScriptedShell.h"
#include "support/UserPowers.h"
#include "support/WriteBarriers.h"
#include "engine/EngineTestAccess.h"
#include "browser/NetBrowserHandlers.h"
#include "browser/NetBrowserRows.h"
#include "core/BuildInfo.h"
#include "scanner/ProbeProtocol.h"

#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QApplication>
#include <QTreeView>
#include <QTcpSocket>
#include <QTcpServer>
#include <QScrollBar>
#include <QHeaderView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Takes every feed request and never answers it: the start-up check stays quiet in these tests.
class SilentFetcher final : public FeedFetcher {
public:
    void Fetch(const FeedRequest& request, std::function<void(const FeedReply&)>) override { Requests << request.Url; }
    void Cancel() override {}
    QList<QUrl>& Requests;
    explicit SilentFetcher(QList<QUrl>& requests) : Requests(requests) {}
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("QUARVELIN_HOME", Home.path().toUtf8());
        // The icon lists an installed program finds beside itself.
        for (const char* list : {"IL16.il", "IL32.il"})
            QFile::copy(QStringLiteral(QUARVELIN_ICON_LISTS_DIR "/") + QLatin1String(list),
                        Home.filePath(QLatin1String(list)));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Home.filePath(u"config"_qs));
        // Named objects of this test only, removed afterwards.
        Prefix = u"QvTest%1"_qs.arg(getpid());
        modMainAppMutex::SetObjectNamePrefix(Prefix);
        P.ScanEngineCalls().EndProcess = [this] { ++Ended; };
        P.MakeUpdateNetwork = [this] { return SilentNetwork(); };
    }
    ProgramUpdates::Network SilentNetwork()
    {
        ProgramUpdates::Network network;
        network.Fetcher = std::make_unique<SilentFetcher>(FeedRequests);
        return network;
    }
    void TearDown() override
    {
        ProgramHome::RemoveNamedObjects();
        qunsetenv("QUARVELIN_HOME");
    }
    QString DatabasePath() const { return Home.filePath(Program::AssetDatabaseFile); }
    void CreateDatabase() { ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(DatabasePath())); }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : Shell.Messages)
            texts << m.Text;
        return texts;
    }
    // The messages but the warning a computer without addresses gives (the tests' own network
    // namespace has loopback alone).
    QStringList MessagesBeyondNoAddresses() const
    {
        QStringList texts = MessageTexts();
        texts.removeAll(u"Warning: Failed to detect any IP addresses on this computer."_qs);
        return texts;
    }
    bool ConfigWritten() const { return QFile::exists(Home.filePath(u"Quarvelin.cfg"_qs)); }
    static QStringList LogRows(Program& program)
    {
        QStringList rows;
        for (int row = 1; row <= program.ListGrid.RowCount(); ++row)
            rows << program.ListGrid.CellValue(row, 1).value_or(Value()).ToText();
        return rows;
    }
    // What the start says when it refuses the program folder `named` for `problem`.
    static QString FolderRefused(const QString& named, const QString& problem)
    {
        return u"Quarvelin cannot use its folder %1: %2.\r\n\r\nA link on the way to that folder is followed "
               "only when it is yours or the system's and stands in a folder nobody else may write, and in a folder "
               "anyone may add to, such as /tmp, only a folder of yours or the system's is used."_qs.arg(named, problem);
    }
    // Everything the user was told, in the log pane or in a message box.
    QStringList Told(Program& program) const { return LogRows(program) + MessageTexts(); }
    // A copy started now is refused: it says so, ends before it touches any named object, and
    // leaves with the exit code of a start that failed.
    void ExpectASecondCopyRefused()
    {
        Shell.Messages.clear();
        Program second;
        int ended = 0;
        second.ScanEngineCalls().EndProcess = [&] { ++ended; };
        EXPECT_FALSE(second.Form_Load({}));
        EXPECT_EQ(MessageTexts().join(u'|').toStdString(), "Quarvelin is already running.");
        EXPECT_FALSE(second.StepsRun().contains(u"NamedObjects"_qs));
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(second.ExitCode(), Program::StartFailedExitCode);
    }
    // A start and a confirmed close of a program of its own, which does not end the test process.
    void StartAndClose(Program& program)
    {
        program.ScanEngineCalls().EndProcess = [] {};
        EXPECT_TRUE(program.Form_Load({}));
        program.Log().AddListGridInfo(u"a line for the error log"_qs, true, true);
        EXPECT_TRUE(program.CloseRequested());
    }

    QTemporaryDir Home;
    QString Prefix;
    ScriptedShell Shell;
    FakeClock Clock;
    Program P;
    Form1& Window = P.Window();
    int Ended = 0;
    QList<QUrl> FeedRequests;
};

// The lines written to "ErrorLog.txt", time stamps and all.
QStringList ErrorLogTexts()
{
    QFile file(ProgramInfo::ProgramFile(u"ErrorLog.txt"_qs));
    QStringList texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QString& line : QString::fromLocal8Bit(file.readAll()).split(u"\r\n"_qs, Qt::SkipEmptyParts))
        texts << line;
    return texts;
}

// Each name appears in `steps`, in this order.
void ExpectInOrder(const QStringList& steps, std::initializer_list<const char*> names)
{
    qsizetype last = -1;
    for (const char* name : names) {
        const qsizetype at = steps.indexOf(QString::fromLatin1(name));
        EXPECT_GT(at, last) << name << " missing or out of order in: " << steps.join(u' ').toStdString();
        last = std::max(last, at);
    }
}

} // namespace

TEST_F(ProgramTest, WithoutTheAssetDatabaseTheProgramEndsAndKeepsItsSettings)
{
    QFile cfg(Home.filePath(u"Quarvelin.cfg"_qs));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("QuarvelinConfig\r\nColLayout saved\r\n");
    cfg.close();

    EXPECT_FALSE(P.Form_Load({}));
    EXPECT_TRUE(MessageTexts().contains(u"ERROR: Couldn't find asset database."_qs));
    EXPECT_EQ(Ended, 1);
    EXPECT_FALSE(Window.isVisible());
    QFile read(Home.filePath(u"Quarvelin.cfg"_qs));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("QuarvelinConfig\r\nColLayout saved\r\n")); // not overwritten
}

TEST_F(ProgramTest, AnAssetDatabaseThatCannotBeUsedEndsStartUpAndIsLeftAsItWas)
{
    const QString path = DatabasePath();
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(u"other.db"_qs);
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(other));
    struct Case {
        std::string Name;
        std::function<bool()> Make;
        const char* Reason; // in the log line
        std::optional<HostileFiles::Kind> NonFile;
    };
    std::vector<Case> cases = {
        {"nothing", [] { return true; }, "no such file", {}},
        {"empty file",
         [&] {
             QFile f(path);
             return f.open(QIODevice::WriteOnly);
         },
         "empty", {}},
        {"garbage",
         [&] {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray(5000, '\x07')) == 5000;
         },
         "not a SQLite database", {}},
        {"another program's database", [&] { return AssetDatabaseFiles::WriteForeignDatabase(path); },
         "no table tbl_MACAddresses", {}},
        {"another program's database with rows in its log",
         [&] { return AssetDatabaseFiles::WriteForeignDatabaseWithPendingLog(path); }, "no table tbl_MACAddresses",
         {}},
        {"link to a valid database", [&] { return QFile::link(other, path); }, "symbolic link", {}},
    };
    const QString outside = Home.filePath(u"outside"_qs);
    for (const HostileFiles::Kind kind : {HostileFiles::Kind::Folder, HostileFiles::Kind::Fifo,
                                          HostileFiles::Kind::LinkToDevZero})
        cases.push_back({HostileFiles::NameOf(kind), [&, kind] { return HostileFiles::Make(kind, path, outside).isEmpty(); },
                         kind == HostileFiles::Kind::Folder ? "folder"
                             : kind == HostileFiles::Kind::Fifo ? "not a regular file"
                                                                : "symbolic link",
                         kind});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AssetDatabaseFiles::RemoveDatabase(path);
        QFile::remove(Home.filePath(u"ErrorLog.txt"_qs));
        ASSERT_TRUE(c.Make());
        const AssetDatabaseFiles::Snapshot before = AssetDatabaseFiles::TakeSnapshot(path);
        const AssetDatabaseFiles::Snapshot otherBefore = AssetDatabaseFiles::TakeSnapshot(other);
        Shell.Messages.clear();
        Program program;
        int ended = 0;
        program.ScanEngineCalls().EndProcess = [&] { ++ended; };

        EXPECT_FALSE(program.Form_Load({}));
        EXPECT_EQ(MessageTexts(), QStringList{u"ERROR: Couldn't find asset database."_qs});
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(program.Window().isVisible());
        EXPECT_EQ(program.Handles().AssetDbConnection(), nullptr);
        const QStringList log = ErrorLogTexts();
        ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
        EXPECT_TRUE(log[0].contains(u":Asset database %1 refused: "_qs.arg(path))) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(QLatin1String(c.Reason))) << log[0].toStdString();
        // The pane shows the line too, although the window's grids are not set up yet.
        ASSERT_GE(program.ListGrid.RowCount(), 1);
        EXPECT_TRUE(program.ListGrid.CellValue(1, 1)->ToText().contains(u"refused"_qs));
        EXPECT_TRUE(AssetDatabaseFiles::TakeSnapshot(path) == before);
        EXPECT_TRUE(AssetDatabaseFiles::TakeSnapshot(other) == otherBefore);
        if (c.NonFile) {
            EXPECT_EQ(HostileFiles::Changed(*c.NonFile, path, outside), QString());
        }
        EXPECT_FALSE(ConfigWritten());
    }
}

TEST_F(ProgramTest, AnAssetDatabaseInUseElsewhereIsReportedAndStartUpGoesOnWithoutIt)
{
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(DatabasePath()));
    AssetDatabaseFiles::Lock lock(DatabasePath());
    ASSERT_TRUE(lock.Held);
    const AssetDatabaseFiles::Snapshot before = AssetDatabaseFiles::TakeSnapshot(DatabasePath());

    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(Ended, 0);
    // (Inside a test's network namespace the warning about no own addresses comes too.)
    QList<ScriptedShell::Message> inUse;
    for (const auto& m : Shell.Messages)
        if (m.Text.contains(u"asset database"_qs, Qt::CaseInsensitive))
            inUse << m;
    ASSERT_EQ(inUse.size(), 1);
    EXPECT_TRUE(inUse[0].Text.startsWith(u"The asset database is in use by another program"_qs));
    EXPECT_EQ(inUse[0].Icon, MessageIcon::Warning);
    EXPECT_EQ(P.Handles().AssetDbConnection(), nullptr);
    EXPECT_EQ(P.State().AssetDatabasePath, DatabasePath());
    // One line for the lock; the step that puts the connection to work has nothing to add.
    const QStringList log = ErrorLogTexts();
    ASSERT_EQ(log.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].contains(u"in use by another program"_qs)) << log[0].toStdString();
    EXPECT_TRUE(AssetDatabaseFiles::TakeSnapshot(DatabasePath()) == before);
}

// A database start-up cannot use as it is: a read-only file or folder ends start-up, a full disk or
// another program's lock lets it go on; each says so in its own words, never as a missing file.
TEST_F(ProgramTest, EachAssetDatabaseProblemAtStartUpHasItsOwnMessageAndLogLine)
{
    // Without a barrier: another program's lock.
    using Setup = std::optional<WriteBarriers::Barrier>;
    const struct Case {
        const char* Name;
        Setup How;
        bool Starts;
        MessageIcon Icon;
        QString Message;
        const char* Logged; // %1 the database, %2 its folder
    } cases[] = {
        {"read-only file", WriteBarriers::Barrier::ReadOnlyFile, false, MessageIcon::Error,
         u"ERROR: The asset database is read-only.\r\n\r\nQuarvelin cannot store what it finds in %1. Make the file "
         "writable and start Quarvelin again."_qs,
         "Asset database %1 is read-only: the file is read-only."},
        {"read-only folder", WriteBarriers::Barrier::ReadOnlyFolder, false, MessageIcon::Error,
         u"ERROR: The folder of the asset database is read-only.\r\n\r\nThe database keeps working files beside %1, "
         "so Quarvelin cannot store what it finds. Make the folder %2 writable and start Quarvelin again."_qs,
         "Asset database folder %2 is read-only: its folder is read-only."},
        {"full disk", WriteBarriers::Barrier::FullDisk, true, MessageIcon::Warning,
         u"The disk that holds the asset database is full.\r\n\r\nQuarvelin starts, but cannot store what it finds "
         "in %1 until space is freed on that disk."_qs,
         "Asset database %1: its disk is full (0 KB free); nothing found can be stored until space is freed."},
        {"another program's lock", std::nullopt, true, MessageIcon::Warning,
         u"The asset database is in use by another program.\r\n\r\nQuarvelin starts and stores what it finds in %1 "
         "as soon as the other program lets go of it."_qs,
         "Asset database %1 is in use by another program (reading its tables: database is locked); what is found "
         "is stored once it lets go."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBarriers::Home place(c.How.value_or(WriteBarriers::Barrier::ReadOnlyFile));
        const QString home = place.Path;
        const QString path = home + u'/' + Program::AssetDatabaseFile;
        std::optional<AssetDatabaseFiles::Lock> lock;
        if (place.Skip.isEmpty()) {
            EXPECT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(path));
        }
        if (!c.How) {
            lock.emplace(path);
            ASSERT_TRUE(lock->Held);
        } else if (!place.Skip.isEmpty() || !place.PutUp(path)) {
            std::printf("skipping %s: %s\n", c.Name, qPrintable(place.Skip));
            continue;
        }
        qputenv("QUARVELIN_HOME", home.toUtf8());
        Shell.Messages.clear();
        Program program;
        int ended = 0;
        program.ScanEngineCalls().EndProcess = [&] { ++ended; };

        EXPECT_EQ(program.Form_Load({}), c.Starts);
        EXPECT_EQ(ended, c.Starts ? 0 : 1);
        QList<ScriptedShell::Message> told;
        for (const auto& m : Shell.Messages)
            if (m.Text.contains(u"asset database"_qs, Qt::CaseInsensitive))
                told << m;
        ASSERT_EQ(told.size(), 1);
        const auto filled = [&](QString text) { return text.replace(u"%1"_qs, path).replace(u"%2"_qs, home); };
        EXPECT_EQ(told[0].Text, filled(c.Message));
        EXPECT_EQ(told[0].Icon, c.Icon);
        const QString line = filled(QString::fromLatin1(c.Logged));
        const QStringList rows = LogRows(program);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const QString& row) { return row.contains(line); }))
            << line.toStdString() << " not in:\n" << rows.join(u'\n').toStdString();
        if (c.Starts) {
            EXPECT_EQ(program.State().AssetDatabasePath, path);
            EXPECT_TRUE(program.CloseRequested());
        }
    }
}

// A group row's context menu shows its items with their icons, as every other menu does.
TEST_F(ProgramTest, AGroupRowsMenuShowsItsItemsWithTheirIcons)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    ASSERT_NE(P.CommandLinksOf(), nullptr);
    QMenu menu;
    P.CommandLinksOf()->FillGroupRowMenu(menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 2);
    for (const QAction* item : items) {
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_FALSE(item->icon().isNull());
        EXPECT_TRUE(item->isEnabled());
    }
}

TEST_F(ProgramTest, AValidAssetDatabaseIsOpenedForWork)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    sqlite3* db = P.Handles().AssetDbConnection();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(P.State().AssetDatabasePath, DatabasePath());
    EXPECT_TRUE(ErrorLogTexts().isEmpty()) << ErrorLogTexts().join(u'\n').toStdString();
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Working in write-ahead log mode: the log file stands beside the database while it is open.
    EXPECT_TRUE(QFile::exists(DatabasePath() + u"-wal"_qs));
}

TEST_F(ProgramTest, CommandLineArguments)
{
    CreateDatabase();
    {
        Program quiet;
        int ended = 0;
        quiet.ScanEngineCalls().EndProcess = [&] { ++ended; };
        EXPECT_FALSE(quiet.Form_Load({Program::ExitAtStartArgument}));
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(Shell.Messages.isEmpty());
        EXPECT_FALSE(ConfigWritten());
    }
    EXPECT_TRUE(P.Form_Load({u"x"_qs}));
    EXPECT_EQ(MessageTexts().count(
                  u"Sorry, Quarvelin does not accept command arguments or file associations at this time."_qs),
              1);
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(Ended, 0);
}

TEST_F(ProgramTest, StartUpRunsInOrderAndLeavesTheProgramReady)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_EQ(Window.windowTitle(), ProgramInfo::Caption());
    EXPECT_FALSE(P.State().FormLoading);
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(P.State().LiveScanLimit, 32);
    EXPECT_EQ(P.State().PresenceScanLimit, 100);
    EXPECT_EQ(P.State().GlobalThreadLimit, 256);
    EXPECT_TRUE(P.State().PresenceScansOn);
    EXPECT_TRUE(P.State().EngineHealthy);
    EXPECT_FALSE(P.State().DeveloperMode);
    EXPECT_FALSE(P.State().Settings.WelcomeShowFlag);
    EXPECT_EQ(P.State().SettingsColPrv.Item(u"TraceRTSet"_qs), Value(std::int16_t{0}));
    // The order the rest of the program relies on: named objects before anything uses them, the
    // command line before the database, tables before rows, the saved layout over the defaults,
    // the window shown only when everything is in place.
    ExpectInOrder(P.StepsRun(),
                  {"FormLoading", "NamedObjects", "PaneLayout", "CommandLine", "OpenUDPSocket", "DeveloperMode",
                   "FindAssetDatabase", "LoadImageList16", "OpenAssetDatabase", "CreateGrids:SourcesGrid",
                   "CreateGrids:NetBrowserGrid", "OwnScanGroups", "InstallationId", "ToolbarToggles", "TraceRTSet",
                   "InitDetailGrid", "SetDefaultCols", "LoadConfig", "CurrentRow", "SetHeaderTextColors",
                   "FormLoaded", "Show", "DeveloperTestGroups", "PresenceScansOn", "PaneCaptionsUnfocused"});
    // The engine's own steps at their places: its tables with the other grids, the task settings
    // once the program knows itself, the workers before the settings file, the timer last.
    ExpectInOrder(P.StepsRun(), {"SingleInstance", "NamedObjects", "ProbeTimerResolution", "OpenAssetDatabase",
                                 "CreateGrids:EngineTables", "OwnScanGroups", "SetIPDiscSettings", "CreateWorkerPool",
                                 "LoadConfig", "PresenceScansOn", "MasterTmr"});
    EXPECT_TRUE(P.Engine().MasterTmr().isActive());
    EXPECT_EQ(EngineTestAccess::TQGrid(P.Engine()).RowCount(), 3);
    EXPECT_EQ(P.State().SettingsColPrv.Item(ProbeProtocol::SettingKey::Database), Value(DatabasePath()));
    // The toolbar toggles switch their task settings on.
    for (const char16_t* key : {u"SetDetProg", u"ResuseSock", u"ShowOUs"})
        EXPECT_EQ(P.State().SettingsColPrv.Item(QString::fromUtf16(key)), Value(true)) << QString::fromUtf16(key).toStdString();
    // Every grid is set up, and the browser draws although its own set-up left it suspended.
    EXPECT_EQ(P.Browser.ViewModel().BeginUpdateCount(), 0);
    EXPECT_TRUE(P.Browser.ViewModel().Visible());
    EXPECT_EQ(P.ListGrid.ColCount(), 1);
    EXPECT_EQ(P.DiscGrid.ColCount(), 11);
    EXPECT_EQ(P.DeadIPGrid.ColCount(), 6);
    EXPECT_GT(P.DetailGrid.RowCount(), 0);
    EXPECT_EQ(P.DetailGrid.RowIndex(u"NBPingDateTime"_qs), 0);

    // The installation id: 32 hex digits, stored reversed, the same at the next start.
    ASSERT_EQ(P.State().InstallationId.size(), 32);
    QSettings store(u"Quarvelin"_qs, u"Quarvelin"_qs);
    QString stored = store.value(u"Settings/DI"_qs).toString();
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(stored, P.State().InstallationId);
}

TEST_F(ProgramTest, ADeveloperMarkerSwitchesDeveloperModeOn)
{
    CreateDatabase();
    QFile(Home.filePath(Program::DeveloperMarkerFile)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_TRUE(P.State().DeveloperMode);
    EXPECT_TRUE(P.State().EngineErrorsResume);
    // The test networks appear in the sources tree and the browser, after the window is shown.
    for (const char* prefix : {"10.18.10.", "10.18.11.", "10.18.12.", "10.18.29.", "10.18.28.", "10.18.185."}) {
        EXPECT_TRUE(P.Sources.HasGroup(QString::fromLatin1(prefix))) << prefix;
        EXPECT_GT(P.Browser.ViewModel().RowIndex(QString::fromLatin1(prefix)), 0) << prefix;
    }
}

TEST_F(ProgramTest, InDeveloperModeABackgroundClickShowsTheEngineTablesWhichDrawOnlyWhileShown)
{
    CreateDatabase();
    QFile(Home.filePath(Program::DeveloperMarkerFile)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_FALSE(P.Bindings().DebugView().isVisible());
    EXPECT_EQ(P.Bindings().DebugView().Command7().text(), u"Redraw is off"_qs);
    EXPECT_GT(EngineTestAccess::TQGrid(P.Engine()).BeginUpdateCount(), 0);
    P.Bindings().BackgroundClicked();
    EXPECT_TRUE(P.Bindings().DebugView().isVisible());
    EXPECT_EQ(P.Bindings().DebugView().Command7().text(), u"Redraw is on"_qs);
    EXPECT_EQ(EngineTestAccess::TQGrid(P.Engine()).BeginUpdateCount(), 0);
    P.Bindings().BackgroundClicked();
    EXPECT_FALSE(P.Bindings().DebugView().isVisible());
    EXPECT_EQ(P.Bindings().DebugView().Command7().text(), u"Redraw is off"_qs);
}

// "Import IP Ranges" with a long list fits the sources tree once and ends with its summary; the
// developer's test networks at start-up are one batch too.
TEST_F(ProgramTest, ALongAddressListIsImportedAsOneBatch)
{
    CreateDatabase();
    QFile(Home.filePath(Program::DeveloperMarkerFile)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_EQ(P.Sources.ColumnFits(), 1) << "the test networks";
    constexpr int Networks = 500;
    QByteArray text;
    for (int i = 0; i < Networks; ++i)
        text += "10." + QByteArray::number(77 + i / 250) + '.' + QByteArray::number(i % 250) + ".1\r\n\r\n# site\r\n";
    const QString path = Home.filePath(u"ranges.txt"_qs);
    QFile list(path);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(text);
    list.close();
    const qsizetype groups = P.Sources.Groups().size();
    const int fits = P.Sources.ColumnFits();
    Shell.DialogAnswers = {path};
    KeyedMenu& menu = P.CommandLinksOf()->Bars()->Menu();
    emit menu.Click(menu.IndexOf(u"MenuLoad"_qs));
    EXPECT_EQ(P.Sources.ColumnFits() - fits, 1);
    EXPECT_FALSE(P.Sources.InBatch());
    EXPECT_EQ(P.Sources.Groups().size(), groups + Networks);
    ASSERT_FALSE(Shell.Messages.isEmpty());
    EXPECT_EQ(Shell.Messages.last().Text, u"500 networks were added to the scan sources.\r\n"
                                          "500 lines were not private addresses."_qs);
}

TEST_F(ProgramTest, OutsideDeveloperModeNoTestNetworksAppear)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_FALSE(P.Sources.HasGroup(u"10.18.10."_qs));
    // Nor does the engine's debug view.
    P.Bindings().BackgroundClicked();
    EXPECT_FALSE(P.Bindings().DebugView().isVisible());
}

TEST_F(ProgramTest, ClickingTheLogoOpensTheMakersPage)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    auto* logo = Window.findChild<QWidget*>(PaneLayout::Logo);
    ASSERT_NE(logo, nullptr);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, logo->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, logo->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(logo, &press);
    QCoreApplication::sendEvent(logo, &release);
    EXPECT_EQ(Shell.OpenedLinks, QList<QUrl>{QUrl(ProgramInfo::WebSite())});
}

TEST_F(ProgramTest, TheQuitQuestionCountsRunningTasksOfAnyKind)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    P.ScanEngineCalls().CountRunningTasks = [] { return 1; };
    Shell.Messages.clear();
    Shell.Answers = {MessageAnswer::No};
    EXPECT_FALSE(Window.close());
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_TRUE(Shell.Messages[0].Text.startsWith(u"There are 1 scans still running.\r\n\r\n"_qs));
    EXPECT_FALSE(P.State().AppQuitting);
    EXPECT_EQ(Ended, 0);

    QStringList order;
    P.ScanEngineCalls().StopWorkers = [&](int boundMs) {
        order << u"StopWorkers"_qs;
        EXPECT_GT(boundMs, 0);
    };
    Shell.Answers = {MessageAnswer::Yes};
    EXPECT_TRUE(Window.close());
    EXPECT_TRUE(P.State().AppQuitting);
    EXPECT_EQ(Ended, 1);
    EXPECT_TRUE(ConfigWritten());
    const QStringList& steps = P.StepsRun();
    // Workers stop before the database they write closes.
    EXPECT_LT(steps.indexOf(u"StopWorkers"_qs), steps.indexOf(u"CloseAssetDatabase"_qs));
    EXPECT_EQ(steps.last(), u"EndProcess");
    EXPECT_EQ(order, QStringList{u"StopWorkers"_qs});
}

TEST_F(ProgramTest, OnlyAConfirmedCloseSettlesTheWelcomeFile)
{
    CreateDatabase();
    QFile welcome(Home.filePath(u"Welcome.dat"_qs));
    ASSERT_TRUE(welcome.open(QIODevice::WriteOnly));
    welcome.write("Hello");
    welcome.close();
    QFile cfg(Home.filePath(u"Quarvelin.cfg"_qs));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("QuarvelinConfig\r\nWelcomeShow True\r\n");
    cfg.close();
    ASSERT_TRUE(P.Form_Load({}));
    ASSERT_EQ(P.State().Settings.WelcomeText, u"Hello");
    P.ScanEngineCalls().CountRunningTasks = [] { return 2; };
    Shell.Answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(Window.close());
    EXPECT_TRUE(QFile::exists(welcome.fileName())); // a cancelled close deletes nothing
    P.ScanEngineCalls().CountRunningTasks = [] { return 0; };
    EXPECT_TRUE(Window.close()); // start-up switched the welcome screen off: the file goes
    EXPECT_FALSE(QFile::exists(welcome.fileName()));
}

TEST_F(ProgramTest, TheLogOpensItsPaneOnTheFirstLine)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    ASSERT_EQ(Window.Layout().RightPaneWidth, 0);
    P.Log().AddListGridInfo(QString(), false, false);
    EXPECT_EQ(Window.Layout().RightPaneWidth, 300);
    EXPECT_EQ(Window.Layout().SlotPane(PaneLayout::RightSlot), u"ListGridPB");
    Window.Layout().RightPaneWidth = 250; // a later line leaves the layout alone
    P.Log().AddListGridInfo(u"second"_qs, true, true);
    EXPECT_EQ(Window.Layout().RightPaneWidth, 250);
    ASSERT_EQ(P.ListGrid.RowCount(), 2);
    EXPECT_EQ(P.ListGrid.CellValue(2, 1)->ToText(), u"second");

    QFile log(Home.filePath(u"ErrorLog.txt"_qs));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray line = log.readAll();
    EXPECT_TRUE(line.endsWith(":second\r\n")) << line.constData();
}

TEST_F(ProgramTest, CopyingTheLogKeepsOneLinePerRowAndRetries)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    for (const char16_t* text : {u"a", u"b", u"c"})
        P.Log().AddListGridInfo(QString::fromUtf16(text), false, false);
    Shell.Messages.clear();
    Shell.ClipboardRefusals = 2;
    const std::int64_t sleptBefore = Clock.Slept;
    P.Bindings().CopyListGridBtn_Click();
    EXPECT_EQ(Shell.Clipboard, u"a\nb\nc");
    EXPECT_EQ(MessageTexts(), QStringList{u"Log copied to clipboard successfully."_qs});
    EXPECT_EQ(Clock.Slept - sleptBefore, 64); // two failed attempts, 32 ms each

    Shell.Messages.clear();
    Shell.ClipboardRefusals = 5;
    Shell.Clipboard.clear();
    P.Bindings().CopyListGridBtn_Click();
    EXPECT_EQ(MessageTexts(), QStringList{u"Can't copy to clipboard, please try again."_qs});
}

TEST_F(ProgramTest, EscapeAborts)
{
    int aborts = 0;
    P.ScanEngineCalls().AbortCommand = [&] { ++aborts; };
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&Window, &esc);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window, &other);
    EXPECT_EQ(aborts, 1);
}

TEST_F(ProgramTest, DraggingTheSizerBarsOpensAndClosesTheSidePanes)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    const auto drag = [&](const char* bar, int toX) {
        auto* widget = Window.findChild<QWidget*>(QString::fromLatin1(bar));
        ASSERT_NE(widget, nullptr);
        const QPointF grab(2, 10);
        QMouseEvent press(QEvent::MouseButtonPress, grab, widget->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        const QPointF to = widget->mapFromParent(QPointF(toX + 2, widget->y() + 10));
        QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    };
    // The bars span the panes' height once the window has its size, so they can be grabbed.
    EXPECT_EQ(Window.findChild<QWidget*>(u"LeftSizerPB"_qs)->height(), Window.Layout().PaneHeight);
    drag("LeftSizerPB", 250);
    EXPECT_EQ(Window.Layout().LeftSizerX(), 250);
    EXPECT_EQ(Window.findChild<QWidget*>(u"SourcesPanePB"_qs)->width(), 250);
    const int client = Window.Layout().ClientWidth;
    drag("RightSizerPB", client - 400);
    EXPECT_EQ(Window.Layout().RightPaneWidth, 400);
    drag("RightSizerPB", client + 50);
    EXPECT_EQ(Window.Layout().RightPaneWidth, 0);
}

namespace {

// The view that lies over the browser's left edge while columns are frozen; null when none shows.
QTreeView* FrozenOverlay(GridView& browser)
{
    for (QTreeView* view : browser.findChildren<QTreeView*>())
        if (view->isVisible())
            return view;
    return nullptr;
}

// The width of the browser's first `count` columns in display order that are shown.
int LeadingWidth(GridView& browser, int count)
{
    const QHeaderView& h = *browser.header();
    int width = 0;
    for (int visual = 0; visual < count; ++visual)
        if (!h.isSectionHidden(h.logicalIndex(visual)))
            width += h.sectionSize(h.logicalIndex(visual));
    return width;
}

} // namespace

TEST_F(ProgramTest, ColumnLockFreezesTheColumnsUpToTheAddressWhileTheBrowserScrollsSideways)
{
    CreateDatabase();
    {
        QFile config(Home.filePath(u"Quarvelin.cfg"_qs));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("QuarvelinConfig\r\nColumnLock True\r\n");
    }
    ASSERT_TRUE(P.Form_Load({}));
    QApplication::processEvents();
    GridView& browser = Window.NetBrowserView();
    auto* bar16 = Window.findChild<KeyedToolbar*>(u"Browsers2_16TB"_qs);
    ASSERT_NE(bar16, nullptr);
    const int address = P.Browser.ViewModel().ColIndex(NetBrowserColumns::Key::IP);
    // Locked from the settings file: the columns up to the address stay at the left edge.
    EXPECT_TRUE(bar16->IsChecked(u"ColLock16TBtn"_qs));
    browser.horizontalScrollBar()->setValue(browser.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    QTreeView* overlay = FrozenOverlay(browser);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->x(), browser.frameWidth());
    EXPECT_EQ(overlay->width(), LeadingWidth(browser, address));
    // Unchecked they scroll again; checked once more they stay.
    bar16->Action(u"ColLock16TBtn"_qs)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(FrozenOverlay(browser), nullptr);
    bar16->Action(u"ColLock16TBtn"_qs)->trigger();
    QApplication::processEvents();
    EXPECT_NE(FrozenOverlay(browser), nullptr);
}

TEST_F(ProgramTest, CommandPanesOpenTheRightSizerBarAndCloseItAgain)
{
    CreateDatabase();
    QFile(Home.filePath(Program::DeveloperMarkerFile)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(P.Form_Load({}));
    PaneLayout& panes = Window.Layout();
    const int widthBefore = panes.RightPaneWidth;
    const QString paneBefore = panes.SlotPane(PaneLayout::RightSlot);
    auto* main = Window.findChild<KeyedToolbar*>(u"cMainToolbar32"_qs);
    ASSERT_NE(main, nullptr);
    // The developer's Help shows the database schema in the right slot, and hides it again.
    main->Press(u"Help"_qs);
    auto* schema = Window.findChild<QWidget*>(u"SchemaGridPB"_qs);
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(panes.SlotPane(PaneLayout::RightSlot), u"SchemaGridPB"_qs);
    EXPECT_GT(panes.RightPaneWidth, 0);
    EXPECT_TRUE(schema->isVisible());
    EXPECT_EQ(Window.findChild<QWidget*>(u"RightSizerPB"_qs)->x(), panes.ClientWidth - panes.RightPaneWidth);
    auto* schemaView = schema->findChild<GridView*>();
    ASSERT_NE(schemaView, nullptr);
    EXPECT_GT(schemaView->Source().RowIndex(u"tbl_MACAddresses"_qs), 0);
    main->Press(u"Help"_qs);
    EXPECT_EQ(panes.RightPaneWidth, widthBefore);
    EXPECT_EQ(panes.SlotPane(PaneLayout::RightSlot), paneBefore);
    EXPECT_FALSE(schema->isVisible());

    // A page shown in the web pane opens the slot the same way; closing the pane closes it.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        while (QTcpSocket* s = server.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nNews");
                s->disconnectFromHost();
            });
    });
    const QString page = u"http://127.0.0.1:%1/news"_qs.arg(server.serverPort());
    Window.WebBrowser1().NavigateBrowserPane(page, false, QString());
    ASSERT_TRUE(RunEventsUntil([&] { return Window.WebBrowser1().PageVisible(); }));
    EXPECT_EQ(panes.SlotPane(PaneLayout::RightSlot), PaneName::WebPage);
    EXPECT_GT(panes.RightPaneWidth, 0);
    Window.WebBrowser1().NavigateBrowserPane(page, false, QString());
    EXPECT_EQ(panes.RightPaneWidth, widthBefore);
    EXPECT_EQ(panes.SlotPane(PaneLayout::RightSlot), paneBefore);
}

TEST_F(ProgramTest, TheDiagnosticStripAndTheLogoShareTheDarkBar)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    auto* bar16 = Window.findChild<KeyedToolbar*>(u"Browsers2_16TB"_qs);
    ASSERT_NE(bar16, nullptr);
    auto* logo = Window.findChild<QWidget*>(u"QuarvelinLogoBluePB"_qs);
    ASSERT_NE(logo, nullptr);
    // Wide enough for the logo alone, not for the logo and the strip that start-up shows.
    Window.setWindowState(Qt::WindowNoState);
    Window.resize(1700, 900);
    QApplication::processEvents();
    Window.Form_Resize();
    ASSERT_GE(Window.Layout().ClientWidth, PaneLayout::LogoRoomWidth);
    EXPECT_TRUE(bar16->IsChecked(u"TechInfoBtn"_qs));
    EXPECT_TRUE(Window.Layout().LogoHidden);
    EXPECT_FALSE(logo->isVisible());
    bar16->Action(u"TechInfoBtn"_qs)->trigger();
    EXPECT_FALSE(Window.Layout().LogoHidden);
    EXPECT_TRUE(logo->isVisible());
    Window.Form_Resize();
    EXPECT_TRUE(logo->isVisible());
}

// A settings file the program could not read, or read and rejected, is the user's: a start and a
// close leave it byte for byte, and the message says so. A file that was read is written back.
TEST_F(ProgramTest, ASettingsFileThatWasNotReadSurvivesAStartAndClose)
{
    CreateDatabase();
    const QString path = Home.filePath(u"Quarvelin.cfg"_qs);
    QByteArray tooLarge = "QuarvelinConfig\r\n";
    tooLarge += QByteArray(2 * 1024 * 1024, 'x');
    struct Case {
        const char* What;
        QByteArray Bytes;
        bool Kept;
    };
    const Case cases[] = {
        {"a header with a blank after it", "QuarvelinConfig \r\nColLayout saved\r\n", true},
        {"another program's file", "[Settings]\r\nColumns=3\r\n", true},
        {"binary", QByteArray("\x00\xff\x01QuarvelinConfig\r\n", 20), true},
        {"larger than 1 MiB", tooLarge, true},
        {"a good file, written back", "QuarvelinConfig\r\nColLayout saved\r\n", false},
    };
    for (const Case& c : cases) {
        {
            QFile cfg(path);
            ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cfg.write(c.Bytes);
        }
        Shell.Messages.clear();
        Program program;
        StartAndClose(program);
        EXPECT_EQ(HostileFiles::Bytes(path) == c.Bytes, c.Kept) << c.What;
        const bool told = MessageTexts().filter(u"kept as it is"_qs).size() == 1;
        EXPECT_EQ(told, c.Kept) << c.What << ": " << MessageTexts().join(u'|').toStdString();
    }
}

// Links where the program writes its files: the settings, the welcome text, the error log. Each is
// left pointing where it pointed, its target keeps its bytes, nothing appears outside the program
// folder, and the user is told about the file.
TEST_F(ProgramTest, ALinkInPlaceOfAWrittenFileIsLeftAsItWas)
{
    CreateDatabase();
    const QString outside = Home.filePath(u"outside"_qs);
    for (const char* name : {"Quarvelin.cfg", "Welcome.dat", "ErrorLog.txt"}) {
        for (const HostileFiles::Kind kind : {HostileFiles::Kind::LinkToFile, HostileFiles::Kind::DanglingLink}) {
            const std::string what = std::string(name) + ": " + HostileFiles::NameOf(kind);
            const QString path = Home.filePath(QLatin1String(name));
            ASSERT_EQ(HostileFiles::Make(kind, path, outside), QString()) << what;
            Shell.Messages.clear();
            Program program;
            StartAndClose(program);
            EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString()) << what;
            EXPECT_FALSE(Told(program).filter(path).isEmpty()) << what << ": " << Told(program).join(u'|').toStdString();
            HostileFiles::Remove(path);
            QFile::remove(Home.filePath(u"Quarvelin.cfg"_qs));
            QFile::remove(Home.filePath(u"ErrorLog.txt"_qs));
        }
    }
}

// A program folder reached through links of the user's own (a home moved to another disk and
// linked back, a folder linked from elsewhere) is used where the links lead: the database opens for
// work, the settings, the welcome text, the icon lists and the developer marker are read there, and
// the error log and the settings are written there. The links stay as they were.
TEST_F(ProgramTest, AProgramFolderReachedThroughLinksOfOursOpensEveryFileThere)
{
    const QString base = QFileInfo(Home.path()).canonicalFilePath();
    const QString real = base + u"/disk/quarvelin"_qs;
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(real + u'/' + Program::AssetDatabaseFile));
    for (const char* list : {"IL16.il", "IL32.il"})
        ASSERT_TRUE(QFile::rename(Home.filePath(QLatin1String(list)), real + u'/' + QLatin1String(list)));
    ASSERT_TRUE(QFile(real + u'/' + Program::DeveloperMarkerFile).open(QIODevice::WriteOnly));
    ASSERT_EQ(symlink("disk", QFile::encodeName(base + u"/home"_qs).constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(real).constData(), QFile::encodeName(base + u"/direct"_qs).constData()), 0);
    ASSERT_EQ(symlink("home", QFile::encodeName(base + u"/again"_qs).constData()), 0);
    for (const QString& named : {base + u"/home/quarvelin"_qs, base + u"/direct"_qs, base + u"/again/quarvelin"_qs}) {
        SCOPED_TRACE(named.toStdString());
        qputenv("QUARVELIN_HOME", QFile::encodeName(named));
        QFile::remove(real + u"/ErrorLog.txt"_qs);
        for (const auto& [name, bytes] :
             {std::pair{"Quarvelin.cfg", QByteArray("QuarvelinConfig\r\nGridInfoTips False\r\n")},
              std::pair{"Welcome.dat", QByteArray("Welcome from the real folder")}}) {
            QFile file(real + u'/' + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        Shell.Messages.clear();
        Program program;
        program.ScanEngineCalls().EndProcess = [] {};

        ASSERT_TRUE(program.Form_Load({})) << MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(program.State().AssetDatabasePath, real + u'/' + Program::AssetDatabaseFile);
        sqlite3* db = program.Handles().AssetDbConnection();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_TRUE(QFile::exists(real + u'/' + Program::AssetDatabaseFile + u"-wal"_qs));
        EXPECT_TRUE(program.State().DeveloperMode);
        EXPECT_FALSE(program.State().Settings.GridInfoTipsOn);
        EXPECT_EQ(program.State().Settings.WelcomeText, u"Welcome from the real folder"_qs);
        QMenu menu;
        program.CommandLinksOf()->FillGroupRowMenu(menu);
        ASSERT_FALSE(menu.actions().isEmpty());
        EXPECT_FALSE(menu.actions().first()->icon().isNull()) << "the icon lists were not read";
        program.Log().AddListGridInfo(u"a line for the error log"_qs, true, true);
        EXPECT_TRUE(program.CloseRequested());

        EXPECT_TRUE(HostileFiles::Bytes(real + u"/ErrorLog.txt"_qs).contains("a line for the error log"));
        EXPECT_TRUE(HostileFiles::Bytes(real + u"/Quarvelin.cfg"_qs).contains("GridInfoTips False"));
        EXPECT_TRUE(Told(program).filter(u"refused"_qs).isEmpty()) << Told(program).join(u'|').toStdString();
    }
    for (const char* link : {"home", "direct", "again"})
        EXPECT_TRUE(QFileInfo(base + u'/' + QLatin1String(link)).isSymLink()) << link;
}

// A link that another user made, or could swap for one of their own, is never followed to the
// program folder: the program says which level it refused and ends before it opens any file, so
// nothing is read from or written to the folder the link leads to.
TEST_F(ProgramTest, ALinkAnotherUserCouldChangeKeepsTheProgramOutOfWhereItLeads)
{
    const QString base = QFileInfo(Home.path()).canonicalFilePath();
    const QString real = base + u"/disk"_qs;
    ASSERT_TRUE(QDir().mkpath(real));
    const QString database = real + u'/' + Program::AssetDatabaseFile;
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(database));
    for (const char* list : {"IL16.il", "IL32.il"})
        ASSERT_TRUE(QFile::rename(Home.filePath(QLatin1String(list)), real + u'/' + QLatin1String(list)));
    const auto files = [&] {
        return QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ');
    };
    const QString filesBefore = files();
    QString skipped;
    for (const LinkedFolders::RefusedLink& c : LinkedFolders::RefusedLinks(base, real)) {
        SCOPED_TRACE(c.What);
        if (!UserPowers::MayRun(c.NeedsRootsPowers, QLatin1String(c.What), skipped))
            continue;
        ASSERT_TRUE(c.Make());
        const AssetDatabaseFiles::Snapshot before = AssetDatabaseFiles::TakeSnapshot(database);
        qputenv("QUARVELIN_HOME", QFile::encodeName(c.Named));
        Shell.Messages.clear();
        Program program;
        int ended = 0;
        program.ScanEngineCalls().EndProcess = [&] { ++ended; };

        EXPECT_FALSE(program.Form_Load({}));
        EXPECT_EQ(MessageTexts().join(u'|').toStdString(), FolderRefused(c.Named, c.Problem).toStdString());
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(program.StepsRun().contains(u"SingleInstance"_qs));
        EXPECT_EQ(files().toStdString(), filesBefore.toStdString());
        EXPECT_TRUE(AssetDatabaseFiles::TakeSnapshot(database) == before);
        EXPECT_TRUE(QFileInfo(c.Named).isSymLink());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

// In a sticky folder such as /tmp another user may make the folder a user's link leads to (or a
// folder named there) before the user does, or again after the folder was cleaned away, and put
// their own database and settings in it. The program says so and ends before it opens any file
// there: their database never gets our scans, their settings are not read, and nothing of ours is
// written there.
TEST_F(ProgramTest, AFolderAnotherUserMadeInAStickyFolderKeepsTheProgramOut)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": another user makes a folder";
    const uid_t other = UserPowers::Nobody;
    const QString base = QFileInfo(Home.path()).canonicalFilePath();
    const QString theirs = base + u"/tmp/theirs"_qs;
    ASSERT_TRUE(LinkedFolders::MakeFolder(base + u"/tmp"_qs, 01777) && LinkedFolders::MakeFolder(theirs, 0777, other));
    const QString database = theirs + u'/' + Program::AssetDatabaseFile;
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(database));
    for (const char* list : {"IL16.il", "IL32.il"})
        ASSERT_TRUE(QFile::copy(Home.filePath(QLatin1String(list)), theirs + u'/' + QLatin1String(list)));
    QFile settings(theirs + u"/Quarvelin.cfg"_qs);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly) && settings.write(HostileFiles::Precious) > 0);
    settings.close();
    for (const QString& name : QDir(theirs).entryList(QDir::Files))
        ASSERT_EQ(chown(QFile::encodeName(theirs + u'/' + name).constData(), other, other), 0);
    ASSERT_TRUE(LinkedFolders::MakeLink(u"tmp/theirs"_qs, base + u"/link"_qs));
    const auto files = [&] {
        return QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ');
    };
    const QString filesBefore = files();
    const AssetDatabaseFiles::Snapshot before = AssetDatabaseFiles::TakeSnapshot(database);
    for (const QString& named : {theirs, base + u"/link"_qs}) {
        SCOPED_TRACE(named.toStdString());
        qputenv("QUARVELIN_HOME", QFile::encodeName(named));
        Shell.Messages.clear();
        Program program;
        int ended = 0;
        program.ScanEngineCalls().EndProcess = [&] { ++ended; };

        EXPECT_FALSE(program.Form_Load({}));
        EXPECT_EQ(MessageTexts().join(u'|').toStdString(),
                  FolderRefused(named, theirs + u" belongs to another user"_qs).toStdString());
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(files().toStdString(), filesBefore.toStdString());
        EXPECT_TRUE(AssetDatabaseFiles::TakeSnapshot(database) == before);
        EXPECT_EQ(HostileFiles::Bytes(theirs + u"/Quarvelin.cfg"_qs), HostileFiles::Precious);
    }
}

// Through a folder reached by a link of ours, a link where the database or one of the files SQLite
// keeps beside it stands is still refused, as it is in a folder reached without one: the database
// behind a link is not opened, and no link there is written through.
TEST_F(ProgramTest, BehindALinkedFolderALinkAtTheDatabaseOrItsWorkingFilesIsStillRefused)
{
    const QString base = QFileInfo(Home.path()).canonicalFilePath();
    const QString real = base + u"/disk"_qs;
    ASSERT_TRUE(QDir().mkpath(real));
    for (const char* list : {"IL16.il", "IL32.il"})
        ASSERT_TRUE(QFile::rename(Home.filePath(QLatin1String(list)), real + u'/' + QLatin1String(list)));
    ASSERT_EQ(symlink("disk", QFile::encodeName(base + u"/home"_qs).constData()), 0);
    qputenv("QUARVELIN_HOME", QFile::encodeName(base + u"/home"_qs));
    const QString database = real + u'/' + Program::AssetDatabaseFile;
    const QString outside = base + u"/outside"_qs;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        for (const HostileFiles::Kind kind : {HostileFiles::Kind::LinkToFile, HostileFiles::Kind::DanglingLink}) {
            const std::string what = "database" + std::string(suffix) + ": " + HostileFiles::NameOf(kind);
            SCOPED_TRACE(what);
            AssetDatabaseFiles::RemoveDatabase(database);
            QFile::remove(real + u"/ErrorLog.txt"_qs);
            if (*suffix) {
                ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(database));
            }
            const QString link = database + QLatin1String(suffix);
            ASSERT_EQ(HostileFiles::Make(kind, link, outside), QString());
            Shell.Messages.clear();
            Program program;
            program.ScanEngineCalls().EndProcess = [] {};
            const bool started = program.Form_Load({});
            if (!*suffix) {
                // Named in the log by its place in the real folder.
                EXPECT_FALSE(started);
                const QStringList log = ErrorLogTexts();
                EXPECT_EQ(log.filter(u":Asset database %1 refused: it is a symbolic link"_qs.arg(database)).size(), 1)
                    << log.join(u'\n').toStdString();
            } else if (started && program.Handles().AssetDbConnection()) {
                // Work that writes the database, through its log or its journal.
                sqlite3_exec(program.Handles().AssetDbConnection(),
                             "INSERT INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')", nullptr, nullptr, nullptr);
                EXPECT_TRUE(program.CloseRequested());
            }
            EXPECT_EQ(HostileFiles::Changed(kind, link, outside), QString());
            HostileFiles::Remove(link);
        }
    }
}

// A link where SQLite keeps a working file of the database, which SQLite refuses to open, is named as
// a link in the log, not told as a database that cannot be opened. (SQLite opens the index of its
// log, -shm, only once the start has gone on; the link there is left as it was, as another test
// checks.)
TEST_F(ProgramTest, ALinkAtAWorkingFileOfTheDatabaseIsNamedAsOne)
{
    const QString outside = Home.filePath(u"outside"_qs);
    for (const char* suffix : {"-wal", "-journal"}) {
        SCOPED_TRACE(suffix);
        CreateDatabase();
        QFile::remove(Home.filePath(u"ErrorLog.txt"_qs));
        const QString link = DatabasePath() + QLatin1String(suffix);
        ASSERT_EQ(HostileFiles::Make(HostileFiles::Kind::LinkToFile, link, outside), QString());
        Shell.Messages.clear();
        Program program;
        program.ScanEngineCalls().EndProcess = [] {};
        EXPECT_FALSE(program.Form_Load({}));
        EXPECT_EQ(MessageTexts().join(u'|').toStdString(), "ERROR: Couldn't find asset database.");
        const QStringList log = ErrorLogTexts();
        EXPECT_EQ(log.filter(u":Asset database %1 refused: a symbolic link stands at %2, where SQLite keeps a working "
                             "file of the database."_qs.arg(DatabasePath(), link))
                      .size(),
                  1)
            << log.join(u'\n').toStdString();
        EXPECT_EQ(HostileFiles::Changed(HostileFiles::Kind::LinkToFile, link, outside), QString());
        HostileFiles::Remove(link);
        AssetDatabaseFiles::RemoveDatabase(DatabasePath());
    }
}

// FIFOs, device nodes and huge files where the program reads its files hold up nothing: start-up
// goes on, and each file is named in a message or a log line.
TEST_F(ProgramTest, NonFilesInPlaceOfReadFilesDoNotHoldUpStartUp)
{
    CreateDatabase();
    const QString outside = Home.filePath(u"outside"_qs);
    // The welcome text is read only after a settings file that was read.
    const QList<QStringList> groups = {{u"Quarvelin.cfg"_qs}, {u"Welcome.dat"_qs, u"IL16.il"_qs, u"IL32.il"_qs}};
    for (const HostileFiles::Kind kind : {HostileFiles::Kind::Fifo, HostileFiles::Kind::LinkToDevZero,
                                          HostileFiles::Kind::DeviceNode, HostileFiles::Kind::SparseFile}) {
        for (const QStringList& names : groups) {
            const std::string what = HostileFiles::NameOf(kind);
            QFile::remove(Home.filePath(u"Quarvelin.cfg"_qs)); // written back by the run before
            if (!names.contains(u"Quarvelin.cfg"_qs)) {
                QFile cfg(Home.filePath(u"Quarvelin.cfg"_qs));
                ASSERT_TRUE(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
                cfg.write("QuarvelinConfig\r\n");
            }
            QString skip;
            // The icon lists the fixture copied stand where the first kind goes.
            for (const QString& name : names)
                if (skip.isEmpty()) {
                    HostileFiles::Remove(Home.filePath(name));
                    skip = HostileFiles::Make(kind, Home.filePath(name), outside);
                }
            if (!skip.isEmpty()) {
                std::printf("skipping %s: %s\n", what.c_str(), qPrintable(skip));
                for (const QString& name : names)
                    HostileFiles::Remove(Home.filePath(name));
                continue;
            }
            Shell.Messages.clear();
            QFile::remove(Home.filePath(u"ErrorLog.txt"_qs));
            Program program;
            program.ScanEngineCalls().EndProcess = [] {};
            ASSERT_TRUE(program.Form_Load({})) << what;
            // Lines logged before the log grid is set up are in the error log only.
            const QStringList told = Told(program) << QString::fromUtf8(HostileFiles::Bytes(Home.filePath(u"ErrorLog.txt"_qs)));
            for (const QString& name : names) {
                const QString path = Home.filePath(name);
                EXPECT_FALSE(told.filter(path).isEmpty()) << what << ": " << name.toStdString();
                EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString()) << what << ": " << name.toStdString();
            }
            EXPECT_TRUE(program.CloseRequested());
            for (const QString& name : names) {
                const QString path = Home.filePath(name);
                // A welcome text that is a file is deleted at close when the welcome screen is off.
                if (kind != HostileFiles::Kind::SparseFile || name != u"Welcome.dat") {
                    EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString())
                        << what << ": " << name.toStdString();
                }
                HostileFiles::Remove(path);
            }
        }
    }
}

// A save that fails is not silent: the failed step, with the reason, reaches the log pane and the
// error log. (A read-only folder cannot be made for root, so a folder stands where the file goes.)
TEST_F(ProgramTest, ASettingsSaveThatFailsIsLogged)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    const QString path = Home.filePath(u"Quarvelin.cfg"_qs);
    ASSERT_TRUE(QDir(Home.path()).mkdir(u"Quarvelin.cfg"_qs));
    EXPECT_TRUE(P.CloseRequested());
    const QString expected = u"Shutdown step SaveConfig failed: the settings file could not be written: "_qs + path
        + u": it is a folder"_qs;
    EXPECT_EQ(LogRows(P).count(expected), 1) << LogRows(P).join(u'|').toStdString();
    EXPECT_TRUE(HostileFiles::Bytes(Home.filePath(u"ErrorLog.txt"_qs)).contains((u':' + expected + u"\r\n"_qs).toUtf8()));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(ProgramTest, ASecondCopyEndsBeforeItTouchesTheFirstCopysObjects)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    Program second;
    int ended = 0;
    second.ScanEngineCalls().EndProcess = [&] { ++ended; };
    EXPECT_FALSE(second.Form_Load({}));
    EXPECT_TRUE(MessageTexts().contains(u"Quarvelin is already running."_qs));
    EXPECT_FALSE(second.StepsRun().contains(u"NamedObjects"_qs));
    EXPECT_EQ(ended, 1);
}

// Without a runtime folder (sudo, su, cron) the guard's lock goes to the user's cache folder,
// whatever anybody made at the user's name in /tmp: the program starts, and a real second copy
// finds the lock there.
TEST_F(ProgramTest, AnotherUsersTemporaryFolderKeepsNeitherTheProgramOutNorASecondCopyIn)
{
    CreateDatabase();
    struct Case {
        const char* What;
        bool NeedsRootsPowers;
        mode_t Mode;
        uid_t Owner; // 0: ours
    } const cases[] = {
        {"another user's", true, 0700, 65534},
        {"ours, but writable by others", false, 0777, 0},
    };
    QString skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.NeedsRootsPowers && !UserPowers::HasRootOverOtherUsers()) {
            skipped = u"the case of %1 folder: %2"_qs.arg(QLatin1String(c.What), UserPowers::WhyNotRoot());
            continue;
        }
        const LockFolders folders;
        ASSERT_TRUE(folders.IsValid());
        const QByteArray taken = QFile::encodeName(folders.TemporaryFolder());
        ASSERT_EQ(mkdir(taken.constData(), 0700), 0);
        ASSERT_EQ(chmod(taken.constData(), c.Mode), 0);
        if (c.Owner != 0) {
            ASSERT_EQ(chown(taken.constData(), c.Owner, c.Owner), 0);
        }
        Shell.Messages.clear();

        Program first;
        first.ScanEngineCalls().EndProcess = [] {};
        EXPECT_TRUE(first.Form_Load({}));
        EXPECT_TRUE(first.StepsRun().contains(u"NamedObjects"_qs));
        EXPECT_FALSE(MessageTexts().contains(u"Quarvelin is already running."_qs));
        EXPECT_TRUE(QFile::exists(folders.CacheFolder() + u"/%1-%2-Instance.lock"_qs.arg(Prefix).arg(geteuid())));

        ExpectASecondCopyRefused();
        EXPECT_TRUE(first.CloseRequested());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

// Where no lock folder can be had, not even the program folder, the start ends saying so, with each
// place it tried and what is wrong there: it cannot keep a second copy off the files it shares, and
// no copy is running.
TEST_F(ProgramTest, WithoutAnyLockFolderTheStartEndsNamingThePlacesItTriedAndWhy)
{
    CreateDatabase();
    const QString home = QFileInfo(Home.path()).canonicalFilePath();
    struct Case {
        mode_t Mode; // of the user's own folder in /tmp, and of the program folder
        const char* TmpWhy;
        const char* ProgramWhy;
    } const cases[] = {
        {0777, "may be written by other users", "may be written by every user"},
        {0500, "may not be written by you (its mode is 0500)", "may not be written by you (its mode is 0500)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TmpWhy);
        const LockFolders folders;
        ASSERT_TRUE(folders.IsValid());
        const QByteArray taken = QFile::encodeName(folders.TemporaryFolder());
        ASSERT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), c.Mode) == 0);
        const QString cacheFile = folders.CacheHome(); // a file where the cache folder belongs
        ASSERT_TRUE(QFile(cacheFile).open(QIODevice::WriteOnly));
        ASSERT_EQ(chmod(QFile::encodeName(home).constData(), c.Mode), 0);
        LockFile::ChooseAgain();
        Shell.Messages.clear();

        Program program;
        int ended = 0;
        program.ScanEngineCalls().EndProcess = [&] { ++ended; };
        EXPECT_FALSE(program.Form_Load({}));
        ASSERT_EQ(chmod(QFile::encodeName(home).constData(), 0700), 0);
        EXPECT_EQ(MessageTexts().join(u'|').toStdString(),
                  (u"Quarvelin cannot start: it found no folder for the lock that keeps a second copy from running. "
                   "Each of these must be a folder of yours that nobody else may write (the program folder: nobody "
                   "but you and its group), reached only through folders that nobody else may change, and none "
                   "is:\r\n"_qs
                   + cacheFile + u"/quarvelin/locks (%1 is not a folder)\r\n"_qs.arg(cacheFile)
                   + folders.TemporaryFolder() + u" (%1 %2)\r\n"_qs.arg(folders.TemporaryFolder(), QLatin1String(c.TmpWhy))
                   + u"program folder %1 (%1 %2)"_qs.arg(home, QLatin1String(c.ProgramWhy)))
                      .toStdString());
        EXPECT_FALSE(program.StepsRun().contains(u"NamedObjects"_qs));
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(program.ExitCode(), Program::StartFailedExitCode);
        ASSERT_EQ(chmod(taken.constData(), 0700), 0);
    }
}

// A copy that ends cleanly takes the scanner's semaphores with it, as their objects end with their
// last handle; a second copy that was turned away leaves the first one's alone. Nothing of them is
// ever in /dev/shm.
TEST_F(ProgramTest, ACleanEndLeavesNoSemaphoreBehind)
{
    CreateDatabase();
    const QString file = LockFile::PathOf(modMainAppMutex::SystemObjectName(QString::fromLatin1(modMainAppMutex::SharedSemaphoresName)));
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    {
        Program second;
        second.ScanEngineCalls().EndProcess = [] {};
        EXPECT_FALSE(second.Form_Load({}));
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(OtherAccount::OursInDevShm().join(u' ').toStdString(), "");
    P.Form_Unload();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(OtherAccount::OursInDevShm().join(u' ').toStdString(), "");
    EXPECT_EQ(Ended, 1);
}

// Something else than a lock file of the user's own at the guard's path (here a folder) is no
// copy running either.
TEST_F(ProgramTest, AGuardThatCannotBeUsedEndsTheStartNamingItsLockFile)
{
    CreateDatabase();
    const QString path = LockFile::PathOf(modMainAppMutex::SystemObjectName(QString::fromLatin1(SingleInstance::DefaultName)));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(P.Form_Load({}));
    EXPECT_EQ(MessageTexts().join(u'|').toStdString(),
              u"Quarvelin cannot start: its lock file %1 cannot be used; it must be a regular file of yours with no "
              "other name, but a folder stands there."_qs.arg(path)
                  .toStdString());
    EXPECT_FALSE(P.StepsRun().contains(u"NamedObjects"_qs));
    EXPECT_TRUE(QDir().rmdir(path));
}

// Every account may write /dev/shm: what another one makes there at the names of the user's
// semaphores and of the count of their users changes nothing. The program starts without a
// message, the engine reads full counts, a clean end leaves nothing of the user's in /dev/shm nor
// the semaphores' file in the lock folder, and the other account's objects stay as they were.
TEST_F(ProgramTest, AnotherAccountsObjectsInDevShmChangeNothing)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": becomes another user";
    CreateDatabase();
    const OtherAccount::PlantedInDevShm planted;
    ASSERT_TRUE(planted.IsValid());
    ASSERT_TRUE(P.Form_Load({}));
    const QString semaphores = LockFile::PathOf(modMainAppMutex::SystemObjectName(u"Semaphores"_qs));
    EXPECT_TRUE(QFileInfo::exists(semaphores)) << semaphores.toStdString();
    EXPECT_EQ(MessagesBeyondNoAddresses().join(u'|').toStdString(), "");
    for (const auto& info : modMainAppMutex::ScannerSemaphores) {
        int current = -1, maximum = -1;
        EXPECT_TRUE(P.Handles().QuerySemaphore(QString::fromLatin1(info.Name), current, maximum)) << info.Name;
        EXPECT_EQ(current, info.Maximum) << info.Name;
        EXPECT_EQ(maximum, info.Maximum) << info.Name;
    }
    P.Form_Unload();
    EXPECT_EQ(Ended, 1);
    EXPECT_EQ(OtherAccount::OursInDevShm().join(u' ').toStdString(), "");
    EXPECT_FALSE(QFileInfo(semaphores).exists()) << semaphores.toStdString();
    EXPECT_EQ(planted.Changed().toStdString(), "");
}

namespace {

// The folders the guard of a start made now would hold, in its order: the lock places that will do,
// then the program folder.
QStringList GuardFolders(const QString& programFolder)
{
    QStringList folders;
    for (const LockFile::PlaceFolder& place : LockFile::UsablePlaces()) {
        folders << place.Path;
        close(place.Fd);
    }
    return folders << QFileInfo(programFolder).canonicalFilePath();
}

QString SemaphoresIn(const QString& folder)
{
    return LockFile::PathIn(folder, modMainAppMutex::SystemObjectName(u"Semaphores"_qs));
}

} // namespace

// Where the semaphores truly cannot be made (in no folder the guard holds: something else than a
// file of the user's own stands at their file's name in each, or each file system is full),
// start-up still says so, once for each, and goes on; the log names each file and why it was
// refused, and nothing the start made is left.
TEST_F(ProgramTest, SemaphoresThatCannotBeMadeAreStillReported)
{
    CreateDatabase();
    const QStringList folders = GuardFolders(Home.path());
    ASSERT_GE(folders.size(), 2);
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "no space" : "a folder at the name");
        for (const QString& folder : folders) {
            if (full)
                modMainAppMutex::SetReserveForTests([](int, off_t) { return ENOSPC; });
            else
                ASSERT_TRUE(QDir().mkdir(SemaphoresIn(folder)));
        }
        Shell.Messages.clear();
        QFile::remove(Home.filePath(u"ErrorLog.txt"_qs));
        Program program;
        program.ScanEngineCalls().EndProcess = [] {};
        EXPECT_TRUE(program.Form_Load({}));
        EXPECT_EQ(MessagesBeyondNoAddresses().count(
                      u"Couldn't acquire intial semaphore.  Please contact Varkel Labs about this error."_qs),
                  4);
        int current = -1, maximum = -1;
        EXPECT_FALSE(program.Handles().QuerySemaphore(u"ConnSema"_qs, current, maximum));
        const QStringList log = ErrorLogTexts();
        for (const QString& folder : folders) {
            const QString why = full ? u"its \\d+ bytes cannot be reserved: No space left on device"_qs
                                     : QRegularExpression::escape(u"it must be a regular file of yours with no other "
                                                                  "name, but a folder stands there"_qs);
            const QRegularExpression line(u":The scanner's semaphores cannot be made in %1: %2\\.$"_qs.arg(
                QRegularExpression::escape(SemaphoresIn(folder)), why));
            EXPECT_EQ(log.filter(line).size(), 1) << line.pattern().toStdString() << '\n' << log.join(u'\n').toStdString();
        }
        EXPECT_TRUE(program.CloseRequested());
        modMainAppMutex::SetReserveForTests(nullptr);
        for (const QString& folder : folders) {
            EXPECT_EQ(QFileInfo(SemaphoresIn(folder)).isDir(), !full) << folder.toStdString();
            EXPECT_EQ(QFileInfo::exists(SemaphoresIn(folder)), !full) << folder.toStdString();
            QDir().rmdir(SemaphoresIn(folder));
        }
    }
}

// A runtime folder on a full file system (a session's runtime folder is a small tmpfs) takes no
// semaphores' file: the start shows no message and the scanner has every limit, from a file in the
// next folder the guard holds; none is left in the full folder, not even the unfilled one an earlier
// start left there, and a clean close leaves none anywhere. Once with posix_fallocate saying the
// disk is full, and once on a real small disk where one can be mounted.
TEST_F(ProgramTest, AFullRuntimeFolderStopsNeitherTheStartNorTheScannersLimits)
{
    CreateDatabase();
    QString skipped;
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "a small tmpfs" : "posix_fallocate says ENOSPC");
        const LockFolders folders;
        ASSERT_TRUE(folders.IsValid());
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        const QString full = QFileInfo(runtime.path()).canonicalFilePath();
        std::optional<WriteBarriers::SmallDisk> disk;
        if (real) {
            disk.emplace(full, 64 * 1024);
            if (!disk->Skip.isEmpty()) {
                skipped = u"the case of a small tmpfs: "_qs + disk->Skip;
                continue;
            }
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(full));
        LockFile::ChooseAgain();
        {
            QFile unfilled(SemaphoresIn(full));
            ASSERT_TRUE(unfilled.open(QIODevice::WriteOnly) && unfilled.resize(216));
        }
        if (real)
            ASSERT_TRUE(disk->Fill());
        else
            modMainAppMutex::SetReserveForTests([full](int fd, off_t bytes) {
                const QString file = QFileInfo(u"/proc/self/fd/%1"_qs.arg(fd)).symLinkTarget();
                return QFileInfo(file).path() == full ? ENOSPC : posix_fallocate(fd, 0, bytes);
            });
        const QStringList entriesBefore = QDir(full).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        Shell.Messages.clear();
        {
            Program program;
            program.ScanEngineCalls().EndProcess = [] {};
            ASSERT_TRUE(program.Form_Load({}));
            EXPECT_EQ(MessagesBeyondNoAddresses().join(u'|').toStdString(), "");
            for (const auto& info : modMainAppMutex::ScannerSemaphores) {
                int current = -1, maximum = -1;
                EXPECT_TRUE(program.Handles().QuerySemaphore(QString::fromLatin1(info.Name), current, maximum)) << info.Name;
                EXPECT_EQ(current, info.Maximum) << info.Name;
                EXPECT_EQ(maximum, info.Maximum) << info.Name;
            }
            EXPECT_FALSE(QFileInfo::exists(SemaphoresIn(full)));
            EXPECT_TRUE(QFileInfo::exists(SemaphoresIn(folders.CacheFolder())));
            EXPECT_TRUE(program.CloseRequested());
        }
        modMainAppMutex::SetReserveForTests(nullptr);
        for (const QString& folder : {full, folders.CacheFolder(), folders.TemporaryFolder(), Home.path()})
            EXPECT_FALSE(QFileInfo::exists(SemaphoresIn(folder))) << folder.toStdString();
        // The guard's and the mutex's empty lock files stay, as in every place; nothing else is new.
        QStringList entries = QDir(full).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        for (const char* name : {SingleInstance::DefaultName, modMainAppMutex::AppMutexName})
            entries.removeAll(QFileInfo(LockFile::PathIn(full, modMainAppMutex::SystemObjectName(QLatin1String(name)))).fileName());
        QStringList expected = entriesBefore;
        expected.removeAll(QFileInfo(SemaphoresIn(full)).fileName());
        EXPECT_EQ(entries.join(u' ').toStdString(), expected.join(u' ').toStdString());
        ProgramHome::RemoveNamedObjects();
        modMainAppMutex::SetObjectNamePrefix(Prefix);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

// A program folder that is missing keeps its message; its error log cannot take the reason, so
// standard error does, naming the folder. (One that cannot be entered: ProgramProcess_test.cpp.)
TEST_F(ProgramTest, AMissingProgramFolderSaysWhyOnStandardError)
{
    const QString folder = QFileInfo(Home.path()).canonicalFilePath() + u"/missing"_qs;
    qputenv("QUARVELIN_HOME", QFile::encodeName(folder));
    ::testing::internal::CaptureStderr();
    bool started = true;
    {
        Program program;
        program.ScanEngineCalls().EndProcess = [] {};
        started = program.Form_Load({});
    }
    const QString said = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
    qputenv("QUARVELIN_HOME", Home.path().toUtf8());
    EXPECT_FALSE(started);
    EXPECT_EQ(MessagesBeyondNoAddresses().join(u'|').toStdString(), "ERROR: Couldn't find asset database.");
    const QString line = u"Quarvelin: Asset database %1/QuarvelinDetect.db refused: its folder %1 cannot be found: No "
                         "such file or directory. (not written to %1/ErrorLog.txt: No such file or directory)\n"_qs.arg(folder);
    EXPECT_TRUE(said.contains(line)) << line.toStdString() << "not in:\n" << said.toStdString();
}

namespace {

// The lock places a umask of 002 and another account leave a start without a runtime folder: the
// cache folder's place writable by its group, and the user's name in /tmp another account's (or
// the user's own but open to all). The program folder is the user's own, writable by its group.
struct UnsafePlaces {
    const char* What;
    bool NeedsRootsPowers;
    mode_t Mode; // of the /tmp name
    uid_t Owner; // 0: ours
};
constexpr UnsafePlaces UnsafePlacesCases[] = {
    {"the /tmp name another account's", true, 0700, UserPowers::Nobody},
    {"the /tmp name ours but open to all", false, 0777, 0},
};

// Makes the places so; false when that needs powers this process lacks.
bool MakeUnsafePlaces(const UnsafePlaces& c, const LockFolders& folders, const QString& programFolder)
{
    if (c.NeedsRootsPowers && !UserPowers::HasRootOverOtherUsers())
        return false;
    const QByteArray cache = QFile::encodeName(folders.CacheHome());
    const QByteArray taken = QFile::encodeName(folders.TemporaryFolder());
    EXPECT_TRUE(mkdir(cache.constData(), 0700) == 0 && chmod(cache.constData(), 0770) == 0);
    EXPECT_EQ(chmod(QFile::encodeName(programFolder).constData(), 0770), 0);
    EXPECT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), c.Mode) == 0);
    if (c.Owner != 0) {
        EXPECT_EQ(chown(taken.constData(), c.Owner, c.Owner), 0);
    }
    LockFile::ChooseAgain();
    return true;
}

// Runs `check` once for each case, with the places made so; the program folder's mode is put back
// after each. A case this process lacks the powers for is left out, and the test then ends as
// skipped, saying which.
void ForEachUnsafePlaces(const QString& programFolder, ScriptedShell& shell,
                         const std::function<void(const LockFolders&)>& check)
{
    QString skipped;
    for (const UnsafePlaces& c : UnsafePlacesCases) {
        SCOPED_TRACE(c.What);
        const LockFolders folders;
        ASSERT_TRUE(folders.IsValid());
        if (!MakeUnsafePlaces(c, folders, programFolder)) {
            skipped = u"the case %1: %2"_qs.arg(QLatin1String(c.What), UserPowers::WhyNotRoot());
            continue;
        }
        shell.Messages.clear();
        check(folders);
        ASSERT_EQ(chmod(QFile::encodeName(programFolder).constData(), 0700), 0);
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

} // namespace

// Copies meet where their database is: with the program folder writable by its group, a copy
// started with a runtime folder keeps out one started without it, also after the other account
// took its /tmp name away again, so that the second copy could lock there.
TEST_F(ProgramTest, AGroupWritableProgramFolderKeepsASecondCopyOut)
{
    CreateDatabase();
    ForEachUnsafePlaces(Home.path(), Shell, [&](const LockFolders& folders) {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        LockFile::ChooseAgain();
        Program first;
        first.ScanEngineCalls().EndProcess = [] {};
        ASSERT_TRUE(first.Form_Load({}));

        ASSERT_TRUE(QDir(folders.TemporaryFolder()).removeRecursively()); // its owner takes it away
        qunsetenv("XDG_RUNTIME_DIR");
        LockFile::ChooseAgain(); // as a process started now
        ExpectASecondCopyRefused();
        EXPECT_TRUE(first.CloseRequested());
    });
}

// Alone, without a runtime folder and with no other lock place that will do, a copy starts on its
// own program folder: the guard, the mutex and the semaphores live there.
TEST_F(ProgramTest, ALoneCopyStartsOnItsOwnProgramFolderWhenNoLockPlaceWillDo)
{
    CreateDatabase();
    ForEachUnsafePlaces(Home.path(), Shell, [&](const LockFolders&) {
        Program program;
        program.ScanEngineCalls().EndProcess = [] {};
        EXPECT_TRUE(program.Form_Load({}));
        EXPECT_EQ(MessagesBeyondNoAddresses().join(u'|').toStdString(), "");
        EXPECT_EQ(LockFile::Folder().toStdString(), QFileInfo(Home.path()).canonicalFilePath().toStdString());
        int current = -1, maximum = -1;
        EXPECT_TRUE(program.Handles().QuerySemaphore(u"ConnSema"_qs, current, maximum));
        EXPECT_EQ(current, 10);
        EXPECT_TRUE(program.CloseRequested());
    });
}

// "cannot start" names each place as the guard found it when it decided, not as a later look (or
// one made earlier in the process) would.
TEST_F(ProgramTest, CannotStartNamesThePlacesAsTheGuardFoundThem)
{
    CreateDatabase();
    const LockFolders folders;
    ASSERT_TRUE(folders.IsValid());
    ASSERT_EQ(LockFile::Folder(), folders.CacheFolder()); // what an earlier look found
    ASSERT_TRUE(QDir(folders.CacheHome()).removeRecursively());
    const QString cacheFile = folders.CacheHome(); // a file where the cache folder belongs
    ASSERT_TRUE(QFile(cacheFile).open(QIODevice::WriteOnly));
    const QByteArray taken = QFile::encodeName(folders.TemporaryFolder());
    ASSERT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), 0777) == 0);
    const QString home = QFileInfo(Home.path()).canonicalFilePath();
    ASSERT_EQ(chmod(QFile::encodeName(home).constData(), 0777), 0);

    EXPECT_FALSE(P.Form_Load({}));
    ASSERT_EQ(chmod(QFile::encodeName(home).constData(), 0700), 0);
    EXPECT_EQ(MessageTexts().join(u'|').toStdString(),
              (u"Quarvelin cannot start: it found no folder for the lock that keeps a second copy from running. "
               "Each of these must be a folder of yours that nobody else may write (the program folder: nobody but "
               "you and its group), reached only through folders that nobody else may change, and none is:\r\n"_qs
               + cacheFile + u"/quarvelin/locks (%1 is not a folder)\r\n"_qs.arg(cacheFile)
               + folders.TemporaryFolder() + u" (%1 may be written by other users)\r\n"_qs.arg(folders.TemporaryFolder())
               + u"program folder %1 (%1 may be written by every user)"_qs.arg(home))
                  .toStdString());
}

namespace {

// A copy of the test binary started by ExitCodeOfAStart runs the test below with these set: the
// arguments of its start (one a line), and the program folder of the test that started it.
constexpr char CopyArgumentsVariable[] = "QUARVELIN_TEST_COPY_ARGUMENTS";
constexpr char CopyHomeVariable[] = "QUARVELIN_TEST_COPY_HOME";
// What the copy says before its start, so an end of the test binary's own is never taken for the
// start's.
constexpr char CopyStartingLine[] = "copy starting";

// The exit code of a start of a program of its own in a fresh copy of the test binary, which
// ends as the real program does; -1 when it did not end within a generous bound. The copy is
// exec'd, not just forked: a fork of this process, whose program runs threads, could inherit a
// lock (the allocator's, under AddressSanitizer) that one of them held and wait on it for good.
// Its boxes still go to a scripted shell, where the real program's would wait for a user.
int ExitCodeOfAStart(const QStringList& arguments, const QString& home, const QString& prefix)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CopyArgumentsVariable), arguments.join(u'\n'));
    environment.insert(QString::fromLatin1(CopyHomeVariable), home);
    // The copy's named objects take this test's prefix, so its tear-down removes them.
    environment.insert(u"QUARVELIN_KERNELOBJ_PREFIX"_qs, prefix);
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel); // a sanitizer's report
    copy.start(QCoreApplication::applicationFilePath(),
               {u"--gtest_filter=%1.%2"_qs.arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    if (!copy.waitForStarted(120000))
        return -1;
    if (!copy.waitForFinished(120000)) {
        copy.kill();
        copy.waitForFinished(-1);
        return -1;
    }
    const bool started = copy.readAllStandardOutput().split('\n').contains(QByteArray(CopyStartingLine));
    return started && copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
}

// In a copy started by ExitCodeOfAStart: the start alone, in the program folder of the test
// that started it, then the end a start that goes on never has.
[[noreturn]] void StartAsACopy(QTemporaryDir& ownHome)
{
    ownHome.remove();
    const QString home = qEnvironmentVariable(CopyHomeVariable);
    qputenv("QUARVELIN_HOME", QFile::encodeName(home));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + u"/config"_qs);
    modMainAppMutex::SetObjectNamePrefix(QString()); // the one the environment names
    const QString arguments = qEnvironmentVariable(CopyArgumentsVariable);
    Program program;
    std::printf("\n%s\n", CopyStartingLine);
    std::fflush(stdout);
    program.Form_Load(arguments.isEmpty() ? QStringList() : arguments.split(u'\n'));
    _exit(99); // a start that goes on: the process would run
}

} // namespace

// A start that ends before its window opens tells a script so by its exit code; only
// --exit-at-start, which ends it on purpose, ends with 0.
TEST_F(ProgramTest, AStartThatEndsEarlyEndsWithAnExitCodeThatSaysSo)
{
    if (qEnvironmentVariableIsSet(CopyArgumentsVariable))
        StartAsACopy(Home);
    const auto exitCodeOfAStart = [this](const QStringList& arguments) {
        return ExitCodeOfAStart(arguments, Home.path(), Prefix);
    };
    EXPECT_EQ(exitCodeOfAStart({}), 1) << "no database";
    CreateDatabase();
    EXPECT_EQ(exitCodeOfAStart({Program::ExitAtStartArgument}), 0);
    {
        const LockFolders folders;
        ASSERT_TRUE(folders.IsValid());
        ASSERT_TRUE(QFile(folders.CacheHome()).open(QIODevice::WriteOnly)); // where the cache folder belongs
        const QByteArray taken = QFile::encodeName(folders.TemporaryFolder());
        ASSERT_TRUE(mkdir(taken.constData(), 0700) == 0 && chmod(taken.constData(), 0777) == 0);
        ASSERT_EQ(chmod(QFile::encodeName(Home.path()).constData(), 0777), 0);
        EXPECT_EQ(exitCodeOfAStart({}), 1) << "cannot start";
        ASSERT_EQ(chmod(QFile::encodeName(Home.path()).constData(), 0700), 0);
    }
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_EQ(exitCodeOfAStart({}), 1) << "already running";
}

TEST_F(ProgramTest, ExpandingAGroupQueuesItAndTheNextTickStartsItsSweep)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    P.Engine().StopMasterTimer();
    const QString prefix = u"198.51.100."_qs;
    P.Sources.AddScanSource(prefix + u"1"_qs, u"User-added range"_qs);
    const int row = P.Browser.ViewModel().RowIndex(prefix);
    ASSERT_GT(row, 0);
    // The user opens the group's row: the engine queues it and runs a tick at once; once the
    // quiet time since the last discovery has passed, a tick starts the group's sweep.
    bool doDefault = true;
    emit P.Browser.ViewModel().BeforeRowCollapseExpand(row, false, &doDefault);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(P.Engine()).RowIndex(prefix), 1);
    for (int tick = 0; tick < 40 && !P.Sweep().PingSweepRunning(); ++tick) {
        Clock.Advance(200);
        P.Engine().MasterTmr_Timer();
    }
    EXPECT_TRUE(P.Sweep().PingSweepRunning());
    EXPECT_EQ(P.Sweep().State().SweepPrefix, prefix);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(P.Engine()).CellText(prefix, u"SGQPingSweeping"_qs), u"True"_qs);
    EXPECT_TRUE(EngineTestAccess::State(P.Engine()).ScanRunning);
    P.Sweep().Shutdown();
}

TEST_F(ProgramTest, TheSweepsHostTableFindsEveryIconItsRowsName)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    const Grid& hosts = P.Sweep().Tables().PingResultsGrid;
    // List 1: the system family and connection guesses; 2: vendor labels; 3: the vendors' flags.
    std::vector<std::pair<int, QString>> keys;
    for (const ReplyStatistics::TTLFamily& f : ReplyStatistics::TTLFamilies)
        keys.emplace_back(1, QString::fromLatin1(f.IconKey));
    for (const char* key : {ReplyStatistics::EthernetIconKey, ReplyStatistics::WiFiIconKey, ReplyStatistics::UnsureIconKey})
        keys.emplace_back(1, QString::fromLatin1(key));
    keys.emplace_back(2, QString::fromLatin1(SendOrder::BlankVendorIconKey));
    keys.emplace_back(2, u"Intel16"_qs);
    keys.emplace_back(3, u"US"_qs);
    for (const auto& [list, key] : keys) {
        SCOPED_TRACE(key.toStdString());
        const GridImageList* images = hosts.ImageList(list);
        ASSERT_NE(images, nullptr) << "list " << list;
        EXPECT_GT(images->Position(key), 0) << "list " << list;
    }
}

TEST_F(ProgramTest, AScannersDatabaseFailureShowsInTheStatusBarAndOpensTheLogOnce)
{
    ScannerScript script;
    script.Register(ScanEngine::ScannerProgID);
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    AsyncControl* scanner = P.Engine().DWorker();
    ASSERT_NE(scanner, nullptr);
    EXPECT_TRUE(Window.StatusPanelText(u"DBokSBT"_qs).isEmpty());

    ScanStatEnvEvent failure;
    failure.lPercent = -666;
    emit scanner->ScanStatEnv(failure);
    EXPECT_EQ(Window.StatusPanelText(u"DBokSBT"_qs), u"Database Status: BAD"_qs);
    EXPECT_EQ(Window.Layout().SlotPane(PaneLayout::RightSlot), PaneName::Log);

    // A second failure after the user closed the log pane leaves the pane closed.
    Window.Layout().SwapPane(PaneName::Detail, Window.Layout().SlotPane(PaneLayout::RightSlot), false);
    emit scanner->ScanStatEnv(failure);
    EXPECT_EQ(Window.StatusPanelText(u"DBokSBT"_qs), u"Database Status: BAD"_qs);
    EXPECT_EQ(Window.Layout().SlotPane(PaneLayout::RightSlot), PaneName::Detail);
    P.Sweep().Shutdown();
}

TEST_F(ProgramTest, StartUpPutsTheToolbarsInTheWindowAndTheirCommandsReachTheProgram)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    ExpectInOrder(P.StepsRun(), {"LoadImageList16", "CreateToolbars", "ToolbarToggles", "LoadConfig"});
    auto* bar16 = Window.findChild<KeyedToolbar*>(u"Browsers2_16TB"_qs);
    auto* bar20 = Window.findChild<KeyedToolbar*>(u"Browsers20TB"_qs);
    ASSERT_NE(bar16, nullptr);
    ASSERT_NE(bar20, nullptr);
    EXPECT_NE(Window.findChild<KeyedToolbar*>(u"cMainToolbar32"_qs), nullptr);
    EXPECT_NE(Window.findChild<KeyedToolbar*>(u"TopMenu16TB"_qs), nullptr);
    // Icons from the program's own lists; start-up's toggles and the engine's states on the buttons.
    EXPECT_GE(bar16->IconNumber(u"ScanAll16TB"_qs), 0);
    EXPECT_GE(bar20->IconNumber(u"AddOneIP20Btn"_qs), 0);
    EXPECT_TRUE(bar20->IsChecked(u"DetProgBtn"_qs));
    EXPECT_TRUE(bar16->IsChecked(u"TechInfoBtn"_qs));
    P.Commands().SetCommandEnabled(u"AbortBtn"_qs, true);
    EXPECT_TRUE(bar16->IsEnabled(u"AbortBtn"_qs));

    // A range added from the command bar becomes a scan source of the engine's tree and the browser.
    Shell.InputAnswers = {u"10.10.5.7"_qs};
    bar16->Press(u"AddIPRange20Btn"_qs);
    EXPECT_TRUE(P.Sources.HasGroup(u"10.10.5."_qs));
    EXPECT_GT(P.Browser.ViewModel().RowIndex(u"10.10.5."_qs), 0);
    // The detail toggle writes the task setting the probes read.
    bar20->Action(u"DetProgBtn"_qs)->trigger();
    EXPECT_EQ(P.State().SettingsColPrv.Item(u"SetDetProg"_qs), Value(false));
}

namespace {

// Ticks the program's engine, its clock moved past the back-offs each time, until `done`, letting
// the workers' completions in; false when it did not come within the bound.
bool TickProgramUntil(Program& program, FakeClock& clock, const std::function<bool()>& done)
{
    return RunEventsUntil(
        [&] {
            clock.Advance(101);
            program.Engine().MasterTmr_Timer();
            return done();
        },
        20000);
}

QString ScanStatus(Program& program, const QString& address)
{
    return program.Browser.ViewModel().CellText(NetBrowserRows::DeviceRowKey(address), NetBrowserColumns::Key::ScanStatus)
        .value_or(QString());
}

} // namespace

// An address asked for by "Add Single IP & Scan" while an abort is carried out ("Dashboard & Alerts"
// asks through the same call) waits for the abort's end and is probed then, also when it is the
// address whose probe the abort is stopping (that probe stores its record while another program
// holds the database): its row never keeps saying "Queued to scan" with nothing behind it. Twice,
// so the first abort's end leaves no trace.
TEST_F(ProgramTest, AnAddressAskedForDuringAnAbortIsProbedOnceTheAbortIsOver)
{
    ScannerScript script;
    script.Register(ScanEngine::ScannerProgID);
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    CommandBars& bars = *P.CommandLinksOf()->Bars();
    using B = ScannerScript::Behaviour;
    const struct Case {
        const char* Command;
        QString Busy;  // its probe runs when the abort comes, and ends only after it
        B BusyProbe;
        QString Asked; // asked for during the abort
        const char16_t* ShowsWhenAsked;
    } cases[] = {
        {"AddOneIP20Btn", u"192.168.1.20"_qs, B::IgnoreAbort, u"192.168.1.21"_qs, u"Queued to scan"},
        {"AddOneIP20Btn again", u"192.168.1.22"_qs, B::IgnoreAbort, u"192.168.1.23"_qs, u"Queued to scan"},
        {"AddOneIP20Btn of the address whose probe stores", u"192.168.1.24"_qs, B::StoreUntilReleased,
         u"192.168.1.24"_qs, u"Aborting.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        script.Set(c.Busy, c.BusyProbe);
        Shell.InputAnswers = {c.Busy};
        bars.Browsers20TB().Press(u"AddOneIP20Btn"_qs);
        ASSERT_TRUE(TickProgramUntil(P, Clock, [&] { return script.Running() == 1; }));
        ASSERT_TRUE(P.CommandLinksOf()->Abort());

        const int probesBefore = script.ProbeCount(c.Asked);
        Shell.InputAnswers = {c.Asked};
        bars.Browsers20TB().Press(u"AddOneIP20Btn"_qs);
        ASSERT_TRUE(P.Engine().AbortRequested());
        EXPECT_EQ(ScanStatus(P, c.Asked).toStdString(), QString::fromUtf16(c.ShowsWhenAsked).toStdString());

        script.Release(c.Busy);
        EXPECT_TRUE(TickProgramUntil(P, Clock, [&] {
            return script.ProbeCount(c.Asked) == probesBefore + 1 && !P.Engine().AbortRequested()
                   && P.Engine().RunningTaskCount() == 0;
        })) << "probes of the address asked for: " << script.ProbeCount(c.Asked);
        EXPECT_NE(ScanStatus(P, c.Asked), u"Queued to scan");
    }
}

// Aborting a probe that runs outside any scan run (one address added on its own) gives back every
// command the abort disabled, as the end of a run does.
TEST_F(ProgramTest, AnAbortOutsideARunGivesEveryScanCommandBack)
{
    ScannerScript script;
    script.Register(ScanEngine::ScannerProgID);
    script.Set(u"192.168.1.30"_qs, ScannerScript::Behaviour::HangUntilAbort);
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    CommandBars& bars = *P.CommandLinksOf()->Bars();
    KeyedToolbar& bar16 = bars.Browsers2_16TB();
    // Abort as a finished run leaves it.
    P.Commands().SetCommandEnabled(u"AbortBtn"_qs, true);
    Shell.InputAnswers = {u"192.168.1.30"_qs};
    bars.Browsers20TB().Press(u"AddOneIP20Btn"_qs);
    ASSERT_TRUE(TickProgramUntil(P, Clock, [&] { return script.Running() == 1; }));
    ASSERT_FALSE(EngineTestAccess::State(P.Engine()).ScanRunning);

    const QStringList commands{u"ScanAll16TB"_qs, u"ScanRange16TB"_qs, u"AbortBtn"_qs};
    bar16.Press(u"AbortBtn"_qs);
    for (const QString& key : commands)
        EXPECT_FALSE(bar16.IsEnabled(key)) << key.toStdString() << " while aborting";
    ASSERT_TRUE(TickProgramUntil(P, Clock, [&] { return !P.Engine().AbortRequested(); }));
    for (const QString& key : commands)
        EXPECT_TRUE(bar16.IsEnabled(key)) << key.toStdString() << " after the abort";
}

// "Add Single IP & Scan" of an address outside the scan sources gives its network a group row in
// the browser and none in the sources tree (the device names no address of its own). "Refresh" on
// that row: the refresh's sweep finds the host again, and its probe outlasts the sweep; that
// probe's end gives "Refresh" and "Refresh (clear all)" back.
TEST_F(ProgramTest, ARefreshOfANetworkOutsideTheSourcesGivesItsCommandsBackWhenItsLastProbeEnds)
{
    using B = ScannerScript::Behaviour;
    ScannerScript script;
    script.Register(ScanEngine::ScannerProgID);
    script.SetRecordsListTheTarget(false);
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    const QString group = u"192.168.77."_qs;
    const QString host = group + u'5';
    Shell.InputAnswers = {host};
    P.CommandLinksOf()->Bars()->Browsers20TB().Press(u"AddOneIP20Btn"_qs);
    ASSERT_TRUE(TickProgramUntil(P, Clock, [&] { return script.ProbeCount(host) == 1 && P.Engine().RunningTaskCount() == 0; }));
    ASSERT_FALSE(P.Sources.HasGroup(group));
    ASSERT_GT(P.Browser.ViewModel().RowIndex(group), 0);

    script.SetLiveHosts({host});
    script.Set(group, B::FinishWhenReleased);
    script.Set(host, B::FinishWhenReleased);
    GroupRowCommands::Run(u"RefreshMnu"_qs, group, *P.CommandLinksOf());
    const auto commands = [&] {
        return std::pair(P.Commands().CommandEnabled(u"RefreshMnu"_qs), P.Commands().CommandEnabled(u"Refresh2Mnu"_qs));
    };
    const auto off = std::pair(std::optional(false), std::optional(false));
    const auto on = std::pair(std::optional(true), std::optional(true));
    EXPECT_EQ(commands(), off) << "while the refresh runs";
    ASSERT_TRUE(TickProgramUntil(P, Clock, [&] { return script.ProbeCount(host) == 2 && script.Running() == 2; }));
    script.Release(group);
    ASSERT_TRUE(TickProgramUntil(P, Clock, [&] { return !P.Engine().ScannerSweepRunning(); }));
    ASSERT_EQ(script.Running(), 1);
    EXPECT_EQ(commands(), off) << "while the probe runs";

    script.Release(host);
    ASSERT_TRUE(TickProgramUntil(P, Clock, [&] {
        return P.Engine().RunningTaskCount() == 0 && !EngineTestAccess::State(P.Engine()).ScanRunning;
    }));
    EXPECT_EQ(P.Browser.ViewModel().CellText(group, NetBrowserColumns::Key::ScanStatus).value_or(QString()),
              u"Scan Complete");
    ASSERT_FALSE(P.Sources.HasGroup(group));
    EXPECT_EQ(commands(), on) << "after the run";
}

// The selection commands take the selected rows the user sees: a row folded away under a collapsed
// group is left out.
TEST_F(ProgramTest, TheSelectionCommandsTakeOnlySelectedRowsInSight)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    Grid& browser = P.Browser.ViewModel();
    const QString shown = u"192.168.1.5"_qs;
    const QString folded = u"192.168.2.5"_qs;
    for (const QString& address : {shown, folded})
        NetBrowserRows::AddIP(browser, NetBrowserRows::DeviceRowKey(address), address.left(address.lastIndexOf(u'.') + 1),
                              address, false, std::nullopt);
    browser.SetRowExpanded(u"192.168.2."_qs, false);
    browser.ClearSelection();
    for (const QString& address : {folded, shown})
        browser.SetRowSelected(NetBrowserRows::DeviceRowKey(address), true);
    ASSERT_EQ(browser.SelectedCount(), 2);

    const std::vector<SelectedRow> rows = P.CommandLinksOf()->ActiveGridSelection();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Key, NetBrowserRows::DeviceRowKey(shown));
    EXPECT_EQ(rows[0].ParentKey, u"192.168.1.");
}

// Every toolbar click, a separator's included, and every menu opened from the menu bar is a user
// action that the browser's link handling measures from; the placeholder bar stands right of the
// main toolbar.
TEST_F(ProgramTest, ToolbarClicksAndMenuTitlesNoteTheUsersLastAction)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    CommandBars& bars = *P.CommandLinksOf()->Bars();
    const NetBrowserHandlers* browser = P.Bindings().BrowserHandlers();
    ASSERT_NE(browser, nullptr);
    for (KeyedToolbar* bar : {&bars.Browsers2_16TB(), &bars.Browsers20TB(), &bars.MainToolbar32(), &bars.TopMenu16TB()}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        int separator = 0;
        while (separator < bar->Count() && !bar->Key(separator).isEmpty())
            ++separator;
        ASSERT_LT(separator, bar->Count());
        Clock.Advance(1000);
        bar->RaiseClick(separator);
        EXPECT_EQ(browser->LastBrowserActivityTick, Clock.NowMs());
    }
    QMenu* file = bars.Menu().MenuOf(bars.Menu().IndexOf(u"mnuFileTOP"_qs));
    ASSERT_NE(file, nullptr);
    Clock.Advance(1000);
    emit file->aboutToShow();
    EXPECT_EQ(browser->LastBrowserActivityTick, Clock.NowMs());

    auto* adBar = Window.findChild<KeyedToolbar*>(u"AdBarTBar"_qs);
    ASSERT_NE(adBar, nullptr);
    EXPECT_EQ(Window.toolBarArea(adBar), Qt::TopToolBarArea);
    EXPECT_FALSE(Window.toolBarBreak(adBar)) << "on the main toolbar's row";
    EXPECT_TRUE(adBar->isVisibleTo(&Window));
}

// "Release Notes" on the main toolbar and "Release History" on the link bar show the files the
// build writes beside the program, of this version. An installed program finds them among its
// installed data when the program folder (the user's data folder) holds none.
TEST_F(ProgramTest, ReleaseNotesAndHistoryShowTheFilesOfThisVersion)
{
    const QString notes = u"Quarvelin_Changes.txt"_qs;
    const QString history = u"QuarvelinReleaseHistory.txt"_qs;
    for (const QString& name : {notes, history})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUARVELIN_ICON_LISTS_DIR "/") + name, Home.filePath(name)))
            << "the build wrote no " << name.toStdString();
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    CommandBars& bars = *P.CommandLinksOf()->Bars();
    const QString version =
        u"%1.%2.%3"_qs.arg(BuildInfo::VersionMajor).arg(BuildInfo::VersionMinor).arg(BuildInfo::VersionRevision);
    const struct Case {
        KeyedToolbar& Bar;
        QString Key;
        QString File;
    } cases[] = {
        {bars.MainToolbar32(), u"ReleaseTBBtn"_qs, notes},
        {bars.TopMenu16TB(), u"TopMenu16TB.Release"_qs, history},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key.toStdString());
        const QList<QDialog*> before = Window.findChildren<QDialog*>();
        c.Bar.Press(c.Key);
        QDialog* shown = nullptr;
        for (QDialog* dialog : Window.findChildren<QDialog*>())
            if (!before.contains(dialog))
                shown = dialog;
        ASSERT_NE(shown, nullptr) << "nothing was shown";
        EXPECT_EQ(shown->windowTitle(), c.File);
        const auto* text = shown->findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        QFile file(Home.filePath(c.File));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        EXPECT_EQ(text->toPlainText(), content);
        EXPECT_TRUE(content.contains(version)) << content.toStdString();
        delete shown;
    }
}

// An installed program keeps the notes among its read-only installed data, not in the user's data
// folder (its program folder): it shows them from there, and a copy in the program folder first.
TEST(ProgramTextFiles, TheProgramFolderFirstThenTheInstalledData)
{
    const QString notes = u"Quarvelin_Changes.txt"_qs;
    QTemporaryDir installed;
    QTemporaryDir userData;
    QTemporaryDir programFolder;
    for (const QTemporaryDir* dir : {&installed, &programFolder}) {
        QFile file(dir->filePath(notes));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(CommandBinding::FindProgramTextFile(notes, userData.path(), installed.path()), installed.filePath(notes));
    EXPECT_EQ(CommandBinding::FindProgramTextFile(notes, programFolder.path(), installed.path()),
              programFolder.filePath(notes));
    ASSERT_TRUE(QDir(userData.path()).mkdir(notes)); // a folder of that name is no text file
    EXPECT_EQ(CommandBinding::FindProgramTextFile(notes, userData.path(), installed.path()), installed.filePath(notes));
    EXPECT_EQ(CommandBinding::FindProgramTextFile(notes, userData.path(), QString()), QString());
    EXPECT_EQ(CommandBinding::FindProgramTextFile(u"QuarvelinReleaseHistory.txt"_qs, programFolder.path(),
                                                  installed.path()),
              QString());
}

TEST_F(ProgramTest, StartUpChecksForUpdatesOnceADayAfterReadingTheSettings)
{
    CreateDatabase();
    struct Case {
        const char* What;
        QByteArray Config; // "" : no settings file
        bool Checks;
    };
    const auto line = [](double hoursAgo) {
        return QByteArray("QuarvelinConfig\r\nLastUpdateCheck ")
               + OleDate::Now().AddSeconds(-hoursAgo * 3600.0).ToIsoText().toLatin1() + "\r\n";
    };
    const Case cases[] = {
        {"never checked", {}, true},
        {"checked 30 hours ago", line(30), true},
        {"checked 2 hours ago", line(2), false},
    };
    for (const Case& c : cases) {
        QFile::remove(Home.filePath(u"Quarvelin.cfg"_qs));
        if (!c.Config.isEmpty()) {
            QFile cfg(Home.filePath(u"Quarvelin.cfg"_qs));
            ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
            cfg.write(c.Config);
        }
        FeedRequests.clear();
        Program program;
        program.MakeUpdateNetwork = [this] { return SilentNetwork(); };
        program.ScanEngineCalls().EndProcess = [] {};
        ASSERT_TRUE(program.Form_Load({})) << c.What;
        ExpectInOrder(program.StepsRun(), {"LoadConfig", "CheckWebUpdate", "CloseWelcomePanel"});
        EXPECT_EQ(program.Updates()->Check().IsRunning(), c.Checks) << c.What;
        RunEventsUntil([&] { return !FeedRequests.isEmpty(); }, c.Checks ? 60000 : 50);
        EXPECT_EQ(!FeedRequests.isEmpty(), c.Checks) << c.What;
        EXPECT_TRUE(program.CloseRequested());
    }
}

TEST_F(ProgramTest, SaveGridWritesTheBrowserAsCsvOneRowPerGridRowAndAFailedSaveSaysSo)
{
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    auto* bar20 = Window.findChild<KeyedToolbar*>(u"Browsers20TB"_qs);
    ASSERT_NE(bar20, nullptr);
    Shell.InputAnswers = {u"10.10.5.7"_qs};
    Window.findChild<KeyedToolbar*>(u"Browsers2_16TB"_qs)->Press(u"AddIPRange20Btn"_qs);
    // Names come from other machines: quotes, commas and line breaks must survive the round trip.
    const QString names[] = {u"plain"_qs, u"evil\",\"injected"_qs, u"two\r\nlines, \"quoted\""_qs};
    Grid& grid = P.Browser.ViewModel();
    const int nameCol = grid.ColIndex(u"MachineNameNB"_qs);
    for (int i = 0; i < 3; ++i) {
        const int row = grid.AddRow(u"10.10.5.%1"_qs.arg(i + 1), u"10.10.5."_qs);
        ASSERT_GT(row, 0);
        grid.SetCellValue(row, nameCol, Value(names[i]));
    }

    const QString path = Home.filePath(u"grid"_qs);
    Shell.DialogAnswers = {path};
    bar20->Press(u"SaveGrid"_qs);
    ASSERT_FALSE(Shell.Messages.isEmpty());
    EXPECT_EQ(Shell.Messages.last().Text, u"Network Browser data saved to "_qs + path + u".csv"_qs);
    const QJsonArray rows = PythonCsvRows(path + u".csv"_qs);
    ASSERT_GT(rows.size(), grid.RowCount());
    const int nameField = int(rows[0].toArray().toVariantList().indexOf(QVariant(u"Device Name"_qs)));
    ASSERT_GE(nameField, 0);
    for (int row = 1; row <= grid.RowCount(); ++row)
        EXPECT_EQ(rows[row].toArray().at(nameField).toString(), grid.CellText(row, nameCol).value_or(QString()))
            << "grid row " << row;

    Shell.DialogAnswers = {Home.filePath(u"missing/grid.csv"_qs)};
    bar20->Press(u"SaveGrid"_qs);
    EXPECT_TRUE(Shell.Messages.last().Text.startsWith(u"Network Browser data could not be saved to "_qs));
    EXPECT_EQ(Shell.Messages.last().Icon, MessageIcon::Warning);
}

// "Save Grid" as a user meets it on a shared disk: a file someone gave named users through an ACL
// keeps exactly that ACL when saved over, one without an ACL gains none from its folder, and a
// name as long as the folder takes is written.
TEST_F(ProgramTest, SaveGridKeepsTheAclOfTheFileItReplacesOrItsLackOfOneAndTakesTheLongestName)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    auto* bar20 = Window.findChild<KeyedToolbar*>(u"Browsers20TB"_qs);
    ASSERT_NE(bar20, nullptr);

    const QString longest = Home.filePath(QString(251, u'g') + u".csv"_qs);
    Shell.DialogAnswers = {longest};
    bar20->Press(u"SaveGrid"_qs);
    EXPECT_EQ(Shell.Messages.last().Text.toStdString(), (u"Network Browser data saved to "_qs + longest).toStdString());
    EXPECT_TRUE(QFileInfo(longest).size() > 0);
    EXPECT_EQ(QDir(Home.path()).entryList(QDir::Files | QDir::Hidden).filter(u"ggg"_qs).size(), 1);

    // The ACLs name another user, which a user namespace of the user's own id alone cannot.
    if (!UserPowers::CanNameOtherUsers())
        GTEST_SKIP() << "the longest name passed; " << UserPowers::WhyNoOtherUsers().toStdString();

    const QString shared = Home.filePath(u"shared.csv"_qs);
    Shell.DialogAnswers = {shared};
    bar20->Press(u"SaveGrid"_qs);
    ASSERT_TRUE(QFile::exists(shared)) << MessageTexts().join(u'\n').toStdString();
    const QString acl = u"user::rw- user:65534:rw- group::r-- mask::rw- other::---"_qs;
    const int error = AccessAcls::Set(shared, acl);
    if (AccessAcls::Unsupported(error))
        GTEST_SKIP() << "the file system of " << Home.path().toStdString() << " takes no ACLs";
    ASSERT_EQ(error, 0) << std::strerror(error);
    Shell.DialogAnswers = {shared};
    bar20->Press(u"SaveGrid"_qs);
    EXPECT_EQ(Shell.Messages.last().Text.toStdString(), (u"Network Browser data saved to "_qs + shared).toStdString());
    EXPECT_EQ(AccessAcls::Get(shared).toStdString(), acl.toStdString());

    // A 0640 file without an ACL, in a folder whose default ACL would share a new file, stays so.
    ASSERT_TRUE(QDir(Home.path()).mkdir(u"team"_qs));
    ASSERT_EQ(AccessAcls::Set(Home.filePath(u"team"_qs), acl, AccessAcls::DefaultAttribute), 0);
    const QString plain = Home.filePath(u"team/plain.csv"_qs);
    const QByteArray plainName = QFile::encodeName(plain);
    ASSERT_TRUE(QFile(plain).open(QIODevice::WriteOnly));
    ASSERT_EQ(::removexattr(plainName.constData(), AccessAcls::Attribute), 0); // setfacl -b
    ASSERT_EQ(::chmod(plainName.constData(), 0640), 0);
    Shell.DialogAnswers = {plain};
    bar20->Press(u"SaveGrid"_qs);
    EXPECT_EQ(Shell.Messages.last().Text.toStdString(), (u"Network Browser data saved to "_qs + plain).toStdString());
    EXPECT_EQ(AccessAcls::Get(plain).toStdString(), "");
    EXPECT_EQ(QFileInfo(plain).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
}

TEST_F(ProgramTest, TheDatabaseRepairCompactsWithEveryConnectionClosedAndOpensThemAgain)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    auto* main = Window.findChild<KeyedToolbar*>(u"cMainToolbar32"_qs);
    ASSERT_NE(main, nullptr);
    P.Engine().StopMasterTimer();
    Shell.Messages.clear();

    main->Press(u"DBRepairTBbtn"_qs);
    ASSERT_EQ(Shell.Messages.size(), 1) << MessageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Shell.Messages.front().Text.startsWith(u"Repair/compact successful!"))
        << Shell.Messages.front().Text.toStdString();
    EXPECT_TRUE(Shell.Messages.front().Text.contains(u"New size: "_qs + QLocale().toString(QFileInfo(DatabasePath()).size())));
    EXPECT_FALSE(QFile::exists(DatabasePath() + u".bak"_qs));
    // The window's connection is open again on the new file, in its working mode.
    sqlite3* db = P.Handles().AssetDbConnection();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(QFile::exists(DatabasePath() + u"-wal"_qs));
    EXPECT_TRUE(ErrorLogTexts().isEmpty()) << ErrorLogTexts().join(u'\n').toStdString();

    // Refused while a scan waits: the database and its connection stay as they were.
    P.Engine().StopMasterTimer();
    const QString prefix = u"198.51.100."_qs;
    P.Sources.AddScanSource(prefix + u"1"_qs, u"User-added range"_qs);
    P.Engine().QueueScanGroup(prefix);
    Shell.Messages.clear();
    main->Press(u"DBRepairTBbtn"_qs);
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_TRUE(Shell.Messages.front().Text.startsWith(u"Please wait until the scan has finished"));
    EXPECT_EQ(P.Handles().AssetDbConnection(), db);
}

// The asset list is read at start-up away from the window's thread, shows the progress of a probe
// named by its browser row, is read again from the repaired file, and takes the right slot while
// its button is pressed.
TEST_F(ProgramTest, TheAssetListShowsTheDatabaseAndIsReadAgainAfterTheRepair)
{
    CreateDatabase();
    const auto addAsset = [this](const char* key, const char* address, const char* name) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(DatabasePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO tbl_Assets (ast_UniqueKey, ast_IPAddress, ast_AssetName, ast_GroupName, "
                                     "ast_FirstSeen, ast_LastSeen) VALUES (?, ?, ?, 'WORKGROUP', 'now', 'now')",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        for (int i = 0; const char* text : {key, address, name})
            sqlite3_bind_text(st, ++i, text, -1, SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    };
    const QString printer = u"MAC:00-00-0C-00-00-01"_qs;
    addAsset("MAC:00-00-0C-00-00-01", "198.51.100.10", "printer");
    ASSERT_TRUE(P.Form_Load({}));
    P.Engine().StopMasterTimer();
    auto* list = Window.findChild<Grid*>(u"DBList"_qs);
    ASSERT_NE(list, nullptr);
    const auto text = [list](const QString& row, const char* col) {
        return list->CellText(row, QString::fromLatin1(col)).value_or(u"<none>"_qs);
    };
    ASSERT_TRUE(RunEventsUntil([list] { return list->RowCount() == 2; }));
    EXPECT_EQ(list->CellText(1, u"asName"_qs).value_or(QString()), u"WORKGROUP (1 asset)"_qs);
    EXPECT_EQ(text(printer, "asName"), u"printer"_qs);
    EXPECT_EQ(text(printer, "asIP"), u"198.51.100.10"_qs);

    ResultsHost& results = P.Bindings();
    results.ShowAssetProgress(u"*198.51.100.10"_qs, 40);
    EXPECT_EQ(text(printer, "asStatus"), u"Scanning - 40%"_qs);
    results.ShowAssetProbeEnded(u"*198.51.100.10"_qs, u"Scan Complete"_qs);
    EXPECT_EQ(text(printer, "asStatus"), u"Scan Complete"_qs);
    results.ShowAssetProgress(u"*198.51.100.10"_qs, 40);

    // The scanner stores another asset meanwhile; the repaired file holds both.
    addAsset("IP:198.51.100.11", "198.51.100.11", "nas");
    auto* main = Window.findChild<KeyedToolbar*>(u"cMainToolbar32"_qs);
    ASSERT_NE(main, nullptr);
    Shell.Messages.clear();
    main->Press(u"DBRepairTBbtn"_qs);
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_TRUE(Shell.Messages.front().Text.startsWith(u"Repair/compact successful!"))
        << Shell.Messages.front().Text.toStdString();
    ASSERT_TRUE(RunEventsUntil([list] { return list->RowCount() == 3; }));
    EXPECT_EQ(text(u"IP:198.51.100.11"_qs, "asName"), u"nas"_qs);
    EXPECT_EQ(text(printer, "asStatus"), QString());

    auto* bar16 = Window.findChild<KeyedToolbar*>(u"Browsers2_16TB"_qs);
    ASSERT_NE(bar16, nullptr);
    PaneLayout& panes = Window.Layout();
    ASSERT_EQ(panes.RightPaneWidth, 0);
    bar16->SetChecked(u"AssetList16TBtn"_qs, true);
    bar16->Press(u"AssetList16TBtn"_qs);
    EXPECT_EQ(panes.SlotPane(PaneLayout::RightSlot), PaneName::AssetList);
    EXPECT_GT(panes.RightPaneWidth, 0);
    bar16->SetChecked(u"AssetList16TBtn"_qs, false);
    bar16->Press(u"AssetList16TBtn"_qs);
    EXPECT_EQ(panes.SlotPane(PaneLayout::RightSlot), PaneName::Detail);
    EXPECT_EQ(panes.RightPaneWidth, 0);
}
