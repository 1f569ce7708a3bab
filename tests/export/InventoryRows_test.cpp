// Keys of the inventory's devices and the signs of an earlier enhancement.

#include "export/InventoryRows.h"
#include "support/InventoryFixture.h"

#include <gtest/gtest.h>

namespace {

using InventoryFixture::Read;

// Checks InventoryRows. NormalizedMac turns written forms of a MAC into one upper-case,
// dash-separated text. KeyRows gives each device a key from its MAC, else its address, else its
// name. ReadEnhancementMarks finds signs of an earlier run in device types and tags, fills an
// EnhancementState and returns the key of the last row with a usable tag. Each test runs KeyRows
// before ReadEnhancementMarks, since the returned value is one of those keys. Keys lists the keys
// in device order for comparison.
QStringList Keys(const QList<InventoryDevice>& devices)
{
    QStringList keys;
    for (const InventoryDevice& d : devices)
        keys.append(d.Key);
    return keys;
}

TEST(InventoryRows, NormalizedMacForms)
{
    struct Case {
        const char* Text;
        const char* Key;
    } cases[] = {
        {"00:11:22:33:44:55", "00-11-22-33-44-55"},
        {"00-1a-2b-3c-4d-5e", "00-1A-2B-3C-4D-5E"},
        {"001a.2b3c.4d5e", "00-1A-2B-3C-4D-5E"},
        {"001A2B3C4D5E", "00-1A-2B-3C-4D-5E"},
        {" 00:1a:2b:3c:4d:5e ", "00-1A-2B-3C-4D-5E"},
        {"0:1a:2b", "0-1A-2B"},
        {"not a mac", "NOT A MAC"},
    };
    // Separators and surrounding blanks are dropped and letters upper-cased. A short form like
    // "0:1a:2b" keeps its groups without padding, and a text that is no MAC is only upper-cased.
    for (const Case& c : cases)
        EXPECT_EQ(InventoryRows::NormalizedMac(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Key)) << c.Text;
}

TEST(InventoryRows, KeysByMacThenAddressThenName)
{
    QList<InventoryDevice> devices{
        Read("a", "10.0.0.1", "00:11:22:33:44:55"),
        Read("b", "10.0.0.2", "00:11:22:33:44:55"),
        Read("c", "10.0.0.3", "00-11-22-33-44-55"),
        Read("d", "10.0.0.4", "aa:bb:cc:dd:ee:ff"),
        Read("e", "10.0.0.5", "AA-BB-CC-DD-EE-FF"),
        Read("by-address", "10.0.0.6", ""),
        Read("same-address", "10.0.0.6", ""),
        Read("broadcast", "255.255.255.255", ""),
        Read("", "", ""),
        Read("BROADCAST", "", ""),
        // A MAC of blanks is a text like any other: it keys its device, and a repeat takes a number.
        Read("blank", "10.0.0.7", "   "),
        Read("blank-again", "10.0.0.8", "   "),
    };
    // In the trace, b and c repeat a's MAC and take 1 and 2, and e repeats d's and takes 3. The
    // number counts repeats over the whole list, so the second blank MAC takes 4. A repeated
    // address gives an empty key, the broadcast address falls back to the name, and "BROADCAST"
    // after "broadcast" gets an empty key.
    InventoryRows::KeyRows(devices);
    EXPECT_EQ(Keys(devices), (QStringList{"00-11-22-33-44-55", "00-11-22-33-44-551", "00-11-22-33-44-552",
                                          "AA-BB-CC-DD-EE-FF", "AA-BB-CC-DD-EE-FF3", "10.0.0.6", "", "broadcast", "",
                                          "", "   ", "   4"}));
}

TEST(InventoryRows, DeviceTypeMarks)
{
    struct Case {
        const char* Type;
        bool Marked;
    } cases[] = {{"Windows Desktop", true}, {"xvmx", true}, {"Gateway", true}, {"Router (50%)", true},
                 {"Router", false}, {"", false}};
    // Only the first four types count as marks; a plain "Router" and an empty type do not.
    for (const Case& c : cases)
        EXPECT_EQ(InventoryRows::IsEnhancedDeviceType(QString::fromLatin1(c.Type)), c.Marked) << c.Type;
}

TEST(InventoryRows, WrongTagClearsAMarkThatALaterTypeSetsAgain)
{
    const QString head = QString::fromUtf16(EnhancementTag::TagHead);
    QList<InventoryDevice> devices{
        Read("a", "10.0.0.1", "", "Windows Desktop"),
        Read("b", "10.0.0.2", "", "", "", "", head + QStringLiteral("|wrong.example/x|15063001000137")),
    };
    InventoryRows::KeyRows(devices);
    EnhancementState state;
    // b's text starts with TagHead but is not usable, so no key is returned and the mark from a's
    // type is cleared.
    EXPECT_TRUE(InventoryRows::ReadEnhancementMarks(devices, state).isEmpty());
    EXPECT_FALSE(state.PrevEnhanced);

    // A marked type after the wrong tag sets the mark again, so the order of rows decides the
    // result.
    devices.append(Read("c", "10.0.0.3", "", "VM"));
    EnhancementState again;
    InventoryRows::ReadEnhancementMarks(devices, again);
    EXPECT_TRUE(again.PrevEnhanced);
}

TEST(InventoryRows, UsableTagGivesTheLastTaggedRowsKey)
{
    // Build takes the date, the run count and the score, and the last two come back in RunCount
    // and PrevScore.
    const QString tag = EnhancementTag::Build(*OleDate::FromParts(2026, 1, 2), 2, 40);
    QList<InventoryDevice> devices{
        Read("a", "10.0.0.1", "", "", "", "", tag),
        Read("b", "10.0.0.2", "", "", "", "", QStringLiteral("plain")),
        Read("c", "10.0.0.3", "", "", "", "", tag + QStringLiteral(" copy")),
    };
    InventoryRows::KeyRows(devices);
    EnhancementState state;
    // c's value only starts with the tag yet still counts. As the last tagged row, its key is
    // returned, which is its address because it has no MAC.
    EXPECT_EQ(InventoryRows::ReadEnhancementMarks(devices, state), QStringLiteral("10.0.0.3"));
    EXPECT_EQ(state.OldTagText, tag);
    EXPECT_EQ(state.RunCount, 2);
    EXPECT_EQ(state.PrevScore, 40);
}

} // namespace
