#include "app/AssetSchema.h"

#include "platform/grid/Grid.h"

#include <QFile>
#include <QStringList>

#include <memory>
#include <sqlite3.h>

namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    // The prepare result is not checked: a failed prepare leaves raw null, and the caller tests
    // the empty Statement.
    sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    return Statement(raw, &sqlite3_finalize);
}

QString TextAt(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// What the key column says of a table column.
QString KeyText(bool primaryKey, bool notNull)
{
    QStringList parts;
    // Example: a primary key column that is also NOT NULL reads "primary key, not empty"; a column
    // with neither reads as empty text.
    if (primaryKey)
        parts << QStringLiteral("primary key");
    if (notNull)
        parts << QStringLiteral("not empty");
    return parts.join(QStringLiteral(", "));
}

} // namespace

namespace AssetSchema {

void InitSchemaGrid(Grid& grid)
{
    grid.AddCol(QStringLiteral("SchemaName"), QStringLiteral("Table / column"), 220);
    grid.AddCol(QStringLiteral("SchemaType"), QStringLiteral("Type"), 100);
    grid.AddCol(QStringLiteral("SchemaKey"), QStringLiteral("Key"), 140);
}

bool FillSchemaGrid(Grid& grid, const QString& databasePath, QString* error)
{
    // The grid is cleared first, so every failure below leaves it empty.
    grid.Clear();
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails to open instead of being created, and
    // NOFOLLOW refuses a symbolic link.
    const int opened = sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    // SQLite may hand back a connection even when the open fails; it is closed here, and its
    // message is read below. The statements are declared after it, so they are finalized first;
    // sqlite3_close leaves a connection open while statements remain.
    Connection db(raw, &sqlite3_close);
    // The asset list's reader or a worker may hold the file for a moment (a checkpoint at close):
    // wait for it rather than show half a schema.
    if (db)
        sqlite3_busy_timeout(db.get(), BusyWaitMs);
    // The escaped underscore excludes only names starting with "sqlite_"; unescaped, it would
    // match any character.
    Statement tables = opened == SQLITE_OK
                           ? Prepare(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                           : Statement(nullptr, &sqlite3_finalize);
    if (!tables) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened));
        return false;
    }
    Statement columns = Prepare(db.get(), "SELECT name, type, pk, \"notnull\" FROM pragma_table_info(?1)");
    grid.BeginUpdate();
    // With no tables the first step returns SQLITE_DONE, and the call succeeds with an empty grid.
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(tables.get())) == SQLITE_ROW) {
        const QString table = TextAt(tables.get(), 0);
        grid.AddRow(table);
        grid.SetCellValue(table, 1, Value(table));
        sqlite3_reset(columns.get());
        const QByteArray name = table.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the name, since the buffer ends with this iteration.
        sqlite3_bind_text(columns.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        while ((step = sqlite3_step(columns.get())) == SQLITE_ROW) {
            const int row = grid.AddRow(QString(), table);
            grid.SetCellValue(row, 1, Value(TextAt(columns.get(), 0)));
            grid.SetCellValue(row, 2, Value(TextAt(columns.get(), 1)));
            grid.SetCellValue(row, 3,
                              Value(KeyText(sqlite3_column_int(columns.get(), 2) > 0,
                                            sqlite3_column_int(columns.get(), 3) != 0)));
        }
        // A column read that stopped on an error ends the table loop with that code still in step.
        if (step != SQLITE_DONE)
            break;
    }
    if (step != SQLITE_DONE) {
        // A read that stopped part way shows nothing, and says why, instead of a schema missing tables.
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db.get()));
        grid.Clear();
        // EndUpdate is paired with BeginUpdate on the failure path too.
        grid.EndUpdate();
        return false;
    }
    grid.EndUpdate();
    return true;
}

} // namespace AssetSchema
