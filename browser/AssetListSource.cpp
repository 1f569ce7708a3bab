#include "browser/AssetListSource.h"

#include <QFile>

#include <sqlite3.h>

namespace AssetListSource {
namespace {

// A reader waits this long for a writer that holds the file in its old journal mode; in the
// write-ahead log mode the program uses, readers never wait for writers.
constexpr int ReadBusyMs = 2000;

const char SelectAssets[] =
    "SELECT ast_UniqueKey, ast_AssetName, ast_NetBIOSName, ast_FQDN, ast_IPAddress, ast_MAC, ast_Brand, "
    "ast_MACVendor, ast_DeviceType, ast_LongOS, ast_OSAlias, ast_GroupName, ast_LastSeen, ast_LastScanStat "
    "FROM tbl_Assets";

QString Column(sqlite3_stmt* st, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, col)) : QString();
}

QString FirstKnown(std::initializer_list<QString> texts)
{
    for (const QString& text : texts)
        if (!text.trimmed().isEmpty())
            return text;
    return QString();
}

Entry EntryOf(sqlite3_stmt* st)
{
    Entry e;
    e.Key = Column(st, 0);
    e.IPAddress = Column(st, 4);
    e.Name = FirstKnown({Column(st, 1), Column(st, 2), Column(st, 3), e.IPAddress});
    e.MAC = Column(st, 5);
    e.Brand = FirstKnown({Column(st, 6), Column(st, 7)});
    e.DeviceType = Column(st, 8);
    e.OS = FirstKnown({Column(st, 9), Column(st, 10)});
    e.Group = Column(st, 11);
    e.LastSeen = Column(st, 12);
    e.LastScanStat = Column(st, 13);
    return e;
}

ReadResult Failed(sqlite3* db, const QString& step)
{
    ReadResult result;
    result.Error = step + QStringLiteral(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    return result;
}

} // namespace

ReadResult ReadAssets(const QString& path, const std::atomic<bool>* cancel)
{
    if (path.isEmpty() || !QFile::exists(path)) {
        ReadResult result;
        result.Error = QStringLiteral("no asset database at ") + path;
        return result;
    }
    // Opened for writing, though nothing is written: a read-only connection could not remove the
    // write-ahead log when it is the last to close, and a log left beside the file stops the repair.
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        ReadResult result = Failed(db, QStringLiteral("the asset database could not be opened"));
        sqlite3_close(db);
        return result;
    }
    sqlite3_busy_timeout(db, ReadBusyMs);
    sqlite3_exec(db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, SelectAssets, -1, &st, nullptr) != SQLITE_OK) {
        ReadResult result = Failed(db, QStringLiteral("the assets could not be read"));
        sqlite3_close(db);
        return result;
    }
    ReadResult result;
    int rc = SQLITE_ROW;
    while (!(cancel && cancel->load()) && (rc = sqlite3_step(st)) == SQLITE_ROW)
        result.Entries.push_back(EntryOf(st));
    result.Cancelled = cancel && cancel->load();
    if (!result.Cancelled && rc != SQLITE_DONE) {
        const QString error = Failed(db, QStringLiteral("reading the assets stopped")).Error;
        result = ReadResult();
        result.Error = error;
    } else {
        result.Ok = !result.Cancelled;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

} // namespace AssetListSource
