#include "browser/NetBrowserColumns.h"

#include "platform/grid/Grid.h"

#include <QLocale>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace NetBrowserColumns;

namespace {

QStringList Keys(std::span<const char* const> keys)
{
    QStringList list;
    for (const char* k : keys)
        list << QString::fromUtf8(k);
    return list;
}

// Keys of the shown columns in display order.
QStringList ShownInOrder(const Grid& grid)
{
    QStringList shown;
    for (int p = 1; p <= grid.ColCount(); ++p) {
        const int col = grid.ColFromPos(p);
        if (grid.ColVisible(col))
            shown << grid.ColKey(col);
    }
    return shown;
}

QStringList HiddenKeys(const Grid& grid)
{
    QStringList hidden;
    for (int col = 1; col <= grid.ColCount(); ++col)
        if (!grid.ColVisible(col))
            hidden << grid.ColKey(col);
    return hidden;
}

// Every column key in display order, shown or not.
QStringList DisplayOrder(const Grid& grid)
{
    QStringList order;
    for (int p = 1; p <= grid.ColCount(); ++p)
        order << grid.ColKey(grid.ColFromPos(p));
    return order;
}

// The 37 columns the default set keeps shown, in creation order.
const QStringList DefaultShown{
    "MachineNameNB", "NBScanStat", "NBIP", "NBDevDispType", "NBOSNew", "NBBrand", "NBPingMS",
    "NBScanEase", "NBGroupName", "NBMac", "NBMacDate", "NBMacDateAcc", "NBUptime", "NBDiscShortMeth",
    "NBAccessBy", "NBGBTotal", "NBIPList", "NBOSBits", "NBOSEdition", "NBServPack", "NBUser",
    "NBNetBIOSName", "NBSQLServInfo", "NBRevDNS", "NBFQDN", "NBOS", "NBOSBuild", "NBComment",
    "NBPingAttempts", "NBPingTTL", "NBEstHops", "NBTimezone", "NBClock", "NBClockDiff", "NBBootDate",
    "NBStartTime", "NBRefreshTime"};

} // namespace

TEST(NetBrowserColumns, TableHas87UniqueKeysAndConsistentLists)
{
    ASSERT_EQ(Columns().size(), 87u);
    QSet<QString> keys;
    for (const NetBrowserColumn& c : Columns()) {
        const QString folded = QString::fromUtf8(c.Key).toCaseFolded();
        EXPECT_FALSE(keys.contains(folded)) << "duplicate key " << c.Key;
        keys.insert(folded);
        EXPECT_GT(c.Width, 0) << c.Key;
    }
    EXPECT_EQ(keys.size(), 87);
    EXPECT_STREQ(Columns().front().Key, "MachineNameNB");
    EXPECT_STREQ(Columns()[2].Key, "NBIP");
    EXPECT_STREQ(Columns()[65].Key, "NBOn");
    EXPECT_STREQ(Columns().back().Key, "NBRefreshTime");

    // Hidden and shown default sets split the 87 columns; every listed key exists.
    const QStringList hidden = Keys(HiddenByDefault());
    EXPECT_EQ(QSet<QString>(hidden.begin(), hidden.end()).size(), 50);
    QStringList shownFromTable;
    for (const NetBrowserColumn& c : Columns()) {
        const QString key = QString::fromUtf8(c.Key);
        if (!hidden.contains(key))
            shownFromTable << key;
    }
    EXPECT_EQ(shownFromTable, DefaultShown);
    const QStringList order = Keys(DefaultOrder());
    EXPECT_EQ(order.size(), 36);
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), 36);
    for (const QString& k : order)
        EXPECT_TRUE(keys.contains(k.toCaseFolded())) << qPrintable(k);
    // Every developer column is hidden by default too.
    for (const char* k : DeveloperColumns())
        EXPECT_TRUE(hidden.contains(QString::fromUtf8(k))) << k;
}

