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

// Keys of the table's columns that are created with this visibility.
QStringList TableKeys(ShownAtCreation atCreation)
{
    QStringList keys;
    for (const NetBrowserColumn& c : Columns())
        if (c.AtCreation == atCreation)
            keys << QString::fromUtf8(c.Key);
    return keys;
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

QSet<QString> HiddenKeys(const Grid& grid)
{
    QSet<QString> hidden;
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

// What SetDefaultCols leaves shown, worked out from the lists: every column but the hidden ones.
QSet<QString> DefaultShownSet(const Grid& grid)
{
    QSet<QString> shown;
    for (int col = 1; col <= grid.ColCount(); ++col)
        shown << grid.ColKey(col);
    for (const QString& k : Keys(HiddenByDefault()))
        shown.remove(k);
    return shown;
}

} // namespace

TEST(NetBrowserColumns, KeysAreUniqueAndEveryListedKeyIsAColumn)
{
    // Keys compare ignoring case, so two that differ only in case would be one column.
    ASSERT_EQ(Columns().size(), static_cast<std::size_t>(ColumnCount));
    QSet<QString> folded;
    for (const NetBrowserColumn& c : Columns()) {
        const QString key = QString::fromUtf8(c.Key);
        EXPECT_FALSE(key.isEmpty());
        EXPECT_FALSE(folded.contains(key.toCaseFolded())) << "duplicate key " << c.Key;
        folded.insert(key.toCaseFolded());
        EXPECT_GT(c.Width, 0) << c.Key;
    }

    // A key that names no column makes every write to it fail without a word.
    const QString* named[] = {&Key::DeviceName, &Key::ScanStatus, &Key::IP, &Key::DeviceTypeHint, &Key::OSCombined,
                              &Key::Brand, &Key::PingMS, &Key::PingAttempts, &Key::PingTTL, &Key::PingDateTime,
                              &Key::ScanEase, &Key::Mac, &Key::MacVendor, &Key::MacDate, &Key::MacDateAccuracy,
                              &Key::ResultPending, &Key::ThreadID, &Key::AccessBy, &Key::Presence};
    for (const QString* key : named)
        EXPECT_TRUE(folded.contains(key->toCaseFolded())) << qPrintable(*key);
    for (const std::span<const char* const> list : {HiddenByDefault(), DefaultOrder()}) {
        const QStringList keys = Keys(list);
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key listed twice";
        for (const QString& k : keys)
            EXPECT_TRUE(folded.contains(k.toCaseFolded())) << qPrintable(k);
    }
}

TEST(NetBrowserColumns, SetUpCreatesTheTableAsTheWritersExpectIt)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    ASSERT_EQ(grid.ColCount(), ColumnCount);
    EXPECT_EQ(grid.RowCount(), 0);
    for (int i = 0; i < ColumnCount; ++i) {
        const NetBrowserColumn& c = Columns()[static_cast<size_t>(i)];
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(grid.ColKey(i + 1), QString::fromUtf8(c.Key));
        EXPECT_EQ(grid.ColPos(i + 1), i + 1);
        EXPECT_EQ(grid.ColHeaderText(i + 1), QString::fromUtf8(c.Caption));
        EXPECT_EQ(grid.ColSortType(i + 1), c.Sort);
        EXPECT_GE(grid.ColWidth(i + 1), grid.ColMinWidth(i + 1));
    }
    // The tree (group captions and device names) is column 1; addresses and difficulties sort by
    // the browser's own comparison, and the browser starts sorted by address.
    EXPECT_EQ(grid.Look().TreeCol, 1);
    EXPECT_EQ(grid.ColIndex(Key::DeviceName), 1);
    EXPECT_EQ(grid.ColSortType(Key::IP), GridSortType::Custom);
    EXPECT_EQ(grid.ColSortType(Key::ScanEase), GridSortType::Custom);
    ASSERT_EQ(grid.SortObjectCount(), 1);
    EXPECT_EQ(grid.SortObjectCol(1), grid.ColIndex(Key::IP));
    // The set-up's redraw suspension stays held until the browser is first shown.
    EXPECT_EQ(grid.BeginUpdateCount(), 1);
}

TEST(NetBrowserColumns, DeveloperColumnsShowOnlyInDeveloperMode)
{
    const QStringList developerOnly = TableKeys(ShownAtCreation::DeveloperOnly);
    const QStringList hiddenAlways = TableKeys(ShownAtCreation::Hidden);
    ASSERT_FALSE(developerOnly.isEmpty());
    for (bool developerMode : {false, true}) {
        SCOPED_TRACE(developerMode ? "developer mode" : "normal mode");
        Grid grid;
        InitNetBrowserGrid(grid, developerMode);
        QSet<QString> expected(hiddenAlways.begin(), hiddenAlways.end());
        if (!developerMode)
            expected.unite(QSet<QString>(developerOnly.begin(), developerOnly.end()));
        EXPECT_EQ(HiddenKeys(grid), expected);

        // The default column set hides them in either mode.
        SetDefaultCols(grid, true);
        for (const QString& k : developerOnly)
            EXPECT_FALSE(grid.ColVisible(k)) << qPrintable(k);
    }
}

