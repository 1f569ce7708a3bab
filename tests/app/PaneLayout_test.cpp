/*
 * Tests PaneLayout against a fake host that records widget geometry, visibility and call order, so
 * each test reads the laid-out window as plain rectangles. The fixture's StartUp repeats the
 * window's start-up order, and most tests begin from it. The tests cover which pane each slot
 * holds, the pixel geometry derived from the window size, placements refused when the centre has
 * no room, pane swaps, sizer callbacks found by pane name, the logo hiding on narrow windows, and
 * the right slot lent to command panes. ContrastTextColor gets a test of its own.
 */
#include "app/PaneLayout.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Keeps every widget's geometry and records calls, so a test reads the window as laid out.
class FakeHost final : public PaneHost {
public:
    void BeginPlacement() override { Log << u"begin"_qs; }
    void EndPlacement() override { Log << u"end"_qs; }
    void SetGeometry(const QString& name, const QRect& rect) override
    {
        // Negative sizes are clamped to zero, so a closed left slot reads as width 0 rather than a
        // negative width.
        Geometry[name] = QRect(rect.x(), rect.y(), std::max(0, rect.width()), std::max(0, rect.height()));
        Log << u"geom "_qs + name;
    }
    void Resize(const QString& name, const QSize& size) override
    {
        // Resize keeps the stored top-left and Move keeps the stored size; a name not yet placed
        // starts from an empty QRect at the origin, because operator[] inserts one.
        Geometry[name].setSize(size);
        Log << u"size "_qs + name;
    }
    void Move(const QString& name, const QPoint& p) override
    {
        Geometry[name].moveTo(p);
        Log << u"move "_qs + name;
    }
    // value() gives an empty QRect for an unknown name, so a pane that was never placed reports
    // width 0.
    int Width(const QString& name) const override { return Geometry.value(name).width(); }
    void SetVisible(const QString& name, bool visible) override { Visible[name] = visible; }
    void Repaint(const QString&) override {}
    void PaneEntering(const QString& pane) override { Log << u"enter "_qs + pane; }
    void PaneLeaving(const QString& pane) override { Log << u"leave "_qs + pane; }

    // Tests also read this map with operator[], which inserts an empty entry for an unplaced name;
    // that is why one test checks placement with contains() instead.
    QMap<QString, QRect> Geometry;
    QMap<QString, bool> Visible;
    QStringList Log;
};

class PaneLayoutTest : public ::testing::Test {
protected:
    // The start-up order: placeholders, initialise, the named layout, a first resize, and the left
    // bar at its start position.
    void StartUp(int width, int height)
    {
        // The three placeholders are parked at -10000 and hidden once real panes take the slots,
        // as the first test checks.
        Layout.SetSlotPanes(u"LeftPaneTesterPB"_qs, u"CenterPaneTesterPB"_qs, u"RightPaneTesterPB"_qs);
        Layout.InitPaneLayout();
        // This named layout puts SourcesPanePB, NetBrowserPanePB and DetailPB into the left,
        // centre and right slots.
        Layout.LoadPaneLayout(u"QuarvelinisPanes"_qs);
        // The third argument is an extra width the logo must also leave room for; it is 0 here.
        Layout.FormResize(width, height, 0);
        Layout.PlaceLeftSizer(Layout.LeftSizerStart);
    }

    // Host is declared before Layout so it is constructed first and destroyed last, because Layout
    // keeps a reference to it.
    FakeHost Host;
    PaneLayout Layout{Host};
};

} // namespace

