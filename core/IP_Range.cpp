#include "core/IP_Range.h"

#include "core/Conversions.h"
#include "core/IP_Addresses.h"

#include <arpa/inet.h>
#include <cmath>
#include <optional>

namespace IP_Range {
namespace {

// A part's value, or nullopt when the part cannot be read as a 16-bit number.
std::optional<int> PartValue(QStringView part)
{
    const auto number = Conv::ParseNumber(part);
    if (!number)
        return std::nullopt;
    const double whole = std::floor(*number);
    if (whole < -32768.0 || whole > 32767.0)
        return std::nullopt;
    return static_cast<int>(whole) & 0xFF;
}

} // namespace

std::int64_t IPToNumber(const QString& text)
{
    // Positions are 1-based, 0 meaning "none", as the part rule is stated.
    std::int64_t number = 0;
    qsizetype previousEnd = 0;
    int previousValue = 0;
    for (int k = 1; k <= 4; ++k) {
        qsizetype end = 0;
        if (k < 4)
            end = previousEnd < text.size() ? text.indexOf(u'.', previousEnd) + 1 : 0;
        else
            end = text.size() + 1;
        const qsizetype count = end - previousEnd - 1;
        std::optional<int> value;
        if (count >= 0)
            value = PartValue(QStringView(text).mid(previousEnd, count));
        const int partValue = value.value_or(previousValue);
        number += static_cast<std::int64_t>(partValue) << (8 * (4 - k));
        previousValue = partValue;
        previousEnd = end;
    }
    return number;
}

std::int64_t IPRangeCount(const QString& startText, const QString& endText)
{
    return IPToNumber(endText) - IPToNumber(startText) + 1;
}

bool IsPrivateIP(const QString& text)
{
    if (!IP_Addresses::IsValidIP(text))
        return false;
    // The value the address would actually be contacted at, short and hex forms included.
    const QByteArray ascii = text.toLatin1();
    return IP_Addresses::IsPrivateAddress(ntohl(inet_addr(ascii.constData())));
}

} // namespace IP_Range
