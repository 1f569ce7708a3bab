#include "scanner/AssetStore.h"

#include "core/MACText.h"
#include "platform/worker/WorkerObject.h"
#include "scanner/DeviceRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <thread>

namespace {

using Row = AssetStore::AssetRow;

// The texts of a device record and their columns. A known text survives a later record that
// left it empty: a probe that did not get an answer this time says nothing about the device.
struct TextColumn {
    const char* Name;
    QString Row::*Field;
};
constexpr TextColumn TextColumns[] = {
    {"ast_IPAddress", &Row::IPAddress},       {"ast_MAC", &Row::MAC},
    {"ast_MACVendor", &Row::MACVendor},       {"ast_AssetName", &Row::AssetName},
    {"ast_NetBIOSName", &Row::NetBIOSName},   {"ast_GroupName", &Row::GroupName},
    {"ast_FQDN", &Row::FQDN},                 {"ast_RevDNS", &Row::RevDNS},
    {"ast_Brand", &Row::Brand},               {"ast_OSAlias", &Row::OSAlias},
    {"ast_LongOS", &Row::LongOS},             {"ast_DeviceType", &Row::DeviceType},
    {"ast_DevSubType", &Row::DevSubType},     {"ast_DeviceGenType", &Row::DeviceGenType},
    {"ast_VMType", &Row::VMType},             {"ast_OpenPorts", &Row::OpenPorts},
    {"ast_HTTPServ", &Row::HTTPServ},         {"ast_AccessBy", &Row::AccessBy},
    {"ast_SNMPoid", &Row::SNMPoid},           {"ast_FirstFoundBy", &Row::FirstFoundBy},
    {"ast_FoundBy", &Row::FoundBy},           {"ast_BootDate", &Row::BootDate},
    {"ast_LastScanStat", &Row::LastScanStat},
};

// The flags and the accuracy: every record states them, so the latest one holds.
struct NumberColumn {
    const char* Name;
    int (*Value)(const Row&);
};
constexpr NumberColumn NumberColumns[] = {
    {"ast_IsDomain", [](const Row& row) { return row.IsDomain ? 1 : 0; }},
    {"ast_DevTypeAcc", [](const Row& row) { return row.DevTypeAcc; }},
    {"ast_IsWinPC", [](const Row& row) { return row.IsWinPC ? 1 : 0; }},
};

// Parameters of the asset statement: the key, the texts, the numbers, then the time of the write.
constexpr int KeyParameter = 1;
constexpr int FirstTextParameter = 2;
constexpr int FirstNumberParameter = FirstTextParameter + int(std::size(TextColumns));
constexpr int NowParameter = FirstNumberParameter + int(std::size(NumberColumns));

QByteArray UpsertAssetSql()
{
    QByteArray columns = "ast_UniqueKey";
    QByteArray values = "?" + QByteArray::number(KeyParameter);
    QByteArray updates;
    int parameter = FirstTextParameter;
    for (const TextColumn& column : TextColumns) {
        const QByteArray name(column.Name);
        columns += ", " + name;
        values += ", ?" + QByteArray::number(parameter++);
        updates += name + " = CASE WHEN excluded." + name + " = '' THEN " + name + " ELSE excluded." + name + " END, ";
    }
    for (const NumberColumn& column : NumberColumns) {
        const QByteArray name(column.Name);
        columns += ", " + name;
        values += ", ?" + QByteArray::number(parameter++);
        updates += name + " = excluded." + name + ", ";
    }
    const QByteArray now = "?" + QByteArray::number(NowParameter);
    // ast_FirstSeen is set by the insert alone; the update leaves it as the first record made it.
    return "INSERT INTO tbl_Assets (" + columns + ", ast_FirstSeen, ast_LastSeen) VALUES (" + values + ", " + now
        + ", " + now + ") ON CONFLICT (ast_UniqueKey) DO UPDATE SET " + updates
        + "ast_LastSeen = excluded.ast_LastSeen";
}

constexpr char UpsertAddressSql[] =
    "INSERT INTO tbl_AssetIPs (aip_UniqueKey, aip_IPAddress, aip_LastSeen) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (aip_UniqueKey, aip_IPAddress) DO UPDATE SET aip_LastSeen = excluded.aip_LastSeen";

QString ErrorText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool BindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // A null QString still binds the empty text: every text column is NOT NULL.
    return sqlite3_bind_text(statement, index, utf8.isEmpty() ? "" : utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT)
        == SQLITE_OK;
}

QString ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Runs a bound statement to its end and makes it ready for the next binding.
bool StepToDone(sqlite3_stmt* statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

// Only a regular file is handed to SQLite: it would wait on a pipe, and an empty file is a new
// database to it that a journal-mode switch would write a header into.
QString RefusedFileKind(const QByteArray& file)
{
    struct stat info {};
    if (lstat(file.constData(), &info) != 0) {
        const int failure = errno;
        return failure == ENOENT ? QStringLiteral("no such file") : QString::fromLocal8Bit(std::strerror(failure));
    }
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_size == 0)
        return QStringLiteral("the file is empty");
    return {};
}

