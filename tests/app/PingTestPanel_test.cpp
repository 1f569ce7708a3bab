// The sweep's developer test panel: its host list finds a host's MAC cache row by the address an
// entry starts with, and copies entries it cannot place to the second list.

#include "app/PingTestPanel.h"

#include "ping/PingSweep.h"
#include "ping/StatusCellGrids.h"
#include "support/EngineFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// Reports an empty neighbour table as a successful read, and refuses every delete.
class NoNeighbours final : public NeighbourSource {
public:
    bool Read(std::vector<NeighbourTable::Entry>&) override { return true; }
    bool Delete(const NeighbourTable::Entry&) override { return false; }
};

// Returns an empty vendor for every lookup.
class NoVendors final : public MACVendorSource {
public:
    MACVendor Lookup(const QString&) override { return {}; }
};

TEST(PingTestPanel, AKeyInTheHostListFindsTheHostsMACCacheRowByItsAddress)
{
    EngineRig rig;
    Grid listGrid;
    StatusCellGrids cells;
    NoNeighbours neighbours;
    NoVendors vendors;
    PingSweep sweep({rig.Engine, rig.BrowserRows, listGrid, cells, neighbours, vendors},
                    nullptr, false);
    sweep.InitPingSubsystem(QString(), {});
    Grid& cache = sweep.Tables().MACacheGrid;
    cache.AddRow(u"10.0.0.4"_qs);
    PingTestPanel panel(sweep);
    // The panel starts with 192.168.1. in its range box.
    EXPECT_EQ(panel.IPRangeTB().text(), u"192.168.1."_qs);

    QListWidget& list = panel.PingList1();
    list.addItem(u"10.0.0.4 00-1B-21-00-00-04"_qs);
    list.addItem(u"10.0.0.9 00-1B-21-00-00-09 *"_qs);
    list.setCurrentRow(0);
    panel.PingList1_KeyDown();
    EXPECT_EQ(cache.CurRow(), cache.RowIndex(u"10.0.0.4"_qs));
    EXPECT_EQ(cache.CellBackColor(u"10.0.0.4"_qs, 1), QColor(200, 240, 200));
    EXPECT_EQ(panel.PingList2().count(), 0);

    list.setCurrentRow(1);
    // The entry's address has no cache row, so its whole text, including the trailing "*", is
    // copied to the second list.
    panel.PingList1_KeyDown();
    ASSERT_EQ(panel.PingList2().count(), 1);
    EXPECT_EQ(panel.PingList2().item(0)->text(), u"10.0.0.9 00-1B-21-00-00-09 *"_qs);
}

} // namespace
