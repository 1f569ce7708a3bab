// MAC texts: one spelling for every hardware address, nothing guessed from other texts.

#include "core/MACText.h"

#include <gtest/gtest.h>

namespace {

TEST(MACText, BytesGiveTwoUpperCaseDigitsEach)
{
    // Decimal input shows the conversion: 26 is 0x1A and is written "1A", with each byte
    // zero-padded and in upper case.
    const std::uint8_t bytes[] = {0, 26, 43, 60, 77, 94};
    EXPECT_EQ(MACText::BytesToText(bytes), QStringLiteral("00-1A-2B-3C-4D-5E"));
    // An empty byte span gives an empty text, not a partial address.
    EXPECT_EQ(MACText::BytesToText({}), QString());
}

TEST(MACText, NormaliseAcceptsOnlyPlainMACs)
{
    struct Case {
        const char* text;
        const char* expected; // "" = refused
    };
    // Normalise takes dashes, colons or no separators at all, but only one kind throughout. It
    // needs exactly two hex digits for each of six bytes and no surrounding blanks. Lower case is
    // raised to upper case, and anything else, the empty text included, gives an empty result.
    const Case cases[] = {
        {"00-1A-2B-3C-4D-5E", "00-1A-2B-3C-4D-5E"},
        {"00-1a-2b-3c-4d-5e", "00-1A-2B-3C-4D-5E"},
        {"00:1a:2b:3c:4d:5e", "00-1A-2B-3C-4D-5E"},
        {"0:1a:2b:3c:4d:5e", ""},
        {"00-1A-2B-3C-4D-5", ""},
        {"001A2B3C4D5E", "00-1A-2B-3C-4D-5E"},
        {"00-1A-2B-3C-4D", ""},
        {"00-1A-2B-3C-4D-5E-6F", ""},
        {"00-1A-2B:3C-4D-5E", ""},
        {"00-1A-2B-3C-4D-5G", ""},
        {"001-A-2B-3C-4D-5E", ""},
        {" 00-1A-2B-3C-4D-5E", ""},
        {"00-1A-2B-3C-4D-5E ", ""},
        {"00--1A-2B-3C-4D-5", ""},
        {"AA'; DROP TABLE x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MACText::Normalise(QString::fromLatin1(c.text)), QLatin1String(c.expected)) << c.text;
}

TEST(MACText, ZeroAndBroadcastAreNoHostsAddress)
{
    // Only addresses other than all zeros and all FF count as a host's, and an empty text does not
    // count either.
    EXPECT_TRUE(MACText::IsHostAddress(QStringLiteral("00-1A-2B-3C-4D-5E")));
    EXPECT_FALSE(MACText::IsHostAddress(QStringLiteral("00-00-00-00-00-00")));
    EXPECT_FALSE(MACText::IsHostAddress(QStringLiteral("FF-FF-FF-FF-FF-FF")));
    EXPECT_FALSE(MACText::IsHostAddress(QString()));
}


TEST(MACText, TypedTextsGiveTheirTwelveDigitsAmongSeparators)
{
    struct Case {
        const char* text;
        const char* expected; // "" = refused
    };
    // ParseLoose drops outer blanks and any of '-', ':', '.' or a single space between digits,
    // then needs exactly twelve hex digits. Underscores and tabs are not separators, so they make
    // the text refused.
    const Case cases[] = {
        {"00:1a:2B-3c.4D 5e", "00-1A-2B-3C-4D-5E"},
        {"  001A.2B3C.4D5E  ", "00-1A-2B-3C-4D-5E"},
        {"0 0 1 A 2 B 3 C 4 D 5 E", "00-1A-2B-3C-4D-5E"},
        {"001A2B3C4D5E", "00-1A-2B-3C-4D-5E"},
        {"00-1A-2B-3C-4D", ""},            // ten digits
        {"00-1A-2B-3C-4D-5E-6F", ""},      // fourteen
        {"00_1A_2B_3C_4D_5E", ""},         // not a separator
        {"00-1A-2B-3C-4D-5G", ""},
        {"00\t1A2B3C4D5E", ""},            // blanks inside are spaces only
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::optional<MACText::Bytes> bytes = MACText::ParseLoose(QString::fromLatin1(c.text));
        // A refused text yields no bytes, and the test compares that as an empty string.
        EXPECT_EQ(bytes ? MACText::BytesToText(*bytes) : QString(), QLatin1String(c.expected)) << c.text;
    }
    EXPECT_FALSE(MACText::Parse(u"00:1a:2B-3c.4D 5e")) << "the strict reading takes only plain MACs";
}

} // namespace
