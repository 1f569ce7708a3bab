#include "browser/ColumnLayout.h"

#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using namespace ColumnLayout;

namespace {

// What a layout can change: display order and visibility of every column.
struct Layout {
    std::vector<int> ColAtPos;
    std::vector<bool> Visible;
    bool operator==(const Layout&) const = default;
};

Layout Snapshot(const Grid& grid)
{
    Layout l;
    for (int p = 1; p <= grid.ColCount(); ++p)
        l.ColAtPos.push_back(grid.ColFromPos(p));
    for (int c = 1; c <= grid.ColCount(); ++c)
        l.Visible.push_back(grid.ColVisible(c));
    return l;
}

// A browser as start-up leaves it outside developer mode, with the user's order mixed a little.
void MakeBrowser(Grid& grid)
{
    NetBrowserColumns::InitNetBrowserGrid(grid, false);
    NetBrowserColumns::SetDefaultCols(grid, false);
    grid.SetColPos("NBRevDNS", 2);
    grid.SetColPos("NBOn", 5); // hidden, somewhere in the middle
}

// What a string with an unknown key leaves: the entries before that key applied to a browser like
// `original`, then the default set and order.
Layout DefaultsAfter(const Grid& original, const std::vector<std::pair<const char*, int>>& applied)
{
    Grid grid;
    MakeBrowser(grid);
    EXPECT_EQ(Snapshot(grid), Snapshot(original));
    for (const auto& [key, position] : applied)
        grid.SetColPos(key, position);
    NetBrowserColumns::SetDefaultCols(grid, true);
    return Snapshot(grid);
}

QString Layout3(Grid& grid)
{
    for (int c = 1; c <= grid.ColCount(); ++c)
        grid.SetColVisible(c, false);
    for (const char* k : {"NBIP", "MachineNameNB", "NBScanStat"})
        grid.SetColVisible(k, true);
    grid.SetColPos("NBIP", 1);
    QString s;
    return GetColPosFromList(grid, s);
}

} // namespace

TEST(ColumnLayout, WritesShownColumnsInDisplayOrder)
{
    Grid grid;
    NetBrowserColumns::InitNetBrowserGrid(grid, false);
    EXPECT_EQ(Layout3(grid), "NBIP|1*MachineNameNB|2*NBScanStat|3*");

    QString prefix = QStringLiteral("ColLayout ");
    EXPECT_EQ(GetColPosFromList(grid, prefix), "ColLayout NBIP|1*MachineNameNB|2*NBScanStat|3*");
    EXPECT_EQ(prefix, "ColLayout NBIP|1*MachineNameNB|2*NBScanStat|3*");

    for (int c = 1; c <= grid.ColCount(); ++c)
        grid.SetColVisible(c, false);
    QString none;
    EXPECT_EQ(GetColPosFromList(grid, none), "");

    Grid empty;
    QString kept = QStringLiteral("x");
    EXPECT_EQ(GetColPosFromList(empty, kept), "x");
}

TEST(ColumnLayout, AppliedLayoutRestoresOrderAndKeepsVisibility)
{
    Grid saved;
    NetBrowserColumns::InitNetBrowserGrid(saved, false);
    const QString three = Layout3(saved);

    Grid fresh;
    NetBrowserColumns::InitNetBrowserGrid(fresh, false);
    const Layout before = Snapshot(fresh);
    SetColPosFromList(fresh, three);
    EXPECT_EQ(fresh.ColFromPos(1), fresh.ColIndex("NBIP"));
    EXPECT_EQ(fresh.ColFromPos(2), fresh.ColIndex("MachineNameNB"));
    EXPECT_EQ(fresh.ColFromPos(3), fresh.ColIndex("NBScanStat"));
    EXPECT_EQ(Snapshot(fresh).Visible, before.Visible);
    EXPECT_EQ(fresh.ColFromPos(4), fresh.ColIndex("NBDevDispType")); // the rest keep their order
    // Every suspension is released, including the one the set-up held, and the browser is shown.
    EXPECT_EQ(fresh.BeginUpdateCount(), 0);
    EXPECT_TRUE(fresh.Visible());

    // Round trip of a full, shuffled layout.
    Grid user;
    MakeBrowser(user);
    user.SetColPos("NBClock", 1);
    user.SetColPos("NBIP", 30);
    QString written;
    GetColPosFromList(user, written);
    Grid next;
    MakeBrowser(next);
    next.SetColPos("NBUser", 1);
    SetColPosFromList(next, written);
    QString reread;
    EXPECT_EQ(GetColPosFromList(next, reread), written);
}

