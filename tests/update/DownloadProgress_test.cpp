/*
 * These tests check the progress texts shown while an update downloads: a duration format,
 * time-remaining and speed lines that must never divide by zero, and a bytes line in grouped
 * thousands of bytes.
 */
#include "update/DownloadProgress.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using DownloadProgress::Reading;

// Under an hour the form is mm ss, and from an hour up it is hh mm ss. Values round to the nearest
// second with .5 going up, so 59.5 gives 01m00s and 3599.6 becomes 3600, which gives 01h00m00s. A
// negative value gets a leading minus.
TEST(DownloadProgress, FormatsDurations)
{
    struct Case {
        double Seconds;
        const char* Expected;
    };
    const Case cases[] = {
        {0, "00m00s"},        {125, "02m05s"},      {3600, "01h00m00s"}, {3599, "59m59s"},
        {90061, "25h01m01s"}, {-125, "-02m05s"},    {59.4, "00m59s"},    {59.5, "01m00s"},
        {3599.6, "01h00m00s"}, {0.00004, "00m00s"}, {1e300, "277777777777h46m40s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadProgress::FormatDuration(c.Seconds), QString::fromLatin1(c.Expected)) << c.Seconds;
}

// Readings with zero bytes or zero time must give "--" rather than a division. The last case works
// past 32 bits: 3<<30 bytes over 100 is 32212254 bytes per second, shown as 32212 KB/Sec, so KB
// here means 1000 bytes. The remaining 3<<30 bytes at that rate take 100 seconds, which is 01m40s.
TEST(DownloadProgress, NeverDividesByZero)
{
    struct Case {
        Reading At;
        const char* Time;
        const char* Rate;
    };
    const Case cases[] = {
        {{1000, 0, 5, 0, 0}, "Time Remaining - --", "Speed - -- KB/Sec"},
        {{1000, 1, 5, 1, 1}, "Time Remaining - --", "Speed - 0 KB/Sec"},
        {{0, 500, 5, 500, 1}, "Time Remaining - --", "Speed - 0 KB/Sec"},
        {{10001, 5001, 10, 5000, 1}, "Time Remaining - 00m10s", "Speed - 5 KB/Sec"},
        {{1000, 2000, 10, 2000, 2}, "Time Remaining - 00m00s", "Speed - 1 KB/Sec"},
        // Beyond 32 bits.
        {{std::int64_t(6) << 30, std::int64_t(3) << 30, 100, std::int64_t(3) << 30, 100}, "Time Remaining - 01m40s",
         "Speed - 32212 KB/Sec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadProgress::TimeText(c.At), QString::fromLatin1(c.Time)) << c.At.ReceivedBytes;
        EXPECT_EQ(DownloadProgress::RateText(c.At), QString::fromLatin1(c.Rate)) << c.At.ReceivedBytes;
    }
}

// The announced size is shown in KB rounded half to even, so 1500 gives 2KB and 2500 also gives
// 2KB. The received figure of 1,234,567 shows as 1,234, not 1,235. The English locale supplies the
// comma grouping.
TEST(DownloadProgress, CountsBytesInGroupedThousands)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        std::int64_t Announced, Received;
        const char* Expected;
    };
    const Case cases[] = {
        {500, 999, "Downloading Software Update (KB of KB) ..."},
        {1500, 1000, "Downloading Software Update (1KB of 2KB) ..."},
        {2500, 2000, "Downloading Software Update (2KB of 2KB) ..."},
        {2500001, 1234567, "Downloading Software Update (1,234KB of 2,500KB) ..."},
        {std::int64_t(5) << 30, std::int64_t(3) << 30, "Downloading Software Update (3,221,225KB of 5,368,709KB) ..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadProgress::BytesText({c.Announced, c.Received, 0, 0, 0}, english), QString::fromLatin1(c.Expected));
    EXPECT_EQ(DownloadProgress::ThousandsHalfEven(1500), 2);
    EXPECT_EQ(DownloadProgress::ThousandsHalfEven(2500), 2);
    EXPECT_EQ(DownloadProgress::ThousandsHalfEven(2501), 3);
}

} // namespace
