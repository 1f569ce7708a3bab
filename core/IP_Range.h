#pragma once
// IPv4 addresses as numbers, for comparing and counting them, and the private-address test that
// decides what may be scanned.

#include <QString>
#include <cstdint>

namespace IP_Range {

// octet1 * 16777216 + octet2 * 65536 + octet3 * 256 + octet4, so 0 to 4294967295. Whatever the
// text holds, it is read as four parts split at "."; each part's number is floored and only its
// low 8 bits count (300 counts as 44, -1 as 255); a part that is no number (or outside -32768 to
// 32767) repeats the previous part's value, 0 for the first.
std::int64_t IPToNumber(const QString& text);

// IPToNumber(endText) - IPToNumber(startText) + 1; zero or negative when the end lies before the start.
std::int64_t IPRangeCount(const QString& startText, const QString& endText);

// True for a valid address (IP_Addresses::IsValidIP) whose value, as the system parser reads it
// (short, octal and hex forms included), lies in a private block (IP_Addresses::IsPrivateAddress:
// 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16). Loopback and link-local are not private.
bool IsPrivateIP(const QString& text);

} // namespace IP_Range
