/*
 * Tests Grid, a keyed tree of rows under named columns, with typed cell values, per-cell and
 * per-column styles, image lists, sorting, selection, a current cell and auto-fitted column
 * widths. Rows are numbered depth-first from 1 and found by case-insensitive keys, and 0 means not
 * found or failed throughout. Each test builds a grid through AddCol, AddRow and SetCellValue,
 * reads it back through the index and key APIs, and counts GridObserver callbacks or Qt signals to
 * see which changes are reported. The BrowserGrid fixture supplies two group rows with devices.
 * Two randomized tests hold the grid against a plain reference tree and a queue.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridObserver.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Converts from UTF-8 so that non-ASCII literals such as "Straße" and the Kelvin sign reach the
// grid as the intended characters.
QString S(const char* text) { return QString::fromUtf8(text); }

// Display order as a list of keys, read through the index API.
QStringList KeysInOrder(const Grid& grid)
{
    // Row indexes run from 1 to RowCount inclusive, so the list's position i holds row i + 1.
    QStringList keys;
    for (int i = 1; i <= grid.RowCount(); ++i)
        keys << grid.RowKey(i);
    return keys;
}

// Two /24 groups with devices, shaped like the network browser.
class BrowserGrid : public ::testing::Test {
protected:
    // Columns come first, then both groups, so each device can name an existing group as its
    // parent. Devices are added as 20, 3, 100 and 9, 10, which is not address order; the sort
    // tests rely on that.
    void SetUp() override
    {
        grid.AddCol(S("MachineNameNB"), S("Device Name"), 240, GridSortType::TextNoCase);
        // The address column is column 2 with a Custom sort type; the custom handler test expects
        // column 2 in every call.
        grid.AddCol(S("NBIP"), S("IP Address"), 100, GridSortType::Custom);
        grid.AddCol(S("NBPingMS"), S("Ping(ms)"), 180, GridSortType::Value);
        grid.AddRow(S("192.168.1."));
        grid.AddRow(S("10.0.0."));
        for (const char* ip : {"192.168.1.20", "192.168.1.3", "192.168.1.100"})
            AddDevice(S("192.168.1."), S(ip));
        for (const char* ip : {"10.0.0.9", "10.0.0.10"})
            AddDevice(S("10.0.0."), S(ip));
    }
    // A failing ASSERT here returns only from this helper, so SetUp carries on and the test
    // reports the failure.
    void AddDevice(const QString& group, const QString& ip)
    {
        const QString key = S("*") + ip;
        // AddRow returns the new row's index, or 0 when it refuses, for example for a taken key or
        // an unknown parent.
        ASSERT_GT(grid.AddRow(key, group), 0);
        ASSERT_TRUE(grid.SetCellValue(key, S("NBIP"), Value(ip)));
        // The name column holds the address as well, so every device has text in both shown
        // columns.
        ASSERT_TRUE(grid.SetCellValue(key, S("MachineNameNB"), Value(ip)));
    }
    Grid grid;
};

TEST_F(BrowserGrid, KeysLookUpBothWaysAndIgnoreCase)
{
    // Two groups plus five devices make 7 rows. Group 1 is row 1, .20 is row 2 and .3 is row 3.
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(grid.RowIndex(S("192.168.1.")), 1);
    EXPECT_EQ(grid.RowIndex(S("*192.168.1.3")), 3);
    EXPECT_EQ(grid.RowKey(3), S("*192.168.1.3"));
    // The group key and a device key that starts alike are different rows.
    EXPECT_NE(grid.RowIndex(S("192.168.1.3")), grid.RowIndex(S("*192.168.1.3")));
    // A key that matches no row, the empty key included, gives index 0.
    EXPECT_EQ(grid.RowIndex(S("192.168.1.3")), 0);
    EXPECT_EQ(grid.RowIndex(S("")), 0);

    // A separate grid checks case folding on keys with separators and on column keys.
    Grid tasks;
    tasks.AddCol(S("TQKind"));
    EXPECT_EQ(tasks.AddRow(S("ProbeDev&Office&Host")), 1);
    EXPECT_EQ(tasks.RowIndex(S("probedev&OFFICE&host")), 1);
    // A duplicate is refused with 0 rather than answered with the existing row's index.
    EXPECT_EQ(tasks.AddRow(S("PROBEDEV&office&HOST")), 0) << "a key differing only in case is taken";
    EXPECT_EQ(tasks.RowKey(1), S("ProbeDev&Office&Host")) << "the key keeps its spelling";
    EXPECT_EQ(tasks.ColIndex(S("tqkind")), 1);
    EXPECT_EQ(tasks.AddCol(S("TQKIND")), 0);
    // Non-ASCII keys fold too.
    EXPECT_EQ(tasks.AddRow(S("Straße-Ä")), 2);
    EXPECT_EQ(tasks.RowIndex(S("STRASSE-ä")), 0) << "simple folding only: ß is not SS";
    EXPECT_EQ(tasks.RowIndex(S("straße-ä")), 2);
}

// Keys are hashed four characters at a time with only A-Z folded in place; the neighbours of the
// letters must stay apart, and every key length and a character beyond ASCII anywhere in the key
// must still find the row.
TEST(GridKeys, FoldOnlyLettersAtEveryLengthAndPosition)
{
    struct Case {
        // The key the row and column are added under.
        const char* Stored;
        // The key they are then looked up and added under.
        const char* Probe;
        // Whether the probe must count as the same key as Stored.
        bool Found;
    };
    // Lengths 1 to 5 and 9 cover an exact chunk, chunks with one to three characters left over,
    // and two full chunks plus a tail.
    const Case cases[] = {
        {"a", "A", true},
        {"ab", "AB", true},
        {"abc", "aBc", true},
        {"abcd", "ABCD", true},
        {"abcde", "ABCDE", true},
        {"ProbeDev&Office", "probedev&OFFICE", true},
        {"NBMachineNameNB", "nbmachinenamenb", true},
        {"Zebra-Az", "zEBRA-aZ", true},
        {"@", "`", false},  // 0x40 and 0x60 differ only in the bit that folds letters
        {"[", "{", false},
        {"]", "}", false},
        {"^", "~", false},
        {"Z_", "z\x7f", false},
        {"*10.0.0.1", "*10.0.0.2", false},
        {"abcd1", "ABCD2", false},
        {"abcdefghi", "ABCDEFGHI", true},
        {"abcdÄ", "ABCDä", true},    // beyond ASCII in the last, short word
        {"Äbcde", "äBCDE", true},    // and in the first, full word
        {"k", "\u212a", true},       // the Kelvin sign folds to k
    };
    for (const Case& c : cases) {
        // A fresh grid per case, so keys from earlier cases cannot match or collide.
        Grid grid;
        ASSERT_EQ(grid.AddRow(S(c.Stored)), 1) << c.Stored;
        EXPECT_EQ(grid.RowIndex(S(c.Probe)), c.Found ? 1 : 0) << c.Stored << " / " << c.Probe;
        // When the keys match, adding the probe must be refused with 0; otherwise it becomes row
        // 2.
        EXPECT_EQ(grid.AddRow(S(c.Probe)), c.Found ? 0 : 2) << c.Stored << " / " << c.Probe;
        // Column keys follow the same folding rule as row keys.
        EXPECT_EQ(grid.AddCol(S(c.Stored)), 1);
        EXPECT_EQ(grid.ColIndex(S(c.Probe)), c.Found ? 1 : 0) << c.Stored << " / " << c.Probe;
    }
}

// The table of keyed rows grows, closes the gaps that removals leave and starts over after Clear;
// thousands of keys that differ in one character collide often enough to exercise all of it.
TEST(GridKeys, ManyKeysSurviveGrowthRemovalAndClear)
{
    Grid grid;
    grid.AddCol(S("c"));
    constexpr int Count = 5000;
    const auto key = [](int i) { return S("*Dev-10.0.") + QString::number(i / 256) + u'.' + QString::number(i % 256); };
    // The second round runs on the same grid after Clear and ReserveRows, so the table is refilled
    // after reuse.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < Count; ++i)
            ASSERT_EQ(grid.AddRow(key(i)), i + 1);
        // Every third key goes, i = 0, 3, …, 4998, which is 1667 keys. They are removed in an
        // order shuffled with a different seed per round.
        std::vector<int> doomed;
        for (int i = 0; i < Count; i += 3)
            doomed.push_back(i);
        std::shuffle(doomed.begin(), doomed.end(), std::mt19937(round + 1));
        for (int i : doomed)
            ASSERT_TRUE(grid.RemoveRow(key(i)));
        // Survivors keep their relative order, so the k-th surviving key must now be row k.
        int index = 0;
        for (int i = 0; i < Count; ++i) {
            if (i % 3 == 0) {
                ASSERT_EQ(grid.RowIndex(key(i)), 0) << i;
            } else {
                // Looking up the lowercase form checks folding after the removals; RowKey must
                // still return the original spelling.
                ASSERT_EQ(grid.RowIndex(key(i).toLower()), ++index) << i;
                ASSERT_EQ(grid.RowKey(index), key(i));
            }
        }
        // 5000 − 1667 = 3333 rows remain, so the re-added key is appended as row 3334.
        ASSERT_EQ(grid.AddRow(key(0)), index + 1) << "a removed key is free again";
        grid.Clear();
        ASSERT_EQ(grid.RowIndex(key(1)), 0);
        // Reserving after Clear precedes the next round's 5000 adds.
        grid.ReserveRows(Count);
    }
}

// The grid remembers the string data of the last key it looked up, without holding the string. A
// caller that changes its string in place, or a new string at the freed address, must not be
// taken for the remembered key.
TEST(GridKeys, ALookupByTheSameStringDataStillComparesTheKey)
{
    Grid grid;
    grid.AddCol(S("c"));
    grid.AddRow(S("r1"));
    grid.AddRow(S("r2"));
    QString probe = S("r1");
    // This lookup makes the grid remember probe's string data.
    ASSERT_EQ(grid.RowIndex(probe), 1);
    const QChar* data = probe.constData();
    // Writing one character of an unshared QString changes its buffer in place. The ASSERT
    // confirms the buffer did not move, so the same data now reads "r2".
    probe[1] = u'2';
    ASSERT_EQ(probe.constData(), data) << "the string was changed in place";
    EXPECT_EQ(grid.RowIndex(probe), 2);
    probe[1] = u'3';
    // "r3" names no row, even though its data is where "r1" was found.
    EXPECT_EQ(grid.RowIndex(probe), 0);
    // Writing through the unknown key fails too.
    EXPECT_FALSE(grid.SetCellValue(probe, 1, Value(1)));

    // A row added by a string that is then changed.
    QString added = S("r4");
    ASSERT_EQ(grid.AddRow(added), 3);
    // After the change, added reads "r1". The lookup must give row 1, not the row that was just
    // added through this string.
    added[1] = u'1';
    EXPECT_EQ(grid.RowIndex(added), 1);

    // A renamed row is not found by its old key any more, even through the string that found it.
    QString old = S("r2");
    ASSERT_EQ(grid.RowIndex(old), 2);
    // Row 2 gets a new key; the lookup of "r2" just before must not keep answering for it.
    ASSERT_TRUE(grid.SetRowKey(2, S("renamed")));
    EXPECT_EQ(grid.RowIndex(old), 0);
    EXPECT_EQ(grid.RowIndex(S("RENAMED")), 2);
    ASSERT_TRUE(grid.RemoveRow(S("renamed")));
    EXPECT_EQ(grid.RowIndex(S("renamed")), 0);
}

TEST_F(BrowserGrid, RowsAreNumberedDepthFirstAndRenumberAfterChanges)
{
    // Depth-first: each group is followed by all of its devices before the next group.
    EXPECT_EQ(KeysInOrder(grid), (QStringList{S("192.168.1."), S("*192.168.1.20"), S("*192.168.1.3"),
                                             S("*192.168.1.100"), S("10.0.0."), S("*10.0.0.9"), S("*10.0.0.10")}));
    // RowChildCount counts direct children. RowLastNested gives the last descendant's index, here
    // 1 + 3 = 4.
    EXPECT_EQ(grid.RowChildCount(1), 3);
    EXPECT_EQ(grid.RowLastNested(1), 4);
    EXPECT_EQ(grid.RowLastNested(2), 2) << "a row without children is its own last nested row";
    // Both forms of RowParent return the parent's index; 0 means top level.
    EXPECT_EQ(grid.RowParent(S("*10.0.0.9")), 5);
    EXPECT_EQ(grid.RowParent(1), 0);
    EXPECT_EQ(grid.RowLevel(6), 1);
    // The child number is 1-based among the parent's children. Group 5 has two children, so child
    // 3 gives 0.
    EXPECT_EQ(grid.RowChild(5, 2), 7);
    EXPECT_EQ(grid.RowChild(5, 3), 0);

    // A new child of the first group becomes its last child and pushes the second group down.
    EXPECT_EQ(grid.AddRow(S("*192.168.1.50"), S("192.168.1.")), 5);
    EXPECT_EQ(grid.RowIndex(S("10.0.0.")), 6);

    // Removing a device renumbers the rows after it.
    EXPECT_TRUE(grid.RemoveRow(S("*192.168.1.20")));
    // .20 was row 2, so .3 moves up from 3 to 2 and group 2 from 6 to 5.
    EXPECT_EQ(grid.RowIndex(S("*192.168.1.3")), 2);
    EXPECT_EQ(grid.RowIndex(S("10.0.0.")), 5);
    EXPECT_EQ(grid.RowIndex(S("*192.168.1.20")), 0);

    // Removing a group removes its devices and their keys.
    EXPECT_TRUE(grid.RemoveRow(1));
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.RowIndex(S("*192.168.1.3")), 0);
    // The freed key is appended at top level after the three remaining rows.
    EXPECT_EQ(grid.AddRow(S("*192.168.1.3")), 4) << "the key is free again";

    grid.Clear();
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.ColCount(), 3) << "Clear keeps the columns";
    EXPECT_EQ(grid.RowIndex(S("10.0.0.")), 0);
}

TEST_F(BrowserGrid, MissingRowsAndColumnsFailWithoutHarm)
{
    // An unknown row key.
    EXPECT_FALSE(grid.SetCellValue(S("*192.168.9.9"), S("NBIP"), Value(S("x"))));
    EXPECT_FALSE(grid.SetCellValue(1, S("NoSuchCol"), Value(1)));
    // Index 0 and index 8, one past the 7 rows, are both out of range. So is column 4 of 3.
    EXPECT_FALSE(grid.SetCellValue(0, 1, Value(1)));
    EXPECT_FALSE(grid.SetCellValue(8, 1, Value(1)));
    EXPECT_FALSE(grid.SetCellValue(1, 4, Value(1)));
    EXPECT_FALSE(grid.SetCellText(-1, 1, S("x")));
    // Column index 0 is out of range.
    EXPECT_FALSE(grid.SetCellIcon(1, 0, 3));
    EXPECT_FALSE(grid.SetCellBackColor(S("nope"), 1, Qt::red));
    EXPECT_FALSE(grid.CellValue(S("nope"), 1).has_value());
    EXPECT_FALSE(grid.CellText(1, S("nope")).has_value());
    EXPECT_FALSE(grid.RemoveRow(S("nope")));
    EXPECT_FALSE(grid.RemoveRow(0));
    // An unknown parent key and parent index 99 both make AddRow return 0 and add nothing;
    // RowCount stays 7 below.
    EXPECT_EQ(grid.AddRow(S("orphan"), S("no-such-parent")), 0);
    EXPECT_EQ(grid.AddRow(S("orphan"), 99), 0);
    // Row 5 already has this key, so renaming row 2 to it is refused.
    EXPECT_FALSE(grid.SetRowKey(2, S("10.0.0."))) << "another row has that key";
    // Positions run from 1 to ColCount.
    EXPECT_FALSE(grid.SetColPos(1, 0));
    EXPECT_FALSE(grid.SetColPos(1, 4));
    EXPECT_EQ(grid.ColFromPos(4), 0);
    // MoveRow only reorders rows that share a parent.
    EXPECT_FALSE(grid.MoveRow(S("*10.0.0.9"), S("*192.168.1.3"))) << "rows of different parents";
    EXPECT_EQ(grid.RowCount(), 7);
    // An existing but unwritten cell reads as Empty.
    ASSERT_TRUE(grid.CellValue(1, S("NBPingMS")).has_value());
    EXPECT_TRUE(grid.CellValue(1, S("NBPingMS"))->IsEmpty());
}

TEST_F(BrowserGrid, CellsKeepTheirTypeAndShowTheirText)
{
    // A US English default locale makes the group separator a comma for the expected texts. The C
    // locale is restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString row = S("*10.0.0.9");
    ASSERT_TRUE(grid.AddCol(S("NBOn")));
    // Each write replaces the cell's type along with its value: Boolean, then Text, then a 32-bit
    // integer.
    grid.SetCellValue(row, S("NBOn"), Value(true));
    EXPECT_EQ(grid.CellValue(row, S("NBOn"))->GetType(), Value::Type::Boolean);
    grid.SetCellValue(row, S("NBOn"), Value(S("1")));
    EXPECT_EQ(grid.CellValue(row, S("NBOn"))->GetType(), Value::Type::Text);
    grid.SetCellValue(row, S("NBOn"), Value(std::int32_t{3}));
    EXPECT_EQ(*grid.CellValue(row, S("NBOn")), Value(std::int32_t{3}));

    GridCellStyle numbers;
    // The format reaches the cells through the column's default cell style. The cases below show
    // what each value type displays.
    numbers.Format = S("#,###;;0\"\"");
    ASSERT_TRUE(grid.SetColDefaultCell(S("NBPingMS"), numbers));
    struct Case {
        Value In;
        const char* Shown;
    };
    const Case cases[] = {
        {Value(std::int32_t{0}), "0"},        {Value(std::int32_t{1234567}), "1,234,567"},
        {Value(12.5), "13"},                  {Value(std::int32_t{-4321}), "-4,321"},
        {Value(std::int16_t{7}), "7"},        {Value(S("fast")), "fast"},
        {Value(), ""},
    };
    for (const Case& c : cases) {
        grid.SetCellValue(row, S("NBPingMS"), c.In);
        EXPECT_EQ(*grid.CellText(row, S("NBPingMS")), S(c.Shown)) << c.Shown;
    }

    // A displayed text of its own, until the next value.
    grid.SetCellValue(row, S("MachineNameNB"), Value(S("10.0.0.9")));
    // SetCellText replaces the displayed text only; the value stays as it was and reads back
    // through ToText.
    grid.SetCellText(row, S("MachineNameNB"), S("printer"));
    EXPECT_EQ(*grid.CellText(row, S("MachineNameNB")), S("printer"));
    EXPECT_EQ(grid.CellValue(row, S("MachineNameNB"))->ToText(), S("10.0.0.9"));
    // The next value replaces the cell's own text.
    grid.SetCellValue(row, S("MachineNameNB"), Value(S("nas")));
    EXPECT_EQ(*grid.CellText(row, S("MachineNameNB")), S("nas"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(BrowserGrid, CellsTakeTheirColumnsDefaultCellAndImageKeys)
{
    // A 9×17 list that hands out the red image for pictures 1 and 2. Key "Blank17" maps to 1,
    // "PipeStraight" to 2 and any other key to 0.
    QImage red(9, 17, QImage::Format_ARGB32);
    red.fill(Qt::red);
    GridImageList pipes{QSize(9, 17), [red](int p) { return p == 1 || p == 2 ? red : QImage(); },
                        [](const QString& key) { return key == S("Blank17") ? 1 : key == S("PipeStraight") ? 2 : 0; }};
    // List slots 16 and 0 are refused; slot 2 is accepted and is the one the styles below name.
    EXPECT_FALSE(grid.SetImageList(16, pipes));
    EXPECT_FALSE(grid.SetImageList(0, pipes));
    ASSERT_TRUE(grid.SetImageList(2, pipes));

    GridCellStyle ipCell;
    // The default for the address column uses icon list 2, extra icon 1 from list 0, and a light
    // grey background.
    ipCell.IconList = 2;
    ipCell.ExtraIconList = 0;
    ipCell.ExtraIcon = 1;
    ipCell.BackColor = QColor(240, 240, 240);
    ASSERT_TRUE(grid.SetColDefaultCell(S("NBIP"), ipCell));
    GridCellStyle bad;
    // A default naming the refused slot 16 is refused too.
    bad.IconList = 16;
    EXPECT_FALSE(grid.SetColDefaultCell(S("NBIP"), bad));

    const QString row = S("*192.168.1.3");
    // A cell with no style of its own reads its column's default.
    EXPECT_EQ(grid.CellIconList(row, S("NBIP")), 2);
    EXPECT_EQ(grid.CellBackColor(row, S("NBIP")), QColor(240, 240, 240));
    EXPECT_EQ(grid.CellIcon(row, S("NBIP")), 0);
    EXPECT_TRUE(grid.SetCellIcon(row, S("NBIP"), S("PipeStraight")));
    EXPECT_EQ(grid.CellIcon(row, S("NBIP")), 2);
    // An unknown picture key returns false and leaves the icon at 2.
    EXPECT_FALSE(grid.SetCellIcon(row, S("NBIP"), S("NoSuchPicture")));
    EXPECT_EQ(grid.CellIcon(row, S("NBIP")), 2) << "a missing picture key keeps the icon";
    // The name lookup needs an icon list, and the ping column's default has none.
    EXPECT_FALSE(grid.SetCellIcon(row, S("NBPingMS"), S("Blank17"))) << "that column has no icon list";
    EXPECT_FALSE(grid.SetCellIconList(row, S("NBIP"), 16));
    // Icon list 0 set on one cell overrides the default for that cell only.
    grid.SetCellIconList(row, S("NBIP"), 0);
    EXPECT_EQ(grid.CellIconList(row, S("NBIP")), 0);
    EXPECT_EQ(grid.CellIconList(S("*192.168.1.20"), S("NBIP")), 2) << "other cells keep the default";
    grid.SetCellBackColor(row, S("NBIP"), Qt::white);
    EXPECT_EQ(grid.CellBackColor(row, S("NBIP")), QColor(Qt::white));
    // An invalid QColor gives the cell its column's default background back.
    grid.SetCellBackColor(row, S("NBIP"), QColor());
    EXPECT_EQ(grid.CellBackColor(row, S("NBIP")), QColor(240, 240, 240));
    grid.SetCellCheck(row, 1, GridCheck::Checked);
    EXPECT_EQ(grid.CellCheck(row, 1), GridCheck::Checked);
    grid.SetCellFontFlags(row, 1, GridFontUnderline);
    EXPECT_EQ(grid.CellFontFlags(row, 1), GridFontUnderline);
}

TEST_F(BrowserGrid, TreeButtonMarksAGroupBeforeItHasChildren)
{
    // Parent index 0 adds the group at top level.
    const int row = grid.AddRow(S("172.16.0."), 0, false);
    EXPECT_FALSE(grid.RowHasChildren(row));
    // A visible tree button makes RowHasChildren true while the row has no children.
    // HandleHasChildren follows it too.
    grid.SetRowTreeButton(row, GridTreeButton::Visible);
    EXPECT_TRUE(grid.RowHasChildren(row));
    EXPECT_EQ(grid.RowChildCount(row), 0);
    EXPECT_TRUE(grid.HandleHasChildren(grid.RowHandle(row)));
    EXPECT_FALSE(grid.RowExpanded(row));

    const int child = grid.AddRow(S("*172.16.0.1"), S("172.16.0."));
    // The group is collapsed, so its new child is not visible.
    EXPECT_FALSE(grid.RowVisibleAsChild(child)) << "folded away under a collapsed group";
    grid.SetRowExpanded(row, true);
    EXPECT_TRUE(grid.RowVisibleAsChild(child));
    // Hiding the button removes the expander, but RowHasChildren still reports the real child.
    grid.SetRowTreeButton(row, GridTreeButton::Hidden);
    EXPECT_FALSE(grid.HandleHasChildren(grid.RowHandle(row))) << "no expander shown";
    EXPECT_TRUE(grid.RowHasChildren(row)) << "but it still has a child";
}

// A new default extra icon reaches only rows added later; existing rows, nested ones included, keep
// the one they show, whether their own or the old default's, and no view redraws them.
TEST_F(BrowserGrid, ANewDefaultExtraIconForNewRowsLeavesExistingRowsAsTheyShow)
{
    GridCellStyle old;
    // The old default is extra list 1, extra icon 3 and icon 5. Device .9 then gets its own extra
    // icon 4.
    old.ExtraIconList = 1;
    old.ExtraIcon = 3;
    old.Icon = 5;
    ASSERT_TRUE(grid.SetColDefaultCell(S("NBIP"), old));
    grid.SetCellExtraIcon(S("*10.0.0.9"), S("NBIP"), 4);
    struct Changes : GridObserver {
        int Rows = 0;
        // Counts every row change reported while the default changes; the test expects none.
        void RowChanged(const GridRowData*) override { ++Rows; }
    } changes;
    grid.AddObserver(&changes);

    // An unknown column and the refused list slot 16 are rejected.
    EXPECT_FALSE(grid.SetColDefaultExtraIconForNewRows(S("NoSuchColumn"), 2, 1));
    EXPECT_FALSE(grid.SetColDefaultExtraIconForNewRows(S("NBIP"), 16, 1));
    ASSERT_TRUE(grid.SetColDefaultExtraIconForNewRows(S("NBIP"), 2, 1));

    grid.RemoveObserver(&changes);
    EXPECT_EQ(changes.Rows, 0);
    // All seven existing rows keep list 1 and icon 3, except .9, which keeps its own 4.
    for (int row = 1; row <= grid.RowCount(); ++row) {
        EXPECT_EQ(grid.CellExtraIconList(row, S("NBIP")), 1) << row;
        EXPECT_EQ(grid.CellExtraIcon(row, S("NBIP")), grid.RowKey(row) == S("*10.0.0.9") ? 4 : 3) << row;
    }
    const GridCellStyle now = *grid.ColDefaultCell(S("NBIP"));
    EXPECT_EQ(now.ExtraIconList, 2);
    EXPECT_EQ(now.ExtraIcon, 1);
    EXPECT_EQ(now.Icon, 5) << "the rest of the default stays";
    // Only a row added afterwards picks up the new list 2 and picture 1.
    const int added = grid.AddRow(S("*10.0.0.77"), S("10.0.0."));
    EXPECT_EQ(grid.CellExtraIconList(added, S("NBIP")), 2);
    EXPECT_EQ(grid.CellExtraIcon(added, S("NBIP")), 1);

    // Picture 0 keeps the default's picture.
    ASSERT_TRUE(grid.SetColDefaultExtraIconForNewRows(S("NBIP"), 1, 0));
    // With picture 0, ExtraIcon stays at the default's 1 while the list becomes 1. The row added
    // before keeps list 2.
    EXPECT_EQ(grid.ColDefaultCell(S("NBIP"))->ExtraIcon, 1);
    EXPECT_EQ(grid.CellExtraIconList(added, S("NBIP")), 2);
}

TEST(Grid, RedrawSuspensionIsCountedAndNeverNegative)
{
    struct Counter : GridObserver {
        std::vector<int> Counts;
        // Records every count the grid reports, in order.
        void UpdateCountChanged(int count) override { Counts.push_back(count); }
    } counter;
    Grid grid;
    grid.AddObserver(&counter);
    grid.BeginUpdate();
    grid.BeginUpdate();
    grid.BeginUpdate();
    EXPECT_EQ(grid.BeginUpdateCount(), 3);
    for (int i = 0; i < 5; ++i)
        grid.EndUpdate();
    EXPECT_EQ(grid.BeginUpdateCount(), 0);
    // Three BeginUpdate calls report 1, 2, 3 and the first three EndUpdate calls report 2, 1, 0.
    // The last two, at count 0, report nothing.
    EXPECT_EQ(counter.Counts, (std::vector<int>{1, 2, 3, 2, 1, 0})) << "EndUpdate at 0 does nothing";
    grid.RemoveObserver(&counter);
}

// Custom comparison of addresses: every dotted part padded to three digits, compared as text.
int CompareAddresses(int, const QString&, const QString&, const Value& a, const Value& b)
{
    // Each part gets "00" in front and keeps its last three characters. "3" becomes "003", "20"
    // becomes "020" and "100" stays "100", so "…1.3" sorts before "…1.20" as text.
    const auto pad = [](const QString& text) {
        QStringList parts = text.split(QLatin1Char('.'));
        for (QString& p : parts)
            p = (QStringLiteral("00") + p).right(3);
        return parts.join(QLatin1Char('.'));
    };
    return QString::compare(pad(a.ToText()), pad(b.ToText()));
}

TEST_F(BrowserGrid, CustomSortReordersOneGroupsChildrenOnly)
{
    int calls = 0;
    bool devicesOnly = true;
    // Counts calls and checks that column 2 is compared. While devicesOnly is set, both keys must
    // be devices, which proves only the group's children were compared.
    grid.SetCustomSortHandler([&](int col, const QString& k1, const QString& k2, const Value& a, const Value& b) {
        ++calls;
        EXPECT_EQ(col, 2);
        if (devicesOnly) {
            EXPECT_TRUE(k1.startsWith(QLatin1Char('*')) && k2.startsWith(QLatin1Char('*')));
        }
        return CompareAddresses(col, k1, k2, a, b);
    });
    // The sort object is a list of columns with orders. An unknown column key is refused, and
    // SortObjectCol(1) gives the column index of the first item.
    grid.SortObjectClear();
    ASSERT_TRUE(grid.SortObjectAddItem(S("NBIP"), GridSortOrder::Ascending));
    EXPECT_FALSE(grid.SortObjectAddItem(S("nope"), GridSortOrder::Ascending));
    EXPECT_EQ(grid.SortObjectCol(1), 2);

    // Only group 1's children are reordered, to .3, .20, .100; group 2 stays as it was.
    ASSERT_TRUE(grid.SortRowChildNodes(S("192.168.1.")));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(KeysInOrder(grid), (QStringList{S("192.168.1."), S("*192.168.1.3"), S("*192.168.1.20"),
                                             S("*192.168.1.100"), S("10.0.0."), S("*10.0.0.9"), S("*10.0.0.10")}));
    EXPECT_EQ(grid.RowIndex(S("*192.168.1.3")), 2);
    EXPECT_EQ(grid.RowIndex(S("*192.168.1.20")), 3);

    // Descending, and the whole grid: the top level is sorted too.
    devicesOnly = false;
    grid.SortObjectClear();
    grid.SortObjectAddItem(S("NBIP"), GridSortOrder::Descending);
    grid.SetCellValue(S("192.168.1."), S("NBIP"), Value(S("192.168.1.0")));
    grid.SetCellValue(S("10.0.0."), S("NBIP"), Value(S("10.0.0.0")));
    // Sort orders every level within its parent: .100, .20, .3 and .10, .9.
    grid.Sort();
    EXPECT_EQ(KeysInOrder(grid), (QStringList{S("192.168.1."), S("*192.168.1.100"), S("*192.168.1.20"),
                                             S("*192.168.1.3"), S("10.0.0."), S("*10.0.0.10"), S("*10.0.0.9")}));
    EXPECT_FALSE(grid.SortRowChildNodes(S("nope")));
}

TEST(Grid, SortIsStableAndFollowsTheSortType)
{
    Grid grid;
    grid.AddCol(S("Name"));
    grid.AddCol(S("Group"));
    struct Row {
        const char* Key;
        Value Name;
        int Group;
    };
    // Names mix text and 32-bit numbers to show how each sort type orders them. Groups are numbers
    // used by the two-item sort.
    const Row rows[] = {{"r1", Value(S("b")), 2}, {"r2", Value(S("B")), 1}, {"r3", Value(S("a")), 2},
                        {"r4", Value(std::int32_t{10}), 1}, {"r5", Value(std::int32_t{9}), 2}, {"r6", Value(S("A")), 1}};
    for (const Row& r : rows) {
        grid.AddRow(S(r.Key));
        grid.SetCellValue(S(r.Key), 1, r.Name);
        grid.SetCellValue(S(r.Key), 2, Value(std::int32_t{r.Group}));
    }
    struct Case {
        GridSortType Type;
        GridSortOrder Order;
        QStringList Expected;
    };
    const Case cases[] = {
        // Numbers before texts; texts by character code.
        {GridSortType::Value, GridSortOrder::Ascending, {S("r5"), S("r4"), S("r6"), S("r2"), S("r3"), S("r1")}},
        // "10" < "9" as text; "A" < "B" < "a" < "b".
        {GridSortType::Text, GridSortOrder::Ascending, {S("r4"), S("r5"), S("r6"), S("r2"), S("r3"), S("r1")}},
        // Ignoring case, equal names keep their order: r3 before r6, r1 before r2.
        {GridSortType::TextNoCase, GridSortOrder::Ascending, {S("r4"), S("r5"), S("r3"), S("r6"), S("r1"), S("r2")}},
        {GridSortType::TextNoCase, GridSortOrder::Descending, {S("r1"), S("r2"), S("r3"), S("r6"), S("r5"), S("r4")}},
    };
    for (const Case& c : cases) {
        // Put the rows back in their first order through a sort by key.
        for (const Row& r : rows)
            grid.MoveRow(S(r.Key), 0);
        grid.SortObjectClear();
        // The sort item's own type overrides the column's sort type.
        grid.SortObjectAddItem(1, c.Order, c.Type);
        grid.Sort();
        EXPECT_EQ(KeysInOrder(grid), c.Expected) << static_cast<int>(c.Type);
    }
    // Two sort items: group, then name ignoring case.
    for (const Row& r : rows)
        grid.MoveRow(S(r.Key), 0);
    grid.SortObjectClear();
    // Group 1 holds r2 "B", r4 10 and r6 "A"; ignoring case, they sort as r4, r6, r2. Group 2
    // holds r1 "b", r3 "a" and r5 9, which sort as r5, r3, r1.
    grid.SortObjectAddItem(2, GridSortOrder::Ascending, GridSortType::Value);
    grid.SortObjectAddItem(1, GridSortOrder::Ascending, GridSortType::TextNoCase);
    grid.Sort();
    EXPECT_EQ(KeysInOrder(grid), (QStringList{S("r4"), S("r6"), S("r2"), S("r5"), S("r3"), S("r1")}));
}

TEST(Grid, SelectionIsKeptInDisplayOrderAndRaisesItsEvent)
{
    Grid grid;
    grid.AddCol(S("c"));
    // The display order is a = 1, b = 2, b1 = 3 (child of b), c = 4, d = 5.
    for (const char* k : {"a", "b", "c", "d"})
        grid.AddRow(S(k));
    grid.AddRow(S("b1"), S("b"));
    int events = 0;
    QObject::connect(&grid, &Grid::AfterSelectionChange, [&events] { ++events; });
    // d, b1, b1 again (no change) and cell (1,1) of row a give three events and selected rows 1,
    // 3, 5.
    grid.SetRowSelected(S("d"), true);
    grid.SetRowSelected(S("b1"), true);
    grid.SetRowSelected(S("b1"), true);
    grid.SetCellSelected(1, 1, true);
    EXPECT_EQ(events, 3) << "no event when nothing changes";
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(grid.SelectedCount(), 3);
    EXPECT_TRUE(grid.CellSelected(S("b1"), 1));
    // Removing b removes b1, which renumbers d from 5 to 3. The selection shrinks to {1, 3} with
    // one event.
    grid.RemoveRow(S("b"));
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(grid.SelectedCount(), 2);
    EXPECT_EQ(events, 4);
    // The hidden column is never copied. "second" is moved to position 1, so it comes first in
    // each line.
    grid.AddCol(S("hidden"), S("h"), 10, GridSortType::Value, false);
    grid.AddCol(S("second"));
    grid.SetColPos(S("second"), 1);
    grid.SetCellValue(S("a"), 1, Value(S("A1")));
    grid.SetCellValue(S("a"), S("second"), Value(std::int32_t{2}));
    grid.SetCellValue(S("a"), S("hidden"), Value(S("never copied")));
    grid.SetCellValue(S("d"), 1, Value(S("D1")));
    // Row a gives "2", tab, "A1". Row d's "second" cell is empty, so its line starts with the tab.
    EXPECT_EQ(grid.SelectionText(), S("2\tA1\n\tD1\n")) << "shown columns in display order";
    grid.ClearSelection();
    EXPECT_EQ(grid.SelectedCount(), 0);
    EXPECT_TRUE(grid.SelectedRows().empty());
}

TEST(Grid, TheCurrentCellIsARowAndAColumnThatExist)
{
    Grid grid;
    grid.AddCol(S("first"));
    grid.AddCol(S("second"));
    grid.AddRow(S("a"));
    grid.AddRow(S("b"));
    std::vector<std::pair<int, int>> changes;
    // The signal passes the current row and the current column.
    QObject::connect(&grid, &Grid::AfterCurrentChange, [&changes](int row, int col) { changes.emplace_back(row, col); });
    // Both the current row and the current column start at 0, meaning none.
    EXPECT_EQ(grid.CurRow(), 0);
    EXPECT_EQ(grid.CurCol(), 0);
    EXPECT_TRUE(grid.SetCurCol(S("second")));
    EXPECT_EQ(grid.CurCol(), 2);
    EXPECT_FALSE(grid.SetCurCol(S("missing")));
    EXPECT_FALSE(grid.SetCurCol(3));
    EXPECT_EQ(grid.CurCol(), 2) << "a column that does not exist leaves the current one";
    EXPECT_TRUE(grid.SetCurRow(S("b")));
    EXPECT_FALSE(grid.SetCurRow(S("missing")));
    EXPECT_EQ(grid.CurRow(), 2);
    EXPECT_TRUE(grid.SetCurCol(1));
    EXPECT_EQ(grid.CurCol(), 1);
    // Only SetCurRow emitted the signal, with the current column 2 at that moment.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 2}})) << "only a row change is an event";
}

TEST(Grid, ColumnsHaveWidthsPositionsAndMinimums)
{
    Grid grid;
    grid.AddCol(S("A"), S("a"), 50);
    grid.AddCol(S("B"), S("b"), 60);
    // C is created hidden. Its key is found below by the lowercase "c".
    grid.AddCol(S("C"), S("c"), 70, GridSortType::Value, false);
    EXPECT_EQ(grid.ColPos(S("c")), 3);
    EXPECT_FALSE(grid.ColVisible(3));
    // Moving C to position 1 shifts A to position 2 and B to position 3.
    ASSERT_TRUE(grid.SetColPos(S("C"), 1));
    EXPECT_EQ(grid.ColFromPos(1), 3);
    EXPECT_EQ(grid.ColFromPos(2), 1);
    EXPECT_EQ(grid.ColPos(S("B")), 3);
    EXPECT_EQ(grid.ColIndex(S("C")), 3) << "moving changes the position, not the index";
    // LastVisibleCol returns a column index: B (index 2) is the rightmost shown column. With B
    // hidden, it is A (index 1).
    EXPECT_EQ(grid.LastVisibleCol(), 2);
    grid.SetColVisible(S("B"), false);
    EXPECT_EQ(grid.LastVisibleCol(), 1);
    grid.SetColVisible(S("B"), true);
    // A minimum of 100 raises B's width from 60. A later width of 20 is held at 100, while 150 is
    // accepted.
    grid.SetColMinWidth(S("B"), 100);
    EXPECT_EQ(grid.ColWidth(S("B")), 100);
    grid.SetColWidth(S("B"), 20);
    EXPECT_EQ(grid.ColWidth(S("B")), 100);
    grid.SetColWidth(S("B"), 150);
    EXPECT_EQ(grid.ColWidth(S("B")), 150);
    EXPECT_EQ(grid.ColKey(2), S("B"));
    EXPECT_EQ(grid.ColHeaderText(S("b")), S("b"));
}

// A fit remembers the widths of the texts it measured; the font they were measured in counts too.
TEST(Grid, AFitMeasuresInTheLooksFontAndTheCellsStyle)
{
    Grid grid;
    // A width of 10 is narrower than the text, so every fit widens the column.
    grid.AddCol(S("A"), S("a"), 10);
    grid.AddRow(S("r"));
    grid.SetCellValue(S("r"), 1, Value(S("measured again and again")));
    // Fits column 1 to its contents and returns the resulting width.
    const auto fit = [&grid] {
        grid.AutoWidthCol(1);
        return grid.ColWidth(1);
    };
    const int plain = fit();
    grid.SetCellFontFlags(S("r"), 1, GridFontBold);
    const int bold = fit();
    EXPECT_GT(bold, plain);

    GridLook look = grid.Look();
    ASSERT_GT(look.Font.pointSize(), 0);
    // Doubling the look's font must widen the fit with bold on and, once bold is off again, still
    // beyond the first plain fit.
    look.Font.setPointSize(look.Font.pointSize() * 2);
    grid.SetLook(look);
    EXPECT_GT(fit(), bold);
    grid.SetCellFontFlags(S("r"), 1, 0);
    EXPECT_GT(fit(), plain);
}

// A cell's own font size and elision, and a row's own height until it is given back or the row is gone.
TEST(Grid, CellsMayHaveTheirOwnFontSizeAndRowsTheirOwnHeight)
{
    Grid grid;
    grid.AddCol(S("A"), S("a"), 10);
    grid.AddRow(S("r"));
    grid.AddRow(S("s"));
    grid.SetCellValue(S("r"), 1, Value(S("a text in another size")));
    const auto fit = [&grid] {
        grid.AutoWidthCol(1);
        return grid.ColWidth(1);
    };
    const int plain = fit();
    const qreal points = grid.Look().Font.pointSizeF();
    ASSERT_GT(points, 0);
    // Doubling the cell's own size widens the fit. Size 0 returns the cell to the look's font, and
    // the fit equals plain again.
    ASSERT_TRUE(grid.SetCellFontSize(S("r"), 1, points * 2));
    EXPECT_EQ(grid.CellStyle(S("r"), 1)->FontPoints, points * 2);
    EXPECT_GT(fit(), plain);
    ASSERT_TRUE(grid.SetCellFontSize(S("r"), 1, 0));
    EXPECT_EQ(grid.CellStyle(S("r"), 1)->FontPoints, 0);
    EXPECT_EQ(fit(), plain);
    EXPECT_FALSE(grid.SetCellFontSize(S("missing"), 1, 11));
    // Right elision is the default. Middle is then set on r's cell only.
    EXPECT_EQ(grid.CellStyle(S("r"), 1)->Elide, GridElide::Right);
    ASSERT_TRUE(grid.SetCellElide(S("r"), 1, GridElide::Middle));
    EXPECT_EQ(grid.CellStyle(S("r"), 1)->Elide, GridElide::Middle);
    EXPECT_EQ(grid.CellStyle(S("s"), 1)->Elide, GridElide::Right);

    const int standard = grid.Look().RowHeight;
    EXPECT_EQ(grid.RowHeight(S("r")), standard);
    // A row's own height applies to that row only. Height 0 gives it back to the look's height.
    ASSERT_TRUE(grid.SetRowHeight(S("r"), 22));
    EXPECT_EQ(grid.RowHeight(S("r")), 22);
    EXPECT_EQ(grid.RowHeight(S("s")), standard);
    ASSERT_TRUE(grid.SetRowHeight(S("r"), 0));
    EXPECT_EQ(grid.RowHeight(S("r")), standard);
    // An unknown key reads height 0 and cannot be set.
    EXPECT_EQ(grid.RowHeight(S("missing")), 0);
    EXPECT_FALSE(grid.SetRowHeight(S("missing"), 22));
    // A row added after another of that height was removed starts with the look's height.
    grid.SetRowHeight(S("s"), 30);
    grid.RemoveRow(S("s"));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(grid.RowHeight(grid.AddRow()), standard);
    grid.SetRowHeight(1, 30);
    grid.Clear();
    EXPECT_EQ(grid.RowHeight(grid.AddRow()), standard);
}

// A fit of the rows on screen measures exactly those, inside groups that began above the screen
// too, and none of the rows above or below it.
TEST(Grid, AFitOfTheRowsOnScreenMeasuresOnlyThose)
{
    Grid grid;
    grid.AddCol(S("A"), S("a"), 10);
    // Rows 1-4: group g1 and g11-g13; 5-8: group g2 and g21-g23; 9: a last group g3.
    for (const char* group : {"g1", "g2"}) {
        const int parent = grid.AddRow(S(group));
        for (int n = 1; n <= 3; ++n)
            grid.AddRow(S(group) + QString::number(n), parent);
    }
    grid.AddRow(S("g3"));
    const QString wide(60, u'W');
    // Fills every cell with "x" and the chosen row with 60 W's. The hook then reports which rows
    // are on screen, and only those rows are fitted.
    const auto widthWith = [&](const QString& key, std::pair<int, int> onScreen) {
        for (int row = 1; row <= grid.RowCount(); ++row)
            grid.SetCellValue(row, 1, Value(S("x")));
        grid.SetCellValue(key, 1, Value(wide));
        grid.SetVisibleRowsHook([onScreen] { return onScreen; });
        grid.AutoWidthCol(1, -1, -1, GridCellFilter::CurrentlyVisible);
        return grid.ColWidth(1);
    };
    // Rows 3 to 6 (g12, g13, g2, g21) are on screen. g1 at row 1 is off screen, which gives the
    // baseline width.
    const int narrow = widthWith(S("g1"), {3, 6});
    for (const char* key : {"g11", "g22", "g3"})
        EXPECT_EQ(widthWith(S(key), {3, 6}), narrow) << key << " is off screen";
    for (const char* key : {"g12", "g13", "g2", "g21"})
        EXPECT_GT(widthWith(S(key), {3, 6}), narrow) << key << " is on screen";
    // With only row 9 on screen, the last group alone is measured.
    EXPECT_GT(widthWith(S("g3"), {9, 9}), narrow);
    grid.SetVisibleRowsHook({});
}

// Random adds, removals, moves and sorts against a plain reference tree: indexes, keys, parents
// and nested counts must always agree with a straightforward depth-first walk.
TEST(Grid, IndexBookkeepingMatchesAReferenceTree)
{
    struct Node {
        QString Key;
        std::vector<Node> Kids;
    };
    // The root node has no key; its children are the top-level rows.
    Node root;
    // An iterative depth-first walk with a stack of (node, next child) pairs lists the keys in the
    // order the grid numbers its rows.
    const auto flatten = [](const Node& r) {
        QStringList out;
        std::vector<std::pair<const Node*, size_t>> stack{{&r, 0}};
        while (!stack.empty()) {
            auto& [n, i] = stack.back();
            if (i >= n->Kids.size()) {
                stack.pop_back();
                continue;
            }
            const Node* c = &n->Kids[i++];
            out << c->Key;
            stack.emplace_back(c, 0);
        }
        return out;
    };
    // Returns the parent holding key together with the child's position, or nullptr. The lambda
    // passes itself along to recurse.
    const auto findParent = [](Node& r, const QString& key, auto& self) -> std::pair<Node*, size_t> {
        for (size_t i = 0; i < r.Kids.size(); ++i) {
            if (r.Kids[i].Key == key)
                return {&r, i};
            auto found = self(r.Kids[i], key, self);
            if (found.first)
                return found;
        }
        return {nullptr, 0};
    };

    Grid grid;
    grid.AddCol(S("v"));
    // One sort item on column 1 by value; SortRowChildNodes uses it below.
    grid.SortObjectAddItem(1, GridSortOrder::Ascending, GridSortType::Value);
    std::mt19937 random(12345);
    int serial = 0;
    // Ops 0–5 add a row, 6–7 remove one, 8 moves one and 9 sorts one row's children. An empty tree
    // always adds.
    for (int step = 0; step < 3000; ++step) {
        QStringList order = flatten(root);
        const int op = static_cast<int>(random() % 10);
        bool sorted = false;
        if (op < 6 || order.isEmpty()) {
            const QString key = S("k") + QString::number(serial++);
            QString parentKey;
            Node* parent = &root;
            // Two times in three an existing row becomes the parent; otherwise the row goes to top
            // level with an empty parent key.
            if (!order.isEmpty() && random() % 3 != 0) {
                parentKey = order[static_cast<int>(random() % order.size())];
                auto [p, i] = findParent(root, parentKey, findParent);
                parent = &p->Kids[i];
            }
            parent->Kids.push_back(Node{key, {}});
            const int index = grid.AddRow(key, parentKey);
            // The grid's index must equal the key's position in the reference walk plus one.
            ASSERT_EQ(index, flatten(root).indexOf(key) + 1);
            // Values from 0 to 4 give many ties, so a stable sort must keep the order of equal
            // rows.
            grid.SetCellValue(key, 1, Value(static_cast<std::int32_t>(random() % 5)));
        } else if (op < 8) {
            QString key = order[static_cast<int>(random() % order.size())];
            // Half the time the first child of its parent goes, the way a queue's head does.
            if (random() % 2) {
                auto [p, i] = findParent(root, key, findParent);
                key = p->Kids.front().Key;
            }
            auto [p, i] = findParent(root, key, findParent);
            p->Kids.erase(p->Kids.begin() + static_cast<long>(i));
            // The reference erases the whole subtree, as the grid does. Removal is by key or by
            // index at random.
            ASSERT_TRUE(random() % 2 ? grid.RemoveRow(key) : grid.RemoveRow(grid.RowIndex(key)));
        } else if (op < 9) {
            const QString key = order[static_cast<int>(random() % order.size())];
            auto [p, i] = findParent(root, key, findParent);
            Node moving = std::move(p->Kids[i]);
            p->Kids.erase(p->Kids.begin() + static_cast<long>(i));
            // The row becomes its parent's first child. The old first child, now at Kids[1], is
            // passed to MoveRow; the key is empty when there is no other sibling.
            p->Kids.insert(p->Kids.begin(), std::move(moving));
            const QString before = p->Kids.size() > 1 ? p->Kids[1].Key : QString();
            ASSERT_TRUE(grid.MoveRow(key, before));
        } else {
            // Sort one parent's children by value in the reference too (stable).
            const QString key = order[static_cast<int>(random() % order.size())];
            auto [p, i] = findParent(root, key, findParent);
            Node& n = p->Kids[i];
            // The same comparison the grid's value sort must match, applied with a stable sort.
            std::stable_sort(n.Kids.begin(), n.Kids.end(), [&grid](const Node& a, const Node& b) {
                return grid.CellValue(a.Key, 1)->TryInt32() < grid.CellValue(b.Key, 1)->TryInt32();
            });
            ASSERT_TRUE(grid.SortRowChildNodes(key));
            sorted = true;
        }
        // Indexes are checked after every sort, every 50 steps and in the final 49 steps.
        if (sorted || step % 50 == 0 || step > 2950) {
            // Key lookups alone, from the first row down, so that no other lookup brings a stale
            // count up to date before it is read.
            order = flatten(root);
            for (int i = 0; i < order.size(); ++i)
                ASSERT_EQ(grid.RowIndex(order[i]), i + 1) << "step " << step;
        }
        if (step % 50 == 0 || step > 2950) {
            // The full check compares RowCount, key by index, parent index (0 for top level) and
            // the direct child count.
            ASSERT_EQ(grid.RowCount(), order.size());
            for (int i = 0; i < order.size(); ++i) {
                ASSERT_EQ(grid.RowKey(i + 1), order[i]) << "step " << step;
                ASSERT_EQ(grid.RowIndex(order[i]), i + 1);
                auto [p, pi] = findParent(root, order[i], findParent);
                ASSERT_EQ(grid.RowParent(i + 1), p == &root ? 0 : order.indexOf(p->Key) + 1);
                ASSERT_EQ(grid.RowChildCount(i + 1), static_cast<int>(p->Kids[pi].Kids.size()));
            }
        }
    }
}

} // namespace

TEST(Grid, AQueueTakenFromItsHeadKeepsItsIndexes)
{
    // Tasks wait under a header row: added at the end, taken from the front, looked up by index
    // and key in between.
    Grid grid;
    grid.AddCol(S("v"));
    // The task rows are children of "queue", so they start at row 3 and "last" follows them.
    grid.AddRow(S("first"));
    grid.AddRow(S("queue"));
    grid.AddRow(S("last"));
    std::deque<QString> waiting;
    int serial = 0;
    // Each round adds three tasks and takes two, so the queue grows by one and holds 200 tasks at
    // the end.
    for (int round = 0; round < 200; ++round) {
        for (int n = 0; n < 3; ++n) {
            waiting.push_back(S("t") + QString::number(serial++));
            grid.AddRow(waiting.back(), S("queue"));
        }
        for (int n = 0; n < 2 && !waiting.empty(); ++n) {
            // The queue's first child must be the oldest waiting task.
            const int head = grid.RowChild(S("queue"), 1);
            ASSERT_EQ(grid.RowKey(head), waiting.front());
            // Odd rounds remove by index, even rounds by key.
            ASSERT_TRUE(round % 2 ? grid.RemoveRow(head) : grid.RemoveRow(waiting.front()));
            waiting.pop_front();
        }
        ASSERT_EQ(grid.RowChildCount(S("queue")), static_cast<int>(waiting.size()));
        // Every seventh task is spot-checked: the i-th waiting task must be row 3 + i.
        for (size_t i = 0; i < waiting.size(); i += 7) {
            ASSERT_EQ(grid.RowIndex(waiting[i]), 3 + static_cast<int>(i));
            ASSERT_EQ(grid.RowKey(3 + static_cast<int>(i)), waiting[i]);
        }
        // "last" sits directly after the queue's children, at row 3 plus the queue length.
        ASSERT_EQ(grid.RowIndex(S("last")), 3 + static_cast<int>(waiting.size()));
    }
}
