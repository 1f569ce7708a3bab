#include "core/DateHelpers.h"

#include "core/Conversions.h"

#include <QDate>
#include <cmath>
#include <optional>

namespace DateHelpers {
namespace {

// A date part rounded to a whole number (halves to even), nullopt when it is no number.
std::optional<int> WholePart(QStringView part)
{
    const auto number = Conv::ParseNumber(part);
    if (!number)
        return std::nullopt;
    return Conv::ToInt32(*number);
}

// A date part cut to its integer part, nullopt when it is no number.
std::optional<int> IntegerPart(QStringView part)
{
    const auto number = Conv::ParseNumber(part);
    if (!number)
        return std::nullopt;
    return Conv::ToInt32(Conv::Int(*number));
}

OleDate DateOrZero(std::optional<int> year, std::optional<int> month, std::optional<int> day)
{
    if (!year || !month || !day)
        return OleDate::Zero();
    return OleDate::FromParts(*year, *month, *day).value_or(OleDate::Zero());
}

} // namespace

OleDate DateFromYYYYMMDD(const QString& text)
{
    const QStringView view(text);
    return DateOrZero(WholePart(view.left(4)), WholePart(view.mid(4, 2)), WholePart(view.right(2)));
}

QString DateToYYMMDD(OleDate date)
{
    if (!date.IsValid())
        return QString();
    return date.ToDateTime().date().toString(QStringLiteral("yyMMdd"));
}

OleDate DateFromYYMMDD(const QString& text)
{
    if (text.size() < 6)
        return OleDate::Zero();
    const QStringView view(text);
    const auto yearInCentury = IntegerPart(view.mid(0, 2));
    return DateOrZero(yearInCentury ? std::optional<int>(2000 + *yearInCentury) : std::nullopt,
                      IntegerPart(view.mid(2, 2)), IntegerPart(view.mid(4, 2)));
}

} // namespace DateHelpers
