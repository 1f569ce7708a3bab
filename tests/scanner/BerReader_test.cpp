// BER as SNMP agents write it, and the ways bytes from a hostile host can bend it.

#include "scanner/BerReader.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the test strings
// only group bytes for the reader's eye.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Each accepted case is one OCTET STRING (tag 0x04) and passes only if Next returns exactly the
// listed content size and leaves nothing behind. In "04 81 80" the 0x81 says one length byte
// follows and 0x80 gives 128, and "04 82 0005" shows a padded long form is still accepted.
// Refused: five length bytes even for the value 3, the indefinite form 0x80, a length beyond the
// bytes left, and tag byte 0x1f, whose five low bits all set mean the tag number continues in
// later bytes.
TEST(BerReader, LengthFormsAndTheirBounds)
{
    struct Case {
        const char* What;
        QByteArray Bytes;
        qsizetype ContentSize; // -1: refused
    };
    const Case cases[] = {
        {"short form, empty", Hex("04 00"), 0},
        {"short form, 127", Hex("04 7f") + QByteArray(127, 'x'), 127},
        {"long form, one byte", Hex("04 81 80") + QByteArray(128, 'x'), 128},
        {"long form wider than needed", Hex("04 82 0005") + "abcde", 5},
        {"long form, four bytes", Hex("04 84 00000003") + "abc", 3},
        {"long form, five bytes", Hex("04 85 0000000003") + "abc", -1},
        {"indefinite length", Hex("30 80 0500 0000"), -1},
        {"length bytes missing", Hex("04 82 00"), -1},
        {"content one byte short", Hex("04 05") + "abcd", -1},
        {"four-byte length far beyond the bytes", Hex("04 84 ffffffff") + "abc", -1},
        {"tag number in further bytes", Hex("1f 01 01 00"), -1},
        {"tag alone", Hex("04"), -1},
        {"nothing", QByteArray(), -1},
    };
    for (const Case& c : cases) {
        BerReader reader(c.Bytes);
        const auto element = reader.Next();
        if (c.ContentSize < 0) {
            EXPECT_FALSE(element) << c.What;
            continue;
        }
        ASSERT_TRUE(element) << c.What;
        EXPECT_EQ(element->Tag, 0x04) << c.What;
        EXPECT_EQ(element->Content.size(), c.ContentSize) << c.What;
        // AtEnd confirms the reader moved past header and content together, so a misread header
        // length would show here even when the content size matches.
        EXPECT_TRUE(reader.AtEnd()) << c.What;
    }
}

// Expect and Enter compare the next tag and, on a mismatch, return nothing without moving; each
// refused call here is followed by a call that still finds the same element.
TEST(BerReader, ElementsFollowOneAnotherAndAMismatchConsumesNothing)
{
    // Three elements in a row: INTEGER 5, OCTET STRING "hi" and NULL with no content.
    const QByteArray bytes = Hex("02 01 05  04 02 6869  05 00");
    BerReader reader(bytes);
    EXPECT_FALSE(reader.Expect(BerReader::TagOctetString));
    EXPECT_EQ(reader.Expect(BerReader::TagInteger), QByteArrayView(Hex("05")));
    EXPECT_FALSE(reader.Enter(BerReader::TagSequence));
    EXPECT_EQ(reader.Expect(BerReader::TagOctetString), QByteArrayView("hi"));
    EXPECT_FALSE(reader.AtEnd());
    // The comparison passes only for an engaged result, so NULL's empty content comes back as an
    // empty view rather than as a refusal.
    EXPECT_EQ(reader.Expect(BerReader::TagNull), QByteArrayView());
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.Next());
}

TEST(BerReader, InnerLengthsAreBoundByTheirContainer)
{
    // The sequence holds 3 bytes; the integer inside claims 4, which the outer bytes would supply.
    const QByteArray bytes = Hex("30 03 02 04 01 02 03 04");
    BerReader outer(bytes);
    // Enter hands back a reader over the sequence's three content bytes only, and inner length
    // checks run against those.
    auto inner = outer.Enter(BerReader::TagSequence);
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->Next());
}

