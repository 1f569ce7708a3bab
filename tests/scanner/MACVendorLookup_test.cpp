// The MAC vendor look-up over a small asset database with the program's own schema.

#include "scanner/MACVendorLookup.h"

#include "support/AssetDatabaseFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The schema the build creates the asset database with, read from its source file.
QByteArray AssetSchema()
{
    // The QUARVELIN_ASSET_SCHEMA macro names the schema file. If the file cannot be opened, the
    // result is empty, and WithVendors reports that as a failure.
    QFile file(QStringLiteral(QUARVELIN_ASSET_SCHEMA));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are built in order, so the temporary directory exists before path is taken from it. The
// destructor closes the handle before the directory and its files are removed.
struct Database {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("QuarvelinDetect.db"));
    sqlite3* db = nullptr;

    explicit Database(const QByteArray& sql)
    {
        // The database is written in write-ahead-log mode and then opened read-write, so a lookup
        // that changed rows would be able to.
        EXPECT_TRUE(AssetDatabaseFiles::WriteDatabase(path, sql, AssetDatabaseFiles::Journal::WriteAheadLog));
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~Database() { sqlite3_close(db); }

    // Gives -1 when the count cannot be prepared or run, for example when the table is gone, so a
    // dropped table cannot look like a kept row count.
    int VendorRows() const
    {
        sqlite3_stmt* s = nullptr;
        int rows = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tbl_MACAddresses", -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            rows = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return rows;
    }
};

QByteArray WithVendors()
{
    const QByteArray schema = AssetSchema();
    EXPECT_FALSE(schema.isEmpty());
    // Two vendors are added. The second has an empty country, which must read as an empty QString.
    return schema
        + "\nINSERT INTO tbl_MACAddresses VALUES ('00-00-0C', 'Example Networks', 'US');"
          "\nINSERT INTO tbl_MACAddresses VALUES ('02-00-5E', 'Example Labs', '');";
}

// A MAC matches by its first three bytes, with '-' or ':' as separators and hex digits in either
// case. An unknown prefix, a short last group, a trailing separator, only three groups and an
// empty text all give an empty MACVendor.
TEST(MACVendorLookup, FindsTheVendorByTheFirstThreeBytes)
{
    Database db(WithVendors());
    MACVendorLookup lookup(db.db);
    struct Case {
        const char* mac;
        MACVendor expected;
    };
    const Case cases[] = {
        {"00-00-0C-12-34-56", {QStringLiteral("Example Networks"), QStringLiteral("US")}},
        {"00:00:0c:12:34:56", {QStringLiteral("Example Networks"), QStringLiteral("US")}},
        {"02-00-5E-00-00-01", {QStringLiteral("Example Labs"), QString()}},
        {"00-00-0D-12-34-56", {}},
        {"00-00-0C-12-34-5", {}},
        {"00-00-0C-12-34-56-", {}},
        {"00-00-0C", {}},
        {"", {}},
    };
    // Twice over: the prepared statement is reused, so a stale binding or row would show here.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(lookup.Lookup(QString::fromLatin1(c.mac)), c.expected) << c.mac << " round " << round;
}

// Quotes, comment marks and '%' wildcards must neither match a row nor change the table. The row
// count of 2 and a working lookup afterwards show both.
TEST(MACVendorLookup, HostileTextsFindNothingAndChangeNothing)
{
    Database db(WithVendors());
    MACVendorLookup lookup(db.db);
    for (const char* hostile : {"AA'; DROP TABLE tbl_MACAddresses; --", "00-00-0C' OR '1'='1", "' OR 1=1 --",
                                "%", "00-00-0%"}) {
        EXPECT_EQ(lookup.Lookup(QString::fromLatin1(hostile)), MACVendor{}) << hostile;
        EXPECT_EQ(lookup.LookupPrefix(QString::fromLatin1(hostile)), MACVendor{}) << hostile;
    }
    EXPECT_EQ(db.VendorRows(), 2);
    EXPECT_EQ(lookup.Lookup(QStringLiteral("00-00-0C-00-00-01")).Brand, QStringLiteral("Example Networks"));
}

// A database without tbl_MACAddresses gives empty vendors, and so does the second call after the
// first one failed. A lookup built on a null handle gives empty vendors too.
TEST(MACVendorLookup, ADatabaseWithoutVendorsGivesEmptyVendors)
{
    Database foreign("CREATE TABLE notes (body TEXT);");
    MACVendorLookup lookup(foreign.db);
    EXPECT_EQ(lookup.Lookup(QStringLiteral("00-00-0C-12-34-56")), MACVendor{});
    EXPECT_EQ(lookup.Lookup(QStringLiteral("00-00-0C-12-34-56")), MACVendor{});
    MACVendorLookup none(nullptr);
    EXPECT_EQ(none.Lookup(QStringLiteral("00-00-0C-12-34-56")), MACVendor{});
}

} // namespace
