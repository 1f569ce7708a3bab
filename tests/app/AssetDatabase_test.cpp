/*
 * Tests AssetDatabase::Check, PrepareForWork and RoomToWork against what can stand at the database
 * path: nothing, links, empty or foreign files, damaged pages, locks, read-only files or folders,
 * non-files and a full disk. Check returns a CheckResult whose Result holds an Outcome and a
 * Reason, and whose Db is an owning connection that must stay null unless the Outcome is Accepted.
 * Most cases take a Snapshot of the file before the call and compare it afterwards, so a refusal
 * is shown to leave the file exactly as it was. The helpers above the tests build files byte by
 * byte and read a connection's journal mode back.
 */
#include "app/AssetDatabase.h"
#include "support/AssetDatabaseFiles.h"
#include "support/CoreWait.h"
#include "support/HostileFiles.h"
#include "support/WriteBarriers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using AssetDatabase::Finding;
using namespace AssetDatabaseFiles;

namespace {

// True only if the file opened and every byte was written; an empty array writes nothing and so
// leaves an empty file at the path.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Overwrites `count` bytes at `offset` of a file with 0x5A.
bool Scribble(const QString& path, qint64 offset, qint64 count)
{
    // ReadWrite rather than WriteOnly, so the file is not truncated and bytes outside the range
    // keep their values.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(QByteArray(count, 'Z')) == count;
}

QString JournalMode(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return mode;
}

} // namespace

// Each case builds one thing at the path. Check must then refuse it with the expected Finding and
// a non-empty reason, open no connection, leave both the path and the separate valid database
// unchanged, and create no rollback journal.
TEST(AssetDatabase, WhatStandsInPlaceOfTheDatabaseIsRefusedAndLeftAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    const QString other = dir.filePath(u"other.db"_qs);
    ASSERT_TRUE(WriteAssetDatabase(other));
    // The explicit length of 16 keeps the trailing NUL, so this is the complete SQLite file header
    // and not just its text.
    const QByteArray header("SQLite format 3\0", 16);

    struct Case {
        const char* Name;
        std::function<bool()> Make;
        Finding Expected;
    };
    const Case cases[] = {
        {"nothing", [] { return true; }, Finding::Missing},
        {"link to a valid database", [&] { return QFile::link(other, path); }, Finding::SymbolicLink},
        {"empty file", [&] { return WriteBytes(path, {}); }, Finding::Empty},
        {"text", [&] { return WriteBytes(path, "Quarvelin asset list\r\n"); }, Finding::NotSQLite},
        {"part of the header", [&] { return WriteBytes(path, header.first(12)); }, Finding::NotSQLite},
        {"header then noise", [&] { return WriteBytes(path, header + QByteArray(4080, '\xab')); }, Finding::Damaged},
        {"another program's database", [&] { return WriteForeignDatabase(path); }, Finding::NoVendorTable},
        {"another program's database with rows in its log",
         [&] { return WriteForeignDatabaseWithPendingLog(path); }, Finding::NoVendorTable},
        // The schema page is whole; the quick check finds the tables' pages overwritten.
        {"damaged table pages",
         [&] { return WriteAssetDatabase(path) && Scribble(path, 4096, QFile(path).size() - 4096); },
         Finding::Damaged},
    };
    // The 12-byte case is shorter than the header and counts as NotSQLite; the header followed by
    // 4080 noise bytes, 4096 bytes in all, passes the header test and is reported Damaged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears whatever the previous case left, including a link, so each Make starts from an
        // empty path.
        RemoveDatabase(path);
        ASSERT_TRUE(c.Make());
        const Snapshot before = TakeSnapshot(path);
        const Snapshot otherBefore = TakeSnapshot(other);

        AssetDatabase::CheckResult checked = AssetDatabase::Check(path);
        EXPECT_EQ(checked.Result.Outcome, c.Expected) << checked.Result.Reason.toStdString();
        EXPECT_FALSE(checked.Result.Reason.isEmpty());
        EXPECT_EQ(checked.Db, nullptr);
        // If a connection had been returned, resetting it closes the file before the snapshots are
        // compared.
        checked.Db.reset();
        EXPECT_TRUE(TakeSnapshot(path) == before);
        EXPECT_TRUE(TakeSnapshot(other) == otherBefore);
        // The journal file SQLite would create on a write; its absence shows that Check wrote
        // nothing.
        EXPECT_FALSE(QFile::exists(path + u"-journal"_qs));
    }
}

// Links, devices, pipes and folders: none is opened (a pipe would hold the window up waiting for a
// writer, /dev/zero would be read for ever), each stays as it was.
TEST(AssetDatabase, NonFilesAreRefusedWithoutBeingOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    const QString outside = dir.filePath(u"outside"_qs);
    for (const HostileFiles::Kind kind : HostileFiles::AllKinds) {
        SCOPED_TRACE(HostileFiles::NameOf(kind));
        // Make returns a reason when this platform or user cannot create that kind; such a kind is
        // skipped with a printed note rather than failed.
        if (const QString skip = HostileFiles::Make(kind, path, outside); !skip.isEmpty()) {
            std::printf("skipping %s: %s\n", HostileFiles::NameOf(kind), qPrintable(skip));
            continue;
        }
        // A sparse file is still a regular file, so it reaches the header test and is refused as
        // NotSQLite. The three link kinds are reported as links whatever they point to, and every
        // other kind as NotAFile.
        const Finding expected = kind == HostileFiles::Kind::SparseFile ? Finding::NotSQLite
            : kind == HostileFiles::Kind::LinkToFile || kind == HostileFiles::Kind::DanglingLink
                || kind == HostileFiles::Kind::LinkToDevZero
            ? Finding::SymbolicLink
            : Finding::NotAFile;
        const AssetDatabase::CheckResult checked = AssetDatabase::Check(path);
        EXPECT_EQ(checked.Result.Outcome, expected) << checked.Result.Reason.toStdString();
        EXPECT_EQ(checked.Db, nullptr);
        // An empty string means neither the path nor the outside target was altered.
        EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString());
        HostileFiles::Remove(path);
    }
}