TEST_F(PaneLayoutTest, StartUpGivesTheBrowserTheWholeWidth)
{
    StartUp(1600, 1000);
    EXPECT_EQ(Layout.SlotPane(PaneLayout::LeftSlot), u"SourcesPanePB");
    EXPECT_EQ(Layout.SlotPane(PaneLayout::CenterSlot), u"NetBrowserPanePB");
    EXPECT_EQ(Layout.SlotPane(PaneLayout::RightSlot), u"DetailPB");
    // Panes start at y=149, so at a window height of 1000 they are 1000 - 25 - 149 = 826 pixels
    // tall, matching the heights below.
    EXPECT_EQ(Layout.PaneHeight, 1000 - 25 - 149);
    EXPECT_EQ(Host.Geometry[u"SourcesPanePB"_qs].width(), 0);                          // left slot closed
    // With the right slot closed, the centre runs from x=1 to x=1599, and the right bar sits at
    // x=1600, just past the 1600-pixel window.
    EXPECT_EQ(Host.Geometry[u"NetBrowserPanePB"_qs], QRect(1, 149, 1599, 826));       // centre up to the bar
    EXPECT_EQ(Host.Geometry[u"RightSizerPB"_qs], QRect(1600, 149, 8, 826));            // just outside
    // The left bar's last pixel shows at the window's edge, beside the centre pane, not over it.
    EXPECT_EQ(Host.Geometry[u"LeftSizerPB"_qs], QRect(-7, 149, 8, 826));
    EXPECT_EQ(Host.Geometry[u"LeftPaneTesterPB"_qs].topLeft(), QPoint(-10000, -10000)); // placeholders parked
    EXPECT_FALSE(Host.Visible[u"CenterPaneTesterPB"_qs]);
}

TEST_F(PaneLayoutTest, OpeningTheRightSlotKeepsItsWidthOnResize)
{
    StartUp(1600, 1000);
    Layout.RightPaneWidth = 300;
    Layout.SwapPane(u"ListGridPB"_qs, Layout.SlotPane(PaneLayout::RightSlot), false);
    EXPECT_FALSE(Host.Geometry.contains(u"ListGridPB"_qs)); // not placed until the next placement
    Layout.PlaceRightSizer(300, false);
    Layout.FormResize(1600, 1000, 0);
    EXPECT_EQ(Host.Geometry[u"RightSizerPB"_qs].x(), 1300);
    // The pane starts right after the 8-pixel bar: 1300 + 8 = 1308, leaving a width of 1600 - 1308
    // = 292; the centre ends at x=1299, a width of 1299 from x=1.
    EXPECT_EQ(Host.Geometry[u"ListGridPB"_qs], QRect(1308, 149, 292, 826));
    EXPECT_EQ(Host.Geometry[u"NetBrowserPanePB"_qs].width(), 1299);
    Layout.FormResize(2000, 1000, 0);
    // The right width of 300 is kept, so at 2000 pixels the bar moves to 2000 - 300 = 1700.
    EXPECT_EQ(Host.Geometry[u"RightSizerPB"_qs].x(), 1700);
}

TEST_F(PaneLayoutTest, PlacementsThatLeaveTheCentreNoRoomMoveNothing)
{
    StartUp(1600, 1000);
    const QRect browser = Host.Geometry[u"NetBrowserPanePB"_qs];
    // With the right slot closed, a 1-pixel window puts the right bar at x=1, which is where the
    // centre starts, so the centre would get no width.
    Layout.FormResize(1, 1000, 0); // right bar would land left of the centre's start
    EXPECT_EQ(Host.Geometry[u"NetBrowserPanePB"_qs], browser);
    EXPECT_EQ(Layout.RightSizerLeft, 1); // the values are still taken
    // RightPaneLeft is the bar position plus its width: 1 + 8.
    EXPECT_EQ(Layout.RightPaneLeft, 9);
    Layout.PlaceLeftSizer(200); // refused too until the window grows again
    EXPECT_EQ(Layout.LeftSizerX(), -7);
    // CenterPaneLeft is still updated to 200 + 8, although the bar stays at -7.
    EXPECT_EQ(Layout.CenterPaneLeft, 208);
    Layout.FormResize(1600, 1000, 0);
    Layout.PlaceLeftSizer(200);
    // Once the window is wide again, the same call is applied: the centre runs from 208 to the
    // window edge, a width of 1600 - 208 = 1392.
    EXPECT_EQ(Host.Geometry[u"NetBrowserPanePB"_qs], QRect(208, 149, 1392, 826));
}

