// The toolbars and menus as built at start-up, against their tables: keys in order (separators
// keep their positions), captions, tooltips, icon numbers, the states after the build in both
// developer modes, with and without an inventory database; and what the bars do afterwards.

#include "commands/CommandBars.h"
#include "commands/CommandState.h"
#include "commands/LinkBarCommands.h"
#include "commands/ToolbarTables.h"
#include "platform/imagelist/KeyedImageList.h"

#include "support/RecordingLog.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Every icon key the tables name, each in the list of the bar's size, after a filler picture so
// positions do not start at 1 by chance.
struct Icons {
    // One list per bar size; each bar draws its icons only from the list of its own size.
    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL20{QSize(20, 20)};
    KeyedImageList IL32{QSize(32, 32)};
    // Filler takes position 1 in each list, so a table icon never sits at position 1 and an
    // off-by-one between IconNumber and Position would show.
    Icons()
    {
        for (KeyedImageList* list : {&IL16, &IL20, &IL32})
            Add(*list, u"Filler"_qs);
        for (const ButtonEntry& b : ToolbarTables::MainToolbar32())
            Add(IL32, b.Icon);
        for (const ButtonEntry& b : ToolbarTables::Browsers20())
            Add(IL20, b.Icon);
        // The link bar, the 16-pixel browser bar and the menu items share the 16-pixel list; the
        // 256 here matches the limit passed in the build options below.
        for (const auto& table : {ToolbarTables::TopMenu16(), ToolbarTables::Browsers2_16(256)})
            for (const ButtonEntry& b : table)
                Add(IL16, b.Icon);
        for (const MenuItemSpec& m : ToolbarTables::MenuItems())
            Add(IL16, m.Icon);
    }
    // Empty keys, as separators have, are skipped, and so are keys already added, since several
    // entries share an icon. Each picture is grey and sized to its list.
    static void Add(KeyedImageList& list, const QString& key)
    {
        if (key.isEmpty() || list.KeyExists(key))
            return;
        QImage picture(list.PictureSize(), QImage::Format_ARGB32);
        picture.fill(Qt::gray);
        list.Add(key, picture);
    }
};

// Members are built in declaration order, so Lists, Log and State exist before Bars takes
// references to them.
struct Built {
    Icons Lists;
    RecordingLog Log;
    CommandState State;
    CommandBars Bars{{Lists.IL16, Lists.IL20, Lists.IL32}, Log, State};
    explicit Built(CommandBars::Options options) { Bars.CreateToolbars(options); }
};

// Always is shown, DeveloperOnly is shown only in developer mode, and anything else is hidden.
bool Shown(ButtonShown shown, bool developerMode)
{
    return shown == ButtonShown::Always || (shown == ButtonShown::DeveloperOnly && developerMode);
}

// Walks the table and the bar together. Inventory-only entries are missing from the bar without
// the inventory, so they do not advance the index. A separator is checked only by its key at that
// position. The final Count check catches any extra buttons on the bar.
void ExpectBarMatches(const KeyedToolbar& bar, const std::vector<ButtonEntry>& table, const KeyedImageList& icons,
                      bool developerMode, bool inventory)
{
    int index = 0;
    for (const ButtonEntry& entry : table) {
        if (entry.InventoryOnly && !inventory)
            continue;
        SCOPED_TRACE((bar.objectName() + u" position "_qs + QString::number(index) + u' ' + entry.Key).toStdString());
        // ASSERT returns from this function on a key mismatch, so one shifted position does not
        // cascade into failures for every later button.
        ASSERT_EQ(bar.Key(index), entry.Key);
        if (entry.Style == ButtonStyle::Separator) {
            ++index;
            continue;
        }
        EXPECT_EQ(bar.Index(entry.Key), index);
        EXPECT_EQ(bar.Caption(entry.Key), entry.Caption);
        EXPECT_EQ(bar.ToolTip(entry.Key), entry.Tooltip);
        // IconNumber is zero-based and Position one-based: an icon at list position 2 gives
        // IconNumber 1.
        EXPECT_EQ(bar.IconNumber(entry.Key), icons.Position(entry.Icon) - 1);
        EXPECT_FALSE(bar.Action(entry.Key)->icon().isNull());
        EXPECT_EQ(bar.IsVisible(entry.Key), Shown(entry.Shown, developerMode));
        EXPECT_EQ(bar.IsEnabled(entry.Key), entry.Enabled);
        EXPECT_EQ(bar.IsChecked(entry.Key), entry.Checked);
        EXPECT_EQ(bar.Action(entry.Key)->isCheckable(),
                  entry.Style == ButtonStyle::Check || entry.Style == ButtonStyle::CheckGroup);
        ++index;
    }
    EXPECT_EQ(bar.Count(), index);
}

