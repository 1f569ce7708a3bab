#include "app/SweepPanelsView.h"
#include "ping/FlashDisplay.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "ping/SweepLegend.h"
#include "ping/SweepPanel.h"
#include "platform/cellgrid/view/CellGridView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

void Press(CellGridView& view, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}

void MoveTo(CellGridView& view, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
}

// The panels over the start-up layout of the four matrices, with the map's host presses recorded.
struct Panels {
    Panels()
    {
        Cells.LayOutAtStartUp();
        Cells.LayOutPingNewScanGrid();
    }
    QLabel& Label(const char* name) const { return *View.findChild<QLabel*>(QString::fromLatin1(name)); }
    QWidget& Lamp(int index) const { return *View.findChild<QWidget*>(QStringLiteral("LiveIPsInd%1").arg(index)); }

    StatusCellGrids Cells;
    SweepPanel Progress;
    FlashDisplay Flashes;
    std::vector<int> HostsPressed;
    SweepPanelsView View{Cells, Progress, Flashes, nullptr, [this](int host) { HostsPressed.push_back(host); }};
};

} // namespace

TEST(SweepPanelsView, APressOnTheIPMapReportsItsHostAndShowsItsAddress)
{
    struct Case {
        int Row, Column;
        int Host; // 0: nothing reported
        const char* Line;
    };
    const Case cases[] = {
        {1, 5, 5, "IP 192.168.1.5"},
        {2, 1, 33, "IP 192.168.1.33"},
        {8, 30, 254, "IP 192.168.1.254"},
        {8, 32, 256, ""}, // the last two cells stand for no address
    };
    Panels p;
    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(QStringLiteral("192.168.1.")));
    EXPECT_EQ(p.Label("StatGridLegLB15").text(), u"192.168.1.x");
    CellGridView& map = p.View.IPMapView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host);
        p.HostsPressed.clear();
        Press(map, map.CellRect(c.Row, c.Column).center());
        EXPECT_EQ(p.HostsPressed, std::vector<int>{c.Host});
        EXPECT_EQ(p.Label("StatGridLegLB16").text(), QString::fromLatin1(c.Line));
        EXPECT_EQ(map.SelectedRow(), c.Row);
        EXPECT_EQ(map.SelectedColumn(), c.Column);
    }

    // The pointer shows each host it passes; off the map the pressed host's line comes back.
    Press(map, map.CellRect(1, 5).center());
    MoveTo(map, map.CellRect(1, 9).center());
    EXPECT_EQ(p.Label("StatGridLegLB16").text(), u"IP 192.168.1.9");
    MoveTo(map, map.rect().bottomRight() + QPoint(5, 5));
    EXPECT_EQ(p.Label("StatGridLegLB16").text(), u"IP 192.168.1.5");

    // A press on a line between cells reports nothing.
    p.HostsPressed.clear();
    Press(map, map.CellRect(1, 5).topLeft() - QPoint(1, 0));
    EXPECT_TRUE(p.HostsPressed.empty());
}

// A selection belongs to its network: while the map shows another one (a later scan moved it on),
// no cell is marked and the host line names no host; back on its network, both return. A row picked
// in the browser selects its host before the map turns to its network.
TEST(SweepPanelsView, TheSelectionIsMarkedOnlyOnTheMapOfItsOwnNetwork)
{
    Panels p;
    CellGridView& map = p.View.IPMapView();
    QLabel& line = p.Label("StatGridLegLB16");
    const QString first = QStringLiteral("198.51.100.");
    const QString second = QStringLiteral("203.0.113.");
    const auto selected = [&] { return std::pair{map.SelectedRow(), map.SelectedColumn()}; };

    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(first));
    p.View.SelectHost(first, 1);
    p.View.ShowHostLine(QStringLiteral("IP 198.51.100.1"));
    EXPECT_EQ(selected(), std::pair(1, 1));
    EXPECT_EQ(line.text(), u"IP 198.51.100.1");

    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(second));
    EXPECT_EQ(selected(), std::pair(0, 0)) << "marked on the map of another network";
    EXPECT_EQ(line.text(), u"IP Address");
    MoveTo(map, map.CellRect(1, 3).center());
    EXPECT_EQ(line.text(), u"IP 203.0.113.3");
    MoveTo(map, map.rect().bottomRight() + QPoint(5, 5));
    EXPECT_EQ(line.text(), u"IP Address");

    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(first));
    EXPECT_EQ(selected(), std::pair(1, 1));
    EXPECT_EQ(line.text(), u"IP 198.51.100.1");

    // A row of the other network: its host is selected first, the map follows.
    p.View.SelectHost(second, 40);
    p.View.ShowHostLine(QStringLiteral("IP 203.0.113.40"));
    EXPECT_EQ(selected(), std::pair(0, 0));
    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(second));
    EXPECT_EQ(selected(), std::pair(2, 8));
    EXPECT_EQ(line.text(), u"IP 203.0.113.40");

    // A press selects on the network the map shows.
    Press(map, map.CellRect(1, 9).center());
    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(first));
    EXPECT_EQ(selected(), std::pair(0, 0));
    p.Cells.MiniIPGrid.SetCaption(IPMap::Caption(second));
    EXPECT_EQ(selected(), std::pair(1, 9));
    EXPECT_EQ(line.text(), u"IP 203.0.113.9");
}

TEST(SweepPanelsView, ShowsWhatTheSweepModelsSay)
{
    Panels p;
    QLabel& pass = p.Label("PingPassLB");
    EXPECT_EQ(pass.text(), SweepPanel::ReadyCaption);
    EXPECT_FALSE(pass.autoFillBackground()) << "no band before the first sweep";
    for (int lamp = 4; lamp <= 7; ++lamp)
        EXPECT_TRUE(p.Lamp(lamp).isHidden()) << lamp;

    const QColor passTwo(68, 111, 169);
    p.Progress.SetPass(QStringLiteral(" Pass 2 of 4 - 192.168.1.x"), passTwo);
    p.Progress.ShowPassLamp(2, SweepPanel::PassLampColour);
    EXPECT_EQ(pass.text(), u" Pass 2 of 4 - 192.168.1.x");
    EXPECT_TRUE(pass.autoFillBackground());
    EXPECT_EQ(pass.palette().color(QPalette::Window), passTwo);
    EXPECT_FALSE(p.Lamp(5).isHidden());
    EXPECT_TRUE(p.Lamp(6).isHidden());

    const QColor lit(255, 210, 125);
    p.Flashes.LightLamp(FlashDisplay::ReplyLamp, lit);
    p.Progress.LampsChanged();
    EXPECT_EQ(p.Lamp(0).palette().color(QPalette::Window), lit);

    p.Cells.PingScanLegend.Add(SweepLegend::Count::PingReplies);
    const QString replies = QStringLiteral("ScannerSweepCount%1").arg(int(SweepLegend::Count::PingReplies));
    EXPECT_EQ(p.View.findChild<QLabel*>(replies)->text(), u"1 Ping Reply");
}
