#include "engine/ScanGroupTable.h"
#include "engine/EngineTables.h"

#include <gtest/gtest.h>

namespace {

const QString G = QStringLiteral("192.168.1.");
using Count = ScanGroupTable::Count;
using Mark = ScanGroupTable::Mark;

struct Groups {
    ScanGroupTable Table;
    Groups()
    {
        Table.Init();
        Table.Add(G);
    }
    QString Cell(const QString& col) const { return Table.Table().CellText(G, col).value_or(QStringLiteral("<none>")); }
};

} // namespace

// The rules count in integers; the table shows them, and a cell written by anyone else (a view,
// an old habit) changes no count.
TEST(ScanGroupTable, CellsShowTheHeldCountsAndAreNeverReadBack)
{
    Groups g;
    EXPECT_FALSE(g.Table.Written(G, Count::ScansQueued)) << "nothing queued yet";
    EXPECT_EQ(g.Cell(EngineTables::SGQScansQueued), QString());
    // Adding the row fills the IP total, 254 hosts for the network, while a count never written
    // shows an empty cell.
    EXPECT_EQ(g.Cell(EngineTables::SGQIPTotal), u"254");

    g.Table.AddTo(G, Count::ScansQueued, 2);
    // A foreign write to the cell; the next AddTo starts from the held 2 rather than this text,
    // giving 1.
    g.Table.Table().SetCellValue(G, EngineTables::SGQScansQueued, Value(QStringLiteral("40 queued")));
    g.Table.AddTo(G, Count::ScansQueued, -1);
    EXPECT_EQ(g.Table.Get(G, Count::ScansQueued), 1);
    EXPECT_EQ(g.Cell(EngineTables::SGQScansQueued), u"1");
    EXPECT_TRUE(g.Table.Written(G, Count::ScansQueued));

    g.Table.Set(G, Count::PingsDone, 254);
    EXPECT_EQ(g.Cell(EngineTables::SGQPingsDone), u"254");
}

TEST(ScanGroupTable, MarksAreUnsetOnOrOff)
{
    Groups g;
    EXPECT_EQ(g.Table.GetMark(G, Mark::PingQueued), std::nullopt);
    g.Table.SetMark(G, Mark::PingQueued, false);
    EXPECT_EQ(g.Table.GetMark(G, Mark::PingQueued), false);
    EXPECT_EQ(g.Cell(EngineTables::SGQPingQueued), u"False");
    // Setting nullopt unsets the mark and empties its cell.
    g.Table.SetMark(G, Mark::PingQueued, std::nullopt);
    EXPECT_EQ(g.Table.GetMark(G, Mark::PingQueued), std::nullopt);
    EXPECT_EQ(g.Cell(EngineTables::SGQPingQueued), QString());
}

TEST(ScanGroupTable, AGroupWithoutItsRowCountsNothing)
{
    Groups g;
    const QString other = QStringLiteral("10.0.0.");
    // AddTo returns false when the group has no row, and nothing is kept.
    EXPECT_FALSE(g.Table.AddTo(other, Count::ScansDone, 1));
    g.Table.SetMark(other, Mark::PingSweeping, true);
    EXPECT_EQ(g.Table.Get(other, Count::ScansDone), 0);
    EXPECT_EQ(g.Table.GetMark(other, Mark::PingSweeping), std::nullopt);

    // A group queued again after its row went starts with fresh counts.
    g.Table.AddTo(G, Count::ScansDone, 3);
    // Removing the row drops its counts with it.
    g.Table.Remove(G);
    EXPECT_EQ(g.Table.Get(G, Count::ScansDone), 0);
    ASSERT_TRUE(g.Table.Add(G));
    EXPECT_FALSE(g.Table.Written(G, Count::ScansDone));
    EXPECT_EQ(g.Table.Size(), 1);
    EXPECT_EQ(g.Table.GroupAt(1), G);
}
