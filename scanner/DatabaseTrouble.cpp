/*
 * Sorts a failed SQLite call into a kind by its primary result code, the operating system's error
 * and write checks on the file and its folder, then turns a kind into the window's short word and
 * an activity-log sentence. Of hands read-only and open or I/O failures to OfPlaces, which asks
 * access() and reads errno. FreeBytes measures the database folder's file system.
 */
#include "scanner/DatabaseTrouble.h"

#include "scanner/ProbeProtocol.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DatabaseTrouble {

namespace {

// Only permission or read-only-mount errors count, so a missing file (ENOENT) is not taken as
// read-only.
bool RefusedWrite(int error)
{
    return error == EACCES || error == EROFS || error == EPERM;
}

bool OutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

QByteArray FolderOf(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).absolutePath());
}

} // namespace

Kind OfPlaces(const QString& path)
{
    if (access(QFile::encodeName(path).constData(), W_OK) != 0 && RefusedWrite(errno))
        return Kind::ReadOnlyFile;
    // Creating the log and index files beside the database needs write and search permission on
    // the folder.
    if (access(FolderOf(path).constData(), W_OK | X_OK) != 0 && RefusedWrite(errno))
        return Kind::ReadOnlyFolder;
    return Kind::None;
}

Kind Of(sqlite3* db, int rc, const QString& path)
{
    // The operating system's errno behind the last failure; 0 when there is no connection.
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    // Masking drops the extended part: SQLITE_IOERR_WRITE (778) & 0xff is 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Locked;
    case SQLITE_FULL:
        return Kind::DiskFull;
    case SQLITE_READONLY: {
        // SQLite says read-only also when it cannot make its files beside the database.
        const Kind place = OfPlaces(path);
        // When neither place is refused, the file itself is still called read-only.
        return place == Kind::None ? Kind::ReadOnlyFile : place;
    }
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
        // A full disk can arrive as an I/O or open error; errno ENOSPC or EDQUOT tells it apart.
        if (OutOfRoom(systemError))
            return Kind::DiskFull;
        if (const Kind place = OfPlaces(path); place != Kind::None)
            return place;
        return Kind::Other;
    default:
        return Kind::Other;
    }
}

Report NotStored(Kind kind, const QString& path, const QString& target, const QString& reason)
{
    const auto report = [&](const QString& word, const QString& what) {
        return Report{word, QStringLiteral("%1: %2 was not stored (%3).").arg(what, target, reason)};
    };
    switch (kind) {
    case Kind::ReadOnlyFile:
        return report(DatabaseReport::ReadOnly, QStringLiteral("The asset database %1 is read-only").arg(path));
    case Kind::ReadOnlyFolder:
        return report(DatabaseReport::ReadOnly,
                      QStringLiteral("The folder of the asset database %1 is read-only, so the database cannot keep "
                                     "its working files beside it")
                          .arg(path));
    case Kind::DiskFull:
        return report(DatabaseReport::DiskFull, QStringLiteral("The disk that holds the asset database %1 is full").arg(path));
    default:
        return report(DatabaseReport::Failure, QStringLiteral("The asset database %1 failed").arg(path));
    }
}

Report Waiting(int worker, const QString& target, const QString& reason)
{
    return {DatabaseReport::Locked,
            QStringLiteral("Another program holds the asset database locked (%1): worker %2 waits and stores %3 once "
                           "the lock is gone.")
                .arg(reason)
                .arg(worker)
                .arg(target)};
}

qint64 FreeBytes(const QString& path)
{
    struct statvfs info {};
    if (statvfs(FolderOf(path).constData(), &info) != 0)
        return -1;
    // Blocks free to unprivileged users times fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

} // namespace DatabaseTrouble
