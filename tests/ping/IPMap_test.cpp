/*
 * Tests the 8-row, 32-column host map of one /24 group, where cell n (1..256) stands for host n
 * and cells 255 and 256 have no host. RefreshIPMap colours every cell from the network browser's
 * Presence values, the group's running StealthCheck targets taken from the task grid, and whether
 * the group has a scan-group row. Paint, mark and grey calls change single cells or open ones, and
 * any host number outside 1..256 leaves the map untouched. Whole-map passes are expected to emit
 * one Repainted and no CellChanged.
 */
#include "browser/NetBrowser.h"
#include "ping/IPMap.h"

#include "browser/NetBrowserColumns.h"
#include "engine/EngineTables.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/grid/Grid.h"
#include "support/SignalLog.h"

#include <gtest/gtest.h>

#include <QObject>

#include <tuple>
#include <type_traits>
#include <vector>

#include <vector>

namespace {

const QString Prefix = QStringLiteral("10.0.0.");
const QString OtherPrefix = QStringLiteral("10.0.1.");

// An out-of-range host gives an invalid QColor, which matches none of the map's colours, so such a
// case fails instead of reading another cell.
QColor CellOfHost(const CellGrid& map, int host)
{
    const auto place = CellGrids::CellOfIndex(host, IPMap::Rows, IPMap::Columns);
    return place ? map.CellColour(place->Row, place->Column) : QColor();
}

QString MarkOfHost(const CellGrid& map, int host)
{
    const auto place = CellGrids::CellOfIndex(host, IPMap::Rows, IPMap::Columns);
    return place ? map.CellMark(place->Row, place->Column) : QString();
}

// The network browser's device rows, the running tasks and the scan groups, as small as the map
// needs them.
class IPMapTest : public ::testing::Test {
protected:
    // The browser needs the Presence column that AddDevice writes, and the map is sized Columns by
    // Rows with every cell starting as StatusCellGrids::EmptyCell.
    void SetUp() override
    {
        Browser.AddCol(NetBrowserColumns::Key::Presence);
        EngineTables::InitTWGrid(TWGrid, false);
        EngineTables::InitScanGroupQGrid(ScanGroupQGrid);
        CellGrids::InitCellGrid(Map, IPMap::Columns, IPMap::Rows, 9, StatusCellGrids::EmptyCell);
    }

    void AddDevice(const QString& prefix, int host, const Value& nbOn)
    {
        const QString key = QLatin1Char('*') + prefix + QString::number(host);
        Browser.AddRow(key);
        if (!nbOn.IsEmpty())
            Browser.SetCellValue(key, NetBrowserColumns::Key::Presence, nbOn);
    }

    // Each call appends one task row to the queue given, then sets its group and target cells.
    void AddRunningTask(const QString& queue, const QString& group, const QString& target)
    {
        const int row = TWGrid.AddRow(QString(), queue);
        TWGrid.SetCellValue(row, EngineTables::TWCase, Value(group));
        TWGrid.SetCellValue(row, EngineTables::TWTarget, Value(target));
    }

    // The group counts as scanning when ScanGroupQGrid has a row for Prefix; a RowIndex of 0
    // counts as no row.
    void Refresh()
    {
        IPMap::RefreshIPMap(Map, Prefix, BrowserRows, EngineTables::RunningTargets(TWGrid, Prefix, EngineTables::StealthCheck),
                            ScanGroupQGrid.RowIndex(Prefix) > 0);
    }

