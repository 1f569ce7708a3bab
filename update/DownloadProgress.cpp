/*
 * Builds the download dialog's time, speed and size texts from one Reading; TimeText relies on
 * FormatDuration and BytesText on ThousandsHalfEven.
 */
#include "update/DownloadProgress.h"

#include <algorithm>
#include <cmath>

namespace DownloadProgress {

namespace {

QString TwoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString Grouped(std::int64_t value, const QLocale& locale)
{
    return value == 0 ? QString() : locale.toString(qlonglong(value));
}

} // namespace

QString FormatDuration(double seconds)
{
    QString text;
    if (seconds < 0)
        text = QStringLiteral("-");
    // The magnitude is rounded and the sign lives only in the prefix: 3725.4 gives 3725, so
    // "01h02m05s"; 59.5 gives 60, so "01m00s".
    const double rounded = std::floor(std::fabs(seconds) + 0.5);
    // Far beyond any real estimate; kept finite so the pieces stay whole numbers.
    auto rest = static_cast<std::int64_t>(std::min(rounded, 1e15));
    if (rest >= 3600) {
        text += TwoDigits(rest / 3600) + u'h';
        rest %= 3600;
    }
    text += TwoDigits(rest / 60) + u'm';
    text += TwoDigits(rest % 60) + u's';
    return text;
}

std::int64_t ThousandsHalfEven(std::int64_t bytes)
{
    std::int64_t thousands = bytes / 1000;
    const std::int64_t rest = bytes % 1000;
    // For example 2500 gives 2, 3500 gives 4 and 2501 gives 3.
    if (rest > 500 || (rest == 500 && thousands % 2 != 0))
        ++thousands;
    return thousands;
}

QString TimeText(const Reading& reading)
{
    const QString prefix = QStringLiteral("Time Remaining - ");
    if (reading.ReceivedBytes <= 1 || reading.AnnouncedBytes <= 0)
        return prefix + QStringLiteral("--");
    // Example: 10 s elapsed with 1001 of 3000 bytes received gives 2000 bytes to come; 10 * 2000 /
    // 1000 = 20, so "00m20s".
    const double toCome = double(std::max<std::int64_t>(0, reading.AnnouncedBytes - reading.ReceivedBytes + 1));
    const double remaining = std::floor(std::fabs(reading.SecondsSinceStart) * toCome / double(reading.ReceivedBytes - 1));
    return prefix + FormatDuration(remaining);
}

QString RateText(const Reading& reading)
{
    if (!(reading.SecondsSinceLastRefresh > 0))
        return QStringLiteral("Speed - -- KB/Sec");
    // 250000 bytes over 2 s gives 125; the rate is floored, not rounded.
    const double rate = std::floor(double(reading.BytesSinceLastRefresh) / 1000.0 / reading.SecondsSinceLastRefresh);
    return QStringLiteral("Speed - %1 KB/Sec").arg(qlonglong(rate));
}

QString BytesText(const Reading& reading, const QLocale& locale)
{
    // Received bytes are cut down to whole thousands while the announced size rounds half to even,
    // so the two numbers can differ by one at the end.
    return QStringLiteral("Downloading Software Update (%1KB of %2KB) ...")
        .arg(Grouped(reading.ReceivedBytes / 1000, locale), Grouped(ThousandsHalfEven(reading.AnnouncedBytes), locale));
}

} // namespace DownloadProgress
