// The command bars' click handlers against a recording engine and window, with scripted boxes.

#include "commands/BrowserCommands.h"

#include "support/CommandFakes.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

namespace {

// Adds BrowserCommands on both browser bars to the shared rig. Connecting each bar's ButtonClick
// to its own handler lets Press on a key reach a handler the way a user's click does.
struct Rig : CommandServicesRig {
    // The base class, whose Built, Scans, Window and Exports this member reads, is fully
    // constructed before any member initialiser runs.
    BrowserCommands Commands{{Built.Bars.Browsers2_16TB(), Built.Bars.Browsers20TB(), Scans, Window, Exports}};
    KeyedToolbar& Bar16() { return Built.Bars.Browsers2_16TB(); }
    KeyedToolbar& Bar20() { return Built.Bars.Browsers20TB(); }
    Rig()
    {
        QObject::connect(&Bar16(), &KeyedToolbar::ButtonClick,
                         [this](int index) { Commands.Browsers2_16TB_ButtonClick(index); });
        QObject::connect(&Bar20(), &KeyedToolbar::ButtonClick,
                         [this](int index) { Commands.Browsers20TB_ButtonClick(index); });
    }
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& m : Shell.Messages)
            texts << m.Text;
        return texts;
    }
};

// Every source is queued in Sources order, then the engine ticks once and the window selection is
// cleared.
TEST(BrowserCommands, ScanAllQueuesEverySourceGroupThenTicksOnce)
{
    Rig r;
    r.Scans.Sources = {u"192.168.1."_qs, u"10.0.0."_qs};
    r.Bar16().Press(u"ScanAll16TB"_qs);
    EXPECT_EQ(r.Scans.Calls, (QStringList{u"Queue 192.168.1."_qs, u"Queue 10.0.0."_qs, u"Tick"_qs}));
    EXPECT_EQ(r.Window.Calls, QStringList{u"ClearSelection"_qs});
    // With no sources the tick still runs.
    Rig empty;
    empty.Bar16().Press(u"ScanAll16TB"_qs);
    EXPECT_EQ(empty.Scans.Calls, QStringList{u"Tick"_qs});
}

