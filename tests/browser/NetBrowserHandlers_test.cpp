// The network browser's event handlers on a browser grid without a window: selection, expansion,
// keys, links, tooltips and the presence icons.

#include "browser/NetBrowserHandlers.h"
#include "browser/ColumnLayout.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"

#include "support/FakeClock.h"
#include "support/ScriptedShell.h"
#include "support/PlainPictures.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Builds a picture of one flat colour, so a test can tell which picture was drawn from a single
// pixel.
QImage Solid(QSize size, QColor color)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
}

class NetBrowserHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each IL16 picture gets its own red shade (40, 70, 100 and so on, since the shade is
        // raised before use), so the draw test can tell user-online from Ruby16 by colour.
        int shade = 10;
        for (const char* key : {"Unknown16", "FadedHorzLine16", "Ruby16", "Phantom16", "user-online", "user-offline",
                                "user-checking"})
            IL16.Add(QString::fromLatin1(key), Solid(QSize(16, 16), QColor(shade += 30, 0, 0)));
        AddPlainPictures(IL17, {"Blank17", "HTTP9x17", "HTTPS9x17", "HTTPHTTPS9x17"}, Qt::blue);
        // IL16 and IL17 are attached as the first two image lists; the third is left empty.
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {GridImagesOf(IL16), GridImagesOf(IL17), {}});
        // The set-up leaves one redraw suspension held; ending it here makes later changes act as
        // they would on a browser already shown.
        Browser.EndUpdate();
        ColumnLayout::SetHeaderTextColors(Browser, true);
        // Both devices share the prefix 10.0.0., so the first AddIP call also creates the group
        // row "10.0.0.".
        for (const char* ip : {"10.0.0.37", "10.0.0.38"})
            AddDevice(QString::fromLatin1(ip));
        // A group a scan source offers: collapsed, with an expander, no devices yet.
        const int group = Browser.AddRow(u"192.168.7."_qs, 0, false);
        // The group has no child rows yet, so the expander is switched on directly; the expansion
        // test needs it there.
        Browser.SetRowTreeButton(group, GridTreeButton::Visible);

        // Each hook records its call in a fixture field, so a test can check what the handlers
        // asked of the window without having one.
        NetBrowserHandlers::Hooks hooks;
        hooks.QueueScanGroup = [this](const QString& prefix) { Queued << prefix; };
        hooks.MasterTmr_Timer = [this] { ++Ticks; };
        hooks.RefreshIPMap = [this] { ++MapRefreshes; };
        hooks.SelectIPMapCell = [this](const QString& mapGroup, int row, int col) {
            MapCellGroup = mapGroup;
            MapCell = {row, col};
        };
        hooks.FillDetailGrid = [this](int row) { DetailRows.push_back(row); };
        hooks.SetToolbarButtonEnabled = [this](const QString& key, bool on) { Enabled[key] = on; };
        hooks.SetHostLabel = [this](const QString& text) { HostLabel = text; };
        // Aborting is read at each call, so a test can flip it between handler runs.
        hooks.AbortUnderway = [this] { return Aborting; };
        // The tests change FormLoading, TipsOn and RightPaneWidth after this call and rely on the
        // handlers seeing the new values.
        Handlers = std::make_unique<NetBrowserHandlers>(
            Browser, IL16, NetBrowserHandlers::WindowState{FormLoading, TipsOn, RightPaneWidth}, hooks);
    }

    void AddDevice(const QString& ip)
    {
        // A device row is keyed by its address with a leading "*" and sits under its group's
        // prefix row.
        NetBrowserRows::AddIP(Browser, u"*"_qs + ip, IP_Prefix(ip), ip, false, std::nullopt);
    }
    static QString IP_Prefix(const QString& ip) { return ip.left(ip.lastIndexOf(u'.') + 1); }
    int Row(const QString& key) const { return Browser.RowIndex(key); }
    int Col(const char* key) const { return Browser.ColIndex(QString::fromLatin1(key)); }
    // Puts a web icon from the 9 x 17 list in the address cell's extra slot; the link test shows
    // HTTPHTTPS9x17 leading to http on a left click and https on a right click.
    void SetWebIcon(const QString& rowKey, const char* icon)
    {
        Browser.SetCellExtraIconList(rowKey, u"NBIP"_qs, NetBrowserColumns::IconList9x17);
        Browser.SetCellExtraIcon(rowKey, u"NBIP"_qs, IL17.Position(QString::fromLatin1(icon)));
    }

    // Link timing is driven only through Clock.Advance, and opened links are read back from
    // Shell.OpenedLinks.
    FakeClock Clock;
    ScriptedShell Shell;
    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL17{QSize(9, 17)};
    Grid Browser;
    bool FormLoading = false;
    bool TipsOn = true;
    int RightPaneWidth = 300;
    bool Aborting = false;
    std::unique_ptr<NetBrowserHandlers> Handlers;

    QStringList Queued;
    int Ticks = 0;
    int MapRefreshes = 0;
    std::pair<int, int> MapCell{0, 0};
    QString MapCellGroup;
    std::vector<int> DetailRows;
    // operator[] inserts false for a missing key, so Enabled[k] reads false for a button never
    // touched; tests that must tell "never set" from "set off" use contains.
    std::map<QString, bool> Enabled;
    QString HostLabel;
};

} // namespace

