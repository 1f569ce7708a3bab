/*
 * Tests the main window's start-up, quit, log and pane-dragging behaviour in a temporary home
 * folder. ScriptedShell collects the message boxes and hands out scripted answers and clipboard
 * refusals, and FakeClock counts the time slept. EndProcess and the other hook members are
 * replaced with lambdas, so the tests can count or record what the window asks for instead of
 * ending the test run. Most tests first create an empty QuarvelinDetect.db, which is enough here
 * for Form_Load to return true. StepsRun records the names of steps in the order they ran, and the
 * tests compare positions in that list.
 */
#include "app/Form1.h"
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

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // Points the program at the temporary folder; the tests then look there for Quarvelin.cfg,
        // Welcome.dat and ErrorLog.txt.
        qputenv("QUARVELIN_HOME", Home.path().toUtf8());
        // Sends user-scope native settings into the temporary folder, so the installation id
        // written under Settings/DI is kept out of the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Home.filePath(u"config"_qs));
        // Named objects of this test only, removed afterwards.
        Prefix = u"QvTest%1"_qs.arg(getpid());
        // Adding the process id to every named mutex and semaphore keeps test processes that run
        // at the same time from sharing them.
        modMainAppMutex::SetObjectNamePrefix(Prefix);
        // Counts requests to end the process instead of letting the test binary exit; tests check
        // that Ended is 0 or 1.
        Window.EndProcess = [this] { ++Ended; };
    }
    void TearDown() override
    {
        // The named objects are removed while the prefix is still set, and only then is it
        // cleared.
        for (const auto& info : modMainAppMutex::ScannerSemaphores)
            modMainAppMutex::RemoveNamedObject(QString::fromLatin1(info.Name));
        modMainAppMutex::RemoveNamedObject(QString::fromLatin1(modMainAppMutex::AppMutexName));
        modMainAppMutex::SetObjectNamePrefix(QString());
        qunsetenv("QUARVELIN_HOME");
    }
    // Opening for writing creates a zero-byte file; nothing in it is written.
    void CreateDatabase() { QFile(Home.filePath(u"QuarvelinDetect.db"_qs)).open(QIODevice::WriteOnly); }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : Shell.Messages)
            texts << m.Text;
        return texts;
    }
    bool ConfigWritten() const { return QFile::exists(Home.filePath(u"Quarvelin.cfg"_qs)); }

    // Declared before Window, so it is destroyed after the window and the folder is still there
    // while the window is torn down.
    QTemporaryDir Home;
    QString Prefix;
    ScriptedShell Shell;
    // Slept adds up the milliseconds the code asked to sleep; the clipboard test reads the
    // difference.
    FakeClock Clock;
    Form1 Window;
    int Ended = 0;
};

} // namespace

TEST_F(Form1Test, WithoutTheAssetDatabaseTheProgramEndsAndKeepsItsSettings)
{
    QFile cfg(Home.filePath(u"Quarvelin.cfg"_qs));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("QuarvelinConfig\r\nColLayout saved\r\n");
    cfg.close();

    // No database file exists here, so start-up fails, shows the error and ends the process
    // exactly once.
    EXPECT_FALSE(Window.Form_Load({}));
    EXPECT_TRUE(MessageTexts().contains(u"ERROR: Couldn't find asset database."_qs));
    EXPECT_EQ(Ended, 1);
    EXPECT_FALSE(Window.isVisible());
    QFile read(Home.filePath(u"Quarvelin.cfg"_qs));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("QuarvelinConfig\r\nColLayout saved\r\n")); // not overwritten
}

TEST_F(Form1Test, CommandLineArguments)
{
    CreateDatabase();
    {
        Form1 quiet;
        int ended = 0;
        quiet.EndProcess = [&] { ++ended; };
        // A separate window, so that the exit-at-start run leaves Window unloaded for the second
        // half of the test.
        EXPECT_FALSE(quiet.Form_Load({Form1::ExitAtStartArgument}));
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(Shell.Messages.isEmpty());
        EXPECT_FALSE(ConfigWritten());
    }
    // An unknown argument only brings up a message; loading still succeeds and the window is
    // shown.
    EXPECT_TRUE(Window.Form_Load({u"x"_qs}));
    EXPECT_EQ(MessageTexts().count(
                  u"Sorry, Quarvelin does not accept command arguments or file associations at this time."_qs),
              1);
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(Ended, 0);
}

