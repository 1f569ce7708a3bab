#pragma once
// IPv4 addresses as the program keeps them: dotted text. These routines test, cut and find such
// texts; none of them fails outward, a failure is the empty text, 0, false or nullopt.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace IP_Addresses {

// True when the system's classic IPv4 parser accepts the text (its short, octal and hex forms
// included) and the text is at least 7 characters long. "255.255.255.255" is refused because the
// parser reports failure with that very value. Only digits, hex letters, "x" and "." may appear,
// so no trailing words or embedded NULs slip past the parser.
bool IsValidIP(const QString& text);

// The text up to and including its last "." with |n| further characters cut off; with n = 0 the
// scan-group prefix ("192.168.1." for "192.168.1.25"). Empty when there is no "." or nothing is left.
QString IPPrefixOf(const QString& text, std::int16_t n = 0);

// The leading number after the last "." (of the whole text when it has none), rounded to a 32-bit
// integer; 0 when there is no number or it does not fit.
std::int32_t LastOctetOf(const QString& text);

// A dotted IPv4 address in free text (four numbers 0 to 255 separated by single non-digit
// characters, leading zeros dropped), or the empty text. Two non-digits in a row end the search
// once four numbers are held and drop a partial address otherwise; numbers above 255 are skipped,
// and further numbers after single separators push the oldest ones out ("1.2.3.4.5" gives
// 2.3.4.5). Texts longer than 32767 characters give the empty text.
QString FindIPInText(const QString& text);

// The address a strict dotted quad names, in host byte order ("10.0.0.1" gives 0x0A000001), or
// nullopt. Strict means exactly four parts of ASCII decimal digits joined by single dots, each part
// 0 to 255 and nothing else: no blanks, signs, hex or octal parts, short forms ("1.2.3", "10.1"),
// empty parts or trailing dot. A part with a leading zero ("010") is refused: the classic parser
// reads it as octal (8), so such a text names a different host depending on who reads it.
// Used where outside text becomes an address to send to or link to: resolver lists, datagram
// targets, web links and the networks devices report.
std::optional<std::uint32_t> ParseDottedQuad(QStringView text);

// Whether an address (host byte order) lies in a private block: 10.0.0.0/8, 172.16.0.0/12 or
// 192.168.0.0/16. Loopback and link-local are not private.
bool IsPrivateAddress(std::uint32_t address);

// Whether an address (host byte order) is link-local: 169.254.0.0/16.
bool IsLinkLocalAddress(std::uint32_t address);

} // namespace IP_Addresses
