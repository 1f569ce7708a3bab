#pragma once
// Hardware (MAC) addresses: six bytes, written as two upper-case hexadecimal digits each joined by
// "-" ("00-1A-2B-3C-4D-5E"). Every MAC text the program reads (the sweep's tables and records, the
// scanner's vendor look-ups and asset keys, inventory files) is parsed here, so one host never
// shows up under two spellings.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace MACText {

inline constexpr int ByteCount = 6;
// Length of a normalised six-byte MAC text.
inline constexpr int TextLength = 17;
// Length of the vendor prefix (the first three bytes, "00-1A-2B").
inline constexpr int VendorPrefixLength = 8;
// The text of an entry with no hardware address learned.
inline constexpr char NoAddress[] = "00-00-00-00-00-00";

using Bytes = std::array<std::uint8_t, ByteCount>;

// The bytes as two upper-case hexadecimal digits each, joined by "-". Empty for no bytes.
QString BytesToText(std::span<const std::uint8_t> bytes);

// A six-byte MAC given as six groups of two hexadecimal digits in either case, separated by "-" or
// ":" (one kind throughout), or as twelve bare digits. nullopt for anything else, surrounding
// blanks included: a text that is not plainly a MAC is not guessed at.
std::optional<Bytes> Parse(QStringView text);
// A six-byte MAC as people type it: twelve hexadecimal digits in either case, with any of ":",
// "-", "." and blanks between them, and blanks around them. nullopt for anything else.
std::optional<Bytes> ParseLoose(QStringView text);

// The normalised text of what Parse accepts; empty for anything else.
QString Normalise(QStringView text);

// Whether the normalised text names a hardware address a host can have: not all zeros (an entry
// with no address learned) and not the broadcast address.
bool IsHostAddress(const QString& normalised);

} // namespace MACText
