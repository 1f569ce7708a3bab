#pragma once
// A records of a name, asked of chosen DNS servers directly (no resolver cache, no hosts file), and
// the reader of DNS responses behind it, which the scanner's name probes read replies with too.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace DNSLookupAPI {

// The most servers one query is sent to (the system resolver's own limit); later ones are unused.
constexpr int MaxResolvers = 3;

// The addresses of the A records of name, in the order of the answer, joined by single blanks;
// "" when the query fails, the name does not exist or has no A record.
// resolvers: IPv4 addresses separated by blanks, asked on port 53 in that order instead of the
// system's configured servers; entries that are not strict dotted quads
// (IP_Addresses::ParseDottedQuad; an empty entry between two blanks included) are skipped, and a
// list without any valid entry gives "" without a query.
// An empty resolvers text asks the system's configured servers.
// Blocks while the query runs, bounded by the resolver's time-out and retry settings.
QString ResolveARecords(const QString& name, const QString& resolvers);

// The valid IPv4 server addresses of a resolver list, in order, at most MaxResolvers of them.
QStringList ParseResolverList(const QString& resolvers);

// The A-record addresses of a DNS response message (every answer record of type A and class IN,
// in order; other records such as CNAME are passed over). nullopt when ParseResponseRecords refuses
// the message.
std::optional<QStringList> ParseARecords(QByteArrayView message);

// The limits a name in a message must keep: a label has at most 63 bytes and a whole name at most
// 255 (length bytes and the root label included). A compressed name may take at most
// MaxNamePointers pointers, and each must lead to an earlier place than all of the name read so
// far, so a pointer loop or a pointer ahead is refused rather than followed.
inline constexpr int MaxLabelBytes = 63;
inline constexpr int MaxNameBytes = 255;
inline constexpr int MaxNamePointers = 16;

// One resource record of a DNS response.
struct ResourceRecord {
    enum class Section { Answer, Authority, Additional };
    Section In = Section::Answer;
    // The owner name in presentation form: labels joined by "." without a final dot ("." for the
    // root). Blanks and bytes outside printable ASCII are written \DDD (three decimal digits), a
    // "." or "\" inside a label as "\." and "\\", so every name is plain text and names one thing.
    QString Name;
    quint16 Type = 0;
    // As sent. In multicast DNS the top bit is the cache-flush flag and the class is the low 15 bits.
    quint16 Class = 0;
    quint32 Ttl = 0;
    // For an A record of class IN (cache-flush bit aside) the address as a dotted quad; for PTR,
    // CNAME and NS the name it points to, in the form of Name; "" for other types.
    QString Data;
};

// Every record of a DNS response (answers, then authority, then additional records), in order.
// nullopt when the message is malformed, is not a response to a standard query or reports an error
// code. Every count, length and name is checked against the message: a name must keep the limits
// above, an A record of class IN must carry 4 bytes and a PTR, CNAME or NS record exactly one name.
// The header's identifier is not checked: multicast DNS responses may carry any.
std::optional<QList<ResourceRecord>> ParseResponseRecords(QByteArrayView message);

} // namespace DNSLookupAPI
