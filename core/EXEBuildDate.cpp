/*
 * Gives the program's build time, compiled in as seconds since the Unix epoch, as a local date in
 * days since 1899-12-30, but only for a path that is the running executable itself.
 */
#include "core/EXEBuildDate.h"

#include "core/BuildInfo.h"

#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

namespace EXEBuildDate {

namespace {

constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as days since 1899-12-30

bool IsOwnExecutable(const QString& path)
{
    struct stat file {};
    struct stat self {};
    // Comparing device and inode with /proc/self/exe matches the running program under any name,
    // link or hard link.
    if (::stat(QFile::encodeName(path).constData(), &file) != 0 || ::stat("/proc/self/exe", &self) != 0)
        return false;
    return file.st_dev == self.st_dev && file.st_ino == self.st_ino;
}

} // namespace

OleDate GetLinkDate(const QString& path)
{
    if (path.isEmpty() || !IsOwnExecutable(path))
        return OleDate::Zero();
    // Days are seconds / 86400 added to the epoch's day number: 86400 seconds gives 25570.0,
    // 1970-01-02 at midnight UTC.
    const double utcDays = UnixEpochDays + static_cast<double>(BuildInfo::BuildEpochSeconds) / 86400.0;
    return UTCToLocalTime(OleDate(utcDays));
}

OleDate UTCToLocalTime(OleDate utc)
{
    // The wall-clock parts of the date, read as UTC; the milliseconds are dropped.
    const QDateTime wall = utc.ToDateTime();
    const QTime time = wall.time();
    const QDateTime asUtc(wall.date(), QTime(time.hour(), time.minute(), time.second()), QTimeZone::utc());
    return OleDate::FromDateTime(asUtc.toLocalTime()).value_or(OleDate::Zero());
}

} // namespace EXEBuildDate
