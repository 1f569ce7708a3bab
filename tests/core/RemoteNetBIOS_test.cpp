/*
 * Checks the node-status wire format: building the 50-byte wildcard request, building a reply from
 * a list of names, and parsing a reply into a table of names, suffixes, kinds and states followed
 * by the unit id. The hand-written Pc1Reply is the reference both for parsing and for the reply
 * builder, so both are checked against the same bytes.
 */
#include "core/RemoteNetBIOS.h"

#include <gtest/gtest.h>

using namespace RemoteNetBIOS;

namespace {

QByteArray Name15(const char* name)
{
    QByteArray bytes(name);
    // Pads the name with blanks to the fifteen name bytes of an entry; the caller appends the
    // suffix byte separately.
    bytes.append(15 - bytes.size(), ' ');
    return bytes;
}

// The reply of a computer PC1 in workgroup WORKGROUP with user ALICE logged on, written out byte by
// byte: header, echoed wildcard name, type NBSTAT, class IN, TTL 0, data length 137, five names,
// unit id 00-1A-2B-3C-4D-5E and 40 bytes of statistics.
QByteArray Pc1Reply()
{
    QByteArray reply = QByteArray::fromHex("A248" "8400" "0000" "0001" "0000" "0000");
    reply += QByteArray::fromHex("20" "434B") + QByteArray(30, 'A') + QByteArray(1, '\0');
    reply += QByteArray::fromHex("0021" "0001" "00000000" "0089" "05");
    // Each entry is the padded name, a suffix byte and two flag bytes, 18 bytes in all. A first
    // flag byte of 0x04 is read as Registered, and 0x84 adds the group bit.
    reply += Name15("PC1") + QByteArray::fromHex("000400");
    reply += Name15("WORKGROUP") + QByteArray::fromHex("008400");
    reply += Name15("PC1") + QByteArray::fromHex("200400");
    reply += Name15("PC1") + QByteArray::fromHex("030400");
    reply += Name15("ALICE") + QByteArray::fromHex("030400");
    reply += QByteArray::fromHex("001A2B3C4D5E") + QByteArray(40, '\0');
    return reply;
}

QByteArray WithNameCount(QByteArray reply, int count)
{
    // Only the announced count is overwritten, and the bytes after it stay as they are, so the
    // count and the real length can disagree.
    reply[NameCountOffset] = char(count);
    return reply;
}

TEST(RemoteNetBIOS, RequestIsTheFiftyByteWildcardQuery)
{
    const QByteArray expected = QByteArray::fromHex("A248" "0000" "0001" "0000" "0000" "0000" "20" "434B")
                                + QByteArray(30, 'A') + QByteArray::fromHex("00" "0021" "0001");
    EXPECT_EQ(NodeStatusRequest(), expected);
    EXPECT_EQ(NodeStatusRequest().size(), NodeStatusRequestSize);
    EXPECT_EQ(NodeStatusRequest(0x1234).left(2), QByteArray::fromHex("1234"));
}

TEST(RemoteNetBIOS, ReadsTheNameTableOfAReply)
{
    const auto table = ParseNodeStatusReply(Pc1Reply());
    ASSERT_TRUE(table);
    // Five names give six rows, because the last row holds the unit id as MAC text in column 0
    // with its other columns empty.
    ASSERT_EQ(table->RowCount(), 6);
    const char* expected[6][4] = {
        {"PC1", "00", "UNIQUE", "Registered"},   {"WORKGROUP", "00", "GROUP", "Registered"},
        {"PC1", "20", "UNIQUE", "Registered"},   {"PC1", "03", "UNIQUE", "Registered"},
        {"ALICE", "03", "UNIQUE", "Registered"}, {"00-1A-2B-3C-4D-5E", "", "", ""},
    };
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(table->Cell(column, row), QString::fromLatin1(expected[row][column])) << row << "," << column;
    }
}

TEST(RemoteNetBIOS, BuiltReplyMatchesTheWireLayout)
{
    const std::vector<NameEntry> names = {
        {"PC1", 0x00, NameFlagActive},   {"WORKGROUP", 0x00, NameFlagGroup | NameFlagActive},
        {"PC1", 0x20, NameFlagActive},   {"PC1", 0x03, NameFlagActive},
        {"ALICE", 0x03, NameFlagActive},
    };
    // Byte-for-byte equality with Pc1Reply shows that the builder writes the same header, count,
    // entries and 40 zero bytes of statistics.
    EXPECT_EQ(NodeStatusReply(0xA248, names, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), Pc1Reply());
}

