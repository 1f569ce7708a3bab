// SNMP gets: requests an agent answers, and answers read as sent or refused.
// The request and answer bytes marked "snmpd" were exchanged with Net-SNMP 5.9.3's agent
// (sysDescr "Linux lab 6.1 x86_64", sysName "lab").

#include "scanner/SnmpGet.h"

#include <gtest/gtest.h>

namespace {

using SnmpGet::Value;

// Shared by the built requests and the expected answers; ReadGetResponse is given it as the id it
// waits for, and the answer bytes carry it as the four bytes after 0204.
constexpr std::int32_t RequestId = 0x3A5C7E01;

// Spaces in the literals only group the bytes for reading; fromHex skips characters that are not
// hex digits.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// snmpd's answer to a v2c get of the four system objects.
const QByteArray SystemAnswer = Hex(
    "3076 020101 0406 7075626c6963"
    "a269 0204 3a5c7e01 020100 020100"
    "305b"
    "3020 0608 2b06010201010100 0414 4c696e7578206c616220362e31207838365f3634"
    "3016 0608 2b06010201010200 060a 2b06010401bf0803020a"
    "300e 0608 2b06010201010300 4302 00c6"
    "300f 0608 2b06010201010500 0403 6c6162");

// An element with its length, in the short form or the two-byte long form.
QByteArray Tlv(std::uint8_t tag, const QByteArray& content)
{
    // The short form holds contents up to 127 bytes, and the 0x82 form up to 65535. The 3000-byte
    // text further down, for example, gets the length bytes 82 0B B8.
    QByteArray length = content.size() < 0x80 ? QByteArray(1, char(content.size()))
                                               : Hex("82") + char(content.size() >> 8) + char(content.size() & 0xFF);
    return char(tag) + length + content;
}

// A v2c message from community "public" holding a GetResponse PDU with the given content.
QByteArray Message(const QByteArray& pduContent, const QByteArray& after = {})
{
    // The version 1 and community "public" are fixed, so each helper below varies only the PDU, or
    // adds a stray element after it inside the message.
    return Tlv(0x30, Hex("020101 0406 7075626c6963") + Tlv(0xA2, pduContent) + after);
}

// A v2c GetResponse for RequestId with the given binding elements.
QByteArray Answer(const QByteArray& bindings, const char* errorHex = "020100 020100")
{
    // The default error bytes are error status 0 and error index 0. A test passes other ones to
    // check that errors are reported rather than refused.
    return Message(Hex("0204 3a5c7e01") + Hex(errorHex) + Tlv(0x30, bindings));
}

// The answer with one binding for sysDescr whose value is the given element.
QByteArray AnswerWithValue(const QByteArray& value)
{
    // sysDescr is used as the binding's name so that only the value element differs between cases.
    return Answer(Tlv(0x30, Hex("0608 2b06010201010100") + value));
}

TEST(SnmpGet, RequestsAreTheBytesAnAgentAnswers)
{
    // snmpd answered both.
    EXPECT_EQ(SnmpGet::BuildGetRequest(SnmpGet::Version::V2c, "public", RequestId, SnmpGet::SystemObjects()),
              Hex("3053 020101 0406 7075626c6963"
                  "a046 0204 3a5c7e01 020100 020100"
                  "3038"
                  "300c 0608 2b06010201010100 0500"
                  "300c 0608 2b06010201010200 0500"
                  "300c 0608 2b06010201010300 0500"
                  "300c 0608 2b06010201010500 0500"));
    // Under v1 the version integer is 0, where v2c uses 1. The PDU and binding layout is otherwise
    // the same.
    EXPECT_EQ(SnmpGet::BuildGetRequest(SnmpGet::Version::V1, "public", RequestId, {SnmpGet::SysDescr}),
              Hex("3029 020100 0406 7075626c6963"
                  "a01c 0204 3a5c7e01 020100 020100"
                  "300e 300c 0608 2b06010201010100 0500"));
}

// The id is a two's-complement INTEGER. 128 needs a leading 00 because 80 alone would read as
// negative, and -129 needs ff7f for the same reason. The extremes of std::int32_t take the full
// four bytes.
TEST(SnmpGet, RequestIdsTakeTheFewestBytesThatKeepTheSign)
{
    struct Case {
        std::int32_t Id;
        const char* Hex;
    } const cases[] = {
        {0, "020100"},
        {127, "02017f"},
        {128, "02020080"},
        {-1, "0201ff"},
        {-128, "020180"},
        {-129, "0202ff7f"},
        {2147483647, "02047fffffff"},
        {-2147483647 - 1, "020480000000"},
    };
    // With an empty community the bytes before the id are 2 + 3 + 2 + 2 = 9, as long as both
    // lengths fit in one byte. That holds for a single short binding, so the id starts at offset
    // 9.
    for (const Case& c : cases) {
        const auto request = SnmpGet::BuildGetRequest(SnmpGet::Version::V2c, "", c.Id, {SnmpGet::SysName});
        ASSERT_TRUE(request);
        // 30 len 020101 0400 a0 len, then the request id.
        const QByteArray expected = Hex(c.Hex);
        EXPECT_EQ(request->mid(9, expected.size()), expected) << c.Id;
    }
}

// These identifiers test the first-two-arc rule: 2.999 is allowed because under arc 2 the second
// arc may be large. They also cover a full 32-bit arc and multi-byte arcs such as 8072.
TEST(SnmpGet, ObjectsAreEncodedAsTheReaderReadsThem)
{
    // A request turned into a response (tag A0 -> A2) is an answer of NULLs for the same objects.
    const QStringList objects = {"0.0", "2.999.1", "1.3.6.1.4.1.4294967295", "1.3.6.1.2.1.2.2.1.10.128",
                                 "1.3.6.1.4.1.8072.3.2.10"};
    QByteArray request = *SnmpGet::BuildGetRequest(SnmpGet::Version::V2c, "c", -5, objects);
    const qsizetype pduAt = request.indexOf(char(0xA0));
    ASSERT_GT(pduAt, 0);
    // Relabelling the GetRequest as a GetResponse makes the reader parse exactly what the encoder
    // wrote. Each object must therefore come back unchanged, with its NULL value read as Absent.
    request[pduAt] = char(0xA2);
    const auto read = SnmpGet::ReadGetResponse(request, -5);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Bindings.size(), objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(read->Bindings[i].Object, objects[i]);
        EXPECT_EQ(read->Bindings[i].Data.Type, Value::Kind::Absent);
    }
}