TEST(BerReader, NestingStopsAtMaxDepth)
{
    // Wraps a NULL in SEQUENCE headers with a one-byte length: one level gives 30 02 05 00, two
    // give 30 04 30 02 05 00.
    auto nested = [](int levels) {
        QByteArray bytes = Hex("05 00");
        for (int i = 0; i < levels; ++i)
            bytes = char(0x30) + QByteArray(1, char(bytes.size())) + bytes;
        return bytes;
    };
    // Returns how many Enter calls succeed, each time replacing the reader by the one over the
    // inner content.
    auto enterAll = [](const QByteArray& bytes, int levels) {
        BerReader reader(bytes);
        for (int i = 0; i < levels; ++i) {
            auto inner = reader.Enter(BerReader::TagSequence);
            if (!inner)
                return i;
            reader = *inner;
        }
        return levels;
    };
    const QByteArray deep = nested(BerReader::MaxDepth + 1);
    // Every level is well formed, so stopping at MaxDepth comes from the depth limit alone.
    EXPECT_EQ(enterAll(deep, BerReader::MaxDepth + 1), BerReader::MaxDepth);
    EXPECT_EQ(enterAll(nested(BerReader::MaxDepth), BerReader::MaxDepth), BerReader::MaxDepth);
    // A primitive tag cannot be entered, whatever its content looks like.
    const QByteArray primitiveBytes = Hex("04 02 05 00");
    BerReader primitive(primitiveBytes);
    // 0x04 is a primitive tag; its content 05 00 would parse as a NULL, yet Enter refuses it.
    EXPECT_FALSE(primitive.Enter(BerReader::TagOctetString));
}

// Content is read as big-endian two's complement: 0080 needs the zero byte to stay 128, and ff7f
// gives -129. Redundant leading bytes are accepted while the total is at most four bytes; empty
// content and five bytes are refused.
TEST(BerReader, IntegersAreSignedAndAtMostFourBytes)
{
    struct Case {
        const char* Hex;
        std::optional<std::int32_t> Value;
    } const cases[] = {
        {"00", 0},
        {"7f", 127},
        {"0080", 128},
        {"ff", -1},
        {"80", -128},
        {"ff7f", -129},
        {"7fffffff", 2147483647},
        {"80000000", -2147483647 - 1},
        {"000000ff", 255}, // wider than needed, still one value
        {"", std::nullopt},
        {"0080000000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BerReader::DecodeInteger(Hex(c.Hex)), c.Value) << c.Hex;
}

// Up to MaxBits / 8 value bytes plus one leading zero as sign byte: 00c6 is 198, and 80 reads as
// 128, not -128. A nonzero extra byte (01ffffffff at 32 bits) or a second zero byte (0000ffffffff)
// is refused; at 64 bits 0100000000 fits as 2^32.
TEST(BerReader, UnsignedValuesTakeAnOptionalSignByte)
{
    struct Case {
        const char* Hex;
        int MaxBits;
        std::optional<std::uint64_t> Value;
    } const cases[] = {
        {"00c6", 32, 198},
        {"00ffffffff", 32, 4294967295u},
        {"ffffffff", 32, 4294967295u}, // sign byte left out: read as meant
        {"80", 32, 128},
        {"01ffffffff", 32, std::nullopt},
        {"0000ffffffff", 32, std::nullopt},
        {"", 32, std::nullopt},
        {"00ffffffffffffffff", 64, 18446744073709551615u},
        {"0100000000", 64, 4294967296u},
        {"01ffffffffffffffff", 64, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BerReader::DecodeUnsigned(Hex(c.Hex), c.MaxBits), c.Value) << c.Hex;
}

// The first sub-identifier holds 40 * first arc + second, first arc at most 2: 0x2b = 43 gives
// 1.3, 0x4f = 79 gives 1.39, 0x50 = 80 gives 2.0. Sub-identifiers are base 128 with the high bit
// marking continuation: 88 37 is 8 * 128 + 55 = 1079, minus 80 gives 2.999. Each arc must fit 32
// bits: 8f ff ff ff 7f is 4294967295, while 90 80 80 80 00 is 2^32 and refused.
TEST(BerReader, ObjectIdentifiersReadAsDottedText)
{
    struct Case {
        const char* Hex;
        const char* Text; // nullptr: refused
    } const cases[] = {
        {"2b060102010101 00", "1.3.6.1.2.1.1.1.0"},
        {"2b06010401bf0803020a", "1.3.6.1.4.1.8072.3.2.10"},
        {"00", "0.0"},
        {"27", "0.39"},
        {"28", "1.0"},
        {"4f", "1.39"},
        {"50", "2.0"},
        {"8837", "2.999"},
        {"2b 8fffffff7f", "1.3.4294967295"},
        {"2b 9080808000", nullptr}, // 2^32
        {"908080804f", "2.4294967295"}, // the first sub-identifier holds 2 * 40 + the second arc
        {"9080808050", nullptr},
        {"2b 8001", nullptr},       // padding byte before a sub-identifier
        {"2b 86", nullptr},         // cut off inside a sub-identifier
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto text = BerReader::DecodeObjectId(Hex(c.Hex));
        if (!c.Text)
            EXPECT_FALSE(text) << c.Hex;
        else
            EXPECT_EQ(text, QString::fromLatin1(c.Text)) << c.Hex;
    }
    // 128 sub-identifiers at most.
    EXPECT_TRUE(BerReader::DecodeObjectId(Hex("2b") + QByteArray(BerReader::MaxOidParts - 2, '\1')));
    EXPECT_FALSE(BerReader::DecodeObjectId(Hex("2b") + QByteArray(BerReader::MaxOidParts - 1, '\1')));
}

} // namespace
