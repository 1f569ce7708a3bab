#include "export/InventoryDatabase.h"

#include "core/TextHelpers.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <span>
#include <sys/stat.h>

namespace InventoryDatabase {

namespace {

constexpr int BusyTimeoutMs = 2000;
constexpr int ProgressEvery = 10000; // virtual machine steps between two progress checks
constexpr int BackupPagesPerStep = 1024;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

QString Message(sqlite3* db, int code)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
}

Db Open(const QString& path, int flags, int* code)
{
    sqlite3* raw = nullptr;
    *code = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    return Db(raw);
}

// Stops a query that has run for too many steps.
int StopRunaway(void* steps)
{
    auto* count = static_cast<std::int64_t*>(steps);
    *count += ProgressEvery;
    return *count > MaxQuerySteps ? 1 : 0;
}

// Switches off everything a file can make a reader run: views, triggers, untrusted functions in the
// schema, and writes to the schema; and bounds the size of every value.
void Harden(sqlite3* db, std::int64_t* steps)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_progress_handler(db, ProgressEvery, &StopRunaway, steps);
}

struct Query {
    Statement Rows;
    int Code = SQLITE_OK;
};

Query Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    Query query;
    query.Code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    query.Rows.reset(raw);
    return query;
}

// Whether a prepared statement has a result column of that name (ignoring case, as SQLite does).
bool HasColumn(sqlite3_stmt* statement, const char* name)
{
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        if (const char* column = sqlite3_column_name(statement, i); column && sqlite3_stricmp(column, name) == 0)
            return true;
    return false;
}

// A query for just the named columns of a table, in the order given: a value the export never
// reads is never loaded, so a large picture or note in another column cannot stop the reading.
// The table's columns are learnt from a statement that is prepared but never run; the query names
// only our own fixed column names, quoted, with NULL in place of a column the table lacks.
Query SelectNamed(sqlite3* db, const char* table, std::span<const char* const> names)
{
    const QByteArray from = '"' + QByteArray(table) + '"';
    Query all = Prepare(db, ("SELECT * FROM " + from).constData());
    if (all.Code != SQLITE_OK)
        return all;
    QByteArrayList columns;
    for (const char* name : names)
        columns.append(HasColumn(all.Rows.get(), name) ? '"' + QByteArray(name) + '"' : QByteArray("NULL"));
    return Prepare(db, ("SELECT " + columns.join(", ") + " FROM " + from).constData());
}

QString TextAt(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return QString();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// SQLite's own files beside a database: its write-ahead log, its shared memory and its journal.
constexpr std::array<const char*, 3> CompanionSuffixes{"-wal", "-shm", "-journal"};
constexpr int StableCopyTries = 3;
constexpr qint64 CopyChunkBytes = 1024 * 1024;

void RemoveCopy(const QString& copyPath)
{
    QFile::remove(copyPath);
    for (const char* suffix : CompanionSuffixes)
        QFile::remove(copyPath + QLatin1String(suffix));
}

// The copy is ours: a rollback journal keeps its reader from needing write-ahead log files.
QString LeaveLogMode(sqlite3* copy)
{
    const int code = sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? QString() : Message(copy, code);
}

// A consistent copy through SQLite's online backup, which reads the database inside a read
// transaction while the inventory program may go on writing it. "" when it worked, else why not.
QString CopyOnline(const QString& source, const QString& copyPath)
{
    int code = SQLITE_OK;
    Db from = Open(source, SQLITE_OPEN_READONLY, &code);
    if (code != SQLITE_OK)
        return Message(from.get(), code);
    sqlite3_busy_timeout(from.get(), BusyTimeoutMs);
    RemoveCopy(copyPath);
    Db to = Open(copyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &code);
    if (code != SQLITE_OK)
        return Message(to.get(), code);
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        return Message(to.get(), SQLITE_ERROR);
    do {
        code = sqlite3_backup_step(backup, BackupPagesPerStep);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE || finished != SQLITE_OK)
        return Message(to.get(), code != SQLITE_DONE ? code : finished);
    return LeaveLogMode(to.get());
}

// Size and change time of a file, to tell whether it changed while it was copied.
struct FileStamp {
    bool Exists = false;
    qint64 Size = 0;
    std::int64_t ChangedNs = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, static_cast<qint64>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Copies a file's bytes into a new file of ours (mode 0600); a file that is not there copies to none.
bool CopyBytes(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.exists())
        return true;
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(CopyChunkBytes);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush();
}

// The database file and its write-ahead log copied as plain files, again while either changed
// during the copy, then the log folded into the copy. The shared-memory file is not copied: SQLite
// rebuilds it from the log. "" when it worked, else why not.
QString CopyFiles(const QString& source, const QString& copyPath)
{
    const QString log = source + QLatin1String(CompanionSuffixes[0]);
    bool stable = false;
    for (int attempt = 0; attempt < StableCopyTries && !stable; ++attempt) {
        RemoveCopy(copyPath);
        const FileStamp database = StampOf(source);
        const FileStamp logFile = StampOf(log);
        if (!CopyBytes(source, copyPath) || !CopyBytes(log, copyPath + QLatin1String(CompanionSuffixes[0])))
            return QStringLiteral("the database could not be copied");
        stable = StampOf(source) == database && StampOf(log) == logFile;
    }
    if (!stable)
        return QStringLiteral("the database kept changing while it was copied");
    int code = SQLITE_OK;
    Db copy = Open(copyPath, SQLITE_OPEN_READWRITE, &code);
    if (code != SQLITE_OK)
        return Message(copy.get(), code);
    std::int64_t steps = 0;
    Harden(copy.get(), &steps);
    return LeaveLogMode(copy.get());
}

} // namespace

