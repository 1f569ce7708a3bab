// The main toolbar, the top link bar, the tray icon and a group row's menu, by key.

#include "commands/GroupRowCommands.h"
#include "commands/LinkBarCommands.h"
#include "commands/MainToolbarCommands.h"
#include "commands/TrayEvents.h"

#include "support/CommandFakes.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the recorders and bars exist before Main and Links
// take references to them. The lambda given to Main counts its calls in Switches.
struct Rig {
    ScriptedShell Shell;
    BuiltBars Built{true};
    RecordingScans Scans;
    RecordingWindow Window;
    RecordingUpdates Updates;
    int Switches = 0;
    MainToolbarCommands Main{{Built.Bars.MainToolbar32(), Scans, Window, Updates, [this] { ++Switches; }}};
    LinkBarCommands Links{{Built.Bars.TopMenu16TB(), Window, Updates}};
};

TEST(MainToolbarCommands, EachButtonByKey)
{
    Rig r;
    for (const char* key : {"EraseQ", "AssetDatabaseTBtn", "NewsTBBtn", "ReleaseTBBtn", "BetaForumsIE",
                            "SwitchColorsBtn", "DiscoverToolBtn", "Reports", "Settings", "BetaForums", "PauseQ",
                            "DBRepairTBbtn"})
        r.Main.Run(QString::fromLatin1(key));
    // Across the twelve keys, only four scan calls, one news check, two window calls and one
    // switch are expected; the other keys leave these recorders as they were.
    EXPECT_EQ(r.Scans.Calls, (QStringList{u"EraseQ"_qs, u"Stats"_qs, u"CloseWorkers"_qs, u"Repair"_qs}));
    EXPECT_EQ(r.Updates.Checks, QStringList{u"News"_qs});
    EXPECT_EQ(r.Window.Calls, (QStringList{u"Text Quarvelin_Changes.txt"_qs,
                                           u"Web "_qs + MainToolbarCommands::BetaForumsPage()}));
    EXPECT_EQ(r.Switches, 1);
    // Help opens the schema only when the window reports developer mode.
    r.Main.Run(u"Help"_qs);
    EXPECT_TRUE(r.Window.Calls.isEmpty() || r.Window.Calls.last() != u"Schema"_qs);
    r.Window.Developer = true;
    r.Main.Run(u"Help"_qs);
    EXPECT_EQ(r.Window.Calls.last(), u"Schema"_qs);
}

TEST(MainToolbarCommands, ProbingSelectedDevicesAsksOnceARun)
{
    Rig r;
    // The selection is a group row with no parent and a device row under it; the probe gets the
    // device's text without its leading '*'.
    r.Window.Selection = {{u"192.168.1."_qs, {}}, {u"*192.168.1.5"_qs, u"192.168.1."_qs}};
    // Answering No leaves the scans alone. Yes probes, shows the wait status and then the notice.
    r.Shell.Answers = {MessageAnswer::No};
    r.Main.Run(u"DashboardToolBtn"_qs);
    EXPECT_TRUE(r.Scans.Calls.isEmpty());
    r.Shell.Answers = {MessageAnswer::Yes};
    r.Main.Run(u"DashboardToolBtn"_qs);
    EXPECT_EQ(r.Scans.Calls, QStringList{u"Probe 192.168.1.5"_qs});
    EXPECT_TRUE(r.Window.Calls.contains(u"Status *192.168.1.5 Please wait..."_qs));
    EXPECT_EQ(r.Shell.Messages.last().Text,
              u"Sorry, scanning is only available from a domain/workgroup at this time, not IP ranges."_qs);
    // A second probe in the same Rig shows neither the question nor the notice, so the message
    // count stays the same.
    const int asked = static_cast<int>(r.Shell.Messages.size());
    r.Window.Selection = {{u"*192.168.1.9"_qs, u"192.168.1."_qs}};
    r.Main.Run(u"DashboardToolBtn"_qs);
    EXPECT_EQ(r.Shell.Messages.size(), asked);
    // Only from the browser.
    r.Window.Active = ActiveGridKind::Sources;
    r.Main.Run(u"DashboardToolBtn"_qs);
    // The second selection's probe made the second call; with the sources grid active, nothing is
    // added.
    EXPECT_EQ(r.Scans.Calls.size(), 2);
}

TEST(LinkBarCommands, PagesOpenInTheDesktopsBrowserAndTheRestByKey)
{
    Rig r;
    // Three of the four keys open pages through the shell; Release shows a text window instead.
    for (const char* key : {"TopMenu16TB.Site", "TopMenu16TB.Community", "TopMenu16TB.Help", "TopMenu16TB.Release"})
        r.Links.Run(QString::fromLatin1(key));
    ASSERT_EQ(r.Shell.OpenedLinks.size(), 3);
    EXPECT_TRUE(r.Shell.OpenedLinks[1].path().endsWith(u"/forum/"_qs));
    EXPECT_TRUE(r.Shell.OpenedLinks[2].path().endsWith(u"/quarvelin-manual/"_qs));
    EXPECT_EQ(r.Window.Calls, QStringList{u"Text QuarvelinReleaseHistory.txt"_qs});
    r.Links.Run(u"TopMenu16TB.Check4Update"_qs);
    // The link bar's check passes an empty argument where the toolbar's news check passed "News",
    // and the recording updater finds nothing new.
    EXPECT_EQ(r.Updates.Checks, QStringList{QString()});
    EXPECT_EQ(r.Shell.Messages.last().Text, u"No new update found."_qs);
}

TEST(TrayEvents, APressBringsTheWindowBackMaximisedWhenMinimised)
{
    struct Case {
        bool Minimised;
        int Button;
        QStringList Calls;
    };
    const Case cases[] = {
        {true, 1, {u"Maximised"_qs, u"Raised"_qs}},
        {true, 2, {u"Maximised"_qs, u"Raised"_qs}},
        {false, 1, {u"Raised"_qs}},
        {true, 4, {}},
    };
    // Button values 1 and 2 maximise a minimised window before raising it, an unminimised window
    // is only raised, and 4 does nothing.
    for (const Case& c : cases) {
        RecordingWindow window;
        window.Minimised = c.Minimised;
        TrayEvents::SysTrayMouseDown(window, c.Button);
        EXPECT_EQ(window.Calls, c.Calls) << c.Button;
    }
    RecordingWindow window;
    TrayEvents::SysTrayMouseMove(window);
    EXPECT_EQ(window.Calls, QStringList{u"Tip Quarvelin - scanning"_qs});
}

TEST(GroupRowCommands, RefreshKeepsTheRowsAndClearAllEmptiesThemFirst)
{
    RecordingScans scans;
    GroupRowCommands::Run(u"RefreshMnu"_qs, u"10.0.0."_qs, scans);
    GroupRowCommands::Run(u"Refresh2Mnu"_qs, u"10.0.0."_qs, scans);
    GroupRowCommands::Run(u"Other"_qs, u"10.0.0."_qs, scans);
    // Each known key is followed by one Tick; an unknown key records nothing.
    EXPECT_EQ(scans.Calls, (QStringList{u"Refresh 10.0.0."_qs, u"Tick"_qs, u"RefreshClear 10.0.0."_qs, u"Tick"_qs}));
}

} // namespace
