#pragma once
// Hardware (MAC) addresses as the sweep keeps them: six two-digit upper-case hexadecimal bytes
// joined by "-" ("00-1A-2B-3C-4D-5E"). Every MAC text that reaches a table, a record or a vendor
// look-up goes through here first, so one host never shows up under two spellings.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>

namespace MACText {

// Length of a normalised six-byte MAC text.
inline constexpr int TextLength = 17;
// Length of the vendor prefix (the first three bytes, "00-1A-2B").
inline constexpr int VendorPrefixLength = 8;

// The bytes as two upper-case hexadecimal digits each, joined by "-". Empty for no bytes.
QString BytesToText(std::span<const std::uint8_t> bytes);

// The normalised text of a six-byte MAC given as six groups of two hexadecimal digits in either
// case, separated by "-" or ":" (one kind throughout), or as twelve bare digits. Empty for
// anything else, surrounding blanks included: a text that is not plainly a MAC is not guessed at.
QString Normalise(QStringView text);

// Whether the normalised text names a hardware address a host can have: not all zeros (an entry
// with no address learned) and not the broadcast address.
bool IsHostAddress(const QString& normalised);

} // namespace MACText