TEST(SnmpGet, RefusesObjectsThatAreNotDottedIdentifiers)
{
    // "1.3" and the loop's 127 extra arcs make 129 subidentifiers, one more than the longest that
    // still builds at the end.
    QString tooMany = QStringLiteral("1.3");
    for (int i = 2; i <= 128; ++i)
        tooMany += QStringLiteral(".1");
    // From left to right: empty, a single arc, empty arcs, a leading zero, a first arc above 2,
    // and a second arc of 40 or more under arc 1. Then come an arc past 32 bits, letters, a sign,
    // a blank, and a non-ASCII digit. Each case is paired with a valid sysDescr so that the bad
    // object alone causes the refusal.
    const QString cases[] = {"", "1", "1.", ".1.3", "1..3", "1.3.06", "3.1", "1.40", "1.3.4294967296", "1.3.a",
                             "1.3.-1", "1.3 .6", "1.3.6.1\u0660", tooMany};
    for (const QString& object : cases)
        EXPECT_FALSE(SnmpGet::BuildGetRequest(SnmpGet::Version::V2c, "public", 1, {SnmpGet::SysDescr, object}))
            << object.toStdString();
    // A get with no objects at all is refused too.
    EXPECT_FALSE(SnmpGet::BuildGetRequest(SnmpGet::Version::V2c, "public", 1, {}));
    // The longest allowed still builds.
    tooMany.chop(2);
    // After chopping ".1" the identifier has 128 arcs.
    EXPECT_TRUE(SnmpGet::BuildGetRequest(SnmpGet::Version::V2c, "public", 1, {tooMany}));
}