TEST(NetBrowserColumns, SetUpCreatesColumnsInTableOrderWithoutRows)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    ASSERT_EQ(grid.ColCount(), 87);
    EXPECT_EQ(grid.RowCount(), 0);
    for (int i = 0; i < 87; ++i) {
        const NetBrowserColumn& c = Columns()[static_cast<size_t>(i)];
        EXPECT_EQ(grid.ColKey(i + 1), QString::fromUtf8(c.Key));
        EXPECT_EQ(grid.ColPos(i + 1), i + 1);
        EXPECT_EQ(grid.ColHeaderText(i + 1), QString::fromUtf8(c.Caption));
        EXPECT_EQ(grid.ColSortType(i + 1), c.Sort) << c.Key;
    }
    EXPECT_EQ(grid.Look().TreeCol, grid.ColIndex("MachineNameNB"));
    EXPECT_EQ(grid.Look().TreeCol, 1);
    // The set-up's redraw suspension stays held until the browser is first shown.
    EXPECT_EQ(grid.BeginUpdateCount(), 1);
    ASSERT_EQ(grid.SortObjectCount(), 1);
    EXPECT_EQ(grid.SortObjectCol(1), grid.ColIndex("NBIP"));
}

TEST(NetBrowserColumns, VisibilityAfterSetUpDependsOnDeveloperMode)
{
    struct Case {
        bool DeveloperMode;
        QStringList Hidden;
    };
    const Case cases[] = {
        {false, {"NBStat", "NBThrdID", "NBPingDateTime", "NBBootUUID", "NBAssetKey", "NBOSOk", "NBIsWinPC"}},
        {true, {"NBPingDateTime"}},
    };
    for (const Case& c : cases) {
        Grid grid;
        InitNetBrowserGrid(grid, c.DeveloperMode);
        EXPECT_EQ(HiddenKeys(grid), c.Hidden) << "developer mode " << c.DeveloperMode;
    }
}

TEST(NetBrowserColumns, ColumnSettingsFromTheTable)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    EXPECT_GE(grid.ColWidth("MachineNameNB"), 240);
    EXPECT_EQ(grid.ColMinWidth("NBScanStat"), 100);
    grid.SetColWidth("NBScanStat", 20);
    EXPECT_EQ(grid.ColWidth("NBScanStat"), 100);

    struct Case {
        const char* Key;
        int IndentLeft;
        bool NumberFormat;
        GridAlignH HeaderAlign;
    };
    const Case cases[] = {
        {"MachineNameNB", -1, false, GridAlignH::Left}, {"NBIP", 1, false, GridAlignH::Left},
        {"NBPingMS", 3, true, GridAlignH::Left},        {"NBScanEase", 3, true, GridAlignH::Center},
        {"NBDiscShortMeth", 0, false, GridAlignH::Center}, {"NBGBTotal", 1, true, GridAlignH::Center},
        {"NBIPList", 3, true, GridAlignH::Left},        {"NBOn", 3, false, GridAlignH::Left},
    };
    for (const Case& c : cases) {
        const auto cell = grid.ColDefaultCell(c.Key);
        ASSERT_TRUE(cell.has_value()) << c.Key;
        EXPECT_EQ(cell->IndentLeft, c.IndentLeft) << c.Key;
        EXPECT_EQ(cell->Format, c.NumberFormat ? NumberFormatText() : QString()) << c.Key;
        EXPECT_EQ(grid.Column(c.Key)->HeaderAlignH, c.HeaderAlign) << c.Key;
    }
    EXPECT_EQ(grid.ColDefaultCell("MachineNameNB")->Check, GridCheck::Checked);
    EXPECT_EQ(grid.ColDefaultCell("NBIP")->IconList, IconList9x17);
    EXPECT_EQ(grid.ColDefaultCell("NBIP")->IndentRight, 0);
    EXPECT_EQ(grid.ColDefaultCell("NBScanEase")->AlignH, GridAlignH::Center);
    EXPECT_TRUE(grid.ColDefaultCell("NBMacDateAcc")->IconRightOfText);
    EXPECT_EQ(NumberFormatText().size(), 10);
}

