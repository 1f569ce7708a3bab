/*
 * Tests the address helpers in IP_Addresses against tables of inputs and expected outputs.
 * IsValidIP follows the classic system parser, including its short, hex and octal forms, but
 * refuses text that the parser would cut short. ParseDottedQuad accepts only four plain decimal
 * parts and returns the address in host byte order. IPPrefixOf, LastOctetOf and FindIPInText cut
 * or search text. The block tests take host-order numbers built by Address.
 */
#include "core/IP_Addresses.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Turns a UTF-16 literal into a QString, so the tables can hold plain char16_t pointers.
QString Text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Packs four octets, most significant first, into a host-order number: Address(10, 0, 0, 1) is
// 0x0A000001. Each part must be under 256, or it spills into the next octet.
constexpr std::uint32_t Address(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

} // namespace

TEST(IP_Addresses, IsValidIPKeepsTheClassicParsersVerdicts)
{
    struct Case {
        const char16_t* Text;
        bool Valid;
    };
    // Besides needing at least seven characters, a text is valid when the classic parser reads it.
    // In 10.0.256 the last part fills the low 16 bits, and 256 is 0x0100, which reads as 1.0.
    const Case cases[] = {
        {u"1.2.3.4", true},
        {u"0.0.0.0", true},
        {u"192.168.100.254", true},
        {u"1.2.3", false},            // under 7 characters
        {u"", false},
        {u"10.0.0.256", false},
        {u"255.255.255.255", false},  // the parser's failure value
        {u"10.0.256", true},          // three-part form: 10.0.1.0
        {u"0x0A.1.2.3", true},        // hex part
        {u"010.1.2.3", true},         // octal part
        {u"4294967294", true},        // one-part form: 255.255.255.254
        {u"0xffffffff", false},       // the failure value again
        {u"1.2.3.4.5", false},
        {u"1.2..3.4", false},
        {u"a.b.c.d", false},
        {u"1.2.3.-4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IP_Addresses::IsValidIP(Text(c.Text)), c.Valid) << Text(c.Text).toStdString();
}

TEST(IP_Addresses, IsValidIPRefusesWhatTheParserWouldCutOff)
{
    // The system parser stops at a blank or a NUL and accepts the address before it.
    const QString withNul = QStringLiteral("1.2.3.4") + QChar(u'\0') + QStringLiteral("junk");
    // Each text holds a valid address with something before or after it that the parser would stop
    // at, or not see at all, so the whole text must be refused.
    const QString refused[] = {
        QStringLiteral("1.2.3.4 junk"), QStringLiteral("1.2.3.4 "), QStringLiteral(" 1.2.3.4"),
        QStringLiteral("1.2.3.4\n"),    withNul,                     QStringLiteral("1.2.3.4\t5"),
        QStringLiteral("１.２.３.４"),  // full-width digits
    };
    for (const QString& text : refused)
        EXPECT_FALSE(IP_Addresses::IsValidIP(text)) << text.toStdString();
}

TEST(IP_Addresses, IPPrefixOfCutsAtTheLastDot)
{
    struct Case {
        const char16_t* Text;
        std::int16_t N;
        const char16_t* Expected;
    };
    const Case cases[] = {
        {u"10.20.30.40", 0, u"10.20.30."},
        {u"192.168.1.", 0, u"192.168.1."},
        {u"host", 0, u""},
        {u"", 0, u""},
        {u"10.20.30.40", 1, u"10.20.30"},
        {u"10.20.30.40", -1, u"10.20.30"},   // only the size of n counts
        {u"1.2", 2, u""},                     // nothing left
        {u"1.2", 5, u""},                     // less than nothing
        {u"1.2", -32768, u""},
    };
    // With n = 0 the text is cut just after its last dot, keeping the dot, and a text without a
    // dot gives an empty string. Any other n drops |n| more characters from that cut, so 10.20.30.
    // less one character is 10.20.30. When |n| reaches or passes the cut's length, as for 1. with
    // n = 2 or 5, the result is empty; the most negative 16-bit n is included too.
    for (const Case& c : cases)
        EXPECT_EQ(IP_Addresses::IPPrefixOf(Text(c.Text), c.N), Text(c.Expected))
            << Text(c.Text).toStdString() << " n=" << c.N;
}

TEST(IP_Addresses, LastOctetOfReadsTheLeadingNumberAfterTheLastDot)
{
    struct Case {
        const char16_t* Text;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {u"10.0.0.7", 7},    {u"10.0.0.x", 0},       {u"15", 15},          {u"192.168.1.", 0},
        {u"10.0.0.25abc", 25}, {u"10.0.0. 2 5", 25}, {u"", 0},             {u"1.99999999999", 0},
        {u"1.-3", -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IP_Addresses::LastOctetOf(Text(c.Text)), c.Expected) << Text(c.Text).toStdString();
}

TEST(IP_Addresses, FindIPInTextFindsTheFirstAddress)
{
    struct Case {
        const char16_t* Text;
        const char16_t* Expected;
    };
    const Case cases[] = {
        {u"Reply from 10.0.0.1: bytes=32 time<1ms", u"10.0.0.1"},
        {u"10.0.0.1", u"10.0.0.1"},                          // an address that ends the text
        {u"the host 010.001.002.003 answered", u"10.1.2.3"},  // leading zeros dropped
        {u"1,2;3-4", u"1.2.3.4"},                            // any single separator
        {u"1.2.3", u""},
        {u"1.2.3.4.5", u"2.3.4.5"},                          // the window slides
        {u"1.2.3.4 5.6.7.8", u"5.6.7.8"},                    // one blank keeps sliding
        {u"1.2.3.4  5.6.7.8", u"1.2.3.4"},                   // two blanks end the search
        {u"1.2..3.4.5.6", u"3.4.5.6"},                       // two dots drop a partial address
        {u"1.2.300.3.4", u"1.2.3.4"},                        // numbers above 255 are skipped
        {u"", u""},
        {u"no address here", u""},
        {u"version 5 at 10.0.0.1", u"10.0.0.1"},
        {u"  ..10.0.0.1", u"10.0.0.1"},                      // leading separators do nothing
        {u"255.255.255.255", u"255.255.255.255"},
        {u"0.0.0.0", u"0.0.0.0"},
        {u"1.2.3.00000000000000000000000004", u"1.2.3.4"},   // long zero runs stay small
        {u"1.2.3.99999999999999999999999", u""},
        {u"1.2.3.4\n\n5.6.7.8", u"1.2.3.4"},
        {u"a1b2c3d4e", u"1.2.3.4"},
        {u"１.２.３.４", u""},                                // only ASCII digits count
    };
    // Any non-digit separates numbers. Four numbers of at most 255, each joined by a single
    // separator, make a match, which is returned in plain decimal. An empty result means that no
    // address was found.
    for (const Case& c : cases)
        EXPECT_EQ(IP_Addresses::FindIPInText(Text(c.Text)), Text(c.Expected)) << Text(c.Text).toStdString();
}

TEST(IP_Addresses, FindIPInTextScansAtMost32767Characters)
{
    QString text = QStringLiteral("1.2.3.4");
    // 7 characters plus 32760 blanks make exactly 32767, and the address at the very start is
    // found.
    text += QString(32767 - text.size(), u' ');
    EXPECT_EQ(IP_Addresses::FindIPInText(text), QStringLiteral("1.2.3.4"));
    text += u' ';
    // One more blank, 32768 characters in all, gives an empty result although the address has not
    // moved. An over-long text is refused whole rather than searched in part.
    EXPECT_EQ(IP_Addresses::FindIPInText(text), QString());
}

TEST(IP_Addresses, ParseDottedQuadTakesOnlyFourPlainDecimalParts)
{
    const QString withNul = QStringLiteral("1.2.3.4") + QChar(u'\0') + QStringLiteral("junk");
    struct Case {
        QString Text;
        std::optional<std::uint32_t> Expected;
    };
    // Only exactly four parts are accepted, each one to three ASCII decimal digits with a value of
    // at most 255 and no leading zero except a lone 0. They must be joined by single dots, with
    // nothing before or after.
    const Case cases[] = {
        // Valid, with each part at its limits.
        {u"1.2.3.4"_qs, Address(1, 2, 3, 4)},
        {u"0.0.0.0"_qs, Address(0, 0, 0, 0)},
        {u"255.255.255.255"_qs, Address(255, 255, 255, 255)},
        {u"192.168.100.254"_qs, Address(192, 168, 100, 254)},
        {u"10.0.0.1"_qs, 0x0A000001u},                       // host byte order
        {u"9.99.199.200"_qs, Address(9, 99, 199, 200)},
        // Leading zeros: the classic parser would read octal.
        {u"010.1.2.3"_qs, std::nullopt},
        {u"192.168.001.010"_qs, std::nullopt},
        {u"1.2.3.00"_qs, std::nullopt},
        {u"1.2.3.0004"_qs, std::nullopt},
        // Out of range and too many digits.
        {u"1.2.3.256"_qs, std::nullopt},
        {u"256.0.0.0"_qs, std::nullopt},
        {u"1.2.3.1000"_qs, std::nullopt},
        {u"1.2.3.2555"_qs, std::nullopt},
        // Blanks and other characters around or inside.
        {u" 1.2.3.4"_qs, std::nullopt},
        {u"1.2.3.4 "_qs, std::nullopt},
        {u"1.2 .3.4"_qs, std::nullopt},
        {u"1.2.3.4\n"_qs, std::nullopt},
        {u"1.2.3.4\t"_qs, std::nullopt},
        {u"1.2.3.4 evil"_qs, std::nullopt},
        {u"1.2.3.4/"_qs, std::nullopt},
        {withNul, std::nullopt},
        // Short, long and empty forms.
        {u"1.2.3"_qs, std::nullopt},
        {u"10.1"_qs, std::nullopt},
        {u"3232235777"_qs, std::nullopt},
        {u"1.2.3.4."_qs, std::nullopt},
        {u".1.2.3.4"_qs, std::nullopt},
        {u"1.2.3.4.5"_qs, std::nullopt},
        {u"1..3.4"_qs, std::nullopt},
        {u"..."_qs, std::nullopt},
        {u""_qs, std::nullopt},
        // Signs, hex and octal notations.
        {u"+1.2.3.4"_qs, std::nullopt},
        {u"1.2.3.+4"_qs, std::nullopt},
        {u"1.2.3.-4"_qs, std::nullopt},
        {u"0x1.2.3.4"_qs, std::nullopt},
        {u"0x0A.1.2.3"_qs, std::nullopt},
        {u"1.2.3.0xff"_qs, std::nullopt},
        {u"1.2.3.4e0"_qs, std::nullopt},
        // Digits of other scripts: Arabic-Indic, full-width, superscript.
        {QString::fromUtf16(u"1.2.3.\u0664"), std::nullopt},
        {QString::fromUtf16(u"\uFF11.\uFF12.\uFF13.\uFF14"), std::nullopt},
        {QString::fromUtf16(u"1.2.3.\u00B2"), std::nullopt},
        {QString::fromUtf16(u"1\u30022.3.4"), std::nullopt},         // ideographic full stop
    };
    for (const Case& c : cases)
        EXPECT_EQ(IP_Addresses::ParseDottedQuad(c.Text), c.Expected) << c.Text.toStdString();
}

TEST(IP_Addresses, PrivateAndLinkLocalBlocks)
{
    struct Case {
        std::uint32_t Address;
        bool Private;
        bool LinkLocal;
    };
    const Case cases[] = {
        {Address(10, 0, 0, 0), true, false},         {Address(10, 255, 255, 255), true, false},
        {Address(9, 255, 255, 255), false, false},   {Address(11, 0, 0, 0), false, false},
        {Address(172, 15, 255, 255), false, false},  {Address(172, 16, 0, 0), true, false},
        {Address(172, 31, 255, 255), true, false},   {Address(172, 32, 0, 0), false, false},
        {Address(192, 167, 255, 255), false, false}, {Address(192, 168, 0, 0), true, false},
        {Address(192, 168, 255, 255), true, false},  {Address(192, 169, 0, 0), false, false},
        {Address(169, 253, 255, 255), false, false}, {Address(169, 254, 0, 0), false, true},
        {Address(169, 254, 255, 255), false, true},  {Address(169, 255, 0, 0), false, false},
        {Address(127, 0, 0, 1), false, false},       {Address(8, 8, 8, 8), false, false},
        {Address(224, 0, 0, 251), false, false},     {Address(255, 255, 255, 255), false, false},
        {Address(0, 0, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IP_Addresses::IsPrivateAddress(c.Address), c.Private) << std::hex << c.Address;
        EXPECT_EQ(IP_Addresses::IsLinkLocalAddress(c.Address), c.LinkLocal) << std::hex << c.Address;
    }
}
