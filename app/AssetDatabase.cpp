#include "app/AssetDatabase.h"

#include "scanner/DatabaseTrouble.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AssetDatabase {

namespace {

// The first 16 bytes of every SQLite 3 database file, its terminating NUL included.
constexpr char SQLiteHeader[] = "SQLite format 3";
constexpr qsizetype SQLiteHeaderBytes = sizeof(SQLiteHeader);

Verdict Refused(Finding finding, QString reason)
{
    return {finding, std::move(reason)};
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString SQLiteError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// What kind of file stands at the path, without following a link. A file that cannot be looked at
// for its folder's sake names the folder: its own name alone would send the user looking for it.
Verdict CheckFileKind(const QByteArray& file, struct stat& info)
{
    if (lstat(file.constData(), &info) != 0) {
        const int error = errno;
        const QString folder = QFileInfo(QFile::decodeName(file)).absolutePath();
        struct stat folderInfo {};
        if (error == ENOENT || error == ENOTDIR) {
            if (stat(QFile::encodeName(folder).constData(), &folderInfo) != 0)
                return Refused(Finding::Missing,
                               QStringLiteral("its folder %1 cannot be found: %2").arg(folder, SystemError(errno)));
            return Refused(Finding::Missing, QStringLiteral("no such file"));
        }
        if (error == EACCES)
            return Refused(Finding::Unreadable,
                           QStringLiteral("its folder %1 cannot be entered: %2").arg(folder, SystemError(error)));
        return Refused(Finding::Unreadable, SystemError(error));
    }
    if (S_ISLNK(info.st_mode))
        return Refused(Finding::SymbolicLink, QStringLiteral("it is a symbolic link"));
    if (S_ISDIR(info.st_mode))
        return Refused(Finding::NotAFile, QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return Refused(Finding::NotAFile, QStringLiteral("it is not a regular file"));
    if (info.st_size == 0)
        return Refused(Finding::Empty, QStringLiteral("the file is empty"));
    return {};
}

// SQLite keeps working files beside the database and refuses to open one through a link, saying
// only "unable to open database file": the link it met, named, when one stands there.
QString LinkBeside(const QByteArray& file)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct stat info {};
        const QByteArray beside = file + suffix;
        if (lstat(beside.constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return QStringLiteral("a symbolic link stands at %1, where SQLite keeps a working file of the database")
                .arg(QFile::decodeName(beside));
    }
    return {};
}

// The verdict of a failed open or statement, naming a link beside the file when one stands there.
Verdict WithLinkBeside(Verdict verdict, const QByteArray& file)
{
    if (verdict.Outcome != Finding::Unreadable)
        return verdict;
    const QString link = LinkBeside(file);
    return link.isEmpty() ? verdict : Refused(Finding::SymbolicLink, link);
}

// Reads the header ourselves: SQLite would take a file of any content and only fail, or worse
// succeed, at its first read.
Verdict CheckHeader(const QByteArray& file)
{
    // Non-blocking, so a pipe swapped in since the kind check cannot hold us up.
    const int fd = open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return Refused(error == ELOOP ? Finding::SymbolicLink : Finding::Unreadable, SystemError(error));
    }
    char header[SQLiteHeaderBytes];
    qsizetype got = 0;
    while (got < SQLiteHeaderBytes) {
        const ssize_t n = read(fd, header + got, size_t(SQLiteHeaderBytes - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    close(fd);
    if (got < SQLiteHeaderBytes || std::memcmp(header, SQLiteHeader, SQLiteHeaderBytes) != 0)
        return Refused(Finding::NotSQLite, QStringLiteral("it is not a SQLite database"));
    return {};
}

// A failed statement in words and as a finding: a lock held elsewhere, damage, or anything else.
Verdict StatementFailed(sqlite3* db, int rc, const QString& what)
{
    const QString reason = QStringLiteral("%1: %2").arg(what, SQLiteError(db));
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Refused(Finding::Busy, reason);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Refused(Finding::Damaged, reason);
    default:
        return Refused(Finding::Unreadable, reason);
    }
}

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Runs a statement that yields one text (or integer) row; `value` receives its first column.
int QueryOne(sqlite3* db, const char* sql, QString& value, const char* bound = nullptr)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK)
        return rc;
    if (bound)
        sqlite3_bind_text(raw, 1, bound, -1, SQLITE_STATIC);
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        value = text ? QString::fromUtf8(text) : QString();
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Verdict CheckContent(sqlite3* db, qint64 fileBytes)
{
    if (sqlite3_db_readonly(db, "main") == 1)
        return Refused(Finding::WriteProtected, QStringLiteral("it cannot be written"));
    QString tables;
    int rc = QueryOne(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", tables,
                      VendorTable);
    if (rc != SQLITE_OK)
        return StatementFailed(db, rc, QStringLiteral("reading its tables"));
    if (tables.toInt() == 0)
        return Refused(Finding::NoVendorTable, QStringLiteral("it has no table %1").arg(QLatin1String(VendorTable)));
    if (fileBytes > QuickCheckMaxBytes)
        return {};
    QString check;
    rc = QueryOne(db, "PRAGMA quick_check(1)", check);
    if (rc != SQLITE_OK)
        return StatementFailed(db, rc, QStringLiteral("checking it"));
    if (check != u"ok")
        return Refused(Finding::Damaged, QStringLiteral("it is damaged: %1").arg(check));
    return {};
}

} // namespace

void CloseConnection::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

CheckResult Check(const QString& path, int busyMs)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat info {};
    if (Verdict kind = CheckFileKind(file, info); kind.Outcome != Finding::Accepted)
        return {std::move(kind), nullptr};
    if (Verdict header = CheckHeader(file); header.Outcome != Finding::Accepted)
        return {std::move(header), nullptr};
    // Asked of the system first: root may write a file whatever its mode says, so SQLite would
    // open it for writing, but not on a read-only mount; and a read-only folder keeps SQLite from
    // opening a database in write-ahead log mode at all, which it reports as an unreadable file.
    switch (DatabaseTrouble::OfPlaces(path)) {
    case DatabaseTrouble::Kind::ReadOnlyFile:
        return {Refused(Finding::WriteProtected, QStringLiteral("the file is read-only")), nullptr};
    case DatabaseTrouble::Kind::ReadOnlyFolder:
        return {Refused(Finding::ReadOnlyFolder, QStringLiteral("its folder is read-only")), nullptr};
    default:
        break;
    }

    // Opening never creates the file, and refuses a link put in its place since the kind check.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        return {WithLinkBeside(
                    Refused(Finding::Unreadable, raw ? SQLiteError(raw) : QString::fromUtf8(sqlite3_errstr(rc))), file),
                nullptr};
    // Closing the last connection would fold a write-ahead log into the file; a file we refuse
    // keeps its log as it is.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(raw, busyMs);
    if (Verdict content = CheckContent(raw, qint64(info.st_size)); content.Outcome != Finding::Accepted)
        return {WithLinkBeside(std::move(content), file), nullptr};
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {{}, std::move(db)};
}

Verdict RoomToWork(const QString& path)
{
    const qint64 free = DatabaseTrouble::FreeBytes(path);
    if (free < 0 || free >= MinimumFreeBytes)
        return {};
    return Refused(Finding::DiskFull, QStringLiteral("%1 KB free").arg(free / 1024));
}

bool PrepareForWork(sqlite3* db, QString* error)
{
    sqlite3_busy_timeout(db, StartupBusyMs);
    QString mode;
    const int rc = QueryOne(db, "PRAGMA journal_mode=WAL", mode);
    sqlite3_busy_timeout(db, WorkingBusyMs);
    if (rc == SQLITE_OK && mode == u"wal")
        return true;
    if (!error)
        return false;
    const char* file = sqlite3_db_filename(db, "main");
    const QString link = file ? LinkBeside(QByteArray(file)) : QString();
    *error = rc == SQLITE_OK ? QStringLiteral("the journal mode stays %1").arg(mode)
        : !link.isEmpty()    ? QStringLiteral("switching to the write-ahead log: %1").arg(link)
                             : QStringLiteral("switching to the write-ahead log: %1").arg(SQLiteError(db));
    return false;
}

} // namespace AssetDatabase
