#include "browser/NetBrowserSort.h"

#include "browser/AddressPipes.h"
#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridObserver.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Records the redraw lock count and the sort flag each time rows are reordered.
class BatchObserver : public GridObserver {
public:
    explicit BatchObserver(const bool& sortInProgress) : SortFlag(sortInProgress) {}
    void RowsAboutToBeReordered() override { Reorders.push_back({LockCount, SortFlag}); }
    void UpdateCountChanged(int count) override
    {
        LockCount = count;
        Counts.push_back(count);
    }
    struct Reorder {
        int Lock;
        bool Flag;
    };
    const bool& SortFlag;
    int LockCount = 0;
    std::vector<int> Counts;
    std::vector<Reorder> Reorders;
};

class NetBrowserSortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPlainPictures(Pipes, {"Blank17", "PipeElbowTop", "PipeElbowBot", "PipeStraight", "HTTP9x17", "1-LonelyIP",
                                 "3-LonelyIP", "6-LonelyIP", "5-LonelyIP", "7-LonelyIP"});
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {{}, GridImagesOf(Pipes), {}});
        NetBrowserSort::InstallCustomSort(Browser);
    }
    // A group row with device rows in the order given; each device is named by its last octet.
    void AddGroup(const QString& prefix, const std::vector<int>& octets)
    {
        Browser.AddRow(prefix);
        for (int octet : octets) {
            const QString ip = prefix + QString::number(octet);
            Browser.AddRow(u'*' + ip, prefix);
            Browser.SetCellValue(u'*' + ip, u"NBIP"_qs, Value(ip));
        }
    }
    // Every row key from top to bottom.
    QStringList Order() const
    {
        QStringList keys;
        for (int row = 1; row <= Browser.RowCount(); ++row)
            keys << Browser.RowKey(row);
        return keys;
    }
    // The icon keys of the `NBIP` cells of a group's devices, top to bottom.
    QStringList IconsOf(const QString& group) const
    {
        QStringList keys;
        const int r = Browser.RowIndex(group);
        for (int i = 1; i <= Browser.RowChildCount(r); ++i)
            keys << Pipes.Key(Browser.CellIcon(Browser.RowChild(r, i), u"NBIP"_qs));
        return keys;
    }
    bool Click(const QString& col) { return NetBrowserSort::ColHeaderClick(Browser, Browser.ColIndex(col), Sorting); }

    KeyedImageList Pipes{QSize(9, 17)};
    Grid Browser;
    bool Sorting = false;
};

TEST_F(NetBrowserSortTest, HeaderClicksToggleTheOrderAndMoveTheMark)
{
    AddGroup(u"10.0.0."_qs, {2, 3, 1});
    for (const auto& [octet, ms] : {std::pair{1, 30}, std::pair{2, 10}, std::pair{3, 20}})
        Browser.SetCellValue(u"*10.0.0."_qs + QString::number(octet), u"NBPingMS"_qs, Value(std::int32_t(ms)));

    struct Step {
        const char* Col;
        GridSortOrder Order;
        int SortKey;
        QStringList Devices;
    };
    const Step steps[] = {
        {"NBPingMS", GridSortOrder::Ascending, 1, {"*10.0.0.2", "*10.0.0.3", "*10.0.0.1"}},
        {"NBPingMS", GridSortOrder::Descending, 2, {"*10.0.0.1", "*10.0.0.3", "*10.0.0.2"}},
        {"NBPingMS", GridSortOrder::Ascending, 1, {"*10.0.0.2", "*10.0.0.3", "*10.0.0.1"}},
        {"NBIP", GridSortOrder::Ascending, 1, {"*10.0.0.1", "*10.0.0.2", "*10.0.0.3"}},
    };
    QString previous;
    for (const Step& s : steps) {
        const QString col = QString::fromLatin1(s.Col);
        SCOPED_TRACE(s.Col);
        ASSERT_TRUE(Click(col));
        EXPECT_EQ(Browser.ColSortOrder(col), s.Order);
        EXPECT_EQ(Browser.ColSortKey(col), s.SortKey);
        EXPECT_EQ(Browser.SortObjectCount(), 1);
        EXPECT_EQ(Browser.SortObjectCol(1), Browser.ColIndex(col));
        EXPECT_EQ(Order().mid(1), s.Devices);
        if (!previous.isEmpty() && previous != col) {
            EXPECT_EQ(Browser.ColSortKey(previous), 0);
        }
        previous = col;
    }
    EXPECT_FALSE(Sorting);
}