// SystemAnswer holds four bindings of different value types, read in the order the agent sent
// them.
TEST(SnmpGet, ReadsAnAgentsAnswerForTheSystemObjects)
{
    const auto answer = SnmpGet::ReadGetResponse(SystemAnswer, RequestId);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MessageVersion, SnmpGet::Version::V2c);
    EXPECT_EQ(answer->Community, QByteArray("public"));
    EXPECT_EQ(answer->RequestId, RequestId);
    EXPECT_EQ(answer->ErrorStatus, 0);
    EXPECT_EQ(answer->ErrorIndex, 0);
    ASSERT_EQ(answer->Bindings.size(), 4);
    const auto& b = answer->Bindings;
    EXPECT_EQ(b[0].Object, QLatin1String(SnmpGet::SysDescr));
    EXPECT_EQ(b[0].Data.Type, Value::Kind::Text);
    EXPECT_EQ(b[0].Data.Text, QStringLiteral("Linux lab 6.1 x86_64"));
    EXPECT_EQ(b[1].Object, QLatin1String(SnmpGet::SysObjectID));
    EXPECT_EQ(b[1].Data.Type, Value::Kind::ObjectId);
    EXPECT_EQ(b[1].Data.Text, QStringLiteral("1.3.6.1.4.1.8072.3.2.10"));
    EXPECT_EQ(b[2].Object, QLatin1String(SnmpGet::SysUpTime));
    EXPECT_EQ(b[2].Data.Type, Value::Kind::TimeTicks);
    // The TimeTicks value is carried as 00c6. The leading 00 is a sign byte, and the count read is
    // 198.
    EXPECT_EQ(b[2].Data.Unsigned, 198u);
    EXPECT_EQ(b[3].Object, QLatin1String(SnmpGet::SysName));
    EXPECT_EQ(b[3].Data.Text, QStringLiteral("lab"));

    // The same from a v1 get of sysDescr alone.
    const auto v1 = SnmpGet::ReadGetResponse(
        Hex("303d 020100 0406 7075626c6963 a230 0204 3a5c7e01 020100 020100"
            "3022 3020 0608 2b06010201010100 0414 4c696e7578206c616220362e31207838365f3634"),
        RequestId);
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->MessageVersion, SnmpGet::Version::V1);
    ASSERT_EQ(v1->Bindings.size(), 1);
    EXPECT_EQ(v1->Bindings[0].Data.Text, QStringLiteral("Linux lab 6.1 x86_64"));
}

// Absent values, non-zero error status and an empty binding list all still give an answer. Only
// malformed or foreign messages are refused.
TEST(SnmpGet, MissingValuesAndErrorsAreReportedNotRefused)
{
    // snmpd, v2c, asked for 1.3.6.1.2.1.1.1.99: noSuchInstance.
    const auto noSuch = SnmpGet::ReadGetResponse(
        Hex("3029 020101 0406 7075626c6963 a21c 0204 3a5c7e01 020100 020100 300e 300c 0608 2b06010201010163 8100"),
        RequestId);
    ASSERT_TRUE(noSuch);
    ASSERT_EQ(noSuch->Bindings.size(), 1);
    EXPECT_EQ(noSuch->Bindings[0].Object, QStringLiteral("1.3.6.1.2.1.1.1.99"));
    EXPECT_EQ(noSuch->Bindings[0].Data.Type, Value::Kind::Absent);

    // A v1 agent's noSuchName (2) at index 1, the request's binding sent back.
    const QByteArray binding = Hex("300c 0608 2b06010201010100 0500");
    // The error status 2 and error index 1 are passed through as numbers, and the NULL the request
    // sent back reads as Absent.
    const auto v1Error = SnmpGet::ReadGetResponse(
        Tlv(0x30, Hex("020100 0406 7075626c6963") + Tlv(0xA2, Hex("0204 3a5c7e01 020102 020101") + Tlv(0x30, binding))),
        RequestId);
    ASSERT_TRUE(v1Error);
    EXPECT_EQ(v1Error->ErrorStatus, 2);
    EXPECT_EQ(v1Error->ErrorIndex, 1);
    ASSERT_EQ(v1Error->Bindings.size(), 1);
    EXPECT_EQ(v1Error->Bindings[0].Data.Type, Value::Kind::Absent);

    // An empty binding list is an answer too.
    const auto empty = SnmpGet::ReadGetResponse(Answer({}, "020105 020100"), RequestId);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ErrorStatus, 5);
    EXPECT_TRUE(empty->Bindings.isEmpty());
}

