#include "export/InventoryDatabase.h"

#include "core/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <array>
#include <memory>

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

// The result column of that name (ignoring case), or -1.
int ColumnOf(sqlite3_stmt* statement, const char* name)
{
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        if (const char* column = sqlite3_column_name(statement, i); column && sqlite3_stricmp(column, name) == 0)
            return i;
    return -1;
}

QString TextAt(sqlite3_stmt* statement, int column)
{
    if (column < 0 || sqlite3_column_type(statement, column) == SQLITE_NULL)
        return QString();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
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

    int code = SQLITE_OK;
    Db from = Open(source, SQLITE_OPEN_READONLY, &code);
    if (code != SQLITE_OK) {
        result.Error = Message(from.get(), code);
        return result;
    }
    sqlite3_busy_timeout(from.get(), BusyTimeoutMs);
    QFile::remove(result.CopyPath);
    Db to = Open(result.CopyPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &code);
    if (code != SQLITE_OK) {
        result.Error = Message(to.get(), code);
        return result;
    }
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup) {
        result.Error = Message(to.get(), SQLITE_ERROR);
        return result;
    }
    do {
        code = sqlite3_backup_step(backup, BackupPagesPerStep);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED);
    const int finished = sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE || finished != SQLITE_OK) {
        result.Error = Message(to.get(), code != SQLITE_DONE ? code : finished);
        return result;
    }
    // The copy is ours: a rollback journal keeps the reader from needing write-ahead log files.
    sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    result.Ok = true;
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

    Query company = Prepare(db.get(), "SELECT * FROM company");
    code = company.Code == SQLITE_OK ? sqlite3_step(company.Rows.get()) : company.Code;
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        result.Failed = Failure::Company;
        result.ErrorText = Message(db.get(), code);
        return result;
    }
    const QString companyName = code == SQLITE_ROW ? TextAt(company.Rows.get(), ColumnOf(company.Rows.get(), "name")) : QString();
    result.CompanyFileName = TextHelpers::AlphaNumericOnly(companyName);
    if (result.CompanyFileName.isEmpty())
        result.CompanyFileName = QStringLiteral("DefaultFilename");
    company.Rows.reset();

    Query devices = Prepare(db.get(), "SELECT * FROM devices");
    if (devices.Code != SQLITE_OK) {
        result.Failed = Failure::Devices;
        result.ErrorText = Message(db.get(), devices.Code);
        return result;
    }
    sqlite3_stmt* rows = devices.Rows.get();
    static constexpr std::array<const char*, 10> Names{"name", "ip_address", "mac_address", "type", "device_type",
                                                       "operating_system", "manufacturer", "serial_number",
                                                       "description", "id"};
    std::array<int, Names.size()> at{};
    for (size_t i = 0; i < Names.size(); ++i)
        at[i] = ColumnOf(rows, Names[i]);
    QList<InventoryDevice> read;
    while ((code = sqlite3_step(rows)) == SQLITE_ROW) {
        if (read.size() >= MaxDevices) {
            code = SQLITE_TOOBIG;
            break;
        }
        read.append({TextAt(rows, at[0]), TextAt(rows, at[1]), TextAt(rows, at[2]), TextAt(rows, at[3]),
                     TextAt(rows, at[4]), TextAt(rows, at[5]), TextAt(rows, at[6]), TextAt(rows, at[7]),
                     TextAt(rows, at[8]), TextAt(rows, at[9]), QString()});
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