// Four builds, one per combination; the log must stay empty because Icons holds every key the
// tables name.
TEST(CommandBars, EveryBarMatchesItsTableInBothModesWithAndWithoutInventory)
{
    for (const bool developerMode : {false, true}) {
        for (const bool inventory : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "developer " << developerMode << " inventory " << inventory);
            // The third option value also shows in GlobalThreadEdit's tooltip, as the next test
            // checks.
            Built b({developerMode, inventory, 256});
            ExpectBarMatches(b.Bars.MainToolbar32(), ToolbarTables::MainToolbar32(), b.Lists.IL32, developerMode,
                             inventory);
            ExpectBarMatches(b.Bars.TopMenu16TB(), ToolbarTables::TopMenu16(), b.Lists.IL16, developerMode, inventory);
            ExpectBarMatches(b.Bars.Browsers20TB(), ToolbarTables::Browsers20(), b.Lists.IL20, developerMode, inventory);
            ExpectBarMatches(b.Bars.Browsers2_16TB(), ToolbarTables::Browsers2_16(256), b.Lists.IL16, developerMode,
                             inventory);
            EXPECT_TRUE(b.Log.Lines.isEmpty()) << b.Log.Lines.join(u'\n').toStdString();
        }
    }
}

TEST(CommandBars, WhatAUserSeesAfterTheBuild)
{
    Built plain({false, false, 256});
    const KeyedToolbar& main = plain.Bars.MainToolbar32();
    QStringList visible;
    for (int i = 0; i < main.Count(); ++i)
        if (!main.Key(i).isEmpty() && main.IsVisible(main.Key(i)))
            visible << main.Key(i);
    // Outside developer mode only these six main-toolbar buttons are visible; empty keys, the
    // separators, are skipped.
    EXPECT_EQ(visible, (QStringList{u"DashboardToolBtn"_qs, u"NewsTBBtn"_qs, u"ReleaseTBBtn"_qs, u"BetaForumsIE"_qs,
                                    u"BetaForums"_qs, u"WebUpdatesTBbtn"_qs}));
    // Without the inventory the link bar has two separators in a row.
    const KeyedToolbar& links = plain.Bars.TopMenu16TB();
    // The inventory-only link between two separators is left out and both separators stay, so
    // positions 2 and 3 are both separators.
    EXPECT_EQ(links.Key(1), u"TopMenu16TB.Community"_qs);
    EXPECT_EQ(links.Style(links.Key(2)), ButtonStyle::Separator);
    EXPECT_EQ(links.Key(3), QString());
    EXPECT_EQ(links.Key(4), u"TopMenu16TB.Check4Update"_qs);
    EXPECT_FALSE(plain.Bars.Browsers2_16TB().HasKey(u"Spiceworks16TBtn"_qs));
    EXPECT_FALSE(plain.Bars.Browsers2_16TB().IsVisible(u"MutexPauseBtn"_qs));
    EXPECT_EQ(plain.Bars.Browsers2_16TB().ToolTip(u"GlobalThreadEdit"_qs),
              u"Change Global Thread Limit (currently at 256)"_qs);
    // "&&" is Qt's escape for a literal ampersand in an action's text.
    EXPECT_EQ(plain.Bars.Browsers20TB().Caption(u"AddOneIP20Btn"_qs), u"Add Single IP && Scan"_qs);
    EXPECT_TRUE(plain.Bars.Browsers2_16TB().IsChecked(u"GridInfoTips16TBtn"_qs));
    EXPECT_FALSE(plain.Bars.Browsers2_16TB().IsEnabled(u"AbortBtn"_qs));

    Built developer({true, true, 256});
    EXPECT_TRUE(developer.Bars.Browsers2_16TB().IsVisible(u"MutexPauseBtn"_qs));
    EXPECT_TRUE(developer.Bars.Browsers2_16TB().HasKey(u"Spiceworks16TBtn"_qs));
    EXPECT_TRUE(developer.Bars.TopMenu16TB().HasKey(u"TopMenu16TB.Spiceworks"_qs));
    EXPECT_TRUE(developer.Bars.MainToolbar32().IsVisible(u"DBRepairTBbtn"_qs));
}

