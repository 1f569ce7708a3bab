#pragma once
// Reads BER (the basic encoding rules of ASN.1) the way SNMP messages use it, strictly enough for
// bytes from any host: single-byte tags, definite lengths only (short form, or long form of 1 to
// 4 bytes), every length checked against the bytes that remain, and a bound on how deeply
// constructed elements nest. Nothing is copied; elements are views into the given bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

class BerReader {
public:
    // The most length bytes a long-form length may take.
    static constexpr int MaxLengthBytes = 4;
    // The deepest nesting Enter() allows, counted from the outermost reader (depth 0).
    static constexpr int MaxDepth = 8;
    // The most sub-identifiers an OBJECT IDENTIFIER may have (SNMP's own limit).
    static constexpr int MaxOidParts = 128;

    // Tags, identifier octets as they appear on the wire.
    static constexpr std::uint8_t TagInteger = 0x02;
    static constexpr std::uint8_t TagOctetString = 0x04;
    static constexpr std::uint8_t TagNull = 0x05;
    static constexpr std::uint8_t TagObjectId = 0x06;
    static constexpr std::uint8_t TagSequence = 0x30;

    struct Element {
        std::uint8_t Tag = 0;
        QByteArrayView Content;
    };

    explicit BerReader(QByteArrayView bytes) : Bytes(bytes) {}
    // The reader keeps a view: the bytes must outlive it, so a temporary array cannot be read.
    explicit BerReader(QByteArray&&) = delete;

    bool AtEnd() const { return Pos == Bytes.size(); }

    // The next element, or nullopt when its tag or length is malformed or its content does not fit
    // in what remains. A failed read leaves the reader where it was.
    std::optional<Element> Next();

    // The next element when it has the given tag, else nullopt.
    std::optional<QByteArrayView> Expect(std::uint8_t tag);

    // A reader over the content of the next element, which must have the given (constructed) tag;
    // nullopt when it has another, is malformed, or would nest deeper than MaxDepth.
    std::optional<BerReader> Enter(std::uint8_t tag);

    int Depth() const { return Level; }

    // INTEGER content as a 32-bit signed value: 1 to 4 bytes of two's complement.
    static std::optional<std::int32_t> DecodeInteger(QByteArrayView content);

    // The content of the unsigned application types (Counter32, Gauge32, TimeTicks: maxBits 32;
    // Counter64: maxBits 64) as big-endian bytes: at most maxBits / 8 bytes, or one more when that
    // first byte is 0 (the sign byte a correct encoder adds before a high bit). Agents that leave
    // the sign byte out are read as they meant, not as a negative number.
    static std::optional<std::uint64_t> DecodeUnsigned(QByteArrayView content, int maxBits);

    // OBJECT IDENTIFIER content as dotted decimal text ("1.3.6.1.2.1.1.1.0"). Refused: empty
    // content, a sub-identifier cut off at the end, one that starts with a padding byte 0x80, one
    // above 2^32 - 1, more than MaxOidParts sub-identifiers.
    static std::optional<QString> DecodeObjectId(QByteArrayView content);

private:
    BerReader(QByteArrayView bytes, int depth) : Bytes(bytes), Level(depth) {}

    QByteArrayView Bytes;
    qsizetype Pos = 0;
    int Level = 0;
};