// A selected row is a key and its group. A device row (key starting with "*") and a status row
// queue their group, while a group row with an empty group queues its own key. Each group is
// queued once, in selection order, and groups already queued are skipped.
TEST(BrowserCommands, ScanSelectedQueuesEachGroupOnceAndRemovesNoRow)
{
    struct Case {
        const char* What;
        std::vector<SelectedRow> Selection;
        QStringList AlreadyQueued;
        QStringList Calls;
    };
    const Case cases[] = {
        {"two devices of one /24 queue it once",
         {{u"*192.168.1.5"_qs, u"192.168.1."_qs}, {u"*192.168.1.9"_qs, u"192.168.1."_qs}},
         {},
         {u"Queue 192.168.1."_qs, u"Tick"_qs}},
        {"a group row and a status row of the sources tree",
         {{u"10.0.0."_qs, {}}, {u"192.168.1.SGScanStat"_qs, u"192.168.1."_qs}},
         {},
         {u"Queue 10.0.0."_qs, u"Queue 192.168.1."_qs, u"Tick"_qs}},
        {"a queued group is not queued again",
         {{u"10.0.0."_qs, {}}, {u"*192.168.1.5"_qs, u"192.168.1."_qs}},
         {u"10.0.0."_qs},
         {u"Queue 192.168.1."_qs, u"Tick"_qs}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.Window.Selection = c.Selection;
        r.Scans.Queued = c.AlreadyQueued;
        r.Bar16().Press(u"ScanRange16TB"_qs);
        EXPECT_EQ(r.Scans.Calls, c.Calls) << c.What;
        EXPECT_EQ(r.Window.Calls, QStringList{u"ClearSelection"_qs}) << c.What;
        EXPECT_TRUE(r.Shell.Messages.isEmpty()) << c.What;
    }
    // An empty selection shows the hint but still ticks the engine.
    Rig none;
    none.Bar16().Press(u"ScanRange16TB"_qs);
    EXPECT_EQ(none.MessageTexts(), QStringList{u"Please select an IP range to scan first."_qs});
    EXPECT_EQ(none.Scans.Calls, QStringList{u"Tick"_qs});
}

// AbortBtn starts disabled, yet Press raises its click, so the handler still calls Abort.
TEST(BrowserCommands, AbortAndEscapeReachTheEngineEvenWhileTheButtonIsDisabled)
{
    Rig r;
    ASSERT_FALSE(r.Bar16().IsEnabled(u"AbortBtn"_qs));
    r.Bar16().Press(u"AbortBtn"_qs);
    EXPECT_EQ(r.Scans.Calls, QStringList{u"Abort"_qs});
}

// From the command bar the diagnostics are shown and stats requested before the grab, and
// TechInfoBtn ends checked. From the detail bar only the grab runs. A failed grab gives one
// message with the error icon.
TEST(BrowserCommands, ScreenshotOfTheCommandBarShowsTheDiagnosticsFirst)
{
    Rig r;
    r.Bar16().Press(u"ScreenshotB162Btn"_qs);
    EXPECT_TRUE(r.Bar16().IsChecked(u"TechInfoBtn"_qs));
    EXPECT_EQ(r.Window.Calls, (QStringList{u"Diagnostics shown"_qs, u"Screenshot"_qs}));
    EXPECT_EQ(r.Scans.Calls, QStringList{u"Stats"_qs});
    EXPECT_EQ(r.MessageTexts(), QStringList{u"Screenshot of Quarvelin successfully copied to the clipboard."_qs});

    Rig failing;
    failing.Window.ScreenshotWorks = false;
    failing.Bar20().Press(u"ScreenshotB162Btn"_qs);
    EXPECT_EQ(failing.Window.Calls, QStringList{u"Screenshot"_qs});
    ASSERT_EQ(failing.Shell.Messages.size(), 1);
    EXPECT_EQ(failing.Shell.Messages[0].Text, u"Error grabbing screenshot."_qs);
    EXPECT_EQ(failing.Shell.Messages[0].Icon, MessageIcon::Error);
}

// The handlers read the button's checked state. Press leaves that state alone, so SetChecked sets
// it first. trigger flips a check button before the click, so GridInfoTips, checked at build, goes
// off, and DetProg toggles True then False.
TEST(BrowserCommands, CheckButtonsFollowTheirPressedState)
{
    Rig r;
    // Tech Info off and on again.
    r.Bar16().SetChecked(u"TechInfoBtn"_qs, false);
    r.Bar16().Press(u"TechInfoBtn"_qs);
    EXPECT_EQ(r.Window.Calls.last(), u"Diagnostics hidden"_qs);
    // Grid info-tips: the switch takes the button's state.
    r.Bar16().Action(u"GridInfoTips16TBtn"_qs)->trigger();
    EXPECT_EQ(r.Window.Calls.last(), u"Tips off"_qs);
    // Detail, twice, returns the setting to where it was.
    r.Bar20().Action(u"DetProgBtn"_qs)->trigger();
    r.Bar20().Action(u"DetProgBtn"_qs)->trigger();
    EXPECT_EQ(r.Scans.Calls, (QStringList{u"Setting SetDetProg True"_qs, u"Setting SetDetProg False"_qs}));
    // Presence scans, a hidden button start-up presses.
    r.Bar16().SetChecked(u"IPCheckOkBtn"_qs, true);
    r.Bar16().Press(u"IPCheckOkBtn"_qs);
    EXPECT_EQ(r.Scans.Calls.last(), u"Presence on"_qs);
}

// The pressed caption reports whether the engine's Pause worked ("Paused" or "Nope"). The second
// trigger resumes and shows "Unpaused" either way.
TEST(BrowserCommands, MutexPauseCaptions)
{
    struct Case {
        bool PauseWorks;
        QString PressedCaption;
    };
    for (const Case& c : {Case{true, u"Paused"_qs}, Case{false, u"Nope"_qs}}) {
        Rig r;
        r.Scans.PauseWorks = c.PauseWorks;
        r.Bar16().Action(u"MutexPauseBtn"_qs)->trigger();
        EXPECT_EQ(r.Bar16().Caption(u"MutexPauseBtn"_qs), c.PressedCaption);
        r.Bar16().Action(u"MutexPauseBtn"_qs)->trigger();
        EXPECT_EQ(r.Bar16().Caption(u"MutexPauseBtn"_qs), u"Unpaused"_qs);
        EXPECT_EQ(r.Scans.Calls, (QStringList{u"Pause"_qs, u"Resume"_qs}));
    }
}

// 0 frozen columns becomes 5 and 5 becomes 0; any other count, such as 3, also becomes 5.
TEST(BrowserCommands, ColumnLockAlternatesBetweenNoneAndTheAddressColumn)
{
    struct Case {
        int Before;
        int After;
    };
    for (const Case& c : {Case{0, 5}, Case{5, 0}, Case{3, 5}}) {
        Rig r;
        r.Window.Frozen = c.Before;
        r.Bar16().Press(u"ColLock16TBtn"_qs);
        EXPECT_EQ(r.Window.Frozen, c.After) << c.Before;
    }
}

// The default column order is applied only when the confirmation is answered Yes; the question is
// asked both times.
TEST(BrowserCommands, DefaultColumnsAskFirst)
{
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        Rig r;
        r.Shell.Answers = {answer};
        r.Bar16().Press(u"ColDefCol16TBtn"_qs);
        EXPECT_EQ(r.MessageTexts(), QStringList{u"Set column order to defaults?"_qs});
        EXPECT_EQ(r.Window.Calls.contains(u"DefaultColumns"_qs), answer == MessageAnswer::Yes);
    }
}