TEST_F(NetBrowserHandlersTest, SelectingADevicePointsTheMapAndTheDetailPaneAtIt)
{
    const int row = Row(u"*10.0.0.37"_qs);
    Browser.SetCurRow(row);
    Handlers->NetBrowserGrid_AfterSelectionChange();
    EXPECT_EQ(MapCell, std::make_pair(2, 5));
    EXPECT_EQ(MapCellGroup, u"10.0.0.");
    EXPECT_EQ(HostLabel, u"IP 10.0.0.37");
    EXPECT_EQ(Handlers->IPMapGroup, u"10.0.0.");
    EXPECT_EQ(MapRefreshes, 1);
    EXPECT_EQ(DetailRows, std::vector<int>{row});
    // A device pick turns on both scan commands.
    EXPECT_TRUE(Enabled[u"ScanRange16TB"_qs] && Enabled[u"ScanAll16TB"_qs]);

    // While a scan runs, moving within the group already shown leaves the map alone; without a
    // scan it repaints. A closed right pane gets no detail fill.
    Handlers->ScanRunning = true;
    // A width of 0 stands for a closed right pane, so this pick causes no FillDetailGrid call.
    RightPaneWidth = 0;
    Browser.SetCurRow(u"*10.0.0.38"_qs);
    Handlers->NetBrowserGrid_AfterSelectionChange();
    // Same group while a scan runs: the refresh count stays at 1.
    EXPECT_EQ(MapRefreshes, 1);
    EXPECT_EQ(DetailRows.size(), 1u);
    Handlers->ScanRunning = false;
    // Same row with no scan running: the map repaints and the count reaches 2.
    Handlers->NetBrowserGrid_AfterSelectionChange();
    EXPECT_EQ(MapRefreshes, 2);
}

TEST_F(NetBrowserHandlersTest, AGroupWithoutDevicesNeverBecomesTheMapsGroup)
{
    Browser.SetCurRow(u"*10.0.0.37"_qs);
    Handlers->NetBrowserGrid_AfterSelectionChange();
    Enabled.clear();
    Browser.SetCurRow(u"192.168.7."_qs);
    Handlers->NetBrowserGrid_AfterSelectionChange();
    // The group row has no devices, so the map keeps group "10.0.0." and is not refreshed again,
    // yet ScanAll is enabled and the detail pane is filled for the group row.
    EXPECT_EQ(Handlers->IPMapGroup, u"10.0.0.");
    EXPECT_EQ(MapRefreshes, 1);
    EXPECT_TRUE(Enabled[u"ScanAll16TB"_qs]);
    EXPECT_EQ(DetailRows.back(), Row(u"192.168.7."_qs));
}