TEST_F(NetBrowserSortTest, SortingByAddressMovesOnlyTheDevicesWithinEachGroup)
{
    AddGroup(u"10.0.1."_qs, {100, 9, 10});
    AddGroup(u"10.0.0."_qs, {20, 3});
    Browser.AddRow(u"192.168.5."_qs); // a group without devices
    AddGroup(u"10.0.2."_qs, {7});

    ASSERT_TRUE(Click(u"NBIP"_qs));
    EXPECT_EQ(Order(), QStringList({"10.0.1.", "*10.0.1.9", "*10.0.1.10", "*10.0.1.100", "10.0.0.", "*10.0.0.3",
                                    "*10.0.0.20", "192.168.5.", "10.0.2.", "*10.0.2.7"}));
    ASSERT_TRUE(Click(u"NBIP"_qs));
    EXPECT_EQ(Order(), QStringList({"10.0.1.", "*10.0.1.100", "*10.0.1.10", "*10.0.1.9", "10.0.0.", "*10.0.0.20",
                                    "*10.0.0.3", "192.168.5.", "10.0.2.", "*10.0.2.7"}));
}

TEST_F(NetBrowserSortTest, SortingByDifficultyPutsUnknownValuesFirst)
{
    const std::vector<int> octets{1, 2, 3, 4, 5, 6, 7, 8};
    AddGroup(u"10.0.0."_qs, octets);
    const char* ease[] = {"Extreme", "High", "", "Low", "low", "Very High", "Medium", nullptr};
    for (std::size_t i = 0; i < octets.size(); ++i) {
        const QString key = u"*10.0.0."_qs + QString::number(octets[i]);
        if (ease[i]) // the last device never had the cell written
            Browser.SetCellValue(key, u"NBScanEase"_qs, Value(QString::fromLatin1(ease[i])));
    }

    ASSERT_TRUE(Click(u"NBScanEase"_qs));
    // Rank 0 for the empty, the unknown ("low": the ranks are case-sensitive) and the unwritten
    // value, in their previous order: the sort is stable.
    EXPECT_EQ(Order().mid(1), QStringList({"*10.0.0.3", "*10.0.0.5", "*10.0.0.8", "*10.0.0.4", "*10.0.0.7",
                                           "*10.0.0.2", "*10.0.0.6", "*10.0.0.1"}));
}

TEST_F(NetBrowserSortTest, PipesFollowEachSort)
{
    AddGroup(u"10.0.0."_qs, {21, 3, 7, 1, 20, 2});
    AddGroup(u"10.0.1."_qs, {5, 6});
    const QList<int> byPingTime{7, 1, 2, 21, 20, 3};
    for (int octet : byPingTime)
        Browser.SetCellValue(u"*10.0.0."_qs + QString::number(octet), u"NBPingMS"_qs,
                             Value(std::int32_t(byPingTime.indexOf(octet))));

    ASSERT_TRUE(Click(u"NBIP"_qs));
    EXPECT_EQ(IconsOf(u"10.0.0."_qs), QStringList({"PipeElbowTop", "PipeStraight", "PipeElbowBot", "5-LonelyIP",
                                                   "PipeElbowTop", "PipeElbowBot"}));
    EXPECT_EQ(IconsOf(u"10.0.1."_qs), QStringList({"PipeElbowTop", "PipeElbowBot"}));

    // .21 .20 .7 .3 .2 .1: a run opens with its first row on screen; .7 keeps its gap of 15.
    ASSERT_TRUE(Click(u"NBIP"_qs));
    EXPECT_EQ(IconsOf(u"10.0.0."_qs), QStringList({"PipeElbowTop", "PipeElbowBot", "5-LonelyIP", "PipeElbowTop",
                                                   "PipeStraight", "PipeElbowBot"}));

    // Not sorted by address: rows that happen to stand next to a neighbour one address away are
    // still joined; every other row is blank.
    ASSERT_TRUE(Click(u"NBPingMS"_qs));
    EXPECT_EQ(Order().mid(1, 6), QStringList({"*10.0.0.7", "*10.0.0.1", "*10.0.0.2", "*10.0.0.21", "*10.0.0.20",
                                              "*10.0.0.3"}));
    EXPECT_EQ(IconsOf(u"10.0.0."_qs), QStringList({"Blank17", "PipeElbowTop", "PipeElbowBot", "PipeElbowTop",
                                                   "PipeElbowBot", "Blank17"}));
}

