// Reading an inventory database: the consistent copy, never a write to the user's file, and the
// reader over fixture databases (NULLs, company names, failures, hostile schemas).

#include "export/InventoryDatabase.h"

#include "support/InventoryFixture.h"
#include "support/WriteBarriers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using InventoryFixture::T;
using InventoryDatabase::Failure;

// Checks the two steps of reading an inventory database. Backup copies the user's file into a
// private folder and reports its size. Read then opens only that copy and returns the company's
// file name, the devices, or a Failure naming the step that stopped. Each test builds its source
// with InventoryFixture::Make in a temporary folder, and most go through BackupAndRead, so the
// reader only ever sees the copy. SHA-256 digests and modification times taken before and compared
// after show the source is left as it was, write-ahead log and folder included.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which never equals the 32-byte SHA-256 of
    // a file that opened, so a source that vanished fails the comparison.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

class InventoryDatabaseTest : public ::testing::Test {
protected:
    // The fixture database lies directly in the temporary folder, beside the private copy folder
    // rather than in it.
    QString Source() const { return dir.filePath(QStringLiteral("spiceworks_prod.db")); }
    QString CopyFolder()
    {
        // Each call makes the folder if needed and sets it to 0700 so only its owner can enter it;
        // a second backup in the same test reuses the same folder.
        const QString folder = dir.filePath(QStringLiteral("private"));
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        return folder;
    }
    InventoryDatabase::ReadResult BackupAndRead()
    {
        // The helper uses EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used
        // in a function that returns a value.
        const InventoryDatabase::BackupResult backup = InventoryDatabase::Backup(Source(), CopyFolder());
        // On a failed backup Read still runs on whatever CopyPath holds, and the caller's check of
        // Failed then reports the problem.
        EXPECT_TRUE(backup.Ok) << backup.Error.toStdString();
        return InventoryDatabase::Read(backup.CopyPath);
    }
    QTemporaryDir dir;
};

TEST_F(InventoryDatabaseTest, CopiesAndReadsEveryColumnWithoutTouchingTheSource)
{
    // The first device fills all ten columns, and the second gives only the name and the id and
    // leaves eight as NULL.
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme Widgets, Inc.")},
                                       {{T("pc-1"), T("10.0.0.1"), T("00:11:22:33:44:55"), T("t"), T("Desktop"),
                                         T("Windows 7"), T("Dell"), T("SN1"), T("desk"), T("1")},
                                        {T("pc-2"), T("10.0.0.2"), std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, T("2")}}));
    // The digest and time are taken before the backup so the end of the test can show the source's
    // bytes and modification time did not change.
    const QByteArray before = Digest(Source());
    const qint64 mtime = QFileInfo(Source()).lastModified().toMSecsSinceEpoch();

    const InventoryDatabase::BackupResult backup = InventoryDatabase::Backup(Source(), CopyFolder());
    ASSERT_TRUE(backup.Ok) << backup.Error.toStdString();
    // SourceBytes is the size of the user's file, not of the copy.
    EXPECT_EQ(backup.SourceBytes, QFileInfo(Source()).size());
    // The copy keeps the source's file name and lies inside the private folder.
    EXPECT_EQ(QFileInfo(backup.CopyPath).fileName(), QStringLiteral("spiceworks_prod.db"));
    EXPECT_TRUE(backup.CopyPath.startsWith(dir.filePath(QStringLiteral("private"))));

    const InventoryDatabase::ReadResult read = InventoryDatabase::Read(backup.CopyPath);
    ASSERT_EQ(read.Failed, Failure::None) << read.ErrorText.toStdString();
    // The spaces, the comma and the period of "Acme Widgets, Inc." are dropped, giving
    // "AcmeWidgetsInc".
    EXPECT_EQ(read.CompanyFileName, QStringLiteral("AcmeWidgetsInc"));
    ASSERT_EQ(read.Devices.size(), 2);
    const InventoryDevice& a = read.Devices[0];
    // The member order here matches the column order given to Make, so each of the ten values must
    // land in its own member.
    EXPECT_EQ((QStringList{a.Name, a.IpAddress, a.MacAddress, a.Type, a.DeviceType, a.OperatingSystem, a.Manufacturer,
                           a.SerialNumber, a.Description, a.Id}),
              (QStringList{"pc-1", "10.0.0.1", "00:11:22:33:44:55", "t", "Desktop", "Windows 7", "Dell", "SN1", "desk", "1"}));
    // NULL columns come back as empty strings rather than failing the read.
    EXPECT_TRUE(read.Devices[1].Description.isEmpty());
    EXPECT_TRUE(read.Devices[1].MacAddress.isEmpty());

    EXPECT_EQ(Digest(Source()), before);
    EXPECT_EQ(QFileInfo(Source()).lastModified().toMSecsSinceEpoch(), mtime);
}

