// The asset database: the file the build leaves in the program folder, a rebuild that keeps the
// assets found, and vendor lookups that treat the prefix as data.

#include "resources/ProgramResources.h"
#include "tools/AssetDatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace {

// Owns one SQLite connection, which is closed by the Close deleter when the Db goes out of scope.
struct Db {
    explicit Db(const QString& path, int flags = SQLITE_OPEN_READONLY)
    {
        sqlite3* raw = nullptr;
        // The handle is taken even when the open fails, since SQLite can hand back a connection
        // object then too, and it must still be closed.
        Opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr) == SQLITE_OK;
        Handle.reset(raw);
    }
    sqlite3* get() const { return Handle.get(); }

    // One text or number of a query without parameters (the test's own fixed SQL).
    QString Scalar(const char* sql) const
    {
        // An empty text means the prepare failed or the query gave no row; finalizing a null
        // statement does nothing.
        sqlite3_stmt* statement = nullptr;
        QString value;
        if (sqlite3_prepare_v2(get(), sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }

    bool Opened = false;
    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Close> Handle;
};

QString BuiltDatabase()
{
    // Points to the database the build writes into the program folder, not to a temporary copy.
    return QDir(QStringLiteral(QUARVELIN_PROGRAM_DIR)).filePath("QuarvelinDetect.db");
}

} // namespace

TEST(AssetDatabase, BuiltFileHoldsTheVendorTableAndAssetTables)
{
    // The vendor table is filled from ieee-data, so without it there is no built file to check.
    if (QStringLiteral(QUARVELIN_IEEE_DIR).isEmpty())
        GTEST_SKIP() << "the database is not built without ieee-data";
    Db db(BuiltDatabase());
    ASSERT_TRUE(db.Opened);
    EXPECT_EQ(db.Scalar("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = 'PrimaryKey'"),
              "tbl_MACAddresses");
    EXPECT_EQ(db.Scalar("SELECT \"unique\" FROM pragma_index_list('tbl_MACAddresses') WHERE name = 'PrimaryKey'"), "1");
    EXPECT_EQ(db.Scalar("SELECT name FROM pragma_index_info('PrimaryKey')"), "mac_MACAddress");
    for (const char* table : {"tbl_Assets", "tbl_AssetIPs"})
        EXPECT_EQ(db.Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(table).toUtf8()),
                  "1")
            << table;
    EXPECT_EQ(db.Scalar("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.Scalar("PRAGMA user_version"), "1");
    // The threshold only shows that the full registry went in, not a small sample.
    EXPECT_GT(db.Scalar("SELECT count(*) FROM tbl_MACAddresses").toInt(), 30000);
    // Every key is what the lookup cuts from a MAC text: "AA-BB-CC" in upper case.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM tbl_MACAddresses WHERE mac_MACAddress NOT GLOB "
                        "'[0-9A-F][0-9A-F]-[0-9A-F][0-9A-F]-[0-9A-F][0-9A-F]'"),
              "0");
    // The country is either empty or exactly two upper-case letters.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM tbl_MACAddresses WHERE mac_MACAddressCountry <> '' AND "
                        "mac_MACAddressCountry NOT GLOB '[A-Z][A-Z]'"),
              "0");

    const std::optional<MacVendor> cisco = AssetDatabaseBuilder::LookupVendor(db.get(), "00-00-0C");
    ASSERT_TRUE(cisco.has_value());
    EXPECT_EQ(cisco->Brand, "Cisco Systems, Inc");
    EXPECT_EQ(cisco->Country, "US");
    // Only its owner may read the assets of the network.
    EXPECT_EQ(QFile::permissions(BuiltDatabase()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                     QFile::WriteOther),
              QFile::Permissions());
}

