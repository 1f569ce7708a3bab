#pragma once
// New universally unique identifiers as text.

#include <QString>

namespace modGenUUID {

// A new random UUID as 36 lower-case characters, groups of 8, 4, 4, 4 and 12 hexadecimal digits
// joined by "-", without braces. False, with `out` unchanged, when none could be made.
bool NewUUID(QString& out);

} // namespace modGenUUID