// While an abort is carried out the scan commands stay off, whatever row the user picks: a scan
// asked for then would be dropped without a word. Once it is over a pick turns them on again.
TEST_F(NetBrowserHandlersTest, PickingARowLeavesTheScanCommandsOffWhileAnAbortRuns)
{
    Aborting = true;
    for (const QString& key : {u"*10.0.0.37"_qs, u"10.0.0."_qs, u"192.168.7."_qs}) {
        Browser.SetCurRow(key);
        Handlers->NetBrowserGrid_AfterSelectionChange();
        // contains is used instead of [] because [] would insert false and hide whether the hook
        // was called at all.
        EXPECT_FALSE(Enabled.contains(u"ScanAll16TB"_qs)) << key.toStdString();
        EXPECT_FALSE(Enabled.contains(u"ScanRange16TB"_qs)) << key.toStdString();
    }
    // Only the first pick is a device; the two group picks after it leave the host label as it
    // was.
    EXPECT_EQ(HostLabel, u"IP 10.0.0.37") << "the rest of the pick goes on";
    EXPECT_EQ(DetailRows.size(), 3u);

    Aborting = false;
    // No new pick is needed: running the handler again on the current row turns the commands back
    // on.
    Handlers->NetBrowserGrid_AfterSelectionChange();
    EXPECT_TRUE(Enabled[u"ScanRange16TB"_qs] && Enabled[u"ScanAll16TB"_qs]);
}

TEST_F(NetBrowserHandlersTest, NothingHappensWhileStartUpRuns)
{
    // While FormLoading is set, the handler reaches no hook: no map refresh, no detail fill and no
    // host label.
    FormLoading = true;
    Browser.SetCurRow(u"*10.0.0.37"_qs);
    Handlers->NetBrowserGrid_AfterSelectionChange();
    EXPECT_EQ(MapRefreshes, 0);
    EXPECT_TRUE(DetailRows.empty());
    EXPECT_TRUE(HostLabel.isEmpty());
}

TEST_F(NetBrowserHandlersTest, ExpandingAnEmptyGroupQueuesItOncePerExpansion)
{
    const int empty = Row(u"192.168.7."_qs);
    // false means expanding. Each expansion of the empty group queues it again, with no check for
    // one already queued, and runs MasterTmr_Timer once.
    Handlers->NetBrowserGrid_BeforeRowCollapseExpand(empty, false);
    Handlers->NetBrowserGrid_BeforeRowCollapseExpand(empty, false);
    EXPECT_EQ(Queued, (QStringList{u"192.168.7."_qs, u"192.168.7."_qs}));
    EXPECT_EQ(Ticks, 2);
    // A group with devices only runs the engine's loop; collapsing does nothing at all.
    Handlers->NetBrowserGrid_BeforeRowCollapseExpand(Row(u"10.0.0."_qs), false);
    EXPECT_EQ(Ticks, 3);
    // true means collapsing, which neither queues nor ticks.
    Handlers->NetBrowserGrid_BeforeRowCollapseExpand(empty, true);
    EXPECT_EQ(Queued.size(), 2);
    EXPECT_EQ(Ticks, 3);
}

TEST_F(NetBrowserHandlersTest, LowerCaseHHidesExactlyTheSelectedRows)
{
    Browser.SetRowSelected(u"*10.0.0.37"_qs, true);
    // Upper-case H does nothing; only 'h' hides.
    Handlers->NetBrowserGrid_KeyPress('H');
    EXPECT_TRUE(Browser.RowVisible(u"*10.0.0.37"_qs));
    Handlers->NetBrowserGrid_KeyPress('h');
    EXPECT_FALSE(Browser.RowVisible(u"*10.0.0.37"_qs));
    EXPECT_TRUE(Browser.RowVisible(u"*10.0.0.38"_qs));
}

