#pragma once
// NetBIOS node status (RFC 1002): the request for a host's name table and the reading of its
// reply. Pure functions over bytes; the socket side lives in NodeStatusQuery.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace RemoteNetBIOS {

constexpr quint16 NetBIOSNamePort = 137;
// Our transaction id; a reply must echo it.
constexpr quint16 NodeStatusTransactionId = 0xA248;
constexpr int NodeStatusRequestSize = 50;

// Name flags (first byte of a name record's flags).
constexpr quint8 NameFlagGroup = 0x80;
constexpr quint8 NameFlagDeregistering = 0x10;
constexpr quint8 NameFlagConflict = 0x08;
constexpr quint8 NameFlagActive = 0x04;
constexpr quint8 NameFlagPermanent = 0x02;

// Reply layout: the header and the echoed 34-byte wildcard name, type, class, TTL and data length
// come first; the name count stands at byte 56, then 18 bytes per name (15 name bytes, suffix,
// two flag bytes), then the 6-byte unit id (the adapter's hardware address).
constexpr int NameCountOffset = 56;
constexpr int NameRecordSize = 18;
constexpr int NameTextSize = 15;
constexpr int UnitIdSize = 6;

// The 50-byte node-status request for the wildcard name "*", with the given transaction id.
QByteArray NodeStatusRequest(quint16 transactionId = NodeStatusTransactionId);

// The transaction id of a datagram (its first two bytes), or nullopt when it is shorter.
std::optional<quint16> TransactionId(QByteArrayView datagram);

// The name table of a node-status reply: rows 0..N-1 one per name (name, suffix "00".."FF",
// "GROUP"/"UNIQUE", state), row N the unit id as "00-1A-2B-3C-4D-5E" in column 0.
struct NodeStatusNameTable {
    std::vector<std::array<QString, 4>> Rows;

    int RowCount() const { return int(Rows.size()); }
    const QString& Cell(int column, int row) const { return Rows.at(size_t(row)).at(size_t(column)); }
};

// Reads a node-status reply. nullopt when it names no names or is shorter than its name count
// and the unit id need (63 + 18 * N bytes). Name bytes below 32 read as "."; each byte is one
// character (Latin-1); blanks at both ends are removed. State: "Permanent Name" (0x02), else
// "Registered" (0x04), else "Name Conflict" (0x08), else "DeRegistering" (0x10), else "".
std::optional<NodeStatusNameTable> ParseNodeStatusReply(QByteArrayView reply);

// Six bytes as hardware-address text "00-1A-2B-3C-4D-5E"; "" when fewer than six are given.
QString UnitIDToText(QByteArrayView bytes);

// Two upper-case hexadecimal digits.
QString ByteHex2(quint8 value);

// One name of a reply we build (tests and the lab responder answer with these).
struct NameEntry {
    QByteArray Name; // up to 15 bytes, padded with blanks
    quint8 Suffix = 0;
    quint8 Flags = NameFlagActive;
};

// A node-status reply answering transactionId with the given names and unit id, laid out as a
// responder sends it (including the 40 bytes of statistics after the unit id). At most 255 names.
QByteArray NodeStatusReply(quint16 transactionId, const std::vector<NameEntry>& names,
                           const std::array<quint8, UnitIdSize>& unitId);

} // namespace RemoteNetBIOS