TEST_F(PaneLayoutTest, SwapPaneMovesPanesAndTheirGrids)
{
    StartUp(1600, 1000);
    Host.Log.clear();
    // Swapping a pane with itself returns before any host call, so the log stays empty.
    Layout.SwapPane(u"DetailPB"_qs, u"DetailPB"_qs, true); // same pane: nothing
    EXPECT_TRUE(Host.Log.isEmpty());
    Layout.SwapPane(u"IEBrowserPanePB"_qs, u"DetailPB"_qs, false);
    // The order is: the new pane enters, the old one leaves, then the old one is moved away; the
    // new pane is not placed yet.
    EXPECT_EQ(Host.Log, (QStringList{u"enter IEBrowserPanePB"_qs, u"leave DetailPB"_qs, u"move DetailPB"_qs}));
    EXPECT_EQ(Layout.SlotPane(PaneLayout::RightSlot), u"IEBrowserPanePB");
    EXPECT_TRUE(Host.Visible[u"IEBrowserPanePB"_qs]);
    EXPECT_FALSE(Host.Visible[u"DetailPB"_qs]);
}

TEST_F(PaneLayoutTest, SizersAreFoundByPaneName)
{
    QStringList calls;
    // Sizers are keyed as the pane name plus the kind, so MethodExists finds "DetailPB_RegSizer"
    // but not a name that was never registered.
    Layout.RegisterSizer(u"DetailPB"_qs, PaneLayout::SizerKind::Reg, [&] { calls << u"DetailPB_RegSizer"_qs; });
    Layout.RegisterSizer(u"NetBrowserPanePB"_qs, PaneLayout::SizerKind::ActX,
                         [&] { calls << u"NetBrowserPanePB_ActXSizer"_qs; });
    EXPECT_TRUE(Layout.MethodExists(u"DetailPB_RegSizer"_qs));
    EXPECT_FALSE(Layout.MethodExists(u"SourcesPanePB_RegSizer"_qs));
    StartUp(1600, 1000);
    ASSERT_FALSE(calls.isEmpty());
    calls.clear();
    Layout.PlaceRightSizer(1300, false);
    // Placing the right bar calls the right pane's Reg sizer first, then the centre pane's ActX
    // sizer.
    EXPECT_EQ(calls, (QStringList{u"DetailPB_RegSizer"_qs, u"NetBrowserPanePB_ActXSizer"_qs}));
}

TEST_F(PaneLayoutTest, TheLogoGivesWayOnNarrowWindows)
{
    StartUp(1600, 1000);
    EXPECT_FALSE(Layout.LogoHidden);
    EXPECT_EQ(Host.Geometry[u"QuarvelinLogoBluePB"_qs].topLeft(), QPoint(1380, 23));
    // The logo needs a window at least 1470 pixels wide, plus the extra width: 1469 is one pixel
    // short.
    Layout.FormResize(1469, 1000, 0);
    EXPECT_TRUE(Layout.LogoHidden);
    EXPECT_FALSE(Host.Visible[u"QuarvelinLogoBluePB"_qs]);
    // 1470 + 200 = 1670 is more than 1600, so the logo stays hidden; at 1670 it fits again.
    Layout.FormResize(1600, 1000, 200); // the visible status grid needs room too
    EXPECT_TRUE(Layout.LogoHidden);
    Layout.FormResize(1670, 1000, 200);
    EXPECT_FALSE(Layout.LogoHidden);
    EXPECT_TRUE(Host.Visible[u"QuarvelinLogoBluePB"_qs]);
}

TEST(ContrastTextColor, GreyOnLightDarkOnDark)
{
    // Colours are packed with red in the low byte and blue in the high byte; 80 grey is the dark
    // text and 230 grey the light text.
    const int dark = 80 | (80 << 8) | (80 << 16);
    const int light = 230 | (230 << 8) | (230 << 16);
    EXPECT_EQ(ContrastTextColor(0xFFFFFF), dark);
    EXPECT_EQ(ContrastTextColor(0), light);
    // A dark red (red 139, green 48, blue 50) counts as dark, so it gets the light text.
    EXPECT_EQ(ContrastTextColor(139 | (48 << 8) | (50 << 16)), light);
    EXPECT_EQ(ContrastTextColor(-2147483633), dark); // negative parts square to a bright value
}