TEST_F(InventoryDatabaseTest, CopyHoldsWhatOnlyTheWriteAheadLogHasYet)
{
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("first")}));
    // A writer that keeps its connection open: the second device is only in the log.
    sqlite3* writer = nullptr;
    // This second connection to the source itself lets the insert below bypass the fixture and
    // stay in the log.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(Source()).constData(), &writer), SQLITE_OK);
    // Turning automatic checkpoints off keeps the insert out of the main file, so the -wal file
    // holds the only copy of 'second'.
    ASSERT_TRUE(InventoryFixture::Exec(writer, QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                                              "INSERT INTO devices(name) VALUES('second');")));
    ASSERT_TRUE(QFileInfo::exists(Source() + QStringLiteral("-wal")));

    // The writer is closed only after the backup. SQLite checkpoints the log into the main file
    // when the last connection closes, which would hide whether the backup took the log's rows.
    const InventoryDatabase::ReadResult read = BackupAndRead();
    sqlite3_close(writer);
    ASSERT_EQ(read.Failed, Failure::None) << read.ErrorText.toStdString();
    ASSERT_EQ(read.Devices.size(), 2);
    // The log's row comes after the row already in the main file.
    EXPECT_EQ(read.Devices[1].Name, QStringLiteral("second"));
}

TEST_F(InventoryDatabaseTest, SecondBackupReplacesTheFirstCopy)
{
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("one")}));
    ASSERT_EQ(BackupAndRead().Devices.size(), 1);
    // Make rewrites the source with two devices. A count of 2 from the same private folder shows
    // the earlier copy was replaced, not read again.
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("one"), InventoryFixture::Named("two")}));
    EXPECT_EQ(BackupAndRead().Devices.size(), 2);
}

TEST_F(InventoryDatabaseTest, CompanyNamesWithoutLettersGiveTheDefaultFileName)
{
    // There are three companies without letters: only punctuation, a NULL name, and no value at
    // all. Each must fall back to "DefaultFilename".
    const std::vector<std::vector<InventoryFixture::Cell>> companies{{T("?!, ...")}, {std::nullopt}, {}};
    for (const auto& company : companies) {
        // Make rebuilds the source on each pass, so the cases do not see one another's data.
        ASSERT_TRUE(InventoryFixture::Make(Source(), company, {InventoryFixture::Named("pc")}));
        const InventoryDatabase::ReadResult read = BackupAndRead();
        EXPECT_EQ(read.Failed, Failure::None);
        EXPECT_EQ(read.CompanyFileName, QStringLiteral("DefaultFilename"));
    }
}

TEST_F(InventoryDatabaseTest, FailuresNameTheirStep)
{
    struct Case {
        const char* Sql; // run on a fixture with one device
        Failure Expected;
    } cases[] = {
        {"DROP TABLE company", Failure::Company},
        {"DROP TABLE devices", Failure::Devices},
        {"DELETE FROM devices", Failure::NoDevices},
        // A view or a trigger named like the tables runs nothing.
        {"DROP TABLE devices; CREATE VIEW devices AS SELECT 'x' AS name", Failure::Devices},
        {"DROP TABLE company; CREATE VIEW company AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) "
         "SELECT n AS name FROM r",
         Failure::Company},
    };
    // Each case rebuilds the source with its SQL and expects both the named Failure and some error
    // text. The recursive view, endless if it were read, must still end as a Company failure.
    for (const Case& c : cases) {
        ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("pc")}, QString::fromLatin1(c.Sql))) << c.Sql;
        const InventoryDatabase::ReadResult read = BackupAndRead();
        EXPECT_EQ(read.Failed, c.Expected) << c.Sql;
        EXPECT_FALSE(read.ErrorText.isEmpty()) << c.Sql;
    }
    // NoDevices carries the same "Grid error: " prefix that an export run's message starts with
    // when the inventory holds no devices.
    EXPECT_EQ(InventoryDatabase::FailurePrefix(Failure::NoDevices), QStringLiteral("Grid error: "));
}