// Four presses: 64 is set, "0" and "lots" are each refused with a message, and Cancel changes
// nothing silently. The first box offers the build-time limit of 256, and the tooltip follows the
// accepted value.
TEST(BrowserCommands, ThreadLimitBoxSetsTheLimitAndItsTooltip)
{
    Rig r;
    r.Shell.InputAnswers = {u"64"_qs, u"0"_qs, u"lots"_qs, std::nullopt};
    for (int i = 0; i < 4; ++i)
        r.Bar16().Press(u"GlobalThreadEdit"_qs);
    EXPECT_EQ(r.Scans.Global, 64);
    EXPECT_EQ(r.Shell.InputBoxes[0].Default, u"256"_qs);
    EXPECT_EQ(r.Bar16().ToolTip(u"GlobalThreadEdit"_qs), u"Change Global Thread Limit (currently at 64)"_qs);
    EXPECT_EQ(r.Shell.Messages.size(), 2); // the two refused entries
}

// An empty answer is still passed to the upload. RaiseClick on the separator's index runs nothing.
// The inventory export refuses while the engine has no devices.
TEST(BrowserCommands, TheSameKeyRunsEachBarsOwnCommand)
{
    // Upload from either bar; the settings and autowidth from the 16-pixel bar only.
    Rig r;
    r.Shell.InputAnswers = {u""_qs, u"note"_qs};
    r.Bar16().Press(u"UploadGrid"_qs);
    r.Bar20().Press(u"UploadGrid"_qs);
    EXPECT_EQ(r.Exports.Uploads, (QStringList{u""_qs, u"note"_qs}));
    r.Bar16().Press(u"Settings16TBtn"_qs);
    r.Bar16().Press(u"Autowidth16TB"_qs);
    r.Bar16().RaiseClick(3); // a separator
    EXPECT_EQ(r.Window.Calls, (QStringList{u"Settings"_qs, u"Autowidth"_qs}));
    r.Bar16().Press(u"Spiceworks16TBtn"_qs);
    EXPECT_EQ(r.MessageTexts().last(), u"Please scan your network first, then try exporting again."_qs);
    r.Scans.Devices = 3;
    r.Bar16().Press(u"Spiceworks16TBtn"_qs);
    EXPECT_EQ(r.Exports.InventoryOpened, 1);
}

} // namespace
