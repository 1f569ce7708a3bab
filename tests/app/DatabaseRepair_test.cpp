#include "app/DatabaseRepair.h"
#include "app/AssetDatabase.h"
#include "support/AssetDatabaseFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace AssetDatabaseFiles;

namespace {

// A database grown by many rows and then emptied of most, so compacting it shrinks it.
class DatabaseRepairTest : public ::testing::Test {
protected:
    void SetUp() override { Make(QStringLiteral("main")); }
    // A fresh database in a folder of its own.
    void Make(const QString& folder)
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkpath(folder));
        Path = QDir(Dir.path()).filePath(folder + QStringLiteral("/QuarvelinDetect.db"));
        ASSERT_TRUE(WriteAssetDatabase(Path, Journal::WriteAheadLog));
        ASSERT_TRUE(WriteDatabase(Path,
                                  "CREATE TABLE filler (body BLOB);"
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                  "INSERT INTO filler SELECT randomblob(4000) FROM n;"
                                  "DELETE FROM filler WHERE rowid > 10;",
                                  Journal::WriteAheadLog));
    }
    // The database opens and still holds its vendor row.
    bool Usable() const
    {
        const AssetDatabase::CheckResult check = AssetDatabase::Check(Path);
        if (check.Result.Outcome != AssetDatabase::Finding::Accepted)
            return false;
        sqlite3_stmt* st = nullptr;
        bool found = sqlite3_prepare_v2(check.Db.get(), "SELECT mac_MACAddressBrand FROM tbl_MACAddresses", -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    }

    QTemporaryDir Dir;
    QString Path;
};

} // namespace

TEST_F(DatabaseRepairTest, CompactsInPlaceAndReportsBothSizes)
{
    const qint64 before = QFileInfo(Path).size();
    const DatabaseRepair::Outcome outcome = DatabaseRepair::Compact(Path);
    ASSERT_TRUE(outcome.Succeeded) << outcome.Error.toStdString();
    EXPECT_EQ(outcome.OldSize, before);
    EXPECT_EQ(outcome.NewSize, QFileInfo(Path).size());
    EXPECT_LT(outcome.NewSize, outcome.OldSize);
    EXPECT_TRUE(Usable());
    EXPECT_FALSE(QFileInfo::exists(DatabaseRepair::CopyPath(Path)));
    EXPECT_FALSE(QFileInfo::exists(DatabaseRepair::BackupPath(Path))) << "the backup goes once the new file opens";
    const QString report = DatabaseRepair::Report(outcome);
    EXPECT_TRUE(report.startsWith(u"Repair/compact successful!")) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Old size: ") + QLocale().toString(outcome.OldSize) + QStringLiteral(" bytes")));
    EXPECT_TRUE(report.contains(QStringLiteral("New size: ") + QLocale().toString(outcome.NewSize) + QStringLiteral(" bytes")));
}

// Whatever stops the copy, the database stays where it was, whole and usable.
TEST_F(DatabaseRepairTest, AFailingRepairLeavesTheDatabaseUsable)
{
    struct Case {
        const char* Name;
        // Sets the failure up; what it returns stays open during the repair.
        std::function<AssetDatabase::Connection(const QString& path)> Arrange;
    };
    const Case cases[] = {
        {"a folder where the copy goes",
         [](const QString& path) {
             QDir().mkpath(DatabaseRepair::CopyPath(path));
             return AssetDatabase::Connection();
         }},
        {"another connection still open",
         [](const QString& path) {
             AssetDatabase::CheckResult open = AssetDatabase::Check(path);
             AssetDatabase::PrepareForWork(open.Db.get(), nullptr);
             sqlite3_exec(open.Db.get(), "INSERT INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')", nullptr, nullptr,
                          nullptr);
             return std::move(open.Db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(QString::fromLatin1(c.Name));
        const qint64 before = QFileInfo(Path).size();
        AssetDatabase::Connection held = c.Arrange(Path);
        const DatabaseRepair::Outcome outcome = DatabaseRepair::Compact(Path);
        held.reset();
        EXPECT_FALSE(outcome.Succeeded);
        EXPECT_FALSE(outcome.Error.isEmpty());
        EXPECT_EQ(QFileInfo(Path).size(), before);
        EXPECT_TRUE(Usable());
        EXPECT_TRUE(DatabaseRepair::Report(outcome).startsWith(
            u"There was an error compacting & repairing the database."));
    }
}
