#include "app/DatabaseRepair.h"

#include "app/AssetDatabase.h"
#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseRepair {

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

Outcome Failed(Outcome outcome, QString error)
{
    outcome.Succeeded = false;
    outcome.Error = std::move(error);
    return outcome;
}

// Writes the compact copy; false with `error` set.
bool WriteCopy(const QString& path, const QString& copy, QString* error)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    AssetDatabase::Connection db(raw);
    if (opened != SQLITE_OK) {
        *error = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened));
        return false;
    }
    sqlite3_busy_timeout(raw, AssetDatabase::WorkingBusyMs);
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(raw, "VACUUM INTO ?1", -1, &st, nullptr) == SQLITE_OK;
    const QByteArray target = copy.toUtf8();
    ok = ok && sqlite3_bind_text(st, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(raw));
    sqlite3_finalize(st);
    return ok;
}

// The copy and the files SQLite keeps beside a database it writes: all of them go when the repair
// ends, whatever the outcome, so no journal of an old attempt is ever applied to a new copy.
const char* const CopyCompanions[] = {"", "-journal", "-wal", "-shm"};

// Makes the copy an empty private file before SQLite writes the database's rows into it: SQLite
// would create it readable by everyone the umask lets in, and VACUUM INTO takes an empty file as
// its target. Made exclusively and never through a link, so anything at that name that the
// clean-up left (a link, a folder) makes the repair fail instead of being written into or through.
// False with `error` set when the copy cannot be made.
bool MakePrivateCopy(const QByteArray& copyFile, const QString& copy, QString* error)
{
    const int fd = ::open(copyFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = errno == EEXIST ? QStringLiteral("something other than a file has the compact copy's name ") + copy
                                 : QStringLiteral("the compact copy cannot be made: ") + SystemError();
        return false;
    }
    // Whatever the umask took, the copy is the owner's to read and write.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (!ok)
        *error = QStringLiteral("the compact copy cannot be made private: ") + SystemError();
    ::close(fd);
    if (!ok)
        ::unlink(copyFile.constData());
    return ok;
}

// Removes what is left of the copy. Only regular files go: a link or a folder of such a name was
// put there by someone, and stays.
void RemoveCopy(const QString& copy)
{
    for (const char* suffix : CopyCompanions)
        SafeFile::Remove(copy + QLatin1String(suffix));
}

// Gives the copy the database's owner and mode before it takes the database's name: the database
// the user made private stays private, and one the program repairs as root stays the user's.
bool TakeOwnerAndMode(const QByteArray& file, const QByteArray& copyFile, QString* error)
{
    struct stat original {};
    if (::stat(file.constData(), &original) != 0) {
        *error = SystemError();
        return false;
    }
    const int fd = ::open(copyFile.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemError();
        return false;
    }
    struct stat copy {};
    bool ok = ::fstat(fd, &copy) == 0;
    if (ok && (copy.st_uid != original.st_uid || copy.st_gid != original.st_gid))
        ok = ::fchown(fd, original.st_uid, original.st_gid) == 0;
    ok = ok && ::fchmod(fd, original.st_mode & 07777) == 0;
    if (!ok)
        *error = QStringLiteral("the compact copy cannot take the database's owner and mode: ") + SystemError();
    ::close(fd);
    return ok;
}

bool Opens(const QString& path, QString* error)
{
    const AssetDatabase::CheckResult check = AssetDatabase::Check(path, AssetDatabase::WorkingBusyMs);
    if (check.Result.Outcome != AssetDatabase::Finding::Accepted) {
        *error = check.Result.Reason;
        return false;
    }
    return true;
}

} // namespace

QString CopyPath(const QString& path)
{
    return path + QStringLiteral("Repaired.db");
}

QString BackupPath(const QString& path)
{
    return path + QStringLiteral(".bak");
}

Outcome Compact(const QString& path)
{
    Outcome outcome;
    const QByteArray file = QFile::encodeName(path);
    const QString copy = CopyPath(path);
    const QString backup = BackupPath(path);
    const QByteArray copyFile = QFile::encodeName(copy);
    const QByteArray backupFile = QFile::encodeName(backup);
    outcome.OldSize = QFileInfo(path).size();

    QString error;
    if (!Opens(path, &error))
        return Failed(outcome, error);
    // A log left beside the file belongs to a connection still open: its rows are not yet in the
    // file, and they would be read into the copy that replaces it.
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        return Failed(outcome, QStringLiteral("the database is still in use"));
    // A copy left by an earlier attempt is ours to replace, its journal above all.
    RemoveCopy(copy);
    if (!MakePrivateCopy(copyFile, copy, &error))
        return Failed(outcome, error);
    if (!WriteCopy(path, copy, &error)) {
        RemoveCopy(copy);
        return Failed(outcome, error);
    }
    if (!Opens(copy, &error)) {
        RemoveCopy(copy);
        return Failed(outcome, QStringLiteral("the compact copy does not open: ") + error);
    }
    if (!TakeOwnerAndMode(file, copyFile, &error)) {
        RemoveCopy(copy);
        return Failed(outcome, error);
    }
    // The backup is a second name of the original file, so the rename below replaces the
    // database in one step and the old content is still there if the new file fails to open.
    ::unlink(backupFile.constData());
    if (::link(file.constData(), backupFile.constData()) != 0) {
        const QString reason = SystemError();
        RemoveCopy(copy);
        return Failed(outcome, QStringLiteral("no backup could be made: ") + reason);
    }
    if (std::rename(copyFile.constData(), file.constData()) != 0) {
        const QString reason = SystemError();
        RemoveCopy(copy);
        ::unlink(backupFile.constData());
        return Failed(outcome, reason);
    }
    RemoveCopy(copy);
    if (!Opens(path, &error)) {
        std::rename(backupFile.constData(), file.constData());
        return Failed(outcome, QStringLiteral("the compacted database does not open: ") + error);
    }
    ::unlink(backupFile.constData());
    outcome.NewSize = QFileInfo(path).size();
    outcome.Succeeded = true;
    return outcome;
}

QString Report(const Outcome& outcome)
{
    if (!outcome.Succeeded)
        return QStringLiteral("There was an error compacting & repairing the database.\r\n\r\n") + outcome.Error;
    const QLocale locale;
    return QStringLiteral("Repair/compact successful!\r\n\r\nOld size: ") + locale.toString(outcome.OldSize)
        + QStringLiteral(" bytes\r\nNew size: ") + locale.toString(outcome.NewSize) + QStringLiteral(" bytes");
}

} // namespace DatabaseRepair
