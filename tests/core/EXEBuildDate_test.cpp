#include "core/EXEBuildDate.h"

#include "core/BuildInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Switches the process's local time zone for the test's lifetime.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            Saved = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        if (Saved)
            ::setenv("TZ", Saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> Saved;
};

OleDate At(int year, int month, int day, int hour, int minute, int second)
{
    return *OleDate::FromParts(year, month, day, hour, minute, second);
}

} // namespace

TEST(EXEBuildDate, UTCToLocalTimeUsesTheOffsetOfThatDate)
{
    LocalZone berlin("Europe/Berlin");
    struct Case {
        OleDate Utc;
        OleDate Local;
    };
    const Case cases[] = {
        {At(2026, 1, 15, 12, 0, 0), At(2026, 1, 15, 13, 0, 0)},   // winter: +1 h
        {At(2026, 7, 15, 12, 0, 0), At(2026, 7, 15, 14, 0, 0)},   // summer: +2 h
        {At(2026, 12, 31, 23, 30, 0), At(2027, 1, 1, 0, 30, 0)},  // into the next year
        {At(2026, 3, 29, 0, 59, 59), At(2026, 3, 29, 1, 59, 59)}, // the last second of winter time
        {At(2026, 3, 29, 1, 0, 0), At(2026, 3, 29, 3, 0, 0)},     // the first of summer time
        {At(2026, 10, 25, 0, 30, 0), At(2026, 10, 25, 2, 30, 0)}, // 02:30 occurs twice: the summer one
        {At(2026, 10, 25, 1, 30, 0), At(2026, 10, 25, 2, 30, 0)}, // and the winter one
    };
    for (const Case& c : cases)
        EXPECT_EQ(EXEBuildDate::UTCToLocalTime(c.Utc).ToIsoText(), c.Local.ToIsoText()) << c.Utc.ToIsoText().toStdString();
}

TEST(EXEBuildDate, UTCToLocalTimeDropsMillisecondsAndKeepsUtcInUtc)
{
    LocalZone utc("UTC");
    const OleDate noon = At(2026, 7, 15, 12, 0, 0);
    EXPECT_EQ(EXEBuildDate::UTCToLocalTime(noon), noon);
    EXPECT_EQ(EXEBuildDate::UTCToLocalTime(noon.AddSeconds(0.75)).ToIsoText(), noon.ToIsoText());
}

TEST(EXEBuildDate, GetLinkDateIsTheBuildTimeForTheOwnExecutableOnly)
{
    const QString self = QCoreApplication::applicationFilePath();
    const OleDate expected = EXEBuildDate::UTCToLocalTime(OleDate(25569.0 + BuildInfo::BuildEpochSeconds / 86400.0));
    const OleDate linkDate = EXEBuildDate::GetLinkDate(self);
    EXPECT_FALSE(linkDate.IsZero());
    EXPECT_EQ(linkDate, expected);
    EXPECT_GE(linkDate.Year(), 2024);
    EXPECT_LE(linkDate, OleDate::Now().AddSeconds(86400));

    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("link-to-self"));
    const QString copy = dir.filePath(QStringLiteral("copy-of-self"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QFile::link(self, link));
    ASSERT_TRUE(QFile::copy(self, copy));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an executable");
    file.close();

    EXPECT_EQ(EXEBuildDate::GetLinkDate(QStringLiteral("/proc/self/exe")), expected);
    EXPECT_EQ(EXEBuildDate::GetLinkDate(link), expected);
    EXPECT_TRUE(EXEBuildDate::GetLinkDate(copy).IsZero()) << "another file, though the same bytes";
    EXPECT_TRUE(EXEBuildDate::GetLinkDate(text).IsZero());
    EXPECT_TRUE(EXEBuildDate::GetLinkDate(dir.filePath(QStringLiteral("missing"))).IsZero());
    EXPECT_TRUE(EXEBuildDate::GetLinkDate(QString()).IsZero());
}

TEST(EXEBuildDate, BuildTimeIsWhenThisExecutableWasLinked)
{
    // A build with SOURCE_DATE_EPOCH set is dated by its sources instead (a reproducible build).
    if (qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH"))
        GTEST_SKIP() << "SOURCE_DATE_EPOCH is set";
    // The time is taken just before the link, and the linker writes the file last: the file's
    // modification time follows it by the link alone. A time taken any earlier (when the tree was
    // configured) falls behind every later relink of an edited file.
    constexpr long long LongestLinkSeconds = 300;
    const long long linked = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toSecsSinceEpoch();
    EXPECT_LE(BuildInfo::BuildEpochSeconds, linked);
    EXPECT_LT(linked - BuildInfo::BuildEpochSeconds, LongestLinkSeconds)
        << "the build time is " << linked - BuildInfo::BuildEpochSeconds << " s before the link";
}