TEST_F(Form1Test, StartUpRunsInOrderAndLeavesTheProgramReady)
{
    CreateDatabase();
    ASSERT_TRUE(Window.Form_Load({}));
    EXPECT_EQ(Window.windowTitle(), ProgramInfo::Caption());
    EXPECT_FALSE(Window.FormLoading);
    EXPECT_TRUE(Window.isVisible());
    // Default limits after loading with no saved settings.
    EXPECT_EQ(Window.LiveScanLimit, 32);
    EXPECT_EQ(Window.PresenceScanLimit, 100);
    EXPECT_EQ(Window.GlobalThreadLimit, 256);
    EXPECT_TRUE(Window.PresenceScansOn);
    EXPECT_TRUE(Window.EngineHealthy);
    EXPECT_FALSE(Window.DeveloperMode);
    EXPECT_FALSE(Window.Settings.WelcomeShowFlag);
    EXPECT_EQ(Window.SettingsColPrv.Item(u"TraceRTSet"_qs), Value(std::int16_t{0}));
    const QStringList& steps = Window.StepsRun;
    EXPECT_LT(steps.indexOf(u"NamedObjects"_qs), steps.indexOf(u"PaneLayout"_qs));
    EXPECT_LT(steps.indexOf(u"OpenAssetDatabase"_qs), steps.indexOf(u"OwnScanGroups"_qs));
    EXPECT_LT(steps.indexOf(u"LoadConfig"_qs), steps.indexOf(u"Show"_qs));
    // MasterTmr is second to last, directly before PaneCaptionsUnfocused.
    EXPECT_EQ(steps.indexOf(u"MasterTmr"_qs), steps.size() - 2);
    EXPECT_EQ(steps.last(), u"PaneCaptionsUnfocused");
    // Every grid is set up, and the browser draws although its own set-up left it suspended.
    EXPECT_EQ(Window.NetBrowserGrid->BeginUpdateCount(), 0);
    EXPECT_TRUE(Window.NetBrowserGrid->Visible());
    EXPECT_EQ(Window.ListGrid->ColCount(), 1);
    EXPECT_EQ(Window.DiscGrid->ColCount(), 11);
    EXPECT_EQ(Window.DeadIPGrid->ColCount(), 6);
    EXPECT_GT(Window.DetailGrid->RowCount(), 0);
    EXPECT_EQ(Window.DetailGrid->RowIndex(u"NBPingDateTime"_qs), 0);

    // The installation id: 32 hex digits, stored reversed, the same at the next start.
    ASSERT_EQ(Window.InstallationId.size(), 32);
    // Reads back through the path that SetUp redirected.
    QSettings store(u"Quarvelin"_qs, u"Quarvelin"_qs);
    QString stored = store.value(u"Settings/DI"_qs).toString();
    // Reversing the stored text again should give back the id the window holds.
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(stored, Window.InstallationId);
}

TEST_F(Form1Test, ADeveloperMarkerSwitchesDeveloperModeOn)
{
    CreateDatabase();
    // The marker file's presence is all it takes; the file is empty.
    QFile(Home.filePath(Form1::DeveloperMarkerFile)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(Window.Form_Load({}));
    EXPECT_TRUE(Window.DeveloperMode);
    EXPECT_TRUE(Window.EngineErrorsResume);
}

TEST_F(Form1Test, TheQuitQuestionCountsRunningTasksOfAnyKind)
{
    CreateDatabase();
    ASSERT_TRUE(Window.Form_Load({}));
    // One running task makes close() ask first; the scripted No refuses the close and ends
    // nothing.
    Window.CountRunningTasks = [] { return 1; };
    Shell.Messages.clear();
    Shell.Answers = {MessageAnswer::No};
    EXPECT_FALSE(Window.close());
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_TRUE(Shell.Messages[0].Text.startsWith(u"There are 1 scans still running.\r\n\r\n"_qs));
    EXPECT_FALSE(Window.AppQuitting);
    EXPECT_EQ(Ended, 0);

    QStringList order;
    // Records each call; the final check shows it ran exactly once, with a positive time bound.
    Window.StopWorkers = [&](int boundMs) {
        order << u"StopWorkers"_qs;
        EXPECT_GT(boundMs, 0);
    };
    Shell.Answers = {MessageAnswer::Yes};
    EXPECT_TRUE(Window.close());
    EXPECT_TRUE(Window.AppQuitting);
    EXPECT_EQ(Ended, 1);
    EXPECT_TRUE(ConfigWritten());
    const QStringList& steps = Window.StepsRun;
    // Workers stop before the database they write closes.
    EXPECT_LT(steps.indexOf(u"StopWorkers"_qs), steps.indexOf(u"CloseAssetDatabase"_qs));
    EXPECT_EQ(steps.last(), u"EndProcess");
    EXPECT_EQ(order, QStringList{u"StopWorkers"_qs});
}

TEST_F(Form1Test, OnlyAConfirmedCloseSettlesTheWelcomeFile)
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
    ASSERT_TRUE(Window.Form_Load({}));
    ASSERT_EQ(Window.Settings.WelcomeText, u"Hello");
    Window.CountRunningTasks = [] { return 2; };
    // Two running tasks bring up the question, and Cancel refuses the close.
    Shell.Answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(Window.close());
    EXPECT_TRUE(QFile::exists(welcome.fileName())); // a cancelled close deletes nothing
    // With no tasks running, the close goes ahead.
    Window.CountRunningTasks = [] { return 0; };
    EXPECT_TRUE(Window.close()); // start-up switched the welcome screen off: the file goes
    EXPECT_FALSE(QFile::exists(welcome.fileName()));
}