// Captions stand right of the icons on every bar, the main toolbar's too; the site button's tip
// names the site that button opens.
TEST(CommandBars, CaptionsBesideTheIconsAndTheSiteButtonNamesItsSite)
{
    Built b({false, false, 256});
    for (const KeyedToolbar* bar : {&b.Bars.MainToolbar32(), &b.Bars.TopMenu16TB(), &b.Bars.Browsers20TB(),
                                    &b.Bars.Browsers2_16TB()})
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << bar->objectName().toStdString();
    const QString site = QUrl(LinkBarCommands::PageOf(u"TopMenu16TB.Site"_qs)).host();
    // An empty host would make the contains check below pass for any tip.
    ASSERT_FALSE(site.isEmpty());
    const QString tip = b.Bars.TopMenu16TB().ToolTip(u"TopMenu16TB.Site"_qs);
    EXPECT_TRUE(tip.contains(site)) << tip.toStdString();
}

// The lacking list holds every 16-pixel key except Stop16. AbortBtn then gets no icon and
// IconNumber -1 but keeps its caption. The build carries on to the bar's last button and logs a
// single line naming both the icon and the button.
TEST(CommandBars, AMissingIconGivesAButtonWithoutOneAndOneLogLine)
{
    Icons lists;
    KeyedImageList lacking(QSize(16, 16));
    for (const QString& key : lists.IL16.Keys())
        if (key != u"Stop16")
            lacking.Add(key, lists.IL16.Picture(key));
    RecordingLog log;
    CommandState state;
    CommandBars bars({lacking, lists.IL20, lists.IL32}, log, state);
    bars.CreateToolbars({false, false, 256});
    const KeyedToolbar& bar = bars.Browsers2_16TB();
    EXPECT_EQ(bar.IconNumber(u"AbortBtn"_qs), -1);
    EXPECT_TRUE(bar.Action(u"AbortBtn"_qs)->icon().isNull());
    EXPECT_EQ(bar.Caption(u"AbortBtn"_qs), u"Abort"_qs);
    // The bar is whole after the missing picture.
    EXPECT_EQ(bar.Key(bar.Count() - 1), u"Settings16TBtn"_qs);
    ASSERT_EQ(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].contains(u"Stop16"_qs));
    EXPECT_TRUE(log.Lines[0].contains(u"AbortBtn"_qs));
}

