/*
 * Builds and reads NetBIOS node-status datagrams, with every 16-bit field big-endian.
 * NodeStatusRequest asks a host for its name table, and NodeStatusReply builds the answer a host
 * sends. ParseNodeStatusReply turns that answer into rows of name, suffix, type and state, closed
 * by one row holding the unit id. TransactionId lets a receiver match a datagram to its request
 * before parsing.
 */
#include "core/RemoteNetBIOS.h"

#include <QStringList>

#include <algorithm>

namespace RemoteNetBIOS {

namespace {

// The wildcard name "*" followed by 15 zero bytes in first-level encoding: each half byte plus 'A'.
QByteArray EncodedWildcardName()
{
    QByteArray encoded;
    // Length byte 32, then the name: "*" is 0x2A, whose halves 2 and 10 give "C" and "K", and each
    // zero byte gives "AA"; the final 0 ends it, 34 bytes in all.
    encoded.append(char(0x20));
    encoded.append("CK");
    encoded.append(30, 'A');
    encoded.append(char(0x00));
    return encoded;
}

void AppendU16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

constexpr quint16 TypeNbstat = 0x0021;
constexpr quint16 ClassIN = 0x0001;
constexpr int StatisticsAfterUnitId = 40;

QString NameText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const quint8 b = quint8(c);
        // Bytes 32 and up become the Latin-1 code point of the same value; trimming drops blank
        // padding, so "HOST" plus eleven blanks reads "HOST".
        text.append(b < 32 ? QChar(u'.') : QChar(char16_t(b)));
    }
    return text.trimmed();
}

QString StateText(quint8 flags)
{
    // The first flag found wins, Permanent before Active, so a permanent name never reads
    // Registered; a name with none of these flags gets an empty state.
    if (flags & NameFlagPermanent)
        return QStringLiteral("Permanent Name");
    if (flags & NameFlagActive)
        return QStringLiteral("Registered");
    if (flags & NameFlagConflict)
        return QStringLiteral("Name Conflict");
    if (flags & NameFlagDeregistering)
        return QStringLiteral("DeRegistering");
    return QString();
}

} // namespace

QByteArray NodeStatusRequest(quint16 transactionId)
{
    QByteArray request;
    AppendU16(request, transactionId);
    AppendU16(request, 0x0000); // query, opcode 0, no recursion
    AppendU16(request, 1);      // one question
    AppendU16(request, 0);
    AppendU16(request, 0);
    AppendU16(request, 0);
    request.append(EncodedWildcardName());
    AppendU16(request, TypeNbstat);
    AppendU16(request, ClassIN);
    return request;
}

std::optional<quint16> TransactionId(QByteArrayView datagram)
{
    if (datagram.size() < 2)
        return std::nullopt;
    return quint16((quint8(datagram[0]) << 8) | quint8(datagram[1]));
}

std::optional<NodeStatusNameTable> ParseNodeStatusReply(QByteArrayView reply)
{
    if (reply.size() <= NameCountOffset)
        return std::nullopt;
    const int count = quint8(reply[NameCountOffset]);
    const qsizetype needed = NameCountOffset + 1 + qsizetype(NameRecordSize) * count + UnitIdSize;
    // A reply naming no names is refused, as is one too short for every record and the unit id;
    // bytes past that are ignored.
    if (count == 0 || reply.size() < needed)
        return std::nullopt;

    NodeStatusNameTable table;
    table.Rows.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = NameCountOffset + 1 + qsizetype(NameRecordSize) * i;
        // Only the first of the bytes after the suffix is read as flags.
        const quint8 suffix = quint8(reply[at + NameTextSize]);
        const quint8 flags = quint8(reply[at + NameTextSize + 1]);
        table.Rows.push_back({NameText(reply.sliced(at, NameTextSize)), ByteHex2(suffix),
                              (flags & NameFlagGroup) ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE"),
                              StateText(flags)});
    }
    const qsizetype unitAt = NameCountOffset + 1 + qsizetype(NameRecordSize) * count;
    table.Rows.push_back({UnitIDToText(reply.sliced(unitAt, UnitIdSize)), QString(), QString(), QString()});
    return table;
}

QString UnitIDToText(QByteArrayView bytes)
{
    if (bytes.size() < UnitIdSize)
        return QString();
    QStringList parts;
    for (int i = 0; i < UnitIdSize; ++i)
        parts.append(ByteHex2(quint8(bytes[i])));
    // e.g. 00 1A 2B 3C 4D 5E gives 00-1A-2B-3C-4D-5E.
    return parts.join(QLatin1Char('-'));
}

QString ByteHex2(quint8 value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QByteArray NodeStatusReply(quint16 transactionId, const std::vector<NameEntry>& names,
                           const std::array<quint8, UnitIdSize>& unitId)
{
    // The name count is one byte, so names past the 255th are dropped.
    const int count = int(std::min<size_t>(names.size(), 255));
    QByteArray reply;
    AppendU16(reply, transactionId);
    AppendU16(reply, 0x8400); // response, authoritative answer
    AppendU16(reply, 0);      // no questions
    AppendU16(reply, 1);      // one answer
    AppendU16(reply, 0);
    AppendU16(reply, 0);
    reply.append(EncodedWildcardName());
    AppendU16(reply, TypeNbstat);
    AppendU16(reply, ClassIN);
    AppendU16(reply, 0); // time to live
    AppendU16(reply, 0);
    // The data length covers the count byte, the name records, the unit id and the zero padding
    // after it.
    AppendU16(reply, quint16(1 + NameRecordSize * count + UnitIdSize + StatisticsAfterUnitId));
    reply.append(char(count));
    for (int i = 0; i < count; ++i) {
        QByteArray name = names[size_t(i)].Name.left(NameTextSize);
        // Longer names are cut and shorter ones padded with blanks to NameTextSize bytes, which
        // NameText trims when reading.
        name.append(NameTextSize - name.size(), ' ');
        reply.append(name);
        reply.append(char(names[size_t(i)].Suffix));
        reply.append(char(names[size_t(i)].Flags));
        reply.append(char(0x00));
    }
    for (quint8 b : unitId)
        reply.append(char(b));
    reply.append(StatisticsAfterUnitId, char(0));
    return reply;
}

} // namespace RemoteNetBIOS