TEST_F(NetBrowserSortTest, TheWholeSortIsOneRedrawBatchWithTheFlagSet)
{
    AddGroup(u"10.0.0."_qs, {3, 1, 2});
    AddGroup(u"10.0.1."_qs, {9, 8});
    BatchObserver observer(Sorting);
    Browser.AddObserver(&observer);
    const int held = Browser.BeginUpdateCount(); // the set-up keeps its own suspension

    ASSERT_TRUE(Click(u"NBIP"_qs));
    Browser.RemoveObserver(&observer);

    ASSERT_EQ(observer.Reorders.size(), 2u); // one per group with devices
    for (const auto& r : observer.Reorders) {
        EXPECT_EQ(r.Lock, held + 1);
        EXPECT_TRUE(r.Flag);
    }
    EXPECT_EQ(observer.Counts, std::vector<int>({held + 1, held}));
    EXPECT_EQ(Browser.BeginUpdateCount(), held);
}

TEST_F(NetBrowserSortTest, AClickOnNoColumnChangesNothing)
{
    AddGroup(u"10.0.0."_qs, {2, 1});
    const QStringList before = Order();
    EXPECT_FALSE(NetBrowserSort::ColHeaderClick(Browser, 0, Sorting));
    EXPECT_FALSE(NetBrowserSort::ColHeaderClick(Browser, Browser.ColCount() + 1, Sorting));
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(Browser.SortObjectCol(1), Browser.ColIndex(u"NBIP"_qs));
}

TEST_F(NetBrowserSortTest, IPPipesOfOneGroup)
{
    AddGroup(u"10.0.0."_qs, {1, 2, 9});
    AddGroup(u"10.0.1."_qs, {5});
    const QString single = u"*10.0.1.5"_qs;
    Browser.SetCellIcon(single, u"NBIP"_qs, u"HTTP9x17"_qs);
    Browser.SetCellExtraIconList(u"*10.0.0.9"_qs, u"NBIP"_qs, NetBrowserColumns::IconList9x17);
    Browser.SetCellExtraIcon(u"*10.0.0.9"_qs, u"NBIP"_qs, u"HTTP9x17"_qs);
    BatchObserver observer(Sorting);
    Browser.AddObserver(&observer);
    const int held = Browser.BeginUpdateCount();

    // The default sort is by address, ascending: lonely icons show their gap.
    NetBrowserSort::SortState state = NetBrowserSort::IPPipes(Browser, u"10.0.0."_qs, true);
    EXPECT_TRUE(state.SortedAscending);
    EXPECT_TRUE(state.SortedByIP);
    EXPECT_EQ(IconsOf(u"10.0.0."_qs), QStringList({"PipeElbowTop", "PipeElbowBot", "6-LonelyIP"}));
    EXPECT_EQ(Browser.CellExtraIcon(u"*10.0.0.9"_qs, u"NBIP"_qs), Pipes.Position(u"HTTP9x17"_qs));
    EXPECT_EQ(observer.Counts, std::vector<int>({held + 1, held}));

    // A single device keeps its icon, and no lock is taken for it.
    observer.Counts.clear();
    NetBrowserSort::IPPipes(Browser, u"10.0.1."_qs, true);
    EXPECT_EQ(IconsOf(u"10.0.1."_qs), QStringList({"HTTP9x17"}));
    EXPECT_TRUE(observer.Counts.empty());

    // An unknown group changes nothing but still takes and releases the lock it was asked for.
    NetBrowserSort::IPPipes(Browser, u"172.16.0."_qs, true);
    EXPECT_EQ(observer.Counts, std::vector<int>({held + 1, held}));
    observer.Counts.clear();
    NetBrowserSort::IPPipes(Browser, u"10.0.0."_qs, false);
    EXPECT_TRUE(observer.Counts.empty());
    Browser.RemoveObserver(&observer);

    // Sorted by another column, descending: reported as such, and the lonely row turns blank.
    ASSERT_TRUE(Click(u"NBPingMS"_qs));
    ASSERT_TRUE(Click(u"NBPingMS"_qs));
    state = NetBrowserSort::IPPipes(Browser, u"10.0.0."_qs, false);
    EXPECT_FALSE(state.SortedAscending);
    EXPECT_FALSE(state.SortedByIP);
    EXPECT_EQ(IconsOf(u"10.0.0."_qs), QStringList({"PipeElbowTop", "PipeElbowBot", "Blank17"}));
}

} // namespace