TEST_F(NetBrowserHandlersTest, AddressLinksOpenAfterTheHoverTimeAndNotTwiceWithinFiveSeconds)
{
    const int row = Row(u"*10.0.0.37"_qs);
    const int ip = Col("NBIP");
    SetWebIcon(u"*10.0.0.37"_qs, "HTTPHTTPS9x17");
    // Entering the address cell underlines it.
    Handlers->NetBrowserGrid_MouseEnter(row, ip);
    EXPECT_TRUE(Browser.CellFontFlags(row, ip) & GridFontUnderline);
    // A release 400 ms after entering opens nothing, though MouseUp returns true.
    Clock.Advance(400);
    EXPECT_TRUE(Handlers->NetBrowserGrid_MouseUp(Qt::LeftButton, row, ip));
    EXPECT_TRUE(Shell.OpenedLinks.isEmpty());
    Clock.Advance(200);
    // At 600 ms after entering, the left button opens the http address and MouseUp returns false.
    EXPECT_FALSE(Handlers->NetBrowserGrid_MouseUp(Qt::LeftButton, row, ip));
    ASSERT_EQ(Shell.OpenedLinks.size(), 1);
    EXPECT_EQ(Shell.OpenedLinks[0], QUrl(u"http://10.0.0.37/"_qs));
    // 3000 ms after the open is inside the five-second guard, so the right-button open is refused;
    // 6000 ms after, it opens https.
    Clock.Advance(3000);
    Handlers->NetBrowserGrid_MouseUp(Qt::RightButton, row, ip);
    EXPECT_EQ(Shell.OpenedLinks.size(), 1);
    Clock.Advance(3000);
    Handlers->NetBrowserGrid_MouseUp(Qt::RightButton, row, ip);
    ASSERT_EQ(Shell.OpenedLinks.size(), 2);
    EXPECT_EQ(Shell.OpenedLinks[1], QUrl(u"https://10.0.0.37/"_qs));

    // Leaving the cell removes the underline.
    Handlers->NetBrowserGrid_MouseLeave(row, ip);
    EXPECT_FALSE(Browser.CellFontFlags(row, ip) & GridFontUnderline);
}

TEST_F(NetBrowserHandlersTest, ShareLinksOpenWithoutHoverAndOnlyFromCheckedNames)
{
    const int row = Row(u"*10.0.0.37"_qs);
    const int access = Col("NBAccessBy");
    struct Case {
        QString Text;
        std::optional<QUrl> Opened;
    } cases[] = {
        {u"FILESRV\\public"_qs, QUrl(u"smb://FILESRV/public"_qs)},
        {u"host\" & calc"_qs, std::nullopt},
        {u"..\\..\\etc"_qs, std::nullopt},
    };
    for (const Case& c : cases) {
        Shell.OpenedLinks.clear();
        // Moving 6 s ahead before each case clears the five-second repeat guard left by the case
        // before.
        Clock.Advance(6000);
        Browser.SetCellValue(row, access, Value(c.Text));
        // No MouseEnter here: share links need no hover time.
        Handlers->NetBrowserGrid_MouseUp(Qt::LeftButton, row, access);
        if (c.Opened) {
            ASSERT_EQ(Shell.OpenedLinks.size(), 1) << c.Text.toStdString();
            EXPECT_EQ(Shell.OpenedLinks[0], *c.Opened);
        } else {
            EXPECT_TRUE(Shell.OpenedLinks.isEmpty()) << c.Text.toStdString();
        }
    }
}

TEST_F(NetBrowserHandlersTest, ALeftClickBelowTheRowsClearsTheSelectionUnlessALinkWasJustLaunched)
{
    Browser.SetRowSelected(u"*10.0.0.37"_qs, true);
    // Row 0 and column 0 stand for a click below the rows.
    Handlers->NetBrowserGrid_MouseUp(Qt::LeftButton, 0, 0);
    EXPECT_EQ(Browser.SelectedCount(), 0);

    Browser.SetCellValue(u"*10.0.0.37"_qs, u"NBAccessBy"_qs, Value(u"FILESRV"_qs));
    Handlers->NetBrowserGrid_MouseUp(Qt::LeftButton, Row(u"*10.0.0.37"_qs), Col("NBAccessBy"));
    ASSERT_EQ(Shell.OpenedLinks.size(), 1);
    Browser.SetRowSelected(u"*10.0.0.38"_qs, true);
    Clock.Advance(1000);
    Handlers->NetBrowserGrid_MouseUp(Qt::LeftButton, 0, 0);
    EXPECT_EQ(Browser.SelectedCount(), 1);
}

