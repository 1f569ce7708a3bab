/*
 * Converts between the day-count encoding and Qt dates through a single linear millisecond count
 * from the epoch. ToLinearMs and FromLinearMs translate the signed-fraction encoding to and from
 * that count, and every conversion, arithmetic step and range check works on it. Dates built from
 * parts or from ISO text are checked against the years 100 to 9999 after conversion, so
 * out-of-range input comes back as nullopt.
 */
#include "core/OleDate.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

const QDate Epoch(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;

// Days before the epoch keep their time of day as a positive fraction: -1.25 is 1899-12-29 06:00.
// So the encoding is (whole days) + sign(whole days) * fraction, which we turn into a plain
// linear millisecond count and back.
long long ToLinearMs(double days)
{
    // Example: -1.25 gives whole -1 and fraction 0.25, so -86400000 + 21600000 = -64800000 ms. Any
    // value between -1 and 0 encodes the same instant as its positive counterpart, because trunc
    // gives 0.
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    return std::llround(whole * MsPerDay) + std::llround(fraction * MsPerDay);
}

double FromLinearMs(long long ms)
{
    // Division truncates toward zero, so a negative remainder moves into the previous day:
    // -64800000 ms gives day -1 and rest 21600000, which returns -1.25.
    long long wholeDays = ms / 86400000LL;
    long long rest = ms % 86400000LL;
    if (rest < 0) {
        --wholeDays;
        rest += 86400000LL;
    }
    const double fraction = static_cast<double>(rest) / MsPerDay;
    if (wholeDays < 0)
        return static_cast<double>(wholeDays) - fraction;
    return static_cast<double>(wholeDays) + fraction;
}

bool YearInRange(int year)
{
    return year >= 100 && year <= 9999;
}

} // namespace

OleDate OleDate::Now()
{
    return *FromDateTime(QDateTime::currentDateTime());
}

std::optional<OleDate> OleDate::FromParts(int year, int month, int day, int hour, int minute, int second)
{
    // Carry months into years first, then days and times as plain offsets.
    long long monthIndex = static_cast<long long>(year) * 12 + (month - 1);
    // Floor division of the month index: 2020 with month 13 gives index 24252, year 2021, month 1;
    // month 0 gives index 24239, year 2019, month 12.
    long long carriedYear = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    const int carriedMonth = static_cast<int>(monthIndex - carriedYear * 12) + 1;
    // Clamping before the int cast keeps a huge carried year out of range instead of letting it
    // wrap.
    if (!YearInRange(static_cast<int>(std::clamp<long long>(carriedYear, -1, 10000))))
        return std::nullopt;
    const QDate first(static_cast<int>(carriedYear), carriedMonth, 1);
    // Days and times are added as raw offsets, so hour 25 or minute -1 simply moves across days;
    // IsValid below catches results carried out of range.
    const long long dayNumber = Epoch.daysTo(first) + (static_cast<long long>(day) - 1);
    const long long ms = dayNumber * 86400000LL
        + (static_cast<long long>(hour) * 3600 + static_cast<long long>(minute) * 60 + second) * 1000LL;
    OleDate result(FromLinearMs(ms));
    if (!result.IsValid())
        return std::nullopt;
    return result;
}

std::optional<OleDate> OleDate::FromDateTime(const QDateTime& local)
{
    if (!local.isValid())
        return std::nullopt;
    const QDateTime wall = local.timeSpec() == Qt::LocalTime ? local : local.toLocalTime();
    const long long ms = Epoch.daysTo(wall.date()) * 86400000LL + wall.time().msecsSinceStartOfDay();
    return OleDate(FromLinearMs(ms));
}

QDateTime OleDate::ToDateTime() const
{
    const long long ms = ToLinearMs(Days);
    long long days = ms / 86400000LL;
    long long rest = ms % 86400000LL;
    if (rest < 0) {
        --days;
        rest += 86400000LL;
    }
    return QDateTime(Epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)));
}

QString OleDate::ToIsoText() const
{
    return ToDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::optional<OleDate> OleDate::FromIsoText(const QString& text)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toLocalTime();
    const auto date = FromDateTime(parsed);
    if (!date || !date->IsValid())
        return std::nullopt;
    return date;
}

QString OleDate::ToText() const
{
    const QDateTime dt = ToDateTime();
    // Any value strictly between -1 and 1 has no whole day, so only its time of day is shown.
    const bool hasDay = std::trunc(Days) != 0.0;
    const bool hasTime = dt.time().msecsSinceStartOfDay() != 0;
    if (!hasDay)
        return dt.time().toString(QStringLiteral("HH:mm:ss"));
    if (!hasTime)
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool OleDate::IsValid() const
{
    if (!std::isfinite(Days))
        return false;
    // 100-01-01 is -657434 and 9999-12-31 23:59:59 is below 2958466.
    return Days > -657435.0 && Days < 2958466.0 && YearInRange(ToDateTime().date().year());
}

int OleDate::Year() const
{
    return ToDateTime().date().year();
}

int OleDate::Month() const
{
    return ToDateTime().date().month();
}

int OleDate::Day() const
{
    return ToDateTime().date().day();
}

long long OleDate::HourBoundariesBetween(OleDate from, OleDate to)
{
    const auto hourOf = [](OleDate d) {
        const long long ms = ToLinearMs(d.Days);
        // Floor division by an hour keeps times before the epoch in the right hour: -1 ms is hour
        // -1 and 0 ms is hour 0, one boundary apart.
        return ms >= 0 ? ms / 3600000LL : -((-ms + 3599999LL) / 3600000LL);
    };
    return hourOf(to) - hourOf(from);
}

OleDate OleDate::AddSeconds(double seconds) const
{
    // The shift is rounded to whole milliseconds before it is added.
    return OleDate(FromLinearMs(ToLinearMs(Days) + std::llround(seconds * 1000.0)));
}