// Tag is the raw first byte of the value element, kept even when Type is Other or Absent.
TEST(SnmpGet, ValuesReadByType)
{
    struct Case {
        const char* What;
        QByteArray Value;
        Value::Kind Kind;
        const char* Text;
        std::int64_t Integer;
        std::uint64_t Unsigned;
    } const cases[] = {
        {"INTEGER", Hex("0201fe"), Value::Kind::Integer, "", -2, 0},
        {"Counter32 with sign byte", Hex("4105 00ffffffff"), Value::Kind::Counter, "", 0, 4294967295u},
        {"Counter64", Hex("4609 00ffffffffffffffff"), Value::Kind::Counter, "", 0, 18446744073709551615u},
        {"Gauge32", Hex("4202 0100"), Value::Kind::Gauge, "", 0, 256},
        {"TimeTicks without sign byte", Hex("4304 ffffffff"), Value::Kind::TimeTicks, "", 0, 4294967295u},
        {"IpAddress", Hex("4004 c6336417"), Value::Kind::IpAddress, "198.51.100.23", 0, 0},
        {"NULL", Hex("0500"), Value::Kind::Absent, "", 0, 0},
        {"noSuchObject", Hex("8000"), Value::Kind::Absent, "", 0, 0},
        {"endOfMibView", Hex("8200"), Value::Kind::Absent, "", 0, 0},
        {"Opaque", Hex("4403 9f7800"), Value::Kind::Other, "", 0, 0},
        {"a sequence where a value belongs", Hex("3002 0500"), Value::Kind::Other, "", 0, 0},
        {"empty text", Hex("0400"), Value::Kind::Text, "", 0, 0},
        {"text with line breaks and a C string end", Hex("040d 4c696e65310d0a4c696e653200"), Value::Kind::Text,
         "Line1  Line2", 0, 0},
        {"text with an escape sequence", Hex("0406 1b5b326a6869"), Value::Kind::Text, "\xef\xbf\xbd[2jhi", 0, 0},
        {"UTF-8 text", Hex("0405 436166c3a9"), Value::Kind::Text, "Caf\xc3\xa9", 0, 0},
        {"Latin-1 text", Hex("0404 436166e9"), Value::Kind::Text, "Caf\xc3\xa9", 0, 0},
        {"text with a right-to-left override", Hex("0406 61e280ae6263"), Value::Kind::Text, "a\xef\xbf\xbd" "bc", 0, 0},
    };
    for (const Case& c : cases) {
        const auto answer = SnmpGet::ReadGetResponse(AnswerWithValue(c.Value), RequestId);
        ASSERT_TRUE(answer) << c.What;
        ASSERT_EQ(answer->Bindings.size(), 1) << c.What;
        const Value& value = answer->Bindings[0].Data;
        EXPECT_EQ(value.Type, c.Kind) << c.What;
        EXPECT_EQ(value.Tag, std::uint8_t(c.Value[0])) << c.What;
        EXPECT_EQ(value.Text, QString::fromUtf8(c.Text)) << c.What;
        EXPECT_EQ(value.Integer, c.Integer) << c.What;
        EXPECT_EQ(value.Unsigned, c.Unsigned) << c.What;
    }

    // A long text is cut.
    const auto longText = SnmpGet::ReadGetResponse(AnswerWithValue(Tlv(0x04, QByteArray(3000, 'x'))), RequestId);
    ASSERT_TRUE(longText);
    EXPECT_EQ(longText->Bindings[0].Data.Text, QString(SnmpGet::MaxTextChars, QLatin1Char('x')));
}

