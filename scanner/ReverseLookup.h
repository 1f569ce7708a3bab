#pragma once
// The name of an address from its PTR record: the multicast DNS query a probe sends straight to a
// host's port 5353 (most printers, phones and Linux or Apple machines answer for their own
// address there), and the reader of the answer, which serves a reply from a DNS server as well.
// Reading the message itself is DNSLookupAPI::ParseResponseRecords, with its checks on names and
// compression pointers.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ReverseLookup {

inline constexpr std::uint16_t MdnsPort = 5353;

// "4.3.2.1.in-addr.arpa" for 1.2.3.4 (the address in host byte order).
QString ReverseName(std::uint32_t address);

// A query with identifier 0 and one question: the reverse name, type PTR, class IN with the
// unicast-response bit set, so the host answers the sender directly rather than the multicast group.
QByteArray BuildMdnsQuery(std::uint32_t address);

// The same question for a DNS server: a recursive query with the caller's identifier.
QByteArray BuildDnsQuery(std::uint32_t address, std::uint16_t identifier);
// The identifier of a response (the QR bit set); nullopt for a query or a message too short.
std::optional<std::uint16_t> ResponseIdentifier(QByteArrayView message);
// A response saying the name does not exist (NXDOMAIN): the address has no PTR record there.
bool IsNoSuchName(QByteArrayView message);

// The most names and addresses an answer keeps; a host that sends more gets the first ones shown.
inline constexpr qsizetype MaxNames = 16;
inline constexpr qsizetype MaxAddresses = 16;

struct Answer {
    // The targets of the PTR records for the address, in order, each once; in DNSLookupAPI's
    // presentation form ("printer.local").
    QStringList Names;
    // The addresses of A records (class IN) owned by one of those names, from the answer or the
    // additional records, each once. They are the sender's word: a host's own for its own name, a
    // name server's otherwise.
    QStringList Addresses;
};

// The names the message gives for the address. Only PTR records (class IN; a cache-flush bit is
// allowed) in the answer section whose owner is the address's reverse name count, compared without
// regard to ASCII case; records about other names are passed over. nullopt when the message is
// refused as malformed, not a response or an error.
std::optional<Answer> ReadAnswer(QByteArrayView message, std::uint32_t address);

} // namespace ReverseLookup
