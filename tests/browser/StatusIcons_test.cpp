/*
 * Checks the StatusIcons helpers: how a presence value is classified into a state with its icon
 * and badge keys, how address parts are padded, and the custom sort results for the NBIP and
 * NBScanEase columns. It also covers how header clicks toggle the sort order and how a scroll
 * position snaps. Most tests run a table of cases through one function and report the failing
 * input by name or by its text.
 */
#include "browser/StatusIcons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using StatusIcons::NBOnState;

namespace {

TEST(StatusIcons, ClassifiesEveryKindOfNBOnValue)
{
    struct Case {
        const char* Name;
        Value NBOn;
        NBOnState State;
        const char* Icon;
        const char* Badge;
    };
    // Text "1" and number 1 classify alike, but number 3 is Aborted while text "3" is Checking.
    // Any text that is not exactly "1", "2" or "4" also reads as Checking, and so does an array.
    const Case cases[] = {
        {"text 1", Value(u"1"), NBOnState::PresenceFound, "user-online", "Ruby16"},
        {"text 2", Value(u"2"), NBOnState::PresenceFoundNoTTL, "user-online", "Ruby16"},
        {"number 1 reads as \"1\"", Value(std::int32_t(1)), NBOnState::PresenceFound, "user-online", "Ruby16"},
        {"text 4", Value(u"4"), NBOnState::Phantom, "user-offline", "Phantom16"},
        {"number 4", Value(std::int16_t(4)), NBOnState::Phantom, "user-offline", "Phantom16"},
        {"double 4", Value(4.0), NBOnState::Phantom, "user-offline", "Phantom16"},
        {"True", Value(true), NBOnState::Online, "user-online", ""},
        {"-1 equals True", Value(std::int16_t(-1)), NBOnState::Online, "user-online", ""},
        {"False", Value(false), NBOnState::Offline, "user-offline", ""},
        {"never written", Value(), NBOnState::Offline, "user-offline", ""},
        {"0 equals False", Value(std::int32_t(0)), NBOnState::Offline, "user-offline", ""},
        {"probe started", Value(u""), NBOnState::Checking, "user-checking", ""},
        {"aborted", Value(std::int32_t(3)), NBOnState::Aborted, "user-checking", ""},
        {"text 3", Value(u"3"), NBOnState::Checking, "user-checking", ""},
        {"text True is no Boolean", Value(u"True"), NBOnState::Checking, "user-checking", ""},
        {"text 01", Value(u"01"), NBOnState::Checking, "user-checking", ""},
        {"text with space", Value(u" 1"), NBOnState::Checking, "user-checking", ""},
        {"array", Value(ValueArray::Sized(0, 1)), NBOnState::Checking, "user-checking", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const NBOnState state = StatusIcons::ClassifyNBOn(c.NBOn);
        EXPECT_EQ(state, c.State);
        // The icon and badge keys come from the state alone, and only the presence and phantom
        // states have a badge.
        EXPECT_EQ(StatusIcons::StatusIconKey(state), QString::fromLatin1(c.Icon));
        EXPECT_EQ(StatusIcons::BadgeKey(state), QString::fromLatin1(c.Badge));
    }
}

TEST(StatusIcons, NormalisesAddressParts)
{
    struct Case {
        QString In;
        QString Out;
    };
    // Each dot-separated part is padded with zeros to three digits, and a longer part keeps its
    // last three: "1234" becomes "234". An empty part becomes "00".
    const Case cases[] = {
        {"1.2.3.4", "001.002.003.004"},
        {"192.168.1.5", "192.168.001.005"},
        {"10.0.0.1234", "010.000.000.234"},
        {"1..3", "001.00.003"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusIcons::fsNormalizeIPAddress(Value(c.In)), c.Out) << c.In.toStdString();
    EXPECT_EQ(StatusIcons::fsNormalizeIPAddress(Value()), QString());
    EXPECT_EQ(StatusIcons::fsNormalizeIPAddress(Value(std::int32_t(7))), QStringLiteral("007"));
}

TEST(StatusIcons, AddressOrderIsNumericAndEmptyComesFirst)
{
    std::vector<Value> values = {Value(u"10.0.0.100"), Value(u"10.0.0.10"), Value(), Value(u"10.0.0.9"),
                                 Value(u"9.255.255.255"), Value(u"")};
    // The sort is stable, so the empty Value and the empty text keep their input order at the
    // front. Both normalise to "".
    std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) {
        return StatusIcons::CustomSortResult(QStringLiteral("NBIP"), a, b, 0) < 0;
    });
    const QStringList expected = {"", "", "009.255.255.255", "010.000.000.009", "010.000.000.010",
                                  "010.000.000.100"};
    QStringList got;
    for (const Value& v : values)
        got << StatusIcons::fsNormalizeIPAddress(v);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(StatusIcons::CompareAddresses(Value(u"1.2.3.4"), Value(u"001.2.3.4")), 0);
    EXPECT_EQ(StatusIcons::CompareAddresses(Value(u"10.0.0.9"), Value(u"10.0.0.10")), -1);
    EXPECT_EQ(StatusIcons::CompareAddresses(Value(u"10.0.0.10"), Value(u"10.0.0.9")), 1);
}

TEST(StatusIcons, AddressComparisonAlwaysAgreesWithThePaddedTexts)
{
    // Plain addresses take a shortcut; every pair, odd forms included, must order as the padded
    // texts do, or a sort mixing both kinds would be inconsistent.
    const char16_t* texts[] = {u"10.0.0.9",  u"10.0.0.10", u"010.0.0.10", u"10.0.0.1234", u"10.0.0.",
                               u"10..0.1",   u"1.2.3",     u"1.2.3.4.5",  u"255.255.255.255", u"999.0.0.1",
                               u"a.b.c.d",   u"",          u"7",          u"10.0.0.9 "};
    // All 14 texts are checked against each other, each pair in both orders.
    for (const char16_t* a : texts)
        for (const char16_t* b : texts) {
            const int padded = QString::compare(StatusIcons::fsNormalizeIPAddress(Value(a)),
                                                StatusIcons::fsNormalizeIPAddress(Value(b)));
            // (padded > 0) - (padded < 0) reduces QString::compare to -1, 0 or 1, matching
            // CompareAddresses.
            EXPECT_EQ(StatusIcons::CompareAddresses(Value(a), Value(b)), (padded > 0) - (padded < 0))
                << QString::fromUtf16(a).toStdString() << " vs " << QString::fromUtf16(b).toStdString();
        }
}

TEST(StatusIcons, ScanEaseRanksExactTextsOnly)
{
    struct Case {
        Value In;
        int Rank;
    };
    // Only the exact texts Low through Extreme rank 1 to 5. Other case, a trailing space, numbers
    // and Booleans all rank 0.
    const Case cases[] = {
        {Value(u"Low"), 1},        {Value(u"Medium"), 2},    {Value(u"High"), 3},   {Value(u"Very High"), 4},
        {Value(u"Extreme"), 5},    {Value(u"low"), 0},       {Value(u"High "), 0},  {Value(u""), 0},
        {Value(), 0},              {Value(std::int32_t(3)), 0}, {Value(true), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusIcons::ScanEaseRank(c.In), c.Rank) << c.In.ToText().toStdString();

    std::vector<Value> values = {Value(u"Extreme"), Value(u"High"), Value(u"Low"), Value(), Value(u"Very High"),
                                 Value(u"Medium"), Value(u"odd")};
    std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) {
        return StatusIcons::CustomSortResult(QStringLiteral("NBScanEase"), a, b, 0) < 0;
    });
    QStringList got;
    for (const Value& v : values)
        got << v.ToText();
    // Rank 0 sorts first, and the empty Value keeps its place before "odd" because the sort is
    // stable.
    EXPECT_EQ(got, (QStringList{"", "odd", "Low", "Medium", "High", "Very High", "Extreme"}));
}