TEST(RemoteNetBIOS, StateAndKindFollowTheFlagBits)
{
    struct Case {
        quint8 Flags;
        const char* Kind;
        const char* State;
    } const cases[] = {
        {0x04 | 0x02, "UNIQUE", "Permanent Name"}, {0x04, "UNIQUE", "Registered"},  {0x08, "UNIQUE", "Name Conflict"},
        {0x10, "UNIQUE", "DeRegistering"},         {0x00, "UNIQUE", ""},            {0x80 | 0x04, "GROUP", "Registered"},
        {0x60 | 0x04, "UNIQUE", "Registered"},     {0x08 | 0x10, "UNIQUE", "Name Conflict"},
    };
    // Kind comes from bit 0x80 alone. State comes from the other bits: 0x02 with 0x04 gives
    // Permanent Name, 0x08 wins over 0x10, bits 0x60 are ignored, and no state bit leaves the cell
    // empty.
    for (const Case& c : cases) {
        const auto table = ParseNodeStatusReply(NodeStatusReply(1, {{"X", 0x1E, c.Flags}}, {}));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->Cell(1, 0), QStringLiteral("1E"));
        EXPECT_EQ(table->Cell(2, 0), QString::fromLatin1(c.Kind)) << int(c.Flags);
        EXPECT_EQ(table->Cell(3, 0), QString::fromLatin1(c.State)) << int(c.Flags);
    }
}

TEST(RemoteNetBIOS, NameBytesBelowBlankReadAsDotsAndBlanksAreTrimmed)
{
    // The input has two leading blanks, the control bytes 0x01 and 0x1F, and 0xE9. Blanks are
    // trimmed, bytes below a blank become dots, and 0xE9 reads as the Latin-1 letter é.
    QByteArray raw("  A\x01" "B\x1F" "\xE9");
    const auto table = ParseNodeStatusReply(NodeStatusReply(1, {{raw, 0, NameFlagActive}}, {}));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Cell(0, 0), QString::fromUtf16(u"A.B.\u00E9"));
}

TEST(RemoteNetBIOS, RepliesTooShortForTheirCountOrWithoutNamesCannotBeRead)
{
    // Sizes follow from the layout. 12 header bytes, 34 for the echoed name and 10 for type,
    // class, TTL and length put the count at byte 56. One 18-byte entry plus the 6-byte unit id
    // then needs exactly 81 bytes, and the statistics are not required.
    const QByteArray one = NodeStatusReply(1, {{"PC1", 0, NameFlagActive}}, {});
    struct Case {
        const char* What;
        QByteArray Bytes;
        bool Readable;
    } const cases[] = {
        {"empty", QByteArray(), false},
        {"header only", one.left(12), false},
        {"up to the count", one.left(56), false},
        {"62 bytes announcing one name", WithNameCount(one, 1).left(62), false},
        {"80 bytes announcing one name", one.left(80), false},
        {"exactly 81 bytes for one name", one.left(81), true},
        {"no names", WithNameCount(one, 0), false},
        {"255 names announced in a short reply", WithNameCount(one, 255), false},
        {"two names announced, one present", WithNameCount(one.left(81), 2), false},
        {"65467 bytes announcing 255 names", WithNameCount(one, 255) + QByteArray(65467 - one.size(), 'Z'), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNodeStatusReply(c.Bytes).has_value(), c.Readable) << c.What;
}

TEST(RemoteNetBIOS, Formatters)
{
    EXPECT_EQ(ByteHex2(0), QStringLiteral("00"));
    EXPECT_EQ(ByteHex2(0x0A), QStringLiteral("0A"));
    EXPECT_EQ(ByteHex2(0xFF), QStringLiteral("FF"));
    EXPECT_EQ(UnitIDToText(QByteArray::fromHex("000AFF123456")), QStringLiteral("00-0A-FF-12-34-56"));
    EXPECT_EQ(UnitIDToText(QByteArray::fromHex("000AFF")), QString());
    // The id is the first two bytes read high byte first; fewer than two bytes give no id.
    EXPECT_EQ(TransactionId(QByteArray::fromHex("A248")), std::optional<quint16>(0xA248));
    EXPECT_EQ(TransactionId(QByteArray::fromHex("A2")), std::nullopt);
}

} // namespace