// A pause of random length up to twice the last one (at most BusyPauseMaxMs): writers that found the
// database busy at the same moment come back at different moments.
void PauseBeforeRetry(int attempt)
{
    const int longest = std::min(AssetStore::BusyPauseMaxMs, 1 << std::min(attempt, 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, longest + 1)));
}

// The addresses of a device, the probed one first, each once.
QStringList AddressesOf(const Row& row)
{
    QStringList addresses;
    const auto add = [&addresses](const QString& address) {
        if (!address.isEmpty() && !addresses.contains(address))
            addresses.append(address);
    };
    add(row.IPAddress);
    for (const QString& address : row.IPs)
        add(address);
    return addresses;
}

} // namespace

AssetStore::AssetStore() = default;

AssetStore::~AssetStore()
{
    Close();
}

bool AssetStore::Open(const QString& path, QString* error)
{
    if (Db && path == Path)
        return true;
    Close();
    const QByteArray file = QFile::encodeName(path);
    if (const QString refused = RefusedFileKind(file); !refused.isEmpty()) {
        Trouble = DatabaseTrouble::Kind::Other;
        return Fail(error, QStringLiteral("%1: %2").arg(path, refused));
    }

    // Never creates the file, and refuses a link put in its place since the check above.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Db = raw;
    if (rc != SQLITE_OK) {
        const QString reason = raw ? ErrorText(raw) : QString::fromUtf8(sqlite3_errstr(rc));
        Trouble = DatabaseTrouble::Of(raw, rc, path);
        Close();
        return Fail(error, QStringLiteral("%1: %2").arg(path, reason));
    }
    // Until the file is accepted, closing must not fold another program's write-ahead log into it.
    sqlite3_db_config(Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_handler(Db, &AssetStore::BusyWait, this);
    QString reason;
    const bool ready = Prepare(&reason) && SwitchToWriteAheadLog(&reason);
    if (!ready || !Exec(Db, "PRAGMA foreign_keys=ON")) {
        if (ready)
            reason = QStringLiteral("foreign keys: %1").arg(ErrorText(Db));
        Trouble = DatabaseTrouble::Of(Db, sqlite3_extended_errcode(Db), path);
        Close();
        return Fail(error, QStringLiteral("%1: %2").arg(path, reason));
    }
    sqlite3_db_config(Db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    Path = path;
    Trouble = DatabaseTrouble::Kind::None;
    return true;
}

// Waits for another connection's lock in short random pauses, up to BusyTimeoutMs, and not at all
// once the program ends.
int AssetStore::BusyWait(void* store, int count)
{
    auto* self = static_cast<AssetStore*>(store);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        self->BusySince = now;
    if (WorkerObject::ProgramEnding() || now - self->BusySince >= std::chrono::milliseconds(BusyTimeoutMs))
        return 0;
    PauseBeforeRetry(count);
    return 1;
}

// Preparing reads the schema, so a file of another kind or without our tables fails here.
bool AssetStore::Prepare(QString* error)
{
    const QByteArray upsertAsset = UpsertAssetSql();
    const struct {
        const char* Sql;
        sqlite3_stmt** Statement;
    } statements[] = {
        {upsertAsset.constData(), &UpsertAsset},
        {UpsertAddressSql, &UpsertAddress},
    };
    Vendors.Open(Db);
    if (!Vendors.Prepare())
        return Fail(error, QStringLiteral("not an asset database: %1").arg(ErrorText(Db)));
    for (const auto& statement : statements) {
        if (sqlite3_prepare_v3(Db, statement.Sql, -1, SQLITE_PREPARE_PERSISTENT, statement.Statement, nullptr)
            != SQLITE_OK)
            return Fail(error, QStringLiteral("not an asset database: %1").arg(ErrorText(Db)));
    }
    return true;
}

// Readers and the workers' writers then get in each other's way only for the moment of a commit.
// A file we may not write stays in its mode: it serves look-ups only.
bool AssetStore::SwitchToWriteAheadLog(QString* error)
{
    if (sqlite3_db_readonly(Db, "main") == 1)
        return true;
    sqlite3_stmt* pragma = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(Db, "PRAGMA journal_mode=WAL", -1, &pragma, nullptr) == SQLITE_OK
        && sqlite3_step(pragma) == SQLITE_ROW)
        mode = ColumnText(pragma, 0);
    const QString reason = ErrorText(Db);
    sqlite3_finalize(pragma);
    if (mode.compare(u"wal", Qt::CaseInsensitive) == 0)
        return true;
    return Fail(error, mode.isEmpty() ? QStringLiteral("switching to the write-ahead log: %1").arg(reason)
                                      : QStringLiteral("the journal mode stays %1").arg(mode));
}

void AssetStore::Close()
{
    Vendors.Close();
    for (sqlite3_stmt** statement : {&UpsertAsset, &UpsertAddress}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(Db);
    Db = nullptr;
    Path.clear();
}

MACVendor AssetStore::VendorOf(const QString& mac)
{
    return Vendors.Lookup(mac);
}

AssetStore::AssetRow AssetStore::RowOf(const DeviceRecord& record)
{
    AssetRow row;
    row.UniqueKey = record.UniqueKey;
    row.IPAddress = record.IPs.value(0);
    row.MAC = record.MAC;
    row.MACVendor = record.MACVendor;
    row.AssetName = record.AssetName;
    row.NetBIOSName = record.NetBIOSName;
    row.GroupName = record.NBGroup;
    row.IsDomain = record.NBIsDomain;
    row.RevDNS = record.RevDNS;
    row.FQDN = record.FQDN;
    row.Brand = record.Brand;
    row.OSAlias = record.OSAlias;
    row.LongOS = record.LongOS;
    row.DeviceType = record.DeviceType;
    row.DevSubType = record.SecondaryType;
    row.DeviceGenType = record.DeviceGenType;
    row.DevTypeAcc = record.DevTypeAcc;
    row.VMType = record.VMType;
    row.IsWinPC = record.IsWinPC;
    row.OpenPorts = record.OpenPorts;
    row.HTTPServ = record.HTTPServ;
    row.SNMPoid = record.SNMPObjectId;
    row.FirstFoundBy = record.FirstFoundBy;
    row.FoundBy = record.FoundBy;
    row.LastScanStat = record.DoneStat;
    row.IPs = record.IPs;
    return row;
}

bool AssetStore::Write(const AssetRow& row, QString* error)
{
    Trouble = DatabaseTrouble::Kind::Other;
    if (!Db)
        return Fail(error, QStringLiteral("the asset database is not open"));
    const QString key = row.UniqueKey.isEmpty() ? UniqueKeyFor(row.MAC, row.IPAddress) : row.UniqueKey;
    if (key == UniqueKeyFor(QString(), QString()))
        return Fail(error, QStringLiteral("the device has neither a hardware address nor an IP address"));
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    // Taking the write lock up front makes a busy database wait in the busy handler here, instead
    // of failing half-way when a read turns into a write. The transaction holds the lock only for
    // the rows of one device, so the other workers get their turn between devices.
    if (!Exec(Db, "BEGIN IMMEDIATE"))
        return Failed(sqlite3_extended_errcode(Db), error, QStringLiteral("storing %1: %2").arg(key, ErrorText(Db)));
    if (!WriteRows(row, key, now) || !Exec(Db, "COMMIT")) {
        const int rc = sqlite3_extended_errcode(Db);
        const QString reason = ErrorText(Db);
        Exec(Db, "ROLLBACK");
        return Failed(rc, error, QStringLiteral("storing %1: %2").arg(key, reason));
    }
    Trouble = DatabaseTrouble::Kind::None;
    return true;
}

bool AssetStore::Failed(int rc, QString* error, const QString& reason)
{
    Trouble = DatabaseTrouble::Of(Db, rc, Path);
    return Fail(error, reason);
}

bool AssetStore::Keep(const QString& path, const AssetRow& row, const std::function<void(const QString&)>& lockWait,
                      QString* error)
{
    bool told = false;
    for (int attempt = 0;; ++attempt) {
        QString reason;
        if (Open(path, &reason) && Write(row, &reason))
            return true;
        if (Trouble != DatabaseTrouble::Kind::Locked)
            return Fail(error, reason);
        if (WorkerObject::ProgramEnding())
            return Fail(error, QStringLiteral("the program ended while %1").arg(reason));
        if (!told && lockWait)
            lockWait(reason);
        told = true;
        // A lock SQLite reports without waiting (another connection's table lock) is not spun on.
        PauseBeforeRetry(attempt);
    }
}

bool AssetStore::WriteRows(const AssetRow& row, const QString& key, const QString& now)
{
    bool bound = BindText(UpsertAsset, KeyParameter, key) && BindText(UpsertAsset, NowParameter, now);
    int parameter = FirstTextParameter;
    for (const TextColumn& column : TextColumns)
        bound = bound && BindText(UpsertAsset, parameter++, row.*column.Field);
    for (const NumberColumn& column : NumberColumns)
        bound = bound && sqlite3_bind_int(UpsertAsset, parameter++, column.Value(row)) == SQLITE_OK;
    if (!bound || !StepToDone(UpsertAsset))
        return false;

    // The asset row comes first: the address rows refer to it.
    if (!BindText(UpsertAddress, 1, key) || !BindText(UpsertAddress, 3, now))
        return false;
    for (const QString& address : AddressesOf(row)) {
        if (!BindText(UpsertAddress, 2, address) || !StepToDone(UpsertAddress))
            return false;
    }
    return true;
}

QString AssetStore::UniqueKeyFor(const QString& mac, const QString& address)
{
    const QString normalised = MACText::Normalise(mac);
    if (!normalised.isEmpty() && normalised != QLatin1String(MACText::NoAddress))
        return QStringLiteral("MAC:") + normalised;
    return QStringLiteral("IP:") + address;
}