TEST(StatusIcons, OtherColumnsKeepTheGridsResult)
{
    EXPECT_EQ(StatusIcons::CustomSortResult(QStringLiteral("NBMac"), Value(u"b"), Value(u"a"), -7), -7);
    // The lower-case column name is not treated as NBIP, and the result 0 that was passed in comes
    // back.
    EXPECT_EQ(StatusIcons::CustomSortResult(QStringLiteral("nbip"), Value(u"b"), Value(u"a"), 0), 0);
}

TEST(StatusIcons, HeaderClicksToggleTheOrder)
{
    // First click ascending, second descending, third ascending; another column starts ascending.
    int sortKey = 0;
    GridSortOrder order = GridSortOrder::Ascending;
    const GridSortOrder expected[] = {GridSortOrder::Ascending, GridSortOrder::Descending, GridSortOrder::Ascending};
    for (GridSortOrder want : expected) {
        // Sort key 0 starts at ascending. After an ascending sort the key becomes 1, and key 1
        // with ascending turns into descending.
        order = StatusIcons::NextSortOrder(sortKey, order);
        EXPECT_EQ(order, want);
        sortKey = StatusIcons::SortKeyNumberAfter(order);
    }
    EXPECT_EQ(StatusIcons::NextSortOrder(0, GridSortOrder::Descending), GridSortOrder::Ascending);
    EXPECT_EQ(StatusIcons::SortKeyNumberAfter(GridSortOrder::Descending), 2);
}

TEST(StatusIcons, ScrollingSnapsToWholeRowsExceptAtTheEnd)
{
    struct Case {
        int Requested;
        int Maximum;
        int Snapped;
    };
    // The expected values fit steps of 17. For 40, the two whole steps give 34. For 499 below a
    // maximum of 500, 29 steps give 493. A request equal to the maximum is kept as it is.
    const Case cases[] = {{40, 500, 34}, {0, 500, 0}, {16, 500, 0}, {17, 500, 17}, {500, 500, 500}, {499, 500, 493}};
    for (const Case& c : cases)
        EXPECT_EQ(StatusIcons::SnappedScrollValue(c.Requested, c.Maximum), c.Snapped) << c.Requested;
}

} // namespace