TEST_F(Form1Test, TheLogOpensItsPaneOnTheFirstLine)
{
    CreateDatabase();
    ASSERT_TRUE(Window.Form_Load({}));
    ASSERT_EQ(Window.Layout.RightPaneWidth, 0);
    // The first line, even an empty one, opens the right pane 300 pixels wide with the log in the
    // right slot.
    Window.AddListGridInfo(QString(), false, false);
    EXPECT_EQ(Window.Layout.RightPaneWidth, 300);
    EXPECT_EQ(Window.Layout.SlotPane(PaneLayout::RightSlot), u"ListGridPB");
    Window.Layout.RightPaneWidth = 250; // a later line leaves the layout alone
    // This call passes true for both flags, and the log file then ends with its text after a
    // colon.
    Window.AddListGridInfo(u"second"_qs, true, true);
    EXPECT_EQ(Window.Layout.RightPaneWidth, 250);
    ASSERT_EQ(Window.ListGrid->RowCount(), 2);
    EXPECT_EQ(Window.ListGrid->CellValue(2, 1)->ToText(), u"second");

    QFile log(Home.filePath(u"ErrorLog.txt"_qs));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray line = log.readAll();
    EXPECT_TRUE(line.endsWith(":second\r\n")) << line.constData();
}

TEST_F(Form1Test, CopyingTheLogKeepsOneLinePerRowAndRetries)
{
    CreateDatabase();
    ASSERT_TRUE(Window.Form_Load({}));
    for (const char16_t* text : {u"a", u"b", u"c"})
        Window.AddListGridInfo(QString::fromUtf16(text), false, false);
    Shell.Messages.clear();
    // The clipboard refuses the first two tries and takes the third.
    Shell.ClipboardRefusals = 2;
    const std::int64_t sleptBefore = Clock.Slept;
    Window.CopyListGridBtn_Click();
    // Rows are joined by "\n", with no newline after the last one.
    EXPECT_EQ(Shell.Clipboard, u"a\nb\nc");
    EXPECT_EQ(MessageTexts(), QStringList{u"Log copied to clipboard successfully."_qs});
    // Two refusals at 32 ms each give 64 ms.
    EXPECT_EQ(Clock.Slept - sleptBefore, 64); // two failed attempts, 32 ms each

    Shell.Messages.clear();
    // Five refusals outlast the retries, so the copy gives up with a message.
    Shell.ClipboardRefusals = 5;
    Shell.Clipboard.clear();
    Window.CopyListGridBtn_Click();
    EXPECT_EQ(MessageTexts(), QStringList{u"Can't copy to clipboard, please try again."_qs});
}

TEST_F(Form1Test, EscapeAborts)
{
    int aborts = 0;
    Window.AbortCommand = [&] { ++aborts; };
    // Escape aborts even with Shift held; the A key that follows does not abort. No Form_Load is
    // needed for this.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&Window, &esc);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window, &other);
    EXPECT_EQ(aborts, 1);
}

TEST_F(Form1Test, DraggingTheSizerBarsOpensAndClosesTheSidePanes)
{
    CreateDatabase();
    ASSERT_TRUE(Window.Form_Load({}));
    const auto drag = [&](const char* bar, int toX) {
        auto* widget = Window.findChild<QWidget*>(QString::fromLatin1(bar));
        ASSERT_NE(widget, nullptr);
        const QPointF grab(2, 10);
        // The press lands 2 pixels in from the bar's left edge.
        QMouseEvent press(QEvent::MouseButtonPress, grab, widget->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        // The target x is toX + 2 in parent coordinates, keeping the 2-pixel grab offset so that
        // the bar's left edge lands at toX. For example, toX = 250 moves the pointer to x 252.
        const QPointF to = widget->mapFromParent(QPointF(toX + 2, widget->y() + 10));
        // The move carries no button of its own, but the left button is held, which makes it a
        // drag.
        QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    };
    // The bars span the panes' height once the window has its size, so they can be grabbed.
    EXPECT_EQ(Window.findChild<QWidget*>(u"LeftSizerPB"_qs)->height(), Window.Layout.PaneHeight);
    drag("LeftSizerPB", 250);
    EXPECT_EQ(Window.Layout.LeftSizerX(), 250);
    EXPECT_EQ(Window.findChild<QWidget*>(u"SourcesPanePB"_qs)->width(), 250);
    const int client = Window.Layout.ClientWidth;
    drag("RightSizerPB", client - 400);
    // Dragging the right bar to 400 pixels short of the client width leaves a 400-pixel pane.
    EXPECT_EQ(Window.Layout.RightPaneWidth, 400);
    drag("RightSizerPB", client + 50);
    // Dragging past the client edge closes the pane, so its width becomes 0.
    EXPECT_EQ(Window.Layout.RightPaneWidth, 0);
}