TEST(NetBrowserColumns, NumberFormatShowsZeroAndThousands)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    const int row = grid.AddRow("10.0.0.1");
    grid.SetCellValue(row, "NBPingMS", Value(0));
    EXPECT_EQ(grid.CellText(row, "NBPingMS").value(), "0");
    grid.SetCellValue(row, "NBPingMS", Value(1234567));
    EXPECT_EQ(grid.CellText(row, "NBPingMS").value(), QLocale().toString(qlonglong(1234567)));
}

TEST(NetBrowserColumns, DefaultColumnsWithOrder)
{
    for (bool developerMode : {false, true}) {
        Grid grid;
        InitNetBrowserGrid(grid, developerMode);
        SetDefaultCols(grid, true);
        QStringList expected = Keys(DefaultOrder());
        expected.removeOne("NBMacVend");
        expected << "NBMacDateAcc" << "NBRevDNS";
        EXPECT_EQ(ShownInOrder(grid), expected);
        EXPECT_EQ(grid.ColPos("NBMacVend"), 29);
        EXPECT_FALSE(grid.ColVisible("NBOn"));
        for (const char* k : DeveloperColumns())
            EXPECT_FALSE(grid.ColVisible(k)) << k;
        // The set-up's suspension is still the only one held.
        EXPECT_EQ(grid.BeginUpdateCount(), 1);

        const QStringList order = DisplayOrder(grid);
        SetDefaultCols(grid, true);
        EXPECT_EQ(DisplayOrder(grid), order);
        EXPECT_EQ(ShownInOrder(grid), expected);
    }
}

TEST(NetBrowserColumns, DefaultColumnsWithoutOrderKeepTheUsersOrder)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    grid.SetColPos("NBRevDNS", 1);
    grid.SetColPos("NBOn", 2);
    grid.SetColVisible("NBUser", false); // hidden by the user, shown by default
    grid.SetColVisible("NBChassis", true);
    const QStringList order = DisplayOrder(grid);

    SetDefaultCols(grid, false);
    EXPECT_EQ(DisplayOrder(grid), order);
    QStringList shown = ShownInOrder(grid);
    EXPECT_EQ(shown.size(), 37);
    EXPECT_EQ(shown.first(), "NBRevDNS");
    shown.sort();
    QStringList expected = DefaultShown;
    expected.sort();
    EXPECT_EQ(shown, expected);

    SetDefaultCols(grid, false);
    EXPECT_EQ(DisplayOrder(grid), order);
}

TEST(NetBrowserColumns, BlankIconsAreLookedUpInTheAttachedLists)
{
    // Each list knows one key, at a position that tells the lists apart.
    auto listWith = [](const QString& known, int position) {
        return GridImageList{QSize(16, 16), [](int) { return QImage(); },
                             [known, position](const QString& key) { return key == known ? position : 0; }};
    };
    NetBrowserImageLists lists{listWith("Blank16", 4), listWith("Blank17", 6), listWith("Blank16", 9)};
    Grid grid;
    InitNetBrowserGrid(grid, false, lists);
    const GridCellStyle ip = *grid.ColDefaultCell("NBIP");
    EXPECT_EQ(ip.IconList, IconList9x17);
    EXPECT_EQ(ip.ExtraIcon, 6);
    EXPECT_EQ(ip.ExtraIconList, 0);
    const GridCellStyle brand = *grid.ColDefaultCell("NBBrand");
    EXPECT_EQ(brand.IconList, IconList16);
    EXPECT_EQ(brand.Icon, 4);
    EXPECT_EQ(brand.ExtraIconList, FlagList16x11);
    EXPECT_EQ(brand.ExtraIcon, 9);
    EXPECT_EQ(grid.Look().HeaderImageList, IconList16);

    // Without lists the cells name no picture rather than a wrong one.
    Grid bare;
    InitNetBrowserGrid(bare, false);
    EXPECT_EQ(bare.ColDefaultCell("NBBrand")->Icon, 0);
    EXPECT_EQ(bare.ImageList(IconList16), nullptr);
}
