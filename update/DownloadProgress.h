#pragma once
// The texts the download dialog shows while a download runs. Sizes are 64-bit; a text whose
// estimate has nothing to divide by shows "--" instead of a number.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace DownloadProgress {

// A duration as "[-][HHh]MMmSSs": hours only from one hour on, each piece at least two digits,
// seconds rounded to the nearest whole second (half up) before the pieces are taken.
QString FormatDuration(double seconds);

// Bytes in thousands, rounded to the nearest whole number with halves to even.
std::int64_t ThousandsHalfEven(std::int64_t bytes);

struct Reading {
    std::int64_t AnnouncedBytes = 0; // 0 when the server announced no size
    std::int64_t ReceivedBytes = 0;
    double SecondsSinceStart = 0;
    // Since the previous refresh (the start of the download before the first one).
    std::int64_t BytesSinceLastRefresh = 0;
    double SecondsSinceLastRefresh = 0;
};

// "Time Remaining - <duration>": the time so far scaled by the bytes still to come over the bytes
// received; "--" until more than one byte has come or when no size was announced.
QString TimeText(const Reading& reading);
// "Speed - <n> KB/Sec" (1 KB = 1000 bytes); "--" for the number when no time has passed.
QString RateText(const Reading& reading);
// "Downloading Software Update (<received>KB of <announced>KB) ...", numbers grouped the way the
// locale groups digits; a number that is 0 is left out.
QString BytesText(const Reading& reading, const QLocale& locale);

} // namespace DownloadProgress