TEST_F(InventoryDatabaseTest, NotADatabaseFailsTheBackup)
{
    QFile file(Source());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of one letter carry no SQLite file header, so the backup must fail.
    file.write(QByteArray(4096, 'z'));
    file.close();
    EXPECT_FALSE(InventoryDatabase::Backup(Source(), CopyFolder()).Ok);
    // A path that does not exist fails the backup too.
    EXPECT_FALSE(InventoryDatabase::Backup(dir.filePath(QStringLiteral("missing.db")), CopyFolder()).Ok);
    // Read on the same file reports the company step.
    EXPECT_EQ(InventoryDatabase::Read(Source()).Failed, Failure::Company);
}

TEST_F(InventoryDatabaseTest, AnEmptyFileIsNotBackedUp)
{
    QFile file(Source());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Opening for writing and closing at once leaves a zero-byte file.
    file.close();
    const InventoryDatabase::BackupResult backup = InventoryDatabase::Backup(Source(), CopyFolder());
    EXPECT_FALSE(backup.Ok);
    // The size is still measured and reported as 0 although the backup refuses the file.
    EXPECT_EQ(backup.SourceBytes, 0);
    EXPECT_TRUE(backup.Error.contains(QStringLiteral("empty"))) << backup.Error.toStdString();
}

TEST_F(InventoryDatabaseTest, ReadsOnlyTheColumnsTheExportUses)
{
    // Over the limit of one value, in columns the export never reads.
    const int large = InventoryDatabase::MaxValueBytes + 100 * 1024;
    // large is MaxValueBytes plus 100 KiB, so reading any of those columns would exceed the limit
    // that HugeValueEndsInAnError shows to fail.
    struct Case {
        const char* What;
        QString Sql; // run on a fixture with one device "pc" and the company "Acme"
        QStringList Device; // name, ip_address, mac_address, description as read
    } cases[] = {
        {"a large value beside the columns read",
         QStringLiteral("ALTER TABLE devices ADD COLUMN photo BLOB; UPDATE devices SET photo = zeroblob(%1);"
                        "ALTER TABLE company ADD COLUMN logo BLOB; UPDATE company SET logo = zeroblob(%1);")
             .arg(large),
         {"pc", "", "", ""}},
        {"a devices table without some of the columns",
         QStringLiteral("DROP TABLE devices; CREATE TABLE devices(notes BLOB, MAC_ADDRESS TEXT, Name TEXT);"
                        "INSERT INTO devices VALUES(zeroblob(%1), '00:11:22:33:44:55', 'nas');")
             .arg(large),
         {"nas", "", "00:11:22:33:44:55", ""}},
    };
    // The second case spells MAC_ADDRESS and Name in other cases and leaves out ip_address and
    // description. Reading the MAC and name and giving the missing columns as empty shows columns
    // are taken by name, and SQLite names ignore case.
    for (const Case& c : cases) {
        ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("pc")}, c.Sql)) << c.What;
        const InventoryDatabase::ReadResult read = BackupAndRead();
        ASSERT_EQ(read.Failed, Failure::None) << c.What << ": " << read.ErrorText.toStdString();
        // Both cases keep the fixture's company, and in the first its oversized logo column is
        // skipped.
        EXPECT_EQ(read.CompanyFileName, QStringLiteral("Acme")) << c.What;
        ASSERT_EQ(read.Devices.size(), 1) << c.What;
        const InventoryDevice& d = read.Devices[0];
        EXPECT_EQ((QStringList{d.Name, d.IpAddress, d.MacAddress, d.Description}), c.Device) << c.What;
    }
}