TEST(ColumnLayout, EntriesThatAreRefusedOrMoveOneColumn)
{
    struct Case {
        const char* Text;
        int ExpectedNBIPPos; // 0: nothing changes
    };
    const Case cases[] = {
        {"", 0},
        {"NBIP|0*", 0},
        {"NBIP|abc*", 0},
        {"NBIP*", 0},
        {"NBIP|88*", 0},
        {"NBIP|-1*", 0},
        {"NBIP|1e300*", 0},
        {"NBIP|99999999999999999999*", 0},
        {"NBIP|&HFFFF*", 0},
        {"NBIP|0.4*", 0},
        {"NBIP|1*", 1},
        {"nbip|1*", 1},
        {"NBIP|87*", 87},
        {"NBIP|2.5*", 2},
        {"NBIP|3.5*", 4},
        {"NBIP|6abc|x*", 6},
        {"NBIP| 7*", 7},
        {"NBIP|8", 8}, // no final "*": the last entry still counts
    };
    for (const Case& c : cases) {
        Grid grid;
        MakeBrowser(grid);
        Layout expected = Snapshot(grid);
        const int nbip = grid.ColIndex("NBIP");
        if (c.ExpectedNBIPPos != 0) {
            Grid reference;
            MakeBrowser(reference);
            reference.SetColPos("NBIP", c.ExpectedNBIPPos);
            expected = Snapshot(reference);
        }
        SetColPosFromList(grid, QString::fromUtf8(c.Text));
        EXPECT_TRUE(Snapshot(grid) == expected) << c.Text;
        if (c.ExpectedNBIPPos != 0) {
            EXPECT_EQ(grid.ColPos(nbip), c.ExpectedNBIPPos) << c.Text;
        }
        EXPECT_EQ(grid.BeginUpdateCount(), 0) << c.Text;
    }
}

TEST(ColumnLayout, UnknownKeyKeepsTheEntriesBeforeItThenRestoresTheDefaults)
{
    // The default order puts its 36 columns first, so what the entries before an unknown key did
    // shows in the order of the columns behind them: NBChassis, NBOn and NBUUID are none of the 36.
    struct Case {
        const char* Text;
        std::vector<std::pair<const char*, int>> Applied;
    };
    const Case cases[] = {
        {"NBChassis|1*NBOn|2*Bogus|3*NBUUID|4*", {{"NBChassis", 1}, {"NBOn", 2}}},
        {"NBChassis|1*NBOn|2*Bogus|3*", {{"NBChassis", 1}, {"NBOn", 2}}},
        {"Bogus|1*NBUUID|2*", {}},
        {"|1*", {}},
        {"*", {}}, // an empty entry names no column
        {"NBUUID|1**NBChassis|2*", {{"NBUUID", 1}}},
        {"NBOn|1*NB IP|2*NBChassis|3*", {{"NBOn", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Grid grid;
        MakeBrowser(grid);
        const Layout expected = DefaultsAfter(grid, c.Applied);
        grid.BeginUpdate();
        SetColPosFromList(grid, QString::fromUtf8(c.Text));
        EXPECT_TRUE(Snapshot(grid) == expected);
        EXPECT_FALSE(grid.ColVisible("NBOn"));
        EXPECT_EQ(grid.BeginUpdateCount(), 0);
    }

    // The entries before the unknown key really moved their columns: without them the tail order
    // differs.
    Grid grid;
    MakeBrowser(grid);
    EXPECT_FALSE(DefaultsAfter(grid, {{"NBChassis", 1}, {"NBOn", 2}}) == DefaultsAfter(grid, {}));
}

TEST(ColumnLayout, RandomDamagedStringsLeaveAConsistentGrid)
{
    const QStringList parts{"NBIP", "nbip", "MachineNameNB", "NBOn", "Bogus", "|", "|", "*", "*", "1", "2",
                            "87", "88", "0", "-", ".", "5", "e9", "&H", " ", "\u00e4"};
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
            text += parts[static_cast<qsizetype>(random() % static_cast<unsigned>(parts.size()))];
        Grid grid;
        MakeBrowser(grid);
        const Layout before = Snapshot(grid);
        const Layout defaults = DefaultsAfter(grid, {});
        SetColPosFromList(grid, text);
        const Layout after = Snapshot(grid);
        // A permutation of all columns, and visibility either untouched or the default set, which
        // also puts the default order first.
        std::vector<int> sorted = after.ColAtPos;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < grid.ColCount(); ++i)
            ASSERT_EQ(sorted[static_cast<size_t>(i)], i + 1) << qPrintable(text);
        const std::size_t defaultCount = NetBrowserColumns::DefaultOrder().size();
        const bool defaultsRestored = after.Visible == defaults.Visible
            && std::equal(defaults.ColAtPos.begin(), defaults.ColAtPos.begin() + defaultCount, after.ColAtPos.begin());
        EXPECT_TRUE(after.Visible == before.Visible || defaultsRestored) << qPrintable(text);
    }
}

TEST(ColumnLayout, HeaderColoursFollowTheTooltipSwitch)
{
    for (bool tipsOn : {true, false}) {
        Grid grid;
        NetBrowserColumns::InitNetBrowserGrid(grid, false);
        SetHeaderTextColors(grid, true); // from a coloured state, so "off" must clear it
        grid.BeginUpdate();
        grid.BeginUpdate();
        const int suspensions = grid.BeginUpdateCount();
        SetHeaderTextColors(grid, tipsOn);
        EXPECT_EQ(grid.BeginUpdateCount(), suspensions - 1);
        int coloured = 0;
        for (int c = 1; c <= grid.ColCount(); ++c) {
            const QColor color = grid.ColHeaderForeColor(c);
            if (color.isValid()) {
                EXPECT_EQ(color, TooltipHeaderColor()) << qPrintable(grid.ColKey(c));
                ++coloured;
            }
        }
        EXPECT_EQ(coloured, tipsOn ? 7 : 0);
        for (const QString& k : TooltipColumns())
            EXPECT_EQ(grid.ColHeaderForeColor(k).isValid(), tipsOn) << qPrintable(k);
    }
    Grid idle;
    SetHeaderTextColors(idle, false);
    EXPECT_EQ(idle.BeginUpdateCount(), 0);
}