QString FailurePrefix(Failure failure)
{
    switch (failure) {
    case Failure::None: return QString();
    case Failure::Open: return QStringLiteral("Error opening database: ");
    case Failure::Company: return QStringLiteral("Error opening company table: ");
    case Failure::Devices: return QStringLiteral("Error opening devices table: ");
    case Failure::NoDevices: return QStringLiteral("Grid error: ");
    }
    return QString();
}

BackupResult Backup(const QString& source, const QString& privateFolder)
{
    BackupResult result;
    const QFileInfo sourceInfo(source);
    result.SourceBytes = sourceInfo.exists() ? sourceInfo.size() : -1;
    result.CopyPath = QDir(privateFolder).filePath(sourceInfo.fileName());
    if (!sourceInfo.isFile()) {
        result.Error = QStringLiteral("no database file at %1").arg(source);
        return result;
    }
    // An empty file holds no database, and its copy nothing to read.
    if (result.SourceBytes == 0) {
        result.Error = QStringLiteral("the database file %1 is empty").arg(source);
        return result;
    }
    result.Error = CopyOnline(source, result.CopyPath);
    // Reading a database in write-ahead log mode needs its shared-memory file beside it, which
    // SQLite cannot make in a folder the user may not write: the files are then copied as they
    // are and the copy is read. Its error is told only when that fails too.
    if (!result.Error.isEmpty() && CopyFiles(source, result.CopyPath).isEmpty())
        result.Error.clear();
    result.Ok = result.Error.isEmpty();
    return result;
}

ReadResult Read(const QString& copyPath)
{
    ReadResult result;
    std::int64_t steps = 0;
    int code = SQLITE_OK;
    Db db = Open(copyPath, SQLITE_OPEN_READONLY, &code);
    if (code != SQLITE_OK) {
        result.Failed = Failure::Open;
        result.ErrorText = Message(db.get(), code);
        return result;
    }
    Harden(db.get(), &steps);

    static constexpr std::array<const char*, 1> CompanyNames{"name"};
    Query company = SelectNamed(db.get(), "company", CompanyNames);
    code = company.Code == SQLITE_OK ? sqlite3_step(company.Rows.get()) : company.Code;
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        result.Failed = Failure::Company;
        result.ErrorText = Message(db.get(), code);
        return result;
    }
    const QString companyName = code == SQLITE_ROW ? TextAt(company.Rows.get(), 0) : QString();
    result.CompanyFileName = TextHelpers::AlphaNumericOnly(companyName);
    if (result.CompanyFileName.isEmpty())
        result.CompanyFileName = QStringLiteral("DefaultFilename");
    company.Rows.reset();

    static constexpr std::array<const char*, 10> DeviceNames{"name", "ip_address", "mac_address", "type", "device_type",
                                                             "operating_system", "manufacturer", "serial_number",
                                                             "description", "id"};
    Query devices = SelectNamed(db.get(), "devices", DeviceNames);
    if (devices.Code != SQLITE_OK) {
        result.Failed = Failure::Devices;
        result.ErrorText = Message(db.get(), devices.Code);
        return result;
    }
    sqlite3_stmt* rows = devices.Rows.get();
    QList<InventoryDevice> read;
    while ((code = sqlite3_step(rows)) == SQLITE_ROW) {
        if (read.size() >= MaxDevices) {
            code = SQLITE_TOOBIG;
            break;
        }
        read.append({TextAt(rows, 0), TextAt(rows, 1), TextAt(rows, 2), TextAt(rows, 3), TextAt(rows, 4),
                     TextAt(rows, 5), TextAt(rows, 6), TextAt(rows, 7), TextAt(rows, 8), TextAt(rows, 9), QString()});
    }
    if (code != SQLITE_DONE) {
        result.Failed = Failure::Devices;
        result.ErrorText = code == SQLITE_TOOBIG && read.size() >= MaxDevices
            ? QStringLiteral("more than %1 devices").arg(MaxDevices)
            : Message(db.get(), code);
        return result;
    }
    if (read.isEmpty()) {
        result.Failed = Failure::NoDevices;
        result.ErrorText = QStringLiteral("the devices table holds no device");
        return result;
    }
    result.Devices = std::move(read);
    return result;
}

} // namespace InventoryDatabase