// A device found while the group is sorted lands among rows whose pipes are drawn already: only
// the rows whose icon changes are written and redrawn, never the whole group on every record.
TEST_F(NetBrowserSortTest, ARowJoiningASortedGroupRedrawsOnlyThePipesThatChange)
{
    struct Case {
        int Added;
        std::set<int> Redrawn; // octets of the rows whose icon changes
    };
    const Case cases[] = {
        {11, {10, 11}},     // extends the run .1-.10: its last row turns straight
        {25, {25}},         // between two lonely rows, whose gaps shrink but keep their shade
        {29, {29, 30}},     // next to a lonely row, which opens a pair
        {200, {40, 200}},   // a new last row, far from the rest
        {41, {40, 41}},     // joins the last row into a pair
    };
    const QString group = u"10.0.0."_qs;
    for (const Case& c : cases) {
        Browser.Clear();
        AddGroup(group, {40, 30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
        Browser.SortRowChildNodes(group);
        NetBrowserSort::IPPipes(Browser, group, true);
        struct Changes : GridObserver {
            void RowChanged(const GridRowData* row) override { Rows.insert(row); }
            std::set<const GridRowData*> Rows;
        } changes;
        Browser.AddObserver(&changes);
        const QString key = u"*"_qs + group + QString::number(c.Added);
        Browser.AddRow(key, group);
        Browser.SetCellValue(key, u"NBIP"_qs, Value(group + QString::number(c.Added)));
        changes.Rows.clear(); // the new row's own cells

        Browser.SortRowChildNodes(group);
        NetBrowserSort::IPPipes(Browser, group, true);
        Browser.RemoveObserver(&changes);

        std::set<int> redrawn;
        for (int row = 1; row <= Browser.RowCount(); ++row)
            if (changes.Rows.count(Browser.RowHandle(row)))
                redrawn.insert(Browser.CellText(row, u"NBIP"_qs)->section(u'.', 3).toInt());
        EXPECT_EQ(redrawn, c.Redrawn) << c.Added;
        // The icons are those a full redraw of the group gives.
        QStringList addresses;
        const int r = Browser.RowIndex(group);
        for (int i = 1; i <= Browser.RowChildCount(r); ++i)
            addresses << *Browser.CellText(Browser.RowChild(r, i), u"NBIP"_qs);
        const std::vector<QString> full = AddressPipes::IPPipes(addresses, true);
        EXPECT_EQ(IconsOf(group), QStringList(full.begin(), full.end())) << c.Added;
    }
}