TEST_F(InventoryDatabaseTest, ReadsAWriteAheadLogDatabaseInAFolderTheUserCannotWrite)
{
    // The inventory program left its last device in the log, and no shared-memory file: reading
    // the log needs one, and the folder takes no new file.
    const QString folder = dir.filePath(QStringLiteral("inventory"));
    // The source lives in its own subfolder, so that folder's listing holds only the database's
    // files.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = QDir(folder).filePath(QStringLiteral("spiceworks_prod.db"));
    ASSERT_TRUE(InventoryFixture::Make(source, {T("Acme")}, {InventoryFixture::Named("first")}));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &writer), SQLITE_OK);
    // With no checkpoint on close, closing the writer leaves 'second' in the -wal file instead of
    // moving it into the main file.
    ASSERT_EQ(sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    ASSERT_TRUE(InventoryFixture::Exec(writer, QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                                                              "INSERT INTO devices(name) VALUES('second');")));
    sqlite3_close(writer);
    QFile::remove(source + QStringLiteral("-shm"));
    // A non-empty log shows the second row really is only there.
    ASSERT_GT(QFileInfo(source + QStringLiteral("-wal")).size(), 0);

    // Hidden entries are listed too, so any hidden file added beside the database would show up in
    // the later comparison.
    const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    struct Original {
        QString Path;
        QByteArray Digest;
        qint64 Modified;
    };
    std::vector<Original> originals;
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        // Each existing file is recorded by path, content digest and modification time.
        originals.push_back({path, Digest(path), QFileInfo(path).lastModified().toMSecsSinceEpoch()});
    }

    // The barrier lasts to the end of the test. If it cannot be set up, Skip holds the reason and
    // the test is skipped rather than failed.
    const WriteBarriers::ReadOnly barrier(source, true);
    if (!barrier.Skip.isEmpty())
        GTEST_SKIP() << "no read-only folder: " << barrier.Skip.toStdString();
    // The copy folder lies outside the inventory folder, so the backup still has somewhere to
    // write its copy.
    const InventoryDatabase::BackupResult backup = InventoryDatabase::Backup(source, CopyFolder());
    ASSERT_TRUE(backup.Ok) << backup.Error.toStdString();
    const InventoryDatabase::ReadResult read = InventoryDatabase::Read(backup.CopyPath);
    ASSERT_EQ(read.Failed, Failure::None) << read.ErrorText.toStdString();
    ASSERT_EQ(read.Devices.size(), 2);
    EXPECT_EQ(read.Devices[1].Name, QStringLiteral("second"));

    // The user's files are as they were, and no file was added beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), files);
    for (const Original& o : originals) {
        EXPECT_EQ(Digest(o.Path), o.Digest) << o.Path.toStdString();
        EXPECT_EQ(QFileInfo(o.Path).lastModified().toMSecsSinceEpoch(), o.Modified) << o.Path.toStdString();
    }
}

TEST_F(InventoryDatabaseTest, HugeValueEndsInAnError)
{
    // hex() doubles the length: zeroblob(MaxValueBytes) becomes a text of 2 × MaxValueBytes
    // digits, in a column the export reads.
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("pc")},
                                       QStringLiteral("UPDATE devices SET description = hex(zeroblob(%1))")
                                           .arg(InventoryDatabase::MaxValueBytes)));
    const InventoryDatabase::ReadResult read = BackupAndRead();
    // Unlike the unread columns above, an oversized description stops the devices step.
    EXPECT_EQ(read.Failed, Failure::Devices);
}

TEST_F(InventoryDatabaseTest, WrongTypesReadAsText)
{
    // These are values of the wrong storage class: a blob in mac_address, an integer id and a real
    // ip_address.
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("pc")},
                                       QStringLiteral("UPDATE devices SET mac_address = x'4142', id = 7, "
                                                      "ip_address = 1.5")));
    const InventoryDatabase::ReadResult read = BackupAndRead();
    ASSERT_EQ(read.Failed, Failure::None);
    // The blob's two bytes are taken as text, and the integer and the real come back in their
    // decimal forms.
    EXPECT_EQ(read.Devices[0].MacAddress, QStringLiteral("AB"));
    EXPECT_EQ(read.Devices[0].Id, QStringLiteral("7"));
    EXPECT_EQ(read.Devices[0].IpAddress, QStringLiteral("1.5"));
}

} // namespace