TEST(NetBrowserColumns, ColumnsWithSpecialCellsGetThem)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    for (const NetBrowserColumn& c : Columns()) {
        SCOPED_TRACE(c.Key);
        const GridCellStyle cell = *grid.ColDefaultCell(c.Key);
        EXPECT_EQ(cell.Format, c.NumberFormat ? NumberFormatText() : QString());
        switch (c.Extras) {
        case CellExtras::None:
            EXPECT_EQ(cell.IconList, 0);
            break;
        case CellExtras::DeviceName:
            EXPECT_EQ(cell.Check, GridCheck::Checked);
            break;
        case CellExtras::ScanStatus:
            // The status never shrinks away: a narrower width is raised to the minimum.
            grid.SetColWidth(c.Key, 1);
            EXPECT_EQ(grid.ColWidth(c.Key), ScanStatusMinWidth);
            break;
        case CellExtras::IPAddress:
            // Pipes come from the 9 x 17 list; the slot after the address stays without a list
            // until a row needs a web icon.
            EXPECT_EQ(cell.IconList, IconList9x17);
            EXPECT_EQ(cell.ExtraIconList, 0);
            break;
        case CellExtras::Brand:
            EXPECT_EQ(cell.IconList, IconList16);
            EXPECT_EQ(cell.ExtraIconList, FlagList16x11);
            break;
        case CellExtras::CentredCells:
            EXPECT_EQ(cell.AlignH, GridAlignH::Center);
            break;
        case CellExtras::IconRightOfText:
            EXPECT_TRUE(cell.IconRightOfText);
            break;
        }
    }
}

TEST(NetBrowserColumns, NumberFormatShowsZeroAndThousands)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    const int row = grid.AddRow("10.0.0.1");
    grid.SetCellValue(row, Key::PingMS, Value(0));
    EXPECT_EQ(grid.CellText(row, Key::PingMS).value(), "0");
    grid.SetCellValue(row, Key::PingMS, Value(1234567));
    EXPECT_EQ(grid.CellText(row, Key::PingMS).value(), QLocale().toString(qlonglong(1234567)));
}

TEST(NetBrowserColumns, DefaultColumnsWithOrder)
{
    for (bool developerMode : {false, true}) {
        SCOPED_TRACE(developerMode ? "developer mode" : "normal mode");
        Grid grid;
        InitNetBrowserGrid(grid, developerMode);
        grid.SetColPos("NBRevDNS", 1); // a user's order, which the defaults replace
        grid.SetColPos("NBChassis", 2);
        const QStringList previous = DisplayOrder(grid);
        SetDefaultCols(grid, true);

        // The default order comes first, its hidden members included; every other column follows
        // in its previous relative order.
        QStringList expected = Keys(DefaultOrder());
        for (const QString& k : previous)
            if (!expected.contains(k))
                expected << k;
        EXPECT_EQ(DisplayOrder(grid), expected);
        const QStringList shown = ShownInOrder(grid);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), DefaultShownSet(grid));
        EXPECT_EQ(shown.mid(0, 3), (QStringList{Key::DeviceName, Key::ScanStatus, Key::IP}));
        // The presence column is bookkeeping: hidden in the default view.
        EXPECT_FALSE(grid.ColVisible(Key::Presence));
        // The set-up's suspension is still the only one held.
        EXPECT_EQ(grid.BeginUpdateCount(), 1);

        SetDefaultCols(grid, true);
        EXPECT_EQ(DisplayOrder(grid), expected);
    }
}

TEST(NetBrowserColumns, DefaultColumnsWithoutOrderKeepTheUsersOrder)
{
    Grid grid;
    InitNetBrowserGrid(grid, false);
    grid.SetColPos("NBRevDNS", 1);
    grid.SetColPos(Key::Presence, 2);
    grid.SetColVisible("NBUser", false); // hidden by the user, shown by default
    grid.SetColVisible("NBChassis", true);
    const QStringList order = DisplayOrder(grid);

    SetDefaultCols(grid, false);
    EXPECT_EQ(DisplayOrder(grid), order);
    const QStringList shown = ShownInOrder(grid);
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), DefaultShownSet(grid));
    EXPECT_EQ(shown.first(), "NBRevDNS");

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
    const GridCellStyle ip = *grid.ColDefaultCell(Key::IP);
    EXPECT_EQ(ip.IconList, IconList9x17);
    EXPECT_EQ(ip.ExtraIcon, 6);
    EXPECT_EQ(ip.ExtraIconList, 0);
    const GridCellStyle brand = *grid.ColDefaultCell(Key::Brand);
    EXPECT_EQ(brand.IconList, IconList16);
    EXPECT_EQ(brand.Icon, 4);
    EXPECT_EQ(brand.ExtraIconList, FlagList16x11);
    EXPECT_EQ(brand.ExtraIcon, 9);
    EXPECT_EQ(grid.Look().HeaderImageList, IconList16);

    // Without lists the cells name no picture rather than a wrong one.
    Grid bare;
    InitNetBrowserGrid(bare, false);
    EXPECT_EQ(bare.ColDefaultCell(Key::Brand)->Icon, 0);
    EXPECT_EQ(bare.ImageList(IconList16), nullptr);
}
