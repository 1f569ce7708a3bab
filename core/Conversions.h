#pragma once
// The number rules the rest of the program relies on: the leading number of a text, rounding half
// to even for integer conversions, integer division and Mod on rounded operands.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace Conv {

// The leading number of a text: blanks, tabs and line feeds anywhere are skipped; then an optional
// sign, digits, an optional "." fraction and an optional exponent ("E" or "D"). "&H" reads hex and
// "&O" octal digits; up to 4 hex (6 octal) digits give a 16-bit value, more a 32-bit one, so
// "&HFFFF" is -1. Reading stops at the first character that cannot continue the number; no digits
// give 0.
double Val(QStringView text);

// A whole text read as a number: blanks around it allowed, nothing else. Decimal only, with an
// optional fraction and exponent; "&H"/"&O" forms are accepted too. nullopt when it is not a number.
std::optional<double> ParseNumber(QStringView text);

// Rounds to the nearest integer with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Integer conversions that round half to even; nullopt on overflow or a non-finite value.
std::optional<std::int16_t> ToInt16(double value);
std::optional<std::int32_t> ToInt32(double value);

// Largest integer not above the value (-2.5 -> -3), and the integer part toward zero (-2.5 -> -2).
double Int(double value);
double Fix(double value);

// Integer division: both operands rounded half to even to 32-bit integers, then divided with the
// quotient truncated toward zero. nullopt for a divisor that rounds to 0 or an operand overflow.
std::optional<std::int32_t> IntDiv(double dividend, double divisor);

// Remainder of the rounded operands; its sign follows the dividend (-7 Mod 3 = -1).
// nullopt for a divisor that rounds to 0 or an operand overflow.
std::optional<std::int32_t> Mod(double dividend, double divisor);

// Text of a number as the program writes it: at most 15 significant digits, no trailing zeros,
// exponent as "E+20".
QString NumberText(double value);

} // namespace Conv
