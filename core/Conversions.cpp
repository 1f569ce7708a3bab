/*
 * Implements the number rules declared in the header. Val and ParseNumber share two readers:
 * ReadDecimal for decimal text and RadixValue for "&H"/"&O" digits. Val drops blanks everywhere
 * and takes whatever number leads the text, while ParseNumber trims only the ends and rejects the
 * text unless every character is used. Decimal digits are copied into an ASCII buffer and
 * converted with std::from_chars, so the result does not depend on the locale. The integer
 * conversions round with RoundHalfEven before their range checks, and IntDiv and Mod build on
 * ToInt32.
 */
#include "core/Conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Conv {
namespace {

bool IsSkippedBlank(QChar c)
{
    // Only these three are skipped, so a carriage return ends Val's number: "1\r2" gives 1.
    return c == u' ' || c == u'\t' || c == u'\n';
}

int DigitValue(QChar c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    // Letters valid in hex but not in the base end the number, so "&O78" reads 7.
    return v >= 0 && v < base ? v : -1;
}

// Digits of an "&H" or "&O" number, read as a 16-bit value when they fit one and as a 32-bit value
// otherwise, both two's complement. `end` receives the position after the last digit.
double RadixValue(QStringView digits, int base, qsizetype* end)
{
    // Six octal digits can exceed 16 bits, so the value check below applies too: "&O177777"
    // (65535) gives -1, but "&O200000" (65536) is read as 32 bits and gives 65536.
    const int smallDigits = base == 16 ? 4 : 6;
    unsigned long long value = 0;
    qsizetype count = 0;
    qsizetype i = 0;
    for (; i < digits.size(); ++i) {
        const int d = DigitValue(digits[i], base);
        if (d < 0)
            break;
        value = value * base + d;
        ++count;
        // Clamping keeps long digit runs from wrapping the 64-bit accumulator, since further
        // multiplying a clamped value cannot overflow it.
        if (value > 0xFFFFFFFFull)
            value = 0x100000000ull; // stays out of range, checked below
    }
    if (end)
        *end = i;
    // "&HFFFF" has 4 digits and value 65535, so it becomes -1; "&H0FFFF" has 5 digits and stays
    // 65535 as a 32-bit value.
    if (count <= smallDigits && value <= 0xFFFF)
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    // "&HFFFFFFFF" gives -1 and "&H80000000" gives -2147483648.
    if (value <= 0xFFFFFFFFull)
        return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    // Val turns this into 0, and ParseNumber rejects it.
    return std::numeric_limits<double>::quiet_NaN();
}

// Reads a decimal number from the start of `s` (blanks already removed); returns the count of
// characters used, 0 when there is no digit at all.
qsizetype ReadDecimal(QStringView s, double* out)
{
    std::string text;
    qsizetype i = 0;
    // A "+" is consumed but not copied, because std::from_chars does not accept a leading plus.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            text += '-';
        ++i;
    }
    bool anyDigit = false;
    // isDigit alone would also accept non-ASCII digits, which the buffer could not hold.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        text += static_cast<char>(s[i].unicode());
        anyDigit = true;
        ++i;
    }
    if (i < s.size() && s[i] == u'.') {
        if (!anyDigit)
            text += '0';
        text += '.';
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            text += static_cast<char>(s[i].unicode());
            anyDigit = true;
            ++i;
        }
    }
    // A sign or "." without digits uses nothing, so "-" or "." reads as 0 characters.
    if (!anyDigit)
        return 0;
    // "D" is rewritten as "e". Without exponent digits the letter is not consumed: "1E" gives 1 in
    // Val and is rejected by ParseNumber.
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) {
            exponent += static_cast<char>(s[j].unicode());
            ++j;
        }
        bool expDigit = false;
        while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') {
            exponent += static_cast<char>(s[j].unicode());
            expDigit = true;
            ++j;
        }
        if (expDigit) {
            text += exponent;
            i = j;
        }
    }
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // On out_of_range std::from_chars leaves the value untouched, so a negative exponent is taken
    // as underflow to 0, and anything else as infinity.
    if (result.ec == std::errc::result_out_of_range)
        value = text.find("e-") != std::string::npos ? 0.0 : std::numeric_limits<double>::infinity();
    *out = value;
    // The count includes the sign, so "+5" uses 2 characters.
    return i;
}

} // namespace

