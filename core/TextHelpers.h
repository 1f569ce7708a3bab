#pragma once
// Small text routines the subsystems share: fields, searches, digests, hex-coded and tagged text,
// and operating-system names from SMB session texts. None of them fails outward; a failure is the
// empty text or false.

#include <QChar>
#include <QString>
#include <cstdint>

namespace TextHelpers {

// The n-th field (from 1) of the text split at the delimiter, compared case-sensitively; empty
// when n is 0 or less, beyond the last field, or the field itself is empty.
QString PieceOf(const QString& text, std::int32_t n, QChar delimiter);

// True when `find` occurs in `text`: exactly with `exact` set, otherwise ignoring case (Unicode
// case folding). False when either text is empty.
bool Contains(const QString& text, const QString& find, bool exact);

// The value of one hex digit (either case), -1 for any other character.
int HexDigitValue(QChar c);

// MD5 of the text's UTF-8 bytes as 32 upper-case hex digits; empty when the digest is unavailable.
QString MD5Hex(const QString& text);

// Each pair of hex digits, from the left, becomes the character U+0000..U+00FF with that code; a
// pair that is not hex is kept as "&H" followed by the pair; a lone last character is ignored.
// Texts longer than 32767 characters give the empty text.
QString HexPairsToText(const QString& text);

// The text between the first "<tag>" found from position start + 1 (start 0: from the beginning)
// and the first "</tag>" after it, both found ignoring case; one leading and then one trailing
// CR LF are dropped. Empty when either tag is missing or start is negative.
QString TextBetweenTags(const QString& text, const QString& tag, std::int32_t start = 0);

// Removes every NUL character.
void StripNulls(QString& text);

// Only the ASCII letters and digits of the text, in their order.
QString AlphaNumericOnly(const QString& text);

// True when the text is exactly one ASCII letter or digit.
bool IsAlphaNumericChar(const QString& text);

// The operating-system name for the native-OS text of an SMB session ("Windows NT 5.1" gives
// "Windows XP"); `role` (the LAN manager text: "Server...", "Workstation...", "Linux" or empty)
// tells some of them apart. Empty for a text the table does not hold.
QString OSNameFromSMB(const QString& nativeOS, const QString& role);

} // namespace TextHelpers