// Press raises ButtonClick with the button's index and leaves its checked state alone, even for a
// disabled button. A user's trigger flips a check button before reporting. SetIcon takes a key in
// the bar's image list.
TEST(CommandBars, PressInCodeRaisesTheClickAndLeavesTheCheckAlone)
{
    Built b({false, false, 256});
    KeyedToolbar& bar = b.Bars.Browsers2_16TB();
    QList<int> clicks;
    QObject::connect(&bar, &KeyedToolbar::ButtonClick, [&clicks](int index) { clicks << index; });
    bar.Press(u"TechInfoBtn"_qs);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], bar.Index(u"TechInfoBtn"_qs));
    EXPECT_FALSE(bar.IsChecked(u"TechInfoBtn"_qs));
    // A disabled button is pressed in code too (Escape raises the abort this way).
    bar.Press(u"AbortBtn"_qs);
    EXPECT_EQ(clicks.size(), 2);
    // A user's click flips a check button before the click is reported.
    bar.Action(u"ColLock16TBtn"_qs)->trigger();
    EXPECT_EQ(clicks.size(), 3);
    EXPECT_TRUE(bar.IsChecked(u"ColLock16TBtn"_qs));
    bar.SetCaption(u"MutexPauseBtn"_qs, u"Paused"_qs);
    EXPECT_EQ(bar.Action(u"MutexPauseBtn"_qs)->text(), u"Paused"_qs);
    bar.SetIcon(u"ScanAll16TB"_qs, u"Stop16"_qs);
    EXPECT_EQ(bar.IconNumber(u"ScanAll16TB"_qs), b.Lists.IL16.Position(u"Stop16"_qs) - 1);
}

// State set before CreateToolbars is applied during the build, and later state changes reach the
// built bars. A user's trigger writes the new checked state back to the state.
TEST(CommandBars, TheCommandStateReachesTheBuiltBars)
{
    Icons lists;
    RecordingLog log;
    CommandState state;
    // Set before the bars exist, as start-up and the settings file do.
    state.SetToolbarButtonChecked(u"ColLock16TBtn"_qs, true);
    state.SetCommandEnabled(u"ExportScanMnu"_qs, false);
    CommandBars bars({lists.IL16, lists.IL20, lists.IL32}, log, state);
    bars.CreateToolbars({false, false, 256});
    EXPECT_TRUE(bars.Browsers2_16TB().IsChecked(u"ColLock16TBtn"_qs));
    EXPECT_FALSE(bars.Menu().IsItemEnabled(bars.Menu().IndexOf(u"ExportScanMnu"_qs)));
    state.SetCommandEnabled(u"AbortBtn"_qs, true);
    EXPECT_TRUE(bars.Browsers2_16TB().IsEnabled(u"AbortBtn"_qs));
    bars.Browsers2_16TB().Action(u"GridInfoTips16TBtn"_qs)->trigger();
    // GridInfoTips16TBtn is checked after the build, so one trigger leaves it false.
    EXPECT_EQ(state.ToolbarButtonChecked(u"GridInfoTips16TBtn"_qs), false);
}

// Collects the captions of parent's direct children in order; index 0 is the top level, as the
// checks below use it.
QStringList Captions(const KeyedMenu& menu, int parent)
{
    QStringList captions;
    for (int index : menu.Children(parent))
        captions << menu.CaptionOf(index);
    return captions;
}

// Separators read "-". With the inventory the File menu gains the Spiceworks export before its
// second separator.
TEST(CommandBars, MenusWithAndWithoutInventory)
{
    Built plain({false, false, 256});
    const KeyedMenu& menu = plain.Bars.Menu();
    const int file = menu.IndexOf(u"mnuFileTOP"_qs);
    EXPECT_EQ(Captions(menu, file), (QStringList{u"&Import IP Ranges"_qs, u"-"_qs, u"&Export Scan Results (CSV)"_qs,
                                                 u"-"_qs, u"&Close"_qs}));
    const int help = menu.IndexOf(u"mnuHelpTOP"_qs);
    EXPECT_EQ(Captions(menu, help),
              (QStringList{u"&This menu is just a placeholder and is inactive\tF1"_qs, u"-"_qs, u"&Test"_qs, u"-"_qs,
                           u"&About..."_qs}));
    EXPECT_EQ(Captions(menu, menu.IndexOf(u"mnuHelp(1)"_qs)), QStringList{u"&Test Sub Menu"_qs});
    EXPECT_EQ(Captions(menu, 0), (QStringList{u"&File"_qs, u"&Help"_qs, u"- "_qs}));
    EXPECT_EQ(menu.KeyOf(menu.IndexOf(u"mnuHelp(3)"_qs)), u"mnuHelp(3)"_qs);
    // A child's MenuHolding is the menu that MenuOf returns for its parent.
    EXPECT_EQ(menu.MenuHolding(menu.IndexOf(u"mnuHelp(0)"_qs)), menu.MenuOf(help));

    Built inventory({false, true, 256});
    const KeyedMenu& full = inventory.Bars.Menu();
    EXPECT_EQ(Captions(full, full.IndexOf(u"mnuFileTOP"_qs)),
              (QStringList{u"&Import IP Ranges"_qs, u"-"_qs, u"&Export Scan Results (CSV)"_qs,
                           u"&Export to Spiceworks Inventory (CSV)"_qs, u"-"_qs, u"&Close"_qs}));
}