double Val(QStringView text)
{
    // Blanks are removed before parsing, so "1 2" reads 12 and "& H1F" reads 31.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!IsSkippedBlank(c))
            s.append(c);
    double value = 0;
    // After "&" only H or O is read; "&X5" gives 0 rather than a decimal.
    if (s.size() >= 2 && s[0] == u'&') {
        const QChar kind = s[1].toUpper();
        if (kind == u'H')
            value = RadixValue(QStringView(s).mid(2), 16, nullptr);
        else if (kind == u'O')
            value = RadixValue(QStringView(s).mid(2), 8, nullptr);
    } else {
        ReadDecimal(s, &value);
    }
    return std::isfinite(value) ? value : 0.0;
}

std::optional<double> ParseNumber(QStringView text)
{
    const QStringView s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    double value = 0;
    qsizetype used = 0;
    // "&H" alone, being two characters, goes to ReadDecimal and uses nothing, so it is rejected.
    if (s.size() >= 3 && s[0] == u'&' && (s[1].toUpper() == u'H' || s[1].toUpper() == u'O')) {
        value = RadixValue(s.mid(2), s[1].toUpper() == u'H' ? 16 : 8, &used);
        used += 2;
        if (used == 2)
            return std::nullopt;
    } else {
        used = ReadDecimal(s, &value);
    }
    // Trailing text such as "12abc" or "1E" leaves used short of the size and is rejected.
    if (used == 0 || used != s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    // For -2.5 the floor is -3 and diff 0.5; fmod(-3, 2) is -1, so the even neighbour -2 is
    // chosen. For 3.5, floor 3 is odd, so 4.
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

std::optional<std::int16_t> ToInt16(double value)
{
    const double r = RoundHalfEven(value);
    // The range is checked after rounding: 32767.5 rounds to 32768 and fails, while -32768.5
    // rounds to -32768 and passes.
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::optional<std::int32_t> ToInt32(double value)
{
    const double r = RoundHalfEven(value);
    if (!std::isfinite(r) || r < -2147483648.0 || r > 2147483647.0)
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

double Int(double value)
{
    return std::floor(value);
}

double Fix(double value)
{
    return std::trunc(value);
}

std::optional<std::int32_t> IntDiv(double dividend, double divisor)
{
    const auto a = ToInt32(dividend);
    const auto b = ToInt32(divisor);
    // A divisor such as 0.4 rounds to 0 and is refused.
    if (!a || !b || *b == 0)
        return std::nullopt;
    // The minimum divided by -1 does not fit in 32 bits, so it is refused.
    if (*a == std::numeric_limits<std::int32_t>::min() && *b == -1)
        return std::nullopt;
    return *a / *b;
}

std::optional<std::int32_t> Mod(double dividend, double divisor)
{
    const auto a = ToInt32(dividend);
    const auto b = ToInt32(divisor);
    if (!a || !b || *b == 0)
        return std::nullopt;
    // Any integer modulo -1 is 0, and returning it directly avoids evaluating minimum % -1, which
    // overflows.
    if (*b == -1)
        return 0;
    // The % operator truncates toward zero, so the sign follows the dividend: -7 % 3 is -1.
    return *a % *b;
}

QString NumberText(double value)
{
    // Also catches -0.0, so a negative zero is written as "0".
    if (value == 0.0)
        return QStringLiteral("0");
    // 1e20 formats as "1e+20" and becomes "1E+20".
    QString text = QString::number(value, 'g', 15);
    text.replace(u'e', u'E');
    return text;
}

} // namespace Conv
