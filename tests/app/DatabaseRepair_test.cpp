#include "app/DatabaseRepair.h"
#include "app/AssetDatabase.h"
#include "support/AssetDatabaseFiles.h"
#include "support/UserPowers.h"
#include "support/WriteBarriers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

struct stat StatOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The database the user made private stays private, and one repaired by the program running as
// root stays the user's: the compacted file takes over the original's mode and owner.
TEST_F(DatabaseRepairTest, TheCompactedDatabaseKeepsItsModeAndOwner)
{
    struct Case {
        const char* What;
        mode_t Mode;
        bool OtherOwner; // only root can give a file away
    };
    const Case cases[] = {
        {"private", 0600, false},
        {"group-readable", 0640, false},
        {"private, another user's", 0600, true},
    };
    QStringList skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.OtherOwner && !UserPowers::HasRootOverOtherUsers()) {
            skipped << QString::fromLatin1(c.What);
            continue;
        }
        Make(QString::fromLatin1(c.What));
        ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), c.Mode), 0);
        const uid_t owner = c.OtherOwner ? 4242 : ::geteuid();
        const gid_t group = c.OtherOwner ? 4343 : ::getegid();
        ASSERT_EQ(::chown(QFile::encodeName(Path).constData(), owner, group), 0);
        const mode_t saved = ::umask(022);
        const DatabaseRepair::Outcome outcome = DatabaseRepair::Compact(Path);
        ::umask(saved);
        ASSERT_TRUE(outcome.Succeeded) << outcome.Error.toStdString();
        const struct stat after = StatOf(Path);
        EXPECT_EQ(after.st_mode & 07777, c.Mode);
        EXPECT_EQ(after.st_uid, owner);
        EXPECT_EQ(after.st_gid, group);
        EXPECT_TRUE(Usable());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "the other rows passed; not run: \"" << skipped.join(QStringLiteral("\", \"")).toStdString()
                     << "\": " << UserPowers::WhyNotRoot().toStdString();
}

// Whatever an attempt ends with, nothing of the compact copy stays beside the database: neither the
// copy nor a journal, log or shared-memory file of it. A journal left by an earlier attempt would
// otherwise be rolled back into the next copy.
TEST_F(DatabaseRepairTest, NoFileOfTheCompactCopyOutlivesTheRepair)
{
    struct Case {
        const char* What;
        bool FullDisk;
        bool Succeeds;
    };
    const Case cases[] = {
        {"an earlier attempt's copy, journal, log and shared memory", false, true},
        {"a disk that fills while the copy is written", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = Dir.filePath(QString::fromLatin1(c.What));
        ASSERT_TRUE(QDir().mkpath(folder));
        std::optional<WriteBarriers::SmallDisk> disk;
        if (c.FullDisk) {
            disk.emplace(folder, 8 * 1024 * 1024);
            if (!disk->Skip.isEmpty()) {
                std::printf("skipping \"%s\": %s\n", c.What, qPrintable(disk->Skip));
                continue;
            }
        }
        Make(QString::fromLatin1(c.What));
        const QString copy = DatabaseRepair::CopyPath(Path);
        if (c.FullDisk) {
            ASSERT_TRUE(disk->Fill(16 * 1024));
        } else {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                QFile left(copy + QLatin1String(suffix));
                ASSERT_TRUE(left.open(QIODevice::WriteOnly));
                left.write(QByteArray(2048, 'j'));
            }
        }
        const qint64 before = QFileInfo(Path).size();
        const DatabaseRepair::Outcome outcome = DatabaseRepair::Compact(Path);
        EXPECT_EQ(outcome.Succeeded, c.Succeeds) << outcome.Error.toStdString();
        const QStringList left = Entries(folder).filter(QFileInfo(copy).fileName());
        EXPECT_EQ(left, QStringList()) << outcome.Error.toStdString();
        if (!c.Succeeds) {
            EXPECT_EQ(QFileInfo(Path).size(), before);
        }
        // Opening the database needs room for its log.
        QFile::remove(QDir(folder).filePath(QStringLiteral("filler")));
        EXPECT_TRUE(Usable());
    }
}

namespace {

// Stands in as SQLite's default file system and notes the mode of every file it opens, as it is
// the moment SQLite holds it and before a byte goes in.
class OpenedModes {
public:
    OpenedModes()
    {
        Real = sqlite3_vfs_find(nullptr);
        Watch = *Real;
        Watch.zName = "opened-modes";
        Watch.pNext = nullptr;
        Watch.xOpen = &Open;
        sqlite3_vfs_register(&Watch, 1);
    }
    ~OpenedModes()
    {
        sqlite3_vfs_unregister(&Watch);
        sqlite3_vfs_register(Real, 1);
        Seen.clear();
    }
    OpenedModes(const OpenedModes&) = delete;
    OpenedModes& operator=(const OpenedModes&) = delete;

    static inline QList<QPair<QString, mode_t>> Seen;

private:
    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        const int opened = Real->xOpen(Real, name, file, flags, outFlags);
        if (struct stat info {}; opened == SQLITE_OK && name && ::stat(name, &info) == 0)
            Seen.append({QFile::decodeName(name), info.st_mode & 07777});
        return opened;
    }

    static inline sqlite3_vfs* Real = nullptr;
    sqlite3_vfs Watch {};
};

} // namespace

// While the database's rows go into the compact copy, nobody but the program's user can open it,
// whatever the umask and whatever mode the database has.
TEST_F(DatabaseRepairTest, TheCompactCopyIsPrivateWhileItIsWritten)
{
    ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), 0644), 0);
    const QString copy = DatabaseRepair::CopyPath(Path);
    DatabaseRepair::Outcome outcome;
    QList<QPair<QString, mode_t>> copies;
    {
        OpenedModes watch;
        const mode_t saved = ::umask(022);
        outcome = DatabaseRepair::Compact(Path);
        ::umask(saved);
        for (const auto& [name, mode] : OpenedModes::Seen) {
            if (name.startsWith(copy))
                copies.append({name, mode});
        }
    }
    ASSERT_TRUE(outcome.Succeeded) << outcome.Error.toStdString();
    ASSERT_FALSE(copies.isEmpty()) << "the copy was never opened by SQLite";
    for (const auto& [name, mode] : copies)
        EXPECT_EQ(mode, 0600u) << name.toStdString();
    EXPECT_EQ(StatOf(Path).st_mode & 07777, 0644u) << "the repaired database keeps its mode";
}
