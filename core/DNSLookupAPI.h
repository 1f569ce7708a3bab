#pragma once
// A records of a name, asked of chosen DNS servers directly (no resolver cache, no hosts file).

#include <QByteArrayView>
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
// in order; other records such as CNAME are passed over). nullopt when the message is malformed,
// is not a response, or reports an error code; every count, length and name is checked against
// the message's size.
std::optional<QStringList> ParseARecords(QByteArrayView message);

} // namespace DNSLookupAPI
