/*
 * Tests how IP_Range reads text into numbers, the range count built on that, and IsPrivateIP.
 * IPToNumber gives a 64-bit value from four dotted parts and tolerates blanks, out-of-range parts
 * and unreadable parts. IPRangeCount is the end's number minus the start's, plus one. IsPrivateIP
 * first requires an address the system parser accepts, then checks the private blocks.
 */
#include "core/IP_Range.h"

#include <gtest/gtest.h>

namespace {

QString Text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

constexpr std::int64_t Address(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    return a * 16777216 + b * 65536 + c * 256 + d;
}

} // namespace

TEST(IP_Range, IPToNumberReadsFourParts)
{
    struct Case {
        const char16_t* Text;
        std::int64_t Expected;
    };
    const Case cases[] = {
        {u"0.0.0.0", 0},
        {u"255.255.255.255", 4294967295},
        {u"192.168.1.25", Address(192, 168, 1, 25)},
        {u"192.168.1.300", Address(192, 168, 1, 44)},  // low 8 bits
        {u"1.2.3.-1", Address(1, 2, 3, 255)},
        {u"1.2.x.4", Address(1, 2, 2, 4)},             // an unreadable part repeats the previous one
        {u"x.2.3.4", Address(0, 2, 3, 4)},
        {u"", 0},
        {u" 1 . 2 .3. 4 ", Address(1, 2, 3, 4)},      // blanks around parts
        {u"1.2.3.4.5", Address(1, 2, 3, 4)},           // the last part "4.5" floors to 4
        {u"1.2.3.40000", Address(1, 2, 3, 3)},         // no 16-bit number: repeats the previous part
        {u"1.2.3.-32769", Address(1, 2, 3, 3)},
        {u"1.2.3.32767", Address(1, 2, 3, 255)},
        {u"1.2", Address(1, 1, 1, 2)},                 // missing dots make later parts reread the text
    };
    // Each part adds only its low 8 bits: 300 gives 300 - 256 = 44, -1 gives 255, and 32767 gives
    // 255.
    for (const Case& c : cases)
        EXPECT_EQ(IP_Range::IPToNumber(Text(c.Text)), c.Expected) << Text(c.Text).toStdString();
}

TEST(IP_Range, IPRangeCountIsEndMinusStartPlusOne)
{
    // The result is 64-bit. The whole address space counts 4294967295 - 0 + 1 = 4294967296, and a
    // reversed pair gives a negative count, 1 - 9 + 1 = -7.
    EXPECT_EQ(IP_Range::IPRangeCount(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.254")), 254);
    EXPECT_EQ(IP_Range::IPRangeCount(QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.9")), 1);
    EXPECT_EQ(IP_Range::IPRangeCount(QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.1")), -7);
    EXPECT_EQ(IP_Range::IPRangeCount(QStringLiteral("0.0.0.0"), QStringLiteral("255.255.255.255")), 4294967296);
}

TEST(IP_Range, IsPrivateIPTakesValidAddressesInThePrivateBlocks)
{
    struct Case {
        const char16_t* Text;
        bool Private;
    };
    const Case cases[] = {
        {u"10.0.0.0", true},
        {u"10.255.255.255", true},
        {u"9.255.255.255", false},
        {u"11.0.0.0", false},
        {u"172.15.255.255", false},
        {u"172.16.0.0", true},
        {u"172.31.255.255", true},
        {u"172.32.0.0", false},
        {u"192.167.255.255", false},
        {u"192.168.0.0", true},
        {u"192.168.255.255", true},
        {u"192.169.0.0", false},
        {u"8.8.8.8", false},
        {u"127.0.0.1", false},
        {u"169.254.1.1", false},
        // Only valid addresses, read as the system parser reads them, may be private.
        {u"200.200.200.9", false},
        {u"192.168.1.300", false},
        {u"192.168.1.1 junk", false},
        {u"10.1", false},            // too short to be valid
        {u"10.0.256", true},         // 10.0.1.0
        {u"0x0A.1.2.3", true},       // 10.1.2.3
        {u"012.1.2.3", true},        // octal 10.1.2.3
        {u"3232235777", true},       // 192.168.1.1 as one number
        {u"0300.0250.1.1", true},    // octal 192.168.1.1
        {u"192.168.010.300", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IP_Range::IsPrivateIP(Text(c.Text)), c.Private) << Text(c.Text).toStdString();
}
