// The schema table the developer's Help button shows: tables with their columns, read-only.

#include "app/AssetSchema.h"

#include "platform/grid/Grid.h"
#include "support/CoreWait.h"
#include "support/PollUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

// A cell with no value is read through a default Value, so the test compares it as text like any
// other cell.
QString Cell(const Grid& grid, int row, int col)
{
    return grid.CellValue(row, col).value_or(Value()).ToText();
}

// A database at `path` made by `sql`, its connection left open for the caller.
sqlite3* MakeDatabase(const QString& path, const char* sql)
{
    // On failure the connection is closed and null is returned; on success the caller owns the
    // open connection and must close it.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace

TEST(AssetSchema, ListsEveryTableWithItsColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    // The index is there to show that indexes do not appear as rows; only tables and their columns
    // do.
    sqlite3* db = MakeDatabase(path, "CREATE TABLE tbl_MACAddresses (Prefix TEXT PRIMARY KEY, Vendor TEXT);"
                                     "CREATE TABLE tbl_Assets (AssetKey INTEGER PRIMARY KEY, Name TEXT NOT NULL);"
                                     "CREATE INDEX VendorIndex ON tbl_MACAddresses (Vendor);");
    ASSERT_NE(db, nullptr);
    sqlite3_close(db);

    Grid grid;
    AssetSchema::InitSchemaGrid(grid);
    QString error;
    ASSERT_TRUE(AssetSchema::FillSchemaGrid(grid, path, &error)) << error.toStdString();
    struct Row {
        int Parent; // 0: a table
        const char* Name;
        const char* Type;
        const char* Key;
    };
    // Tables come in name order, each followed by its columns. A column's Parent is the 1-based
    // row of its table, so the columns of tbl_MACAddresses point to row 4, and NOT NULL shows as
    // "not empty".
    const Row expected[] = {
        {0, "tbl_Assets", "", ""},
        {1, "AssetKey", "INTEGER", "primary key"},
        {1, "Name", "TEXT", "not empty"},
        {0, "tbl_MACAddresses", "", ""},
        {4, "Prefix", "TEXT", "primary key"},
        {4, "Vendor", "TEXT", ""},
    };
    ASSERT_EQ(grid.RowCount(), static_cast<int>(std::size(expected)));
    // Grid rows are numbered from 1, so expected[row - 1] pairs each row with its entry.
    for (int row = 1; row <= grid.RowCount(); ++row) {
        const Row& e = expected[row - 1];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(grid.RowParent(row), e.Parent);
        EXPECT_EQ(Cell(grid, row, 1), QString::fromLatin1(e.Name));
        EXPECT_EQ(Cell(grid, row, 2), QString::fromLatin1(e.Type));
        EXPECT_EQ(Cell(grid, row, 3), QString::fromLatin1(e.Key));
    }
    // Filled again, it shows the same rows once.
    ASSERT_TRUE(AssetSchema::FillSchemaGrid(grid, path, &error));
    EXPECT_EQ(grid.RowCount(), static_cast<int>(std::size(expected)));
}

TEST(AssetSchema, AFileThatIsNoDatabaseSaysWhyAndShowsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    Grid grid;
    AssetSchema::InitSchemaGrid(grid);
    // A leftover row shows that a failed fill clears the grid rather than leaving stale rows
    // behind.
    grid.AddRow(u"old"_qs);
    QString error;
    EXPECT_FALSE(AssetSchema::FillSchemaGrid(grid, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(grid.RowCount(), 0);
    // A path with no file also fails; Check-style refusal here means no empty database is made to
    // read from.
    EXPECT_FALSE(AssetSchema::FillSchemaGrid(grid, dir.filePath(u"missing.db"_qs), &error));
}

// Another connection holding the file for a moment (as a checkpoint at close does) delays the
// schema; it neither fails it nor cuts it short. One that holds on gives up the reading, but only
// once the whole wait has passed.
TEST(AssetSchema, AHeldDatabaseIsWaitedForUpToTheBusyWait)
{
    const struct Case {
        const char* Name;
        bool Released; // as soon as the reading pauses for the file; else once it has given up
    } cases[] = {
        {"held for a moment", true},
        {"held past the wait", false},
    };
    // The reading thread's id, so the holder thread can tell when the reading is asleep waiting
    // for the lock.
    const pid_t reader = CoreWait::ThisThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
        sqlite3* db = MakeDatabase(path, "CREATE TABLE tbl_Assets (AssetKey INTEGER PRIMARY KEY);"
                                         "CREATE TABLE tbl_MACAddresses (Prefix TEXT PRIMARY KEY);"
                                         "BEGIN EXCLUSIVE;");
        ASSERT_NE(db, nullptr);
        std::atomic<bool> read = false;
        bool waitSeen = false;
        std::thread holder([&] {
            // In the released case the holder commits once it sees the reader sleeping, that is,
            // waiting for the file. Otherwise it waits until the reading has returned, so the lock
            // outlasts the whole busy wait.
            waitSeen = c.Released ? PollUntil([reader] { return CoreWait::Sleeping(reader); })
                                  : PollUntil([&] { return read.load(); });
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        });
        Grid grid;
        AssetSchema::InitSchemaGrid(grid);
        QString error;
        QElapsedTimer waited;
        waited.start();
        const bool filled = AssetSchema::FillSchemaGrid(grid, path, &error);
        const qint64 waitedMs = waited.elapsed();
        // Set only after the fill returns, which is what keeps the lock held for the full wait in
        // the second case.
        read = true;
        holder.join();
        sqlite3_close(db);
        EXPECT_TRUE(waitSeen) << "the reading never waited for the file";
        ASSERT_EQ(filled, c.Released) << error.toStdString();
        if (c.Released) {
            EXPECT_GT(grid.RowIndex(u"tbl_Assets"_qs), 0);
            EXPECT_GT(grid.RowIndex(u"tbl_MACAddresses"_qs), 0);
        } else {
            // BusyWaitMs is the limit the reading must reach before giving up; an earlier return
            // would mean the wait was cut short.
            EXPECT_GE(waitedMs, AssetSchema::BusyWaitMs) << "gave up before its wait was out";
            EXPECT_EQ(grid.RowCount(), 0);
        }
    }
}