// Lists the enabled state of each top-level title of the menu bar, in order.
QList<bool> TitleStates(const QMenuBar& bar)
{
    QList<bool> states;
    for (const QAction* title : bar.actions())
        states << title->isEnabled();
    return states;
}

// Only the first and last menu-bar titles are enabled, before and after the switch. Passing the
// negated TopRowHasImage toggles the top row: the first call takes the application's button
// colour, and the second returns to ImageBackColour. Each change is reported through
// SetWindowBackColour, and the bars keep their parent rows.
TEST(CommandBars, TheColourSwitchTwiceReturnsToTheStartAndTheMenuBarKeepsOnlyItsEnds)
{
    Built b({false, false, 256});
    QColor window;
    // The callback is set before the two switches so both colour changes are captured.
    b.Bars.SetWindowBackColour = [&window](const QColor& c) { window = c; };
    ASSERT_NE(b.Bars.MenuBar(), nullptr);
    EXPECT_EQ(TitleStates(*b.Bars.MenuBar()), (QList<bool>{true, false, true}));
    const QColor start = b.Bars.TopRow().palette().color(QPalette::Window);
    EXPECT_EQ(start, CommandBars::ImageBackColour);
    b.Bars.CreateTopTBsReBar(!b.Bars.TopRowHasImage());
    EXPECT_NE(b.Bars.TopRow().palette().color(QPalette::Window), start);
    EXPECT_EQ(window, QApplication::palette().color(QPalette::Button));
    b.Bars.CreateTopTBsReBar(!b.Bars.TopRowHasImage());
    EXPECT_EQ(b.Bars.TopRow().palette().color(QPalette::Window), start);
    EXPECT_EQ(window, CommandBars::ImageBackColour);
    EXPECT_EQ(TitleStates(*b.Bars.MenuBar()), (QList<bool>{true, false, true}));
    EXPECT_EQ(b.Bars.TopMenu16TB().parentWidget(), &b.Bars.TopRow());
    EXPECT_EQ(b.Bars.Browsers2_16TB().parentWidget(), &b.Bars.LeftPaneRow());
}

// An empty 16-pixel list gives one log line naming that size instead of one line per missing icon.
// Its buttons get IconNumber -1, the bars still hold every entry, and the 20-pixel bar keeps its
// icons.
TEST(CommandBars, AnEmptyListIsReportedOnceAndTheBarsAreWhole)
{
    Icons lists;
    KeyedImageList empty(QSize(16, 16));
    RecordingLog log;
    CommandState state;
    CommandBars bars({empty, lists.IL20, lists.IL32}, log, state);
    bars.CreateToolbars({false, false, 256});
    ASSERT_EQ(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].contains(u"16-pixel"_qs));
    EXPECT_EQ(bars.Browsers2_16TB().IconNumber(u"ScanAll16TB"_qs), -1);
    EXPECT_EQ(bars.Browsers2_16TB().Key(bars.Browsers2_16TB().Count() - 1), u"Settings16TBtn"_qs);
    EXPECT_EQ(bars.TopMenu16TB().Key(0), u"TopMenu16TB.Site"_qs);
    EXPECT_GE(bars.Browsers20TB().IconNumber(u"SaveGrid"_qs), 0);
}

} // namespace
