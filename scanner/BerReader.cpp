#include "scanner/BerReader.h"

namespace {

// The low five bits all set announce a tag number in further bytes; SNMP never needs one.
constexpr std::uint8_t MultiByteTagNumber = 0x1F;
constexpr std::uint8_t LongFormLength = 0x80;
constexpr std::uint8_t ConstructedBit = 0x20;
// The first two arcs of an OBJECT IDENTIFIER share its first sub-identifier: 40 * first + second.
constexpr std::uint32_t FirstArcFactor = 40;

} // namespace

std::optional<BerReader::Element> BerReader::Next()
{
    const qsizetype remaining = Bytes.size() - Pos;
    if (remaining < 2)
        return std::nullopt;
    const auto tag = std::uint8_t(Bytes[Pos]);
    if ((tag & MultiByteTagNumber) == MultiByteTagNumber)
        return std::nullopt;
    const auto first = std::uint8_t(Bytes[Pos + 1]);
    qsizetype headerBytes = 2;
    std::uint64_t length = first;
    if (first & LongFormLength) {
        // 0x80 alone is the indefinite form; more than four length bytes never fits a datagram.
        const int lengthBytes = first & 0x7F;
        if (lengthBytes == 0 || lengthBytes > MaxLengthBytes || remaining - 2 < lengthBytes)
            return std::nullopt;
        // A longer form than needed (0x82 0x00 0x2F) is valid BER, and some agents always write
        // two length bytes, so it is accepted.
        length = 0;
        for (int i = 0; i < lengthBytes; ++i)
            length = (length << 8) | std::uint8_t(Bytes[Pos + 2 + i]);
        headerBytes += lengthBytes;
    }
    if (length > std::uint64_t(remaining - headerBytes))
        return std::nullopt;
    Element element{tag, Bytes.sliced(Pos + headerBytes, qsizetype(length))};
    Pos += headerBytes + qsizetype(length);
    return element;
}

std::optional<QByteArrayView> BerReader::Expect(std::uint8_t tag)
{
    const qsizetype start = Pos;
    const auto element = Next();
    if (!element || element->Tag != tag) {
        Pos = start;
        return std::nullopt;
    }
    return element->Content;
}

std::optional<BerReader> BerReader::Enter(std::uint8_t tag)
{
    if (!(tag & ConstructedBit) || Level >= MaxDepth)
        return std::nullopt;
    const auto content = Expect(tag);
    if (!content)
        return std::nullopt;
    return BerReader(*content, Level + 1);
}

std::optional<std::int32_t> BerReader::DecodeInteger(QByteArrayView content)
{
    if (content.isEmpty() || content.size() > 4)
        return std::nullopt;
    // Sign-extend from the first byte, then shift the rest in.
    std::uint32_t value = (std::uint8_t(content[0]) & 0x80) ? 0xFFFFFFFFu : 0u;
    for (const char byte : content)
        value = (value << 8) | std::uint8_t(byte);
    return std::int32_t(value);
}

std::optional<std::uint64_t> BerReader::DecodeUnsigned(QByteArrayView content, int maxBits)
{
    const qsizetype maxBytes = maxBits / 8;
    if (content.isEmpty() || content.size() > maxBytes + 1)
        return std::nullopt;
    if (content.size() == maxBytes + 1) {
        if (content[0] != 0)
            return std::nullopt;
        content = content.sliced(1);
    }
    std::uint64_t value = 0;
    for (const char byte : content)
        value = (value << 8) | std::uint8_t(byte);
    return value;
}

std::optional<QString> BerReader::DecodeObjectId(QByteArrayView content)
{
    if (content.isEmpty())
        return std::nullopt;
    QString text;
    int parts = 0;
    qsizetype at = 0;
    while (at < content.size()) {
        if (std::uint8_t(content[at]) == 0x80)
            return std::nullopt;
        std::uint64_t value = 0;
        bool ended = false;
        while (at < content.size() && !ended) {
            const auto byte = std::uint8_t(content[at++]);
            value = (value << 7) | (byte & 0x7F);
            if (value > 0xFFFFFFFFu + std::uint64_t(2 * FirstArcFactor)) // the first may hold two arcs
                return std::nullopt;
            ended = !(byte & 0x80);
        }
        if (!ended)
            return std::nullopt;
        if (parts == 0) {
            // 0.x and 1.x take second arcs below 40; everything above 79 is 2.(value - 80).
            const std::uint64_t firstArc = value < FirstArcFactor ? 0 : value < 2 * FirstArcFactor ? 1 : 2;
            const std::uint64_t secondArc = value - firstArc * FirstArcFactor;
            if (secondArc > 0xFFFFFFFFu)
                return std::nullopt;
            text = QString::number(firstArc) + QLatin1Char('.') + QString::number(secondArc);
            parts = 2;
        } else {
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
            text += QLatin1Char('.') + QString::number(value);
            ++parts;
        }
        if (parts > MaxOidParts)
            return std::nullopt;
    }
    return text;
}