    NetBrowser BrowserRows;
    // Browser is a reference into BrowserRows's view model, so it must be declared after
    // BrowserRows: members are initialised in declaration order.
    Grid& Browser = BrowserRows.ViewModel();
    Grid TWGrid;
    Grid ScanGroupQGrid;
    CellGrid Map{QStringLiteral("MiniIPGrid")};
};

// Presence values "1", "2" and the number 1 give Hidden; true gives Online; false gives Offline.
// Empty, unwritten, 3 and 4 give LiveScan. A running StealthCheck of this group wins over any
// presence value, even without a device row. Every other cell is Open while scanning and Unset
// when idle, so only these fall back to the scanning state.
TEST_F(IPMapTest, ARepaintColoursEachHostByItsDeviceRowAndRunningChecks)
{
    struct Case {
        const char* Name;
        int Host;
        QColor WhileScanning; // the group has a counter row
        QColor WhenIdle;      // it has none
    };
    AddDevice(Prefix, 1, Value(u"1"));
    AddDevice(Prefix, 2, Value(u"2"));
    AddDevice(Prefix, 3, Value(true));
    AddDevice(Prefix, 4, Value(false));
    AddDevice(Prefix, 5, Value(u""));
    AddDevice(Prefix, 6, Value());
    AddDevice(Prefix, 7, Value(std::int16_t{3}));
    AddDevice(Prefix, 8, Value(std::int16_t{4}));
    AddDevice(Prefix, 9, Value(std::int32_t{1}));
    AddDevice(Prefix, 10, Value(true));
    AddDevice(Prefix, 254, Value(false));
    AddDevice(OtherPrefix, 11, Value(true));
    AddRunningTask(EngineTables::StealthCheck, Prefix, Prefix + QStringLiteral("10"));
    AddRunningTask(EngineTables::StealthCheck, Prefix, Prefix + QStringLiteral("12"));
    AddRunningTask(EngineTables::LiveScans, Prefix, Prefix + QStringLiteral("13"));
    AddRunningTask(EngineTables::StealthCheck, OtherPrefix, OtherPrefix + QStringLiteral("14"));

    const Case cases[] = {
        {"presence check found it", 1, IPMap::Hidden, IPMap::Hidden},
        {"presence check, no TTL", 2, IPMap::Hidden, IPMap::Hidden},
        {"online", 3, IPMap::Online, IPMap::Online},
        {"offline", 4, IPMap::Offline, IPMap::Offline},
        {"being probed", 5, IPMap::LiveScan, IPMap::LiveScan},
        {"never written is not offline", 6, IPMap::LiveScan, IPMap::LiveScan},
        {"aborted", 7, IPMap::LiveScan, IPMap::LiveScan},
        {"phantom", 8, IPMap::LiveScan, IPMap::LiveScan},
        {"the number 1 reads as \"1\"", 9, IPMap::Hidden, IPMap::Hidden},
        {"a running presence check wins over online", 10, IPMap::DiscoverScan, IPMap::DiscoverScan},
        {"last host", 254, IPMap::Offline, IPMap::Offline},
        {"a device of another group", 11, IPMap::Open, IPMap::Unset},
        {"a presence check without device row", 12, IPMap::DiscoverScan, IPMap::DiscoverScan},
        {"a live scan is not a presence check", 13, IPMap::Open, IPMap::Unset},
        {"a presence check of another group", 14, IPMap::Open, IPMap::Unset},
        {"no row, no task", 100, IPMap::Open, IPMap::Unset},
        {"unused cell 255", 255, IPMap::Open, IPMap::Unset},
        {"unused cell 256", 256, IPMap::Open, IPMap::Unset},
    };

    // The same cases are checked twice: with the group's scan-group row, then after removing it.
    ScanGroupQGrid.AddRow(Prefix);
    Refresh();
    for (const Case& c : cases)
        EXPECT_EQ(CellOfHost(Map, c.Host), c.WhileScanning) << c.Name << " (scanning)";

    ScanGroupQGrid.RemoveRow(Prefix);
    Refresh();
    for (const Case& c : cases)
        EXPECT_EQ(CellOfHost(Map, c.Host), c.WhenIdle) << c.Name << " (idle)";
}

// A device of another group does not colour this map, so an idle group leaves all 256 cells Unset,
// including 255 and 256.
TEST_F(IPMapTest, AnIdleGroupWithoutDevicesIsGreyInEveryCell)
{
    AddDevice(OtherPrefix, 3, Value(true));
    Refresh();
    for (int host = 1; host <= 256; ++host)
        EXPECT_EQ(CellOfHost(Map, host), IPMap::Unset) << host;
}

// Refresh must reset the painted colour and both marks without a single CellChanged signal, redraw
// exactly once, and caption the map with the prefix plus "x".
TEST_F(IPMapTest, ARepaintDropsOldCellsAndMarksAndShowsThePrefix)
{
    ScanGroupQGrid.AddRow(Prefix);
    IPMap::PaintIPMapHost(Map, 40, IPMap::Phantom);
    IPMap::MarkIPMapHost(Map, 40, true);
    IPMap::MarkIPMapHost(Map, 41, true);
    SignalLog cells(&Map, &CellGrid::CellChanged);
    SignalLog repaints(&Map, &CellGrid::Repainted);

    Refresh();

    EXPECT_EQ(CellOfHost(Map, 40), IPMap::Open);
    EXPECT_EQ(MarkOfHost(Map, 40), QString());
    EXPECT_EQ(MarkOfHost(Map, 41), QString());
    EXPECT_EQ(Map.Caption(), QStringLiteral("10.0.0.x"));
    EXPECT_EQ(cells.count(), 0);
    EXPECT_EQ(repaints.count(), 1) << "the whole map redraws once";
}

// RunningTargets keeps only rows of the given group and queue, in task-grid order (7 before 2). A
// queue with no rows, or one unknown to the grid, gives an empty list.
TEST_F(IPMapTest, RunningTargetsListOneGroupsTasksOfOneQueueInOrder)
{
    AddRunningTask(EngineTables::StealthCheck, Prefix, Prefix + QStringLiteral("7"));
    AddRunningTask(EngineTables::StealthCheck, OtherPrefix, OtherPrefix + QStringLiteral("8"));
    AddRunningTask(EngineTables::StealthCheck, Prefix, Prefix + QStringLiteral("2"));
    AddRunningTask(EngineTables::LiveScans, Prefix, Prefix + QStringLiteral("9"));

    EXPECT_EQ(EngineTables::RunningTargets(TWGrid, Prefix, EngineTables::StealthCheck),
              (QStringList{Prefix + QStringLiteral("7"), Prefix + QStringLiteral("2")}));
    EXPECT_EQ(EngineTables::RunningTargets(TWGrid, Prefix, EngineTables::LiveScans), (QStringList{Prefix + QStringLiteral("9")}));
    EXPECT_TRUE(EngineTables::RunningTargets(TWGrid, Prefix, EngineTables::HighPri).isEmpty());
    EXPECT_TRUE(EngineTables::RunningTargets(TWGrid, Prefix, QStringLiteral("NoSuchQueue")).isEmpty());
}

// Only cells exactly Open turn Unset and lose their mark; a colour one shade off Open counts as
// taken and keeps both. The whole pass emits one Repainted.
TEST_F(IPMapTest, GreyingTouchesOnlyCellsStillOpen)
{
    struct Case {
        const char* Name;
        int Host;
        QColor Before;
        QColor After;
        bool MarkKept;
    };
    const Case cases[] = {
        {"open", 1, IPMap::Open, IPMap::Unset, false},
        {"online", 2, IPMap::Online, IPMap::Online, true},
        {"a shade off open", 3, QColor(50, 64, 81), QColor(50, 64, 81), true},
        {"being probed", 4, IPMap::LiveScan, IPMap::LiveScan, true},
        {"unused cell", 256, IPMap::Open, IPMap::Unset, false},
    };
    for (const Case& c : cases) {
        IPMap::PaintIPMapHost(Map, c.Host, c.Before);
        IPMap::MarkIPMapHost(Map, c.Host, true);
    }
    SignalLog repaints(&Map, &CellGrid::Repainted);

    IPMap::GreyUnsetIPMapCells(Map);

    EXPECT_EQ(repaints.count(), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(CellOfHost(Map, c.Host), c.After) << c.Name;
        EXPECT_EQ(MarkOfHost(Map, c.Host), c.MarkKept ? IPMap::ProbeMarkKey : QString()) << c.Name;
    }
}

// Host n sits at row (n-1)/32+1 and column (n-1)%32+1, e.g. 254 gives row 8, column 30. A mark
// never changes the cell's colour.
TEST_F(IPMapTest, AProbedHostIsMarkedAndUnmarkedOnItsOwnCell)
{
    struct Case {
        int Host;
        int Row;
        int Column;
    };
    const Case cases[] = {{1, 1, 1}, {32, 1, 32}, {33, 2, 1}, {254, 8, 30}};
    for (const Case& c : cases) {
        ASSERT_TRUE(IPMap::MarkIPMapHost(Map, c.Host, true)) << c.Host;
        EXPECT_EQ(Map.CellMark(c.Row, c.Column), IPMap::ProbeMarkKey) << c.Host;
        EXPECT_EQ(Map.CellColour(c.Row, c.Column), IPMap::Open) << "a mark leaves the colour";
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(IPMap::MarkIPMapHost(Map, c.Host, false)) << c.Host;
        EXPECT_EQ(Map.CellMark(c.Row, c.Column), QString()) << c.Host;
    }
}

// The snapshot holds every cell's colour and mark, including host 33's mark, so any stray write
// from an out-of-range call would show. Each call must also return false.
TEST_F(IPMapTest, HostNumbersOutsideTheMapAreIgnored)
{
    IPMap::MarkIPMapHost(Map, 33, true);
    std::vector<std::pair<QColor, QString>> before;
    for (int r = 1; r <= IPMap::Rows; ++r)
        for (int c = 1; c <= IPMap::Columns; ++c)
            before.emplace_back(Map.CellColour(r, c), Map.CellMark(r, c));

    for (int host : {0, -1, -33, 257, 300, 289}) {
        EXPECT_FALSE(IPMap::MarkIPMapHost(Map, host, true)) << host;
        EXPECT_FALSE(IPMap::MarkIPMapHost(Map, host, false)) << host;
        EXPECT_FALSE(IPMap::PaintIPMapHost(Map, host, IPMap::Online)) << host;
    }

    std::vector<std::pair<QColor, QString>> after;
    for (int r = 1; r <= IPMap::Rows; ++r)
        for (int c = 1; c <= IPMap::Columns; ++c)
            after.emplace_back(Map.CellColour(r, c), Map.CellMark(r, c));
    EXPECT_EQ(after, before);
}

// HostAt inverts CellOfIndex for all 256 cells, and a row or column outside the map gives host 0.
TEST(IPMap, EveryCellStandsForItsHost)
{
    for (int host = 1; host <= 256; ++host) {
        const auto place = CellGrids::CellOfIndex(host, IPMap::Rows, IPMap::Columns);
        ASSERT_TRUE(place);
        EXPECT_EQ(IPMap::HostAt(place->Row, place->Column), host);
    }
    EXPECT_EQ(IPMap::HostAt(0, 1), 0);
    EXPECT_EQ(IPMap::HostAt(9, 1), 0);
    EXPECT_EQ(IPMap::HostAt(1, 33), 0);
}

} // namespace