TEST(AssetDatabase, RebuildReplacesVendorsAndKeepsAssets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QuarvelinDetect.db");
    const QString schema = ProgramResources::AssetSchemaSql();
    ASSERT_FALSE(schema.isEmpty());
    QString error;
    ASSERT_TRUE(AssetDatabaseBuilder::Build(path, schema, {{"00-00-0C", "Old Name", "US"}, {"11-22-33", "Gone", ""}},
                                            &error))
        << error.toStdString();
    {
        Db db(path, SQLITE_OPEN_READWRITE);
        ASSERT_EQ(sqlite3_exec(db.get(),
                               "INSERT INTO tbl_Assets (ast_UniqueKey, ast_IPAddress, ast_FirstSeen, ast_LastSeen) "
                               "VALUES ('key-1', '198.51.100.7', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    ASSERT_TRUE(AssetDatabaseBuilder::Build(path, schema, {{"00-00-0C", "Cisco Systems, Inc", "US"}}, &error))
        << error.toStdString();
    Db db(path);
    // A count of 1 with 11-22-33 missing shows the vendor table was replaced whole, not merged;
    // the asset row inserted earlier must still be there.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM tbl_MACAddresses"), "1");
    EXPECT_EQ(AssetDatabaseBuilder::LookupVendor(db.get(), "00-00-0C")->Brand, "Cisco Systems, Inc");
    EXPECT_FALSE(AssetDatabaseBuilder::LookupVendor(db.get(), "11-22-33").has_value());
    EXPECT_EQ(db.Scalar("SELECT ast_IPAddress FROM tbl_Assets WHERE ast_UniqueKey = 'key-1'"), "198.51.100.7");
}

TEST(AssetDatabase, DuplicatePrefixesFailWholeAndKeepTheOldRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QuarvelinDetect.db");
    const QString schema = ProgramResources::AssetSchemaSql();
    ASSERT_TRUE(AssetDatabaseBuilder::Build(path, schema, {{"00-00-0C", "Cisco Systems, Inc", "US"}}));
    QString error;
    // Two rows with the same prefix break the unique PrimaryKey index.
    EXPECT_FALSE(AssetDatabaseBuilder::Build(path, schema, {{"AA-AA-AA", "A", ""}, {"AA-AA-AA", "B", ""}}, &error));
    EXPECT_FALSE(error.isEmpty());
    Db db(path);
    // The old single row survives, so a failed build changes nothing in the vendor table.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM tbl_MACAddresses"), "1");
    EXPECT_TRUE(AssetDatabaseBuilder::LookupVendor(db.get(), "00-00-0C").has_value());
}

// A build tree reached through a link (a checkout below a linked home) takes its database; a link
// in the file's own place is refused, its target left alone.
TEST(AssetDatabase, AFolderReachedThroughALinkTakesItButALinkAtTheFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid() && QDir(dir.path()).mkdir("real"));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("linked")));
    const QString schema = ProgramResources::AssetSchemaSql();
    QString error;
    ASSERT_TRUE(AssetDatabaseBuilder::Build(dir.filePath("linked/QuarvelinDetect.db"), schema,
                                            {{"00-00-0C", "Cisco Systems, Inc", "US"}}, &error))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("real/QuarvelinDetect.db")).isFile());

    // This link sits at the file's own name; its target is the database just built.
    ASSERT_TRUE(QFile::link(dir.filePath("real/QuarvelinDetect.db"), dir.filePath("real/Other.db")));
    // The refusal must come from opening, per the "open " prefix, and the target must keep its one
    // row.
    EXPECT_FALSE(AssetDatabaseBuilder::Build(dir.filePath("linked/Other.db"), schema, {}, &error));
    EXPECT_TRUE(error.startsWith("open ")) << error.toStdString();
    Db db(dir.filePath("real/QuarvelinDetect.db"));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM tbl_MACAddresses"), "1");
}

TEST(AssetDatabase, LookupTreatsThePrefixAsData)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QuarvelinDetect.db");
    ASSERT_TRUE(AssetDatabaseBuilder::Build(path, ProgramResources::AssetSchemaSql(),
                                            {{"00-00-0C", "Cisco Systems, Inc", "US"}, {"F4-BD-9E", "O'Brien & Co", ""}}));
    // It is opened read-write, so an injected DROP TABLE could have taken effect if the prefix
    // were treated as SQL.
    Db db(path, SQLITE_OPEN_READWRITE);
    // Lowercase, a trailing space, "%" and empty text all miss as well, so the lookup is an exact,
    // case-sensitive match with no trimming and no wildcards.
    for (const char* hostile : {"00-00-0C' OR '1'='1", "' OR 1=1 --", "00-00-0C'; DROP TABLE tbl_MACAddresses; --",
                                "00-00-0c", "00-00-0C ", "%", ""})
        EXPECT_FALSE(AssetDatabaseBuilder::LookupVendor(db.get(), QString::fromUtf8(hostile)).has_value()) << hostile;
    // Both rows are still there after the hostile lookups.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM tbl_MACAddresses"), "2");
    // A quote stored in a brand reads back intact.
    EXPECT_EQ(AssetDatabaseBuilder::LookupVendor(db.get(), "F4-BD-9E")->Brand, "O'Brien & Co");
}
