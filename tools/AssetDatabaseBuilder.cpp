/*
 * Writes the asset SQLite database: Build opens or creates the file, runs the schema text, and
 * swaps every row of tbl_MACAddresses for the given vendors inside one write transaction, then
 * checkpoints and closes. Handles and statements live in unique_ptr wrappers, so every early
 * return closes or finalizes them. Each failing step returns through Fail, which joins the step
 * name and SQLite's last message into the caller's error text. LookupVendor reads one row back by
 * exact prefix from a handle the caller already holds open.
 */
#include "tools/AssetDatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace AssetDatabaseBuilder {

namespace {

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

constexpr int BusyTimeoutMs = 5000;

// Gives a null Statement when the SQL does not compile, for example when the table does not exist;
// callers test it before use.
Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return Statement(statement);
}

bool BindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
    // this function returns; the explicit byte length keeps embedded NULs.
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

QString ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The byte count is read after sqlite3_column_text, so it measures the UTF-8 form; a NULL
    // column gives a null QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Always returns false, so callers can write return Fail(...); without a handle the text reads,
// for example, "close: no database".
bool Fail(sqlite3* db, const QString& step, QString* error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(step, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database"));
    return false;
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool Build(const QString& givenPath, const QString& schemaSql, const QList<MacVendor>& vendors, QString* error)
{
    // The build tree may be reached through links (a checkout below a linked home): the folder is
    // opened by its real path, since SQLite refuses a link anywhere in a path it must not follow.
    // A link at the file itself is still refused.
    const QFileInfo given(givenPath);
    const QString folder = given.absoluteDir().canonicalPath();
    // canonicalPath is empty when the folder does not exist; the given path is then used as it
    // stands.
    const QString path = folder.isEmpty() ? givenPath : folder + u'/' + given.fileName();
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Wrapped even when the open failed, since SQLite may still hand out a handle that must be
    // closed.
    DbHandle db(raw);
    if (opened != SQLITE_OK)
        return Fail(db.get(), QStringLiteral("open %1").arg(path), error);
    // The file holds the assets of the network; only its owner may read it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Waits up to five seconds for another connection's lock before a step fails as busy.
    sqlite3_busy_timeout(db.get(), BusyTimeoutMs);
    if (!Exec(db.get(), "PRAGMA journal_mode=WAL"))
        return Fail(db.get(), QStringLiteral("WAL mode"), error);
    if (!Exec(db.get(), schemaSql.toUtf8().constData()))
        return Fail(db.get(), QStringLiteral("schema"), error);

    // IMMEDIATE takes the write lock now, so the delete and inserts cannot later fail to upgrade a
    // read lock; the delete sits inside the transaction, so a rollback brings the old rows back.
    if (!Exec(db.get(), "BEGIN IMMEDIATE"))
        return Fail(db.get(), QStringLiteral("begin"), error);
    Statement insert = Prepare(db.get(), "INSERT INTO tbl_MACAddresses (mac_MACAddress, mac_MACAddressBrand, "
                                         "mac_MACAddressCountry) VALUES (?1, ?2, ?3)");
    // A failed prepare leaves ok false, skips the loop and reaches the rollback below.
    bool ok = insert && Exec(db.get(), "DELETE FROM tbl_MACAddresses");
    for (qsizetype i = 0; ok && i < vendors.size(); ++i) {
        const MacVendor& vendor = vendors[i];
        ok = BindText(insert.get(), 1, vendor.Prefix) && BindText(insert.get(), 2, vendor.Brand)
            && BindText(insert.get(), 3, vendor.Country) && sqlite3_step(insert.get()) == SQLITE_DONE;
        // Reset after every row, a failed one too, so the statement can be bound and stepped
        // again.
        sqlite3_reset(insert.get());
    }
    if (!ok) {
        // The error is read before ROLLBACK so it names the failing step, not the rollback.
        const bool reported = Fail(db.get(), QStringLiteral("MAC vendor rows"), error);
        Exec(db.get(), "ROLLBACK");
        return reported;
    }
    // Finalized here because sqlite3_close refuses with SQLITE_BUSY while a prepared statement is
    // still open.
    insert.reset();
    if (!Exec(db.get(), "COMMIT"))
        return Fail(db.get(), QStringLiteral("commit"), error);
    // Fold the write-ahead log into the file so the database is whole on its own.
    sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // release hands the handle over so the deleter cannot close it a second time; with the handle
    // gone, a failure is reported without a message from SQLite.
    if (sqlite3_close(db.release()) != SQLITE_OK)
        return Fail(nullptr, QStringLiteral("close"), error);
    return true;
}

std::optional<MacVendor> LookupVendor(sqlite3* db, const QString& prefix)
{
    Statement select = Prepare(db, "SELECT mac_MACAddress, mac_MACAddressBrand, mac_MACAddressCountry "
                                   "FROM tbl_MACAddresses WHERE mac_MACAddress = ?1");
    // Prepared anew on every call; only the first matching row is read, and the prefix must match
    // the stored text exactly.
    if (!select || !BindText(select.get(), 1, prefix) || sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    return MacVendor{ColumnText(select.get(), 0), ColumnText(select.get(), 1), ColumnText(select.get(), 2)};
}

} // namespace AssetDatabaseBuilder
