/*
 * Builds reverse-lookup PTR queries for multicast and unicast DNS and reads the replies.
 * ReverseName gives the question's name, PtrQuery writes the 12-byte header and the question, and
 * the two public builders choose the identifier, flags and class. ResponseIdentifier and
 * IsNoSuchName read fixed header bytes. ReadAnswer hands the message to
 * DNSLookupAPI::ParseResponseRecords and filters the records it returns.
 */
#include "scanner/ReverseLookup.h"

#include "core/DNSLookupAPI.h"

namespace ReverseLookup {

namespace {

constexpr std::uint16_t TypeA = 1;
constexpr std::uint16_t TypePTR = 12;
constexpr std::uint16_t ClassIN = 1;
// In a question: "answer me by unicast". In a record: "flush what you cached". Either way the
// class is the low 15 bits.
constexpr std::uint16_t TopClassBit = 0x8000;

// Big-endian, as DNS fields are: 0x0100 appends the byte 0x01 and then 0x00.
void AppendU16(QByteArray& bytes, std::uint16_t value)
{
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
}

bool IsInClass(std::uint16_t recordClass)
{
    // Both 0x8001, the multicast form with the top bit set, and a plain 0x0001 count as IN.
    return (recordClass & ~TopClassBit) == ClassIN;
}

} // namespace

QString ReverseName(std::uint32_t address)
{
    // The low byte comes first: for 0x01020304 the four arg calls give 4, 3, 2 and 1.
    return QStringLiteral("%1.%2.%3.%4.in-addr.arpa")
        .arg(address & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg(address >> 24);
}

namespace {

QByteArray PtrQuery(std::uint32_t address, std::uint16_t identifier, std::uint16_t flags, std::uint16_t questionClass)
{
    QByteArray query;
    AppendU16(query, identifier);
    AppendU16(query, flags);
    AppendU16(query, 1); // one question
    AppendU16(query, 0);
    AppendU16(query, 0);
    AppendU16(query, 0);
    // Each label goes out as a length byte followed by its characters; here they are digits or the
    // fixed in-addr and arpa words. The zero byte after the loop is the empty root label that ends
    // the name.
    for (const QString& label : ReverseName(address).split(QLatin1Char('.'))) {
        query += char(label.size());
        query += label.toLatin1();
    }
    query += '\0';
    AppendU16(query, TypePTR);
    AppendU16(query, questionClass);
    return query;
}

} // namespace

QByteArray BuildMdnsQuery(std::uint32_t address)
{
    // Identifier 0 and plain flags: a standard multicast DNS query.
    return PtrQuery(address, 0, 0, TopClassBit | ClassIN);
}

QByteArray BuildDnsQuery(std::uint32_t address, std::uint16_t identifier)
{
    constexpr std::uint16_t RecursionDesired = 0x0100;
    return PtrQuery(address, identifier, RecursionDesired, ClassIN);
}

std::optional<std::uint16_t> ResponseIdentifier(QByteArrayView message)
{
    constexpr std::uint8_t ResponseBit = 0x80;
    // Byte 2 is the high byte of the flags, whose top bit is QR; a message shorter than the
    // 12-byte header is rejected before any byte is read.
    if (message.size() < 12 || !(std::uint8_t(message[2]) & ResponseBit))
        return std::nullopt;
    return std::uint16_t((std::uint8_t(message[0]) << 8) | std::uint8_t(message[1]));
}

bool IsNoSuchName(QByteArrayView message)
{
    constexpr std::uint8_t NameError = 3;
    // ResponseIdentifier's length check runs first, so reading byte 3, whose low four bits are the
    // response code, stays inside the message.
    return ResponseIdentifier(message).has_value() && (std::uint8_t(message[3]) & 0x0F) == NameError;
}

std::optional<Answer> ReadAnswer(QByteArrayView message, std::uint32_t address)
{
    const auto records = DNSLookupAPI::ParseResponseRecords(message);
    if (!records)
        return std::nullopt;
    using Section = DNSLookupAPI::ResourceRecord::Section;
    const QString asked = ReverseName(address);
    Answer answer;
    for (const DNSLookupAPI::ResourceRecord& record : *records) {
        // The cap is checked first, so once 16 distinct names are kept later PTR records are
        // passed over; names differing only in case are kept once, in their first spelling.
        if (answer.Names.size() < MaxNames && record.In == Section::Answer && record.Type == TypePTR
            && IsInClass(record.Class) && record.Name.compare(asked, Qt::CaseInsensitive) == 0
            && !answer.Names.contains(record.Data, Qt::CaseInsensitive))
            answer.Names.append(record.Data);
    }
    // The addresses may come before the names they belong to, so they are taken in a second pass.
    for (const DNSLookupAPI::ResourceRecord& record : *records) {
        // Records in any section but authority count, but only for a name taken above, so an A
        // record for an unrelated host in the same reply is ignored.
        if (answer.Addresses.size() < MaxAddresses && record.In != Section::Authority && record.Type == TypeA
            && IsInClass(record.Class) && answer.Names.contains(record.Name, Qt::CaseInsensitive)
            && !answer.Addresses.contains(record.Data))
            answer.Addresses.append(record.Data);
    }
    // A valid response with no matching records gives an Answer with both lists empty, not
    // nullopt.
    return answer;
}

} // namespace ReverseLookup
