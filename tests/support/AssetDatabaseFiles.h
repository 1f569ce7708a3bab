#pragma once
// Asset database files for tests: a valid small database, the things that may stand in its place,
// a lock held as another program holds it, and a snapshot of a path to prove a check left it as it
// was. For the tests of the program folder (they link SQLite and the program's resources).

#include "resources/ProgramResources.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <sys/stat.h>

namespace AssetDatabaseFiles {

enum class Journal { Rollback, WriteAheadLog };

inline bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Creates a SQLite file at `path` and runs `sql` on it; the connection closes (folding any log
// into the file) before this returns.
inline bool WriteDatabase(const QString& path, const QByteArray& sql, Journal journal)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
    if (ok && journal == Journal::WriteAheadLog)
        ok = Exec(db, "PRAGMA journal_mode=WAL");
    ok = ok && Exec(db, sql.constData());
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// The program's own schema with one MAC vendor row.
inline bool WriteAssetDatabase(const QString& path, Journal journal = Journal::Rollback)
{
    const QByteArray sql = ProgramResources::AssetSchemaSql().toUtf8()
        + "\nINSERT INTO tbl_MACAddresses VALUES ('00-00-0C', 'Example Networks', 'US');";
    return WriteDatabase(path, sql, journal);
}

// Another program's database: a table of its own and no vendor table.
inline bool WriteForeignDatabase(const QString& path)
{
    return WriteDatabase(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('not ours');",
                         Journal::Rollback);
}

// Another program's database as that program leaves it when it is killed: in write-ahead log mode
// with rows still in the log ("<path>-wal"). Whoever closes the last connection to it folds the
// log into the file.
inline bool WriteForeignDatabaseWithPendingLog(const QString& path)
{
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("source.db"));
    sqlite3* db = nullptr;
    bool ok = work.isValid()
        && sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr) == SQLITE_OK
        && Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "CREATE TABLE notes (body BLOB)")
        && Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)") && Exec(db, "PRAGMA wal_autocheckpoint=0")
        && Exec(db, "INSERT INTO notes VALUES (zeroblob(20000))");
    // Copied while the connection is open: the log still holds the rows.
    ok = ok && QFile::copy(source, path) && QFile::copy(source + QStringLiteral("-wal"), path + QStringLiteral("-wal"));
    sqlite3_close(db);
    return ok && QFile(path + QStringLiteral("-wal")).size() > 0;
}

// Holds an exclusive lock on a database as another program would, until destroyed. Exclusive
// locking mode keeps readers out in write-ahead log mode too.
class Lock {
public:
    explicit Lock(const QString& path)
    {
        Held = sqlite3_open_v2(QFile::encodeName(path).constData(), &Db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && Exec(Db, "PRAGMA locking_mode=EXCLUSIVE") && Exec(Db, "BEGIN EXCLUSIVE");
    }
    ~Lock()
    {
        Exec(Db, "ROLLBACK");
        sqlite3_close(Db);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool Held = false;

private:
    sqlite3* Db = nullptr;
};

// What stands at a path, not following a link: the kind, a link's target, a file's bytes, a
// folder's entries; and the bytes of the database's log file beside it.
struct Snapshot {
    QString Kind;
    QByteArray Content;
    QByteArray Log;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot TakeSnapshot(const QString& path)
{
    Snapshot snapshot;
    const QByteArray file = QFile::encodeName(path);
    struct stat info {};
    if (lstat(file.constData(), &info) != 0) {
        snapshot.Kind = QStringLiteral("missing");
    } else if (S_ISLNK(info.st_mode)) {
        snapshot.Kind = QStringLiteral("link");
        snapshot.Content = QFile::symLinkTarget(path).toUtf8();
    } else if (S_ISDIR(info.st_mode)) {
        snapshot.Kind = QStringLiteral("folder");
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        snapshot.Content = entries.join(u'/').toUtf8();
    } else if (S_ISREG(info.st_mode)) {
        snapshot.Kind = QStringLiteral("file");
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            snapshot.Content = f.readAll();
    } else {
        snapshot.Kind = QStringLiteral("special");
    }
    QFile log(path + QStringLiteral("-wal"));
    if (log.open(QIODevice::ReadOnly))
        snapshot.Log = log.readAll();
    return snapshot;
}

// Removes whatever stands at the path and the database's files beside it.
inline void RemoveDatabase(const QString& path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

} // namespace AssetDatabaseFiles