TEST_F(NetBrowserHandlersTest, TooltipsExplainDeviceCellsAsPlainTextOnly)
{
    const int row = Row(u"*10.0.0.37"_qs);
    // With NBOn empty, the tip carries the still-scanning notice.
    Browser.SetCellValue(row, u"NBOn"_qs, Value(QString()));
    // The device name holds markup, which the tip must show escaped rather than render.
    Browser.SetCellValue(row, u"MachineNameNB"_qs, Value(u"<img src=x>"_qs));
    const QString tip = Handlers->NetBrowserGrid_RequestCellToolTip(row, Col("MachineNameNB"), QString(), 2024);
    EXPECT_TRUE(tip.contains(u"Please wait until this device has finished scanning."_qs)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(u"&lt;img src=x&gt;"_qs));
    EXPECT_FALSE(tip.contains(u"<img"_qs));

    // A group row under a blue header, a column without a tip, and tips switched off all keep
    // the grid's own clipped text.
    EXPECT_EQ(Handlers->NetBrowserGrid_RequestCellToolTip(Row(u"10.0.0."_qs), Col("NBIP"), u"clip"_qs, 2024), u"clip");
    // The group row, the NBMac column and, below, tips switched off all return the grid's clipped
    // text unchanged.
    EXPECT_EQ(Handlers->NetBrowserGrid_RequestCellToolTip(row, Col("NBMac"), u"clip"_qs, 2024), u"clip");
    EXPECT_FALSE(Handlers->NetBrowserGrid_RequestColHeaderToolTip(Col("NBIP")).isEmpty());
    TipsOn = false;
    EXPECT_EQ(Handlers->NetBrowserGrid_RequestCellToolTip(row, Col("MachineNameNB"), u"clip"_qs, 2024), u"clip");
    // With tips off, the header tip is empty as well.
    EXPECT_TRUE(Handlers->NetBrowserGrid_RequestColHeaderToolTip(Col("NBIP")).isEmpty());
}

TEST_F(NetBrowserHandlersTest, DeviceRowsGetTheirPresenceIconsAndGroupRowsNone)
{
    // Draws column 1 onto a white 300 x 17 surface, with the cell starting at x 40, so any pixel
    // still white was not painted.
    const auto draw = [&](int row) {
        QImage surface(300, 17, QImage::Format_ARGB32);
        surface.fill(Qt::white);
        QPainter painter(&surface);
        Handlers->NetBrowserGrid_AfterCellDraw(painter, row, 1, QRect(40, 0, 240, 17));
        return surface;
    };
    const int indent = Browser.Look().DefaultIndent;
    // Samples the middle row, y 8, of the 17-pixel strip.
    const auto colourAt = [&](const QImage& surface, int x) { return surface.pixelColor(x, 8); };

    const int row = Row(u"*10.0.0.37"_qs);
    // NBOn as the text "2": user-online starts at the indent, and Ruby16 sits in the 16 pixels to
    // its left.
    Browser.SetCellValue(row, u"NBOn"_qs, Value(u"2"_qs));
    QImage surface = draw(row);
    EXPECT_EQ(colourAt(surface, 40 + indent + 1), IL16.Picture(u"user-online"_qs).pixelColor(1, 8));
    EXPECT_EQ(colourAt(surface, 40 + indent - 15), IL16.Picture(u"Ruby16"_qs).pixelColor(1, 8));

    // NBOn as the integer 3: user-checking is drawn, and the slot to its left stays white.
    Browser.SetCellValue(row, u"NBOn"_qs, Value(std::int32_t{3}));
    surface = draw(row);
    EXPECT_EQ(colourAt(surface, 40 + indent + 1), IL16.Picture(u"user-checking"_qs).pixelColor(1, 8));
    EXPECT_EQ(colourAt(surface, 40 + indent - 15), QColor(Qt::white));

    // Neither a group a scan source offered nor one the first device made gets an icon.
    for (const QString& group : {u"192.168.7."_qs, u"10.0.0."_qs}) {
        surface = draw(Row(group));
        EXPECT_EQ(colourAt(surface, 40 + indent + 1), QColor(Qt::white)) << group.toStdString();
    }
}

TEST_F(NetBrowserHandlersTest, AClickRunsTheSelectionHandlerOnceForTheNewRow)
{
    // A click selects the row and then makes it current: one run, after both, for that row.
    const int row = Row(u"*10.0.0.38"_qs);
    // The selection handler runs only once events are processed: nothing before, one run for the
    // row after, and nothing more on a second pass.
    Browser.ClearSelection();
    Browser.SetRowSelected(row, true);
    Browser.SetCurRow(row);
    EXPECT_TRUE(DetailRows.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(DetailRows, std::vector<int>{row});
    QCoreApplication::processEvents();
    EXPECT_EQ(DetailRows.size(), 1u);
}