// Every strict prefix of a good answer is refused, from zero bytes up to one byte short.
TEST(SnmpGet, RefusesCutAnswers)
{
    for (qsizetype length = 0; length < SystemAnswer.size(); ++length)
        EXPECT_FALSE(SnmpGet::ReadGetResponse(SystemAnswer.left(length), RequestId)) << length;
}

TEST(SnmpGet, RefusesAnswersThatAreNotOursOrNotWellFormed)
{
    // Offsets in SystemAnswer: the request id occupies 17 to 20, so patching 20 changes its last
    // byte. Offset 1 is the outer length 76, and offset 4 is the version value.
    auto patched = [](qsizetype at, const char* hex) {
        QByteArray bytes = SystemAnswer;
        const QByteArray with = Hex(hex);
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // Offsets in SystemAnswer: 0 sequence, 2 version, 5 community, 13 PDU, 15 request id.
    struct Case {
        const char* What;
        QByteArray Bytes;
    } const cases[] = {
        {"another request id", patched(20, "02")},
        {"SNMPv3 version number", patched(4, "03")},
        {"a GetRequest", patched(13, "a0")},
        {"a v1 trap", patched(13, "a4")},
        {"a report", patched(13, "a8")},
        {"community not an OCTET STRING", patched(5, "24")},
        {"trailing byte", SystemAnswer + Hex("00")},
        {"message longer than the datagram", patched(1, "77")},
        {"message shorter than the datagram", patched(1, "75")},
        {"indefinite length", Hex("3080") + SystemAnswer.mid(2) + Hex("0000")},
        {"five length bytes", Hex("3085 0000000076") + SystemAnswer.mid(2)},
        {"value running past its binding", patched(SystemAnswer.size() - 4, "04")},
        {"binding without a value", Answer(Tlv(0x30, Hex("0608 2b06010201010100")))},
        {"binding with two values", AnswerWithValue(Hex("0500 0500"))},
        {"binding named by a text", Answer(Tlv(0x30, Hex("0403 616263 0500")))},
        {"object with a padding byte", Answer(Tlv(0x30, Hex("0603 2b8001 0500")))},
        {"request id of five bytes", Message(Hex("0205 003a5c7e01 020100 020100 3000"))},
        {"error index missing", Message(Hex("0204 3a5c7e01 020100 3000"))},
        {"element after the PDU", Message(Hex("0204 3a5c7e01 020100 020100 3000"), Hex("0500"))},
        {"element after the bindings", Message(Hex("0204 3a5c7e01 020100 020100 3000 0500"))},
        {"IpAddress of 3 bytes", AnswerWithValue(Hex("4003 c63364"))},
        {"IpAddress of 5 bytes", AnswerWithValue(Hex("4005 c633641700"))},
        {"NULL with content", AnswerWithValue(Hex("0501 00"))},
        {"noSuchInstance with content", AnswerWithValue(Hex("8101 00"))},
        {"Counter32 of 6 bytes", AnswerWithValue(Hex("4106 000000000001"))},
        {"Counter32 of 5 bytes without sign byte", AnswerWithValue(Hex("4105 0100000000"))},
        {"INTEGER of 5 bytes", AnswerWithValue(Hex("0205 0000000001"))},
        {"empty TimeTicks", AnswerWithValue(Hex("4300"))},
        {"OBJECT IDENTIFIER value cut off", AnswerWithValue(Hex("0602 2b86"))},
        {"tag number in further bytes", AnswerWithValue(Hex("5f01 00"))},
    };
    // The cases cover lengths that disagree with the datagram, indefinite and over-long length
    // forms, and elements missing or added at each level. They also cover values whose size breaks
    // their type's rule, including a 5-byte Counter32 whose first byte is not 00.
    for (const Case& c : cases)
        EXPECT_FALSE(SnmpGet::ReadGetResponse(c.Bytes, RequestId)) << c.What;
    // The untouched answer is read, so each refusal above is for its own change.
    EXPECT_TRUE(SnmpGet::ReadGetResponse(SystemAnswer, RequestId));
    // An answer is refused unless its request id matches the one the caller waits for.
    EXPECT_FALSE(SnmpGet::ReadGetResponse(SystemAnswer, RequestId + 1));
}

} // namespace
