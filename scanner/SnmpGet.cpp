/*
 * Encodes SNMP GetRequest messages in BER and decodes GetResponse messages back into typed values.
 * Building works bottom-up: each element is a tag, a length from EncodedLength and its content, so
 * Tlv nests integers, object identifiers and sequences into one message. Reading works top-down
 * through BerReader, entering each sequence and requiring it to end exactly where its content
 * ends; the first malformed element makes the whole response nullopt. Object texts are checked by
 * ParseArcs before any byte is built, so one bad object refuses the whole request.
 */
#include "scanner/SnmpGet.h"

#include "scanner/BerReader.h"
#include "scanner/PrintableText.h"

#include <vector>

namespace SnmpGet {

namespace {

// The two PDU types are context-specific constructed tags; the tags after them mark SNMP's own
// application value types.
constexpr std::uint8_t TagGetRequest = 0xA0;
constexpr std::uint8_t TagGetResponse = 0xA2;
constexpr std::uint8_t TagIpAddress = 0x40;
constexpr std::uint8_t TagCounter32 = 0x41;
constexpr std::uint8_t TagGauge32 = 0x42;
constexpr std::uint8_t TagTimeTicks = 0x43;
constexpr std::uint8_t TagCounter64 = 0x46;
// SNMPv2 exceptions in place of a value.
constexpr std::uint8_t TagNoSuchObject = 0x80;
constexpr std::uint8_t TagNoSuchInstance = 0x81;
constexpr std::uint8_t TagEndOfMibView = 0x82;

// The first two arcs share one sub-identifier, first times 40 plus second, so "1.3" is written as
// 43.
constexpr std::uint32_t FirstArcFactor = 40;
// Ten digits hold every 32-bit arc and keep the 64-bit running value in ParseArcs from
// overflowing; ten-digit values above 2^32 - 1 are turned away there.
constexpr int MaxArcDigits = 10; // 4294967295

// ---- building

QByteArray EncodedLength(qsizetype length)
{
    // Lengths below 128 use the one-byte short form. Longer ones use the long form: a count byte
    // with the high bit set, then the length big-endian without leading zeros, so 300 (0x012C)
    // becomes 0x82 0x01 0x2C.
    if (length < 0x80)
        return QByteArray(1, char(length));
    QByteArray bytes;
    for (auto rest = quint64(length); rest != 0; rest >>= 8)
        bytes.prepend(char(rest & 0xFF));
    return char(0x80 | bytes.size()) + bytes;
}

QByteArray Tlv(std::uint8_t tag, const QByteArray& content)
{
    return char(tag) + EncodedLength(content.size()) + content;
}

// Two's complement in as few bytes as keep the sign.
QByteArray EncodedInteger(std::int32_t value)
{
    QByteArray bytes;
    const auto bits = std::uint32_t(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((bits >> shift) & 0xFF);
    // Starts from all four big-endian bytes, then drops a leading 0x00 or 0xFF while the next byte
    // carries the same sign bit. For example, 128 gives 00 00 00 80 and stops at 00 80, since 80
    // alone would read as negative; -1 shrinks to FF.
    while (bytes.size() > 1
           && ((bytes[0] == 0 && !(std::uint8_t(bytes[1]) & 0x80))
               || (std::uint8_t(bytes[0]) == 0xFF && (std::uint8_t(bytes[1]) & 0x80))))
        bytes.remove(0, 1);
    return Tlv(BerReader::TagInteger, bytes);
}

// Base 128, high bit set on every byte but the last.
void AppendSubIdentifier(QByteArray& bytes, std::uint64_t value)
{
    // The lowest seven bits go last without the high bit, and each higher group is prepended with
    // it set, so 300 gives 0x82 0x2C. Zero still yields one byte.
    QByteArray digits(1, char(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7)
        digits.prepend(char(0x80 | (value & 0x7F)));
    bytes += digits;
}

std::optional<std::vector<std::uint32_t>> ParseArcs(const QString& text)
{
    std::vector<std::uint32_t> arcs;
    // An empty text splits into one empty part and fails here, as do "1..3", a trailing dot, a
    // leading zero such as "01" and any non-digit.
    for (const QStringView digits : QStringView(text).split(QLatin1Char('.'))) {
        if (digits.isEmpty() || digits.size() > MaxArcDigits || (digits.size() > 1 && digits[0] == QLatin1Char('0')))
            return std::nullopt;
        std::uint64_t value = 0;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + std::uint64_t(c.unicode() - '0');
        }
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
        arcs.push_back(std::uint32_t(value));
    }
    // Joining the first two arcs into one sub-identifier needs a root of 0, 1 or 2 and, under
    // roots 0 and 1, a second arc below 40; otherwise the joined value could not be split back.
    if (arcs.size() < 2 || arcs.size() > std::size_t(BerReader::MaxOidParts) || arcs[0] > 2
        || (arcs[0] < 2 && arcs[1] >= FirstArcFactor))
        return std::nullopt;
    return arcs;
}

QByteArray EncodedObjectId(const std::vector<std::uint32_t>& arcs)
{
    QByteArray content;
    // Arcs come from ParseArcs, so at least two are present, and 64-bit arithmetic holds 2 * 40 +
    // 4294967295.
    AppendSubIdentifier(content, std::uint64_t(arcs[0]) * FirstArcFactor + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i)
        AppendSubIdentifier(content, arcs[i]);
    return Tlv(BerReader::TagObjectId, content);
}

// ---- reading

std::optional<std::int32_t> ReadInteger(BerReader& reader)
{
    const auto content = reader.Expect(BerReader::TagInteger);
    return content ? BerReader::DecodeInteger(*content) : std::nullopt;
}

std::optional<Value> DecodeValue(const BerReader::Element& element)
{
    Value value;
    value.Tag = element.Tag;
    const QByteArrayView content = element.Content;
    // Shared by the unsigned types: DecodeUnsigned bounds the number to maxBits, and the lambda
    // fills the outer value by reference before returning it.
    auto unsignedOf = [&](Value::Kind kind, int maxBits) -> std::optional<Value> {
        const auto number = BerReader::DecodeUnsigned(content, maxBits);
        if (!number)
            return std::nullopt;
        value.Type = kind;
        value.Unsigned = *number;
        return value;
    };
    switch (element.Tag) {
    case BerReader::TagOctetString:
        value.Type = Value::Kind::Text;
        // Device bytes are turned into text, then passed through Printable with the MaxTextChars
        // bound before they reach a caller.
        value.Text = PrintableText::Printable(PrintableText::FromDeviceBytes(content), MaxTextChars);
        return value;
    case BerReader::TagObjectId: {
        const auto text = BerReader::DecodeObjectId(content);
        if (!text)
            return std::nullopt;
        value.Type = Value::Kind::ObjectId;
        value.Text = *text;
        return value;
    }
    case BerReader::TagInteger: {
        const auto number = BerReader::DecodeInteger(content);
        if (!number)
            return std::nullopt;
        value.Type = Value::Kind::Integer;
        value.Integer = *number;
        return value;
    }
    case TagIpAddress:
        // An IpAddress must be exactly four bytes, each printed as an unsigned decimal.
        if (content.size() != 4)
            return std::nullopt;
        value.Type = Value::Kind::IpAddress;
        value.Text = QStringLiteral("%1.%2.%3.%4")
                         .arg(std::uint8_t(content[0]))
                         .arg(std::uint8_t(content[1]))
                         .arg(std::uint8_t(content[2]))
                         .arg(std::uint8_t(content[3]));
        return value;
    case TagCounter32:
        return unsignedOf(Value::Kind::Counter, 32);
    case TagCounter64:
        return unsignedOf(Value::Kind::Counter, 64);
    case TagGauge32:
        return unsignedOf(Value::Kind::Gauge, 32);
    case TagTimeTicks:
        return unsignedOf(Value::Kind::TimeTicks, 32);
    case BerReader::TagNull:
    case TagNoSuchObject:
    case TagNoSuchInstance:
    case TagEndOfMibView:
        // These types carry no content; one that does is treated as malformed and rejects the
        // whole response.
        if (!content.isEmpty())
            return std::nullopt;
        value.Type = Value::Kind::Absent;
        return value;
    default:
        // An unread tag is kept with its tag only instead of being rejected, so the agent's other
        // bindings still count.
        value.Type = Value::Kind::Other;
        return value;
    }
}

std::optional<VarBind> ReadBinding(BerReader& list)
{
    // A binding must be a sequence of exactly one OBJECT IDENTIFIER and one element of any tag; a
    // third element or a missing value fails it. Next is only read once the identifier was found.
    auto binding = list.Enter(BerReader::TagSequence);
    if (!binding)
        return std::nullopt;
    const auto object = binding->Expect(BerReader::TagObjectId);
    const auto element = object ? binding->Next() : std::nullopt;
    if (!element || !binding->AtEnd())
        return std::nullopt;
    auto text = BerReader::DecodeObjectId(*object);
    auto value = DecodeValue(*element);
    if (!text || !value)
        return std::nullopt;
    return VarBind{std::move(*text), std::move(*value)};
}

} // namespace

QStringList SystemObjects()
{
    return {QLatin1String(SysDescr), QLatin1String(SysObjectID), QLatin1String(SysUpTime), QLatin1String(SysName)};
}

std::optional<QByteArray> BuildGetRequest(Version version, QByteArrayView community, std::int32_t requestId,
                                          const QStringList& objects)
{
    if (objects.isEmpty())
        return std::nullopt;
    QByteArray bindings;
    for (const QString& object : objects) {
        const auto arcs = ParseArcs(object);
        if (!arcs)
            return std::nullopt;
        // Every object goes out with a NULL value, since a get asks for values rather than sending
        // them.
        bindings += Tlv(BerReader::TagSequence, EncodedObjectId(*arcs) + Tlv(BerReader::TagNull, {}));
    }
    const QByteArray pdu = EncodedInteger(requestId) + EncodedInteger(0) + EncodedInteger(0) // error status, index
        + Tlv(BerReader::TagSequence, bindings);
    // The outer sequence holds the version, the community and the GetRequest PDU, in that order.
    return Tlv(BerReader::TagSequence, EncodedInteger(std::int32_t(version))
                                           + Tlv(BerReader::TagOctetString, community.toByteArray())
                                           + Tlv(TagGetRequest, pdu));
}

std::optional<GetResponse> ReadGetResponse(QByteArrayView datagram, std::int32_t requestId)
{
    BerReader outer(datagram);
    auto message = outer.Enter(BerReader::TagSequence);
    // Bytes after the message, or too few for it, make the datagram unusable.
    if (!message || !outer.AtEnd())
        return std::nullopt;

    GetResponse response;
    const auto version = ReadInteger(*message);
    // Only versions 0 and 1 are accepted; any other number ends the read.
    if (!version || (*version != int(Version::V1) && *version != int(Version::V2c)))
        return std::nullopt;
    response.MessageVersion = Version(*version);
    const auto community = message->Expect(BerReader::TagOctetString);
    if (!community)
        return std::nullopt;
    response.Community = community->toByteArray();
    auto pdu = message->Enter(TagGetResponse);
    // The PDU must be a GetResponse and the last element of the message.
    if (!pdu || !message->AtEnd())
        return std::nullopt;

    const auto id = ReadInteger(*pdu);
    // Each integer is read only if the one before it was, so a present index means all three are.
    // A response for another request id is treated like malformed input.
    const auto status = id ? ReadInteger(*pdu) : std::nullopt;
    const auto index = status ? ReadInteger(*pdu) : std::nullopt;
    if (!index || *id != requestId)
        return std::nullopt;
    response.RequestId = *id;
    response.ErrorStatus = *status;
    response.ErrorIndex = *index;

    auto list = pdu->Enter(BerReader::TagSequence);
    if (!list || !pdu->AtEnd())
        return std::nullopt;
    // An empty binding list gives a response with no bindings, while one bad binding rejects the
    // whole response.
    while (!list->AtEnd()) {
        auto binding = ReadBinding(*list);
        if (!binding)
            return std::nullopt;
        response.Bindings.append(std::move(*binding));
    }
    return response;
}

} // namespace SnmpGet