TEST(AssetDatabase, AValidDatabaseOpensAndGoesToWorkInWriteAheadLogMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    // A file starting in either journal mode must come out in write-ahead log mode after
    // PrepareForWork.
    for (Journal journal : {Journal::Rollback, Journal::WriteAheadLog}) {
        SCOPED_TRACE(int(journal));
        RemoveDatabase(path);
        ASSERT_TRUE(WriteAssetDatabase(path, journal));
        AssetDatabase::CheckResult checked = AssetDatabase::Check(path);
        ASSERT_EQ(checked.Result.Outcome, Finding::Accepted) << checked.Result.Reason.toStdString();
        ASSERT_NE(checked.Db, nullptr);
        QString error;
        EXPECT_TRUE(AssetDatabase::PrepareForWork(checked.Db.get(), &error)) << error.toStdString();
        EXPECT_EQ(JournalMode(checked.Db.get()), u"wal");
        // A successful insert shows that the prepared connection can write to the vendor table.
        EXPECT_EQ(sqlite3_exec(checked.Db.get(), "INSERT INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
}

TEST(AssetDatabase, ALockHeldElsewhereIsReportedAfterTheShortWait)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    for (Journal journal : {Journal::Rollback, Journal::WriteAheadLog}) {
        SCOPED_TRACE(int(journal));
        RemoveDatabase(path);
        ASSERT_TRUE(WriteAssetDatabase(path, journal));
        {
            // Lock holds the file from another connection until the end of this block, so Check
            // meets a lock it cannot take.
            Lock lock(path);
            ASSERT_TRUE(lock.Held);
            const Snapshot before = TakeSnapshot(path);
            const OwnTime took; // less the waits for a core that a busy machine adds
            AssetDatabase::CheckResult checked = AssetDatabase::Check(path);
            EXPECT_LT(took.ElapsedMs(), 2000); // the working busy timeout would be 5 s
            EXPECT_EQ(checked.Result.Outcome, Finding::Busy) << checked.Result.Reason.toStdString();
            EXPECT_EQ(checked.Db, nullptr);
            EXPECT_TRUE(TakeSnapshot(path) == before);
        }
        // The lock was all that stood in the way.
        EXPECT_EQ(AssetDatabase::Check(path).Result.Outcome, Finding::Accepted);
    }
}

TEST(AssetDatabase, AWriteProtectedDatabaseIsRefused)
{
    // Root ignores permission bits, so an owner-read-only file would stay writable and the case
    // would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes to any file";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
    ASSERT_TRUE(WriteAssetDatabase(path));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    EXPECT_EQ(AssetDatabase::Check(path).Result.Outcome, Finding::WriteProtected);
}

// As root too: a read-only mount stops root, and SQLite would otherwise find a file in the log mode
// unreadable in a read-only folder. Each is refused as what it is, and left as it was.
TEST(AssetDatabase, AReadOnlyFileOrFolderIsRefusedAsSuch)
{
    const struct Case {
        const char* Name;
        bool Folder;
        Journal Mode;
        Finding Expected;
    } cases[] = {
        {"read-only file", false, Journal::Rollback, Finding::WriteProtected},
        {"read-only file in the log mode", false, Journal::WriteAheadLog, Finding::WriteProtected},
        {"read-only folder", true, Journal::Rollback, Finding::ReadOnlyFolder},
        {"read-only folder, file in the log mode", true, Journal::WriteAheadLog, Finding::ReadOnlyFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QuarvelinDetect.db"_qs);
        ASSERT_TRUE(WriteAssetDatabase(path, c.Mode));
        // The barrier makes either the file or its folder read-only for its lifetime; a non-empty
        // Skip means that could not be arranged here.
        WriteBarriers::ReadOnly barrier(path, c.Folder);
        if (!barrier.Skip.isEmpty()) {
            std::printf("skipping %s: %s\n", c.Name, qPrintable(barrier.Skip));
            continue;
        }
        const Snapshot before = TakeSnapshot(path);
        const AssetDatabase::CheckResult checked = AssetDatabase::Check(path);
        EXPECT_EQ(checked.Result.Outcome, c.Expected) << checked.Result.Reason.toStdString();
        EXPECT_EQ(checked.Db, nullptr);
        EXPECT_TRUE(TakeSnapshot(path) == before);
    }
}

TEST(AssetDatabase, AFullDiskLeavesNoRoomToWork)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(u"home"_qs);
    ASSERT_TRUE(QDir().mkpath(home));
    WriteBarriers::SmallDisk disk(home);
    if (!disk.Skip.isEmpty())
        GTEST_SKIP() << disk.Skip.toStdString();
    const QString path = home + u"/QuarvelinDetect.db"_qs;
    ASSERT_TRUE(WriteAssetDatabase(path));
    // Checked once before Fill, so the later DiskFull is known to come from the filled disk and
    // not from the setup.
    EXPECT_EQ(AssetDatabase::RoomToWork(path).Outcome, Finding::Accepted);
    ASSERT_TRUE(disk.Fill());
    const AssetDatabase::Verdict full = AssetDatabase::RoomToWork(path);
    EXPECT_EQ(full.Outcome, Finding::DiskFull);
    // After Fill the reason gives the free space, which rounds down to zero kilobytes.
    EXPECT_EQ(full.Reason, u"0 KB free"_qs);
}
