#include "app/Form1.h"
#include "app/Program.h"
#include "core/ActivityLogger.h"
#include "core/ProgramInfo.h"
#include "platform/grid/Grid.h"
#include "support/FakeClock.h"
#include "support/ScriptedShell.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("QUARVELIN_HOME", Home.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Home.filePath(u"config"_qs));
        // Named objects of this test only, removed afterwards.
        Prefix = u"QvTest%1"_qs.arg(getpid());
        modMainAppMutex::SetObjectNamePrefix(Prefix);
        P.Engine().EndProcess = [this] { ++Ended; };
    }
    void TearDown() override
    {
        for (const auto& info : modMainAppMutex::ScannerSemaphores)
            modMainAppMutex::RemoveNamedObject(QString::fromLatin1(info.Name));
        modMainAppMutex::RemoveNamedObject(QString::fromLatin1(modMainAppMutex::AppMutexName));
        modMainAppMutex::SetObjectNamePrefix(QString());
        qunsetenv("QUARVELIN_HOME");
    }
    void CreateDatabase() { QFile(Home.filePath(u"QuarvelinDetect.db"_qs)).open(QIODevice::WriteOnly); }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : Shell.Messages)
            texts << m.Text;
        return texts;
    }
    bool ConfigWritten() const { return QFile::exists(Home.filePath(u"Quarvelin.cfg"_qs)); }

    QTemporaryDir Home;
    QString Prefix;
    ScriptedShell Shell;
    FakeClock Clock;
    Program P;
    Form1& Window = P.Window();
    int Ended = 0;
};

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

TEST_F(ProgramTest, CommandLineArguments)
{
    CreateDatabase();
    {
        Program quiet;
        int ended = 0;
        quiet.Engine().EndProcess = [&] { ++ended; };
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
    // The toolbar toggles switch their task settings on.
    for (const char16_t* key : {u"SetDetProg", u"ResuseSock", u"ShowOUs"})
        EXPECT_EQ(P.State().SettingsColPrv.Item(QString::fromUtf16(key)), Value(true)) << QString::fromUtf16(key).toStdString();
    // Every grid is set up, and the browser draws although its own set-up left it suspended.
    EXPECT_EQ(P.NetBrowserGrid.BeginUpdateCount(), 0);
    EXPECT_TRUE(P.NetBrowserGrid.Visible());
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
        EXPECT_GT(P.SourcesGrid.RowIndex(QString::fromLatin1(prefix)), 0) << prefix;
        EXPECT_GT(P.NetBrowserGrid.RowIndex(QString::fromLatin1(prefix)), 0) << prefix;
    }
}

TEST_F(ProgramTest, OutsideDeveloperModeNoTestNetworksAppear)
{
    CreateDatabase();
    ASSERT_TRUE(P.Form_Load({}));
    EXPECT_EQ(P.SourcesGrid.RowIndex(u"10.18.10."_qs), 0);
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
    P.Engine().CountRunningTasks = [] { return 1; };
    Shell.Messages.clear();
    Shell.Answers = {MessageAnswer::No};
    EXPECT_FALSE(Window.close());
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_TRUE(Shell.Messages[0].Text.startsWith(u"There are 1 scans still running.\r\n\r\n"_qs));
    EXPECT_FALSE(P.State().AppQuitting);
    EXPECT_EQ(Ended, 0);

    QStringList order;
    P.Engine().StopWorkers = [&](int boundMs) {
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
    P.Engine().CountRunningTasks = [] { return 2; };
    Shell.Answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(Window.close());
    EXPECT_TRUE(QFile::exists(welcome.fileName())); // a cancelled close deletes nothing
    P.Engine().CountRunningTasks = [] { return 0; };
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
    P.CopyListGridBtn_Click();
    EXPECT_EQ(Shell.Clipboard, u"a\nb\nc");
    EXPECT_EQ(MessageTexts(), QStringList{u"Log copied to clipboard successfully."_qs});
    EXPECT_EQ(Clock.Slept - sleptBefore, 64); // two failed attempts, 32 ms each

    Shell.Messages.clear();
    Shell.ClipboardRefusals = 5;
    Shell.Clipboard.clear();
    P.CopyListGridBtn_Click();
    EXPECT_EQ(MessageTexts(), QStringList{u"Can't copy to clipboard, please try again."_qs});
}

TEST_F(ProgramTest, EscapeAborts)
{
    int aborts = 0;
    P.Engine().AbortCommand = [&] { ++aborts; };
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