TEST_F(PaneLayoutTest, ACommandsPaneOpensTheRightSlotAndGivesItBackWhenItCloses)
{
    struct Case {
        const char* Name;
        int WidthBefore;         // the right slot's width before the command; 0: closed
        const char* PaneBefore;  // what the slot held
    };
    const Case cases[] = {{"closed slot", 0, "DetailPB"}, {"log open at 300", 300, "ListGridPB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds its own layout, but both cases share the fixture's Host, so the host's
        // maps keep entries from the earlier case.
        PaneLayout layout{Host};
        // These calls repeat StartUp without placing the left bar.
        layout.SetSlotPanes(u"LeftPaneTesterPB"_qs, u"CenterPaneTesterPB"_qs, u"RightPaneTesterPB"_qs);
        layout.InitPaneLayout();
        layout.LoadPaneLayout(u"QuarvelinisPanes"_qs);
        layout.FormResize(1600, 1000, 0);
        const QString before = QString::fromLatin1(c.PaneBefore);
        if (c.WidthBefore > 0) {
            layout.RightPaneWidth = c.WidthBefore;
            // For an open case, ListGridPB takes the right slot, and the resize after it places
            // that slot at the chosen width.
            layout.SwapPane(before, layout.SlotPane(PaneLayout::RightSlot), false);
            layout.FormResize(1600, 1000, 0);
        }
        layout.OpenRightPane(u"IEBrowserPanePB"_qs);
        // A slot that was already open keeps its width; a closed slot opens at RightPaneOpenWidth.
        const int width = c.WidthBefore > 0 ? c.WidthBefore : PaneLayout::RightPaneOpenWidth;
        EXPECT_TRUE(layout.RightPaneShows(u"IEBrowserPanePB"_qs));
        EXPECT_EQ(layout.RightPaneWidth, width);
        EXPECT_EQ(Host.Geometry[u"RightSizerPB"_qs].x(), 1600 - width);
        EXPECT_EQ(Host.Geometry[u"IEBrowserPanePB"_qs].width(), width - 8);
        // For the case open at 300: the bar is at 1300, the pane is 292 wide, and the centre ends
        // at x=1299.
        EXPECT_EQ(Host.Geometry[u"NetBrowserPanePB"_qs].right(), 1600 - width - 1);
        EXPECT_TRUE(Host.Visible[u"IEBrowserPanePB"_qs]);
        // A second command pane takes its place; closing it gives the slot back to what was there.
        layout.OpenRightPane(u"SchemaGridPB"_qs);
        EXPECT_FALSE(Host.Visible[u"IEBrowserPanePB"_qs]);
        // Closing a pane the slot does not show changes nothing.
        layout.CloseRightPane(u"IEBrowserPanePB"_qs); // not there: nothing
        EXPECT_TRUE(layout.RightPaneShows(u"SchemaGridPB"_qs));
        layout.CloseRightPane(u"SchemaGridPB"_qs);
        EXPECT_EQ(layout.SlotPane(PaneLayout::RightSlot), before);
        // Closing the last command pane restores both the earlier pane and its width; for the
        // closed case, width 0 puts the bar back at 1600 and the centre's right edge at 1599.
        EXPECT_EQ(layout.RightPaneWidth, c.WidthBefore);
        EXPECT_EQ(Host.Geometry[u"RightSizerPB"_qs].x(), 1600 - c.WidthBefore);
        EXPECT_EQ(Host.Geometry[u"NetBrowserPanePB"_qs].right(), 1600 - c.WidthBefore - 1);
        EXPECT_FALSE(Host.Visible[u"SchemaGridPB"_qs]);
    }
}

TEST_F(PaneLayoutTest, TheDiagnosticStripKeepsTheLogoAwayThroughResizes)
{
    StartUp(1600, 1000);
    // ShowDiagnostics stores the width in DiagnosticsWidth and applies the logo rule at once.
    Layout.ShowDiagnostics(362); // 1470 + 362 > 1600
    EXPECT_TRUE(Layout.LogoHidden);
    EXPECT_FALSE(Host.Visible[u"QuarvelinLogoBluePB"_qs]);
    // 1470 + 362 = 1832 is still more than 1700, so the logo stays hidden.
    Layout.FormResize(1700, 1000, Layout.DiagnosticsWidth);
    EXPECT_TRUE(Layout.LogoHidden);
    Layout.ShowDiagnostics(0);
    EXPECT_FALSE(Layout.LogoHidden);
    EXPECT_TRUE(Host.Visible[u"QuarvelinLogoBluePB"_qs]);
    Layout.FormResize(1900, 1000, 0);
    Layout.ShowDiagnostics(362);
    // At 1900, 1832 fits, so the logo stays visible when the strip comes back.
    EXPECT_FALSE(Layout.LogoHidden);
}
