// The scanner's connection to the asset database: vendor look-ups, device records that merge with
// what is already known, the files it refuses, and workers that write at the same time.

#include "scanner/AssetStore.h"
#include "platform/worker/WorkerObject.h"
#include "scanner/ProbeProtocol.h"
#include "support/CoreWait.h"
#include "support/PollUntil.h"
#include "support/WriteBarriers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <functional>
#include <future>
#include <latch>
#include <string>
#include <thread>

namespace {

// Two vendor rows. The second brand holds double quotes and an SQL-doubled single quote, so the
// stored name is Sample "Labs" O'Neil with one apostrophe, and its country is empty; the vendor
// test expects both exactly as stored.
constexpr char Vendors[] = "INSERT INTO tbl_MACAddresses VALUES ('00-00-0C', 'Example Networks', 'US'), "
                           "('00-1A-2B', 'Sample \"Labs\" O''Neil', '');";

// The test's own connection, for setting up and reading back with plain SQL.
class TestDb {
public:
    // Flags default to read-write without create, so a missing path leaves Opened false instead of
    // making a file; the ten-second busy timeout lets the test's own statements wait out a write
    // lock held by the store.
    explicit TestDb(const QString& path, int flags = SQLITE_OPEN_READWRITE)
    {
        Opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &Db, flags, nullptr) == SQLITE_OK;
        sqlite3_busy_timeout(Db, 10000);
    }
    // sqlite3_open_v2 can hand back a handle even when opening fails, so the handle is closed
    // unconditionally; closing a null handle does nothing.
    ~TestDb() { sqlite3_close(Db); }
    // Copying is refused because two copies would close the same handle twice.
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    // Runs every statement in the text, separated by semicolons, and is true only if all of them
    // succeeded; SQLite's error message is discarded.
    bool Exec(const QByteArray& sql) const
    {
        return sqlite3_exec(Db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of the first row, the texts bound to ?1, ?2, ...
    QString Text(const QByteArray& sql, const QStringList& bound = {}) const
    {
        sqlite3_stmt* statement = nullptr;
        QString value;
        // Binding stops at the first failure. A failed prepare or bind, no row at all, and a NULL
        // first column all yield an empty QString, so callers cannot tell these cases apart.
        bool ready = sqlite3_prepare_v2(Db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
        for (int i = 0; ready && i < bound.size(); ++i) {
            const QByteArray utf8 = bound[i].toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is
            // destroyed at the end of each loop pass, before the statement runs.
            ready = sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        // Only the first row is stepped; any further rows are ignored.
        if (ready && sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Finalizing also runs after a failed prepare, where statement is still null and the call
        // does nothing.
        sqlite3_finalize(statement);
        return value;
    }
    // The column name is spliced into the SQL because identifiers cannot be bound; only the tests'
    // literal column names reach it, while the key is bound as ?1. A missing device gives an empty
    // string.
    QString Asset(const QString& key, const char* column) const
    {
        return Text("SELECT " + QByteArray(column) + " FROM tbl_Assets WHERE ast_UniqueKey = ?1", {key});
    }
    // The last-seen time of one address of one device, or empty when that pair has no row.
    QString AddressSeen(const QString& key, const QString& address) const
    {
        return Text("SELECT aip_LastSeen FROM tbl_AssetIPs WHERE aip_UniqueKey = ?1 AND aip_IPAddress = ?2",
                    {key, address});
    }

    // Set only by the constructor; it does not change when a later statement fails.
    bool Opened = false;

private:
    sqlite3* Db = nullptr;
};

// Reads the schema from the path fixed at build time by QUARVELIN_ASSET_SCHEMA; an unreadable file
// gives empty bytes, which MakeDatabase counts as failure.
QByteArray Schema()
{
    QFile file(QStringLiteral(QUARVELIN_ASSET_SCHEMA));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database as the build leaves it: the schema, a few vendors, the write-ahead log switched on.
bool MakeDatabase(const QString& path)
{
    // The schema is read before the database is opened with create, so the file exists even when
    // the schema turns out to be empty. The && chain stops at the first failing step: WAL is
    // switched on, then the schema is applied, then the vendors are inserted.
    const QByteArray schema = Schema();
    TestDb db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return !schema.isEmpty() && db.Opened && db.Exec("PRAGMA journal_mode=WAL") && db.Exec(schema)
        && db.Exec(Vendors);
}

// Creates or truncates the file and is true only when every byte was written; empty bytes leave an
// empty file.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable or missing file gives empty bytes, the same result as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands at a path and beside it, without following a link.
std::string Snapshot(const QString& path)
{
    QString snapshot;
    // The database plus the write-ahead log, shared-memory and rollback-journal companions SQLite
    // can create beside it, so an open that leaves any of them behind changes the snapshot.
    for (const QString& name : {path, path + u"-wal"_qs, path + u"-shm"_qs, path + u"-journal"_qs}) {
        const QFileInfo info(name);
        QFile file(name);
        // The link test comes first because isDir and open would follow the link to its target.
        // Contents are compared as hex, and a file that cannot be opened counts as missing.
        snapshot += info.isSymLink() ? u"link:"_qs + info.symLinkTarget()
            : info.isDir()           ? u"folder"_qs
            : file.open(QIODevice::ReadOnly) ? u"file:"_qs + QString::fromLatin1(file.readAll().toHex())
                                             : u"missing"_qs;
        snapshot += u'\n';
    }
    return snapshot.toStdString();
}

// Requires a literal trailing Z as well as a valid ISO time. A second of slack on either side lets
// a time stored at whole-second precision still fall between the readings taken around the write.
bool IsRecentUtc(const QString& text, const QDateTime& from, const QDateTime& to)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return text.endsWith(u'Z') && time.isValid() && time >= from.addSecs(-1) && time <= to.addSecs(1);
}

// The MAC is fixed and its prefix is the first vendor's, so every row made here gets the same
// MAC-based key whatever its address. The merge tests depend on this, and tests that want separate
// records replace the key.
AssetStore::AssetRow DeviceRow(const QString& address)
{
    AssetStore::AssetRow row;
    row.IPAddress = address;
    row.MAC = u"00-00-0C-12-34-56"_qs;
    row.UniqueKey = AssetStore::UniqueKeyFor(row.MAC, address);
    row.IPs = {address};
    return row;
}

class AssetStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temporary folder, removed when the fixture is destroyed.
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath(u"QuarvelinDetect.db"_qs);
        ASSERT_TRUE(MakeDatabase(Path));
    }

    QTemporaryDir Dir;
    QString Path;
    // Declared last, so it is destroyed first and its connection is closed before the temporary
    // folder is removed.
    AssetStore Store;
};

} // namespace

TEST_F(AssetStoreTest, VendorOfAMacIsTheRegistrantOfItsFirstThreeBytes)
{
    const struct Case {
        const char* Mac;
        const char* Name;
        const char* Country;
    } cases[] = {
        {"00-00-0C-12-34-56", "Example Networks", "US"},
        {"00-00-0c-ab-cd-ef", "Example Networks", "US"},
        {"00:00:0C:AB:CD:EF", "Example Networks", "US"},
        {"00000cABCDEF", "Example Networks", "US"},
        {"00-1a-2b-00-00-01", "Sample \"Labs\" O'Neil", ""},
        {"11-22-33-44-55-66", "", ""}, // not registered
        {"00-00-0C", "", ""},          // a prefix is not a MAC
        {"00-00-0C-12-34-5G", "", ""},
        {"00-00-0C:12:34:56", "", ""}, // one separator throughout
        {" 00-00-0C-12-34-56", "", ""},
        {"00-00-0C-12-34-56-78", "", ""},
        {"", "", ""},
        {"00-00-0C' OR ''='", "", ""},
    };
    // Upper or lower case and dash, colon or no separators all find the vendor. Mixed separators,
    // surrounding space, a seventh group, a non-hex digit, a bare prefix, an empty text and a text
    // containing quotes give empty brand and country.
    ASSERT_TRUE(Store.Open(Path));
    for (const Case& c : cases) {
        const MACVendor vendor = Store.VendorOf(QString::fromUtf8(c.Mac));
        EXPECT_EQ(vendor.Brand, QString::fromUtf8(c.Name)) << c.Mac;
        EXPECT_EQ(vendor.Country, QString::fromUtf8(c.Country)) << c.Mac;
    }
}

// A MAC that parses becomes MAC: plus its upper-case, dash-separated form, so all three spellings
// of one device meet in one key. The last three cases fall back to IP: plus the address.
TEST(AssetStore, UniqueKeyIsTheHardwareAddressWhenThereIsOne)
{
    const struct Case {
        const char* Mac;
        const char* Key;
    } cases[] = {
        {"00-1A-2B-3C-4D-5E", "MAC:00-1A-2B-3C-4D-5E"},
        // One device, one key, however its address was spelt.
        {"00:1a:2b:3c:4d:5e", "MAC:00-1A-2B-3C-4D-5E"},
        {"001a2b3c4d5e", "MAC:00-1A-2B-3C-4D-5E"},
        {"00-00-00-00-00-00", "IP:198.51.100.7"}, // no address learned
        {"", "IP:198.51.100.7"},
        {"not a mac", "IP:198.51.100.7"},
    };
    // The address is the same in every case, so any difference in the key comes from the MAC
    // alone.
    for (const Case& c : cases)
        EXPECT_EQ(AssetStore::UniqueKeyFor(QString::fromUtf8(c.Mac), u"198.51.100.7"_qs), QString::fromUtf8(c.Key))
            << c.Mac;
}

TEST_F(AssetStoreTest, AWrittenDeviceReadsBackColumnByColumn)
{
    AssetStore::AssetRow row;
    const struct Column {
        const char* Name;
        // A pointer to a QString member of AssetRow, so one table both fills each text field and
        // checks its column.
        QString AssetStore::AssetRow::*Field;
    } texts[] = {
        {"ast_IPAddress", &AssetStore::AssetRow::IPAddress},   {"ast_MAC", &AssetStore::AssetRow::MAC},
        {"ast_MACVendor", &AssetStore::AssetRow::MACVendor},   {"ast_AssetName", &AssetStore::AssetRow::AssetName},
        {"ast_NetBIOSName", &AssetStore::AssetRow::NetBIOSName}, {"ast_GroupName", &AssetStore::AssetRow::GroupName},
        {"ast_FQDN", &AssetStore::AssetRow::FQDN},             {"ast_RevDNS", &AssetStore::AssetRow::RevDNS},
        {"ast_Brand", &AssetStore::AssetRow::Brand},           {"ast_OSAlias", &AssetStore::AssetRow::OSAlias},
        {"ast_LongOS", &AssetStore::AssetRow::LongOS},         {"ast_DeviceType", &AssetStore::AssetRow::DeviceType},
        {"ast_DevSubType", &AssetStore::AssetRow::DevSubType},
        {"ast_DeviceGenType", &AssetStore::AssetRow::DeviceGenType},
        {"ast_VMType", &AssetStore::AssetRow::VMType},         {"ast_OpenPorts", &AssetStore::AssetRow::OpenPorts},
        {"ast_HTTPServ", &AssetStore::AssetRow::HTTPServ},     {"ast_AccessBy", &AssetStore::AssetRow::AccessBy},
        {"ast_SNMPoid", &AssetStore::AssetRow::SNMPoid},
        {"ast_FirstFoundBy", &AssetStore::AssetRow::FirstFoundBy},
        {"ast_FoundBy", &AssetStore::AssetRow::FoundBy},       {"ast_BootDate", &AssetStore::AssetRow::BootDate},
        {"ast_LastScanStat", &AssetStore::AssetRow::LastScanStat},
    };
    // Every text its own value, so a column written from the wrong field shows.
    for (const Column& column : texts)
        row.*column.Field = QStringLiteral("value of %1").arg(QLatin1String(column.Name));
    // The address and key are overwritten after the loop. The check at the end reads row.*Field
    // again, so those two columns are expected to hold these values.
    row.IPAddress = u"198.51.100.7"_qs;
    row.UniqueKey = u"MAC:00-00-0C-12-34-56"_qs;
    // Booleans and the accuracy number are expected back as the integers 1 and 87, read through
    // Text as strings.
    row.IsDomain = true;
    row.DevTypeAcc = 87;
    row.IsWinPC = true;
    // The list names only another address; the probed address must still get its own address row.
    row.IPs = {u"203.0.113.9"_qs};

    ASSERT_TRUE(Store.Open(Path));
    // The clock is read before and after the write, so FirstSeen can be checked against a window
    // that contains the write.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QString error;
    ASSERT_TRUE(Store.Write(row, &error)) << error.toStdString();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    TestDb db(Path);
    for (const Column& column : texts)
        EXPECT_EQ(db.Asset(row.UniqueKey, column.Name), row.*column.Field) << column.Name;
    EXPECT_EQ(db.Asset(row.UniqueKey, "ast_IsDomain"), u"1");
    EXPECT_EQ(db.Asset(row.UniqueKey, "ast_DevTypeAcc"), u"87");
    EXPECT_EQ(db.Asset(row.UniqueKey, "ast_IsWinPC"), u"1");
    const QString firstSeen = db.Asset(row.UniqueKey, "ast_FirstSeen");
    EXPECT_TRUE(IsRecentUtc(firstSeen, before, after)) << firstSeen.toStdString();
    // On a first write, LastSeen equals FirstSeen.
    EXPECT_EQ(db.Asset(row.UniqueKey, "ast_LastSeen"), firstSeen);

    // The probed address is kept beside the others even when the list leaves it out.
    EXPECT_EQ(db.Text("SELECT group_concat(aip_IPAddress, ' ') FROM (SELECT aip_IPAddress FROM tbl_AssetIPs WHERE "
                      "aip_UniqueKey = ?1 ORDER BY aip_IPAddress)",
                      {row.UniqueKey}),
              u"198.51.100.7 203.0.113.9");
    // Each listed address is stamped with the same time as the record's FirstSeen.
    EXPECT_EQ(db.AddressSeen(row.UniqueKey, u"203.0.113.9"_qs), firstSeen);
}

TEST_F(AssetStoreTest, ALaterRecordKeepsFirstSeenAndWhatItDoesNotKnow)
{
    AssetStore::AssetRow first = DeviceRow(u"198.51.100.7"_qs);
    first.AssetName = u"printer-2"_qs;
    first.NetBIOSName = u"PRINTER-2"_qs;
    first.OpenPorts = u"80-HTTP"_qs;
    first.IsWinPC = true;
    first.DevTypeAcc = 90;
    first.IPs = {u"198.51.100.7"_qs, u"203.0.113.9"_qs};
    ASSERT_TRUE(Store.Open(Path));
    ASSERT_TRUE(Store.Write(first));

    // Age the record, and give it a column the scanner does not write.
    TestDb db(Path);
    constexpr char Old[] = "2020-01-01T00:00:00Z";
    // Every address row is aged as well. ast_Serial stands for a column the scanner never writes,
    // and the merge must keep it.
    ASSERT_TRUE(db.Exec("UPDATE tbl_Assets SET ast_FirstSeen = '" + QByteArray(Old) + "', ast_LastSeen = '" + Old
                        + "', ast_Serial = 'SN-1'; UPDATE tbl_AssetIPs SET aip_LastSeen = '" + Old + "'"));

    AssetStore::AssetRow second = DeviceRow(u"198.51.100.8"_qs);
    second.AssetName = u"printer-2b"_qs; // replaced
    second.OpenPorts = QString();        // empty: the known text stays
    second.NetBIOSName = u""_qs;
    second.IsWinPC = false;
    second.DevTypeAcc = 0;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QString error;
    ASSERT_TRUE(Store.Write(second, &error)) << error.toStdString();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QString key = first.UniqueKey;
    ASSERT_EQ(second.UniqueKey, key);
    EXPECT_EQ(db.Asset(key, "ast_FirstSeen"), QLatin1String(Old));
    EXPECT_TRUE(IsRecentUtc(db.Asset(key, "ast_LastSeen"), before, after));
    EXPECT_EQ(db.Asset(key, "ast_IPAddress"), u"198.51.100.8");
    EXPECT_EQ(db.Asset(key, "ast_AssetName"), u"printer-2b");
    EXPECT_EQ(db.Asset(key, "ast_NetBIOSName"), u"PRINTER-2");
    EXPECT_EQ(db.Asset(key, "ast_OpenPorts"), u"80-HTTP");
    EXPECT_EQ(db.Asset(key, "ast_IsWinPC"), u"0");
    EXPECT_EQ(db.Asset(key, "ast_DevTypeAcc"), u"0");
    EXPECT_EQ(db.Asset(key, "ast_Serial"), u"SN-1");
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_Assets"), u"1");

    // Addresses add up; only the ones reported now are seen now.
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_AssetIPs WHERE aip_UniqueKey = ?1", {key}), u"3");
    // Addresses that are not reported again keep their old time.
    EXPECT_EQ(db.AddressSeen(key, u"203.0.113.9"_qs), QLatin1String(Old));
    EXPECT_EQ(db.AddressSeen(key, u"198.51.100.7"_qs), QLatin1String(Old));
    EXPECT_TRUE(IsRecentUtc(db.AddressSeen(key, u"198.51.100.8"_qs), before, after));
}

TEST_F(AssetStoreTest, QuotesAndSqlInTextsAreStoredAsWritten)
{
    AssetStore::AssetRow row = DeviceRow(u"198.51.100.7"_qs);
    // The key itself holds quotes and statements, and it is bound like every other value.
    row.UniqueKey = u"IP:198.51.100.7'); DELETE FROM tbl_Assets; --"_qs;
    row.AssetName = u"O'Brien's \"laptop\""_qs;
    row.HTTPServ = u"x', ast_IsWinPC = 1 --"_qs;
    row.LongOS = u"Robert'); DROP TABLE tbl_AssetIPs;--"_qs;
    // A non-ASCII character checks the UTF-8 round trip.
    row.FQDN = u"caf\u00e9.example.net"_qs;
    ASSERT_TRUE(Store.Open(Path));
    QString error;
    ASSERT_TRUE(Store.Write(row, &error)) << error.toStdString();
    ASSERT_TRUE(Store.Write(row, &error)) << error.toStdString();

    TestDb db(Path);
    for (const auto& [column, text] : {std::pair{"ast_AssetName", row.AssetName}, std::pair{"ast_HTTPServ", row.HTTPServ},
                                       std::pair{"ast_LongOS", row.LongOS}, std::pair{"ast_FQDN", row.FQDN}})
        EXPECT_EQ(db.Asset(row.UniqueKey, column), text) << column;
    // Still 0, so the HTTPServ text was stored as text and set no other column.
    EXPECT_EQ(db.Asset(row.UniqueKey, "ast_IsWinPC"), u"0");
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_AssetIPs WHERE aip_UniqueKey = ?1", {row.UniqueKey}), u"1");
}

TEST_F(AssetStoreTest, AFailingAddressRowUndoesTheWholeRecord)
{
    {
        // Scoped, so the test connection is closed before the store opens.
        TestDb db(Path);
        ASSERT_TRUE(db.Exec("CREATE TRIGGER RefuseAddress BEFORE INSERT ON tbl_AssetIPs "
                            "WHEN NEW.aip_IPAddress = '203.0.113.66' BEGIN SELECT RAISE(ABORT, 'address refused'); END"));
    }
    ASSERT_TRUE(Store.Open(Path));
    AssetStore::AssetRow row = DeviceRow(u"198.51.100.7"_qs);
    row.IPs = {u"198.51.100.7"_qs, u"203.0.113.66"_qs};
    QString error;
    // Write fails and its error carries SQLite's RAISE message.
    EXPECT_FALSE(Store.Write(row, &error));
    EXPECT_TRUE(error.contains(u"address refused")) << error.toStdString();

    TestDb db(Path);
    // Neither the asset row nor the first address survived, so the record and its addresses were
    // written as one transaction.
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_Assets"), u"0");
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_AssetIPs"), u"0");
    // No transaction is left open behind the failure.
    row.IPs = {u"198.51.100.7"_qs};
    EXPECT_TRUE(Store.Write(row, &error)) << error.toStdString();
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_Assets"), u"1");
}

TEST_F(AssetStoreTest, FilesThatAreNoAssetDatabaseAreRefusedAndLeftAsTheyWere)
{
    const struct Case {
        const char* Name;
        std::function<bool(const QString&)> Make;
    } cases[] = {
        {"missing", [](const QString&) { return true; }},
        {"empty", [](const QString& path) { return WriteFile(path, {}); }},
        {"text", [](const QString& path) { return WriteFile(path, "00-00-0C,Example Networks,US\n"); }},
        {"foreign database",
         [](const QString& path) {
             TestDb db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             return db.Opened && db.Exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('not ours')");
         }},
        {"vendor table only",
         [](const QString& path) {
             TestDb db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             return db.Opened && db.Exec("CREATE TABLE tbl_MACAddresses (mac_MACAddress TEXT, mac_MACAddressBrand TEXT, "
                                         "mac_MACAddressCountry TEXT)");
         }},
        {"folder", [](const QString& path) { return QDir().mkdir(path); }},
        {"link to an asset database", [this](const QString& path) { return QFile::link(Path, path); }},
    };
    for (const Case& c : cases) {
        const QString path = Dir.filePath(QStringLiteral("candidate %1.db").arg(QLatin1String(c.Name)));
        ASSERT_TRUE(c.Make(path)) << c.Name;
        // Taken after the case is built and compared after the refused open and write, so Open
        // must not create the file, a journal or any companion, and must not change what is there.
        const std::string before = Snapshot(path);
        AssetStore store;
        QString error;
        EXPECT_FALSE(store.Open(path, &error)) << c.Name;
        EXPECT_FALSE(store.IsOpen()) << c.Name;
        EXPECT_FALSE(error.isEmpty()) << c.Name;
        // A store whose open failed also refuses writes.
        EXPECT_FALSE(store.Write(DeviceRow(u"198.51.100.7"_qs))) << c.Name;
        EXPECT_EQ(Snapshot(path), before) << c.Name;
    }
}

TEST_F(AssetStoreTest, AWriteProtectedDatabaseServesLookUpsButRefusesWrites)
{
    // Root ignores permission bits, so the read-only file would not stop its writes.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes to any file";
    // A file in the rollback journal cannot be switched to the log without writing to it.
    for (const char* journal : {"WAL", "DELETE"}) {
        const QString path = Dir.filePath(QStringLiteral("protected-%1.db").arg(QLatin1String(journal)));
        ASSERT_TRUE(MakeDatabase(path));
        // The TestDb temporary is destroyed at the end of this statement, closing its connection
        // before the permissions change.
        ASSERT_TRUE(TestDb(path).Exec("PRAGMA journal_mode=" + QByteArray(journal))) << journal;
        // Owner read only, with no write bit for anyone.
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
        // Reading a database in the write-ahead log leaves its shared-memory and log files beside
        // it; the database itself stays as it was.
        const QByteArray before = FileBytes(path);
        AssetStore store;
        QString error;
        // Opening still succeeds in both journal modes.
        ASSERT_TRUE(store.Open(path, &error)) << journal << ": " << error.toStdString();
        EXPECT_EQ(store.VendorOf(u"00-00-0C-12-34-56"_qs).Brand, u"Example Networks") << journal;
        EXPECT_FALSE(store.Write(DeviceRow(u"198.51.100.7"_qs), &error)) << journal;
        // The error carries SQLite's wording, which contains readonly.
        EXPECT_TRUE(error.contains(u"readonly")) << journal << ": " << error.toStdString();
        // Closed before comparing, so the bytes are read after the store has let go of the file.
        store.Close();
        EXPECT_TRUE(FileBytes(path) == before) << journal;
    }
}

TEST_F(AssetStoreTest, AnotherPathOpensAnotherFileAndCloseEndsEverything)
{
    const QString other = Dir.filePath(u"Other.db"_qs);
    ASSERT_TRUE(MakeDatabase(other));
    ASSERT_TRUE(Store.Open(Path));
    ASSERT_TRUE(Store.Write(DeviceRow(u"198.51.100.7"_qs)));
    ASSERT_TRUE(Store.Open(other));
    ASSERT_TRUE(Store.Write(DeviceRow(u"198.51.100.8"_qs)));
    EXPECT_EQ(TestDb(Path).Text("SELECT group_concat(ast_IPAddress) FROM tbl_Assets"), u"198.51.100.7");
    EXPECT_EQ(TestDb(other).Text("SELECT group_concat(ast_IPAddress) FROM tbl_Assets"), u"198.51.100.8");

    // The same path keeps the open connection: the file is not looked at again for every probe.
    ASSERT_TRUE(QFile::rename(other, Dir.filePath(u"Moved.db"_qs)));
    EXPECT_TRUE(Store.Open(other));

    // After Close, look-ups give empty vendors and writes fail with an error, without reopening
    // anything.
    Store.Close();
    EXPECT_FALSE(Store.IsOpen());
    EXPECT_EQ(Store.VendorOf(u"00-00-0C-12-34-56"_qs).Brand, QString());
    QString error;
    EXPECT_FALSE(Store.Write(DeviceRow(u"198.51.100.9"_qs), &error));
    EXPECT_FALSE(error.isEmpty());
    // The moved file is now missing, and a missing path is refused, as in the refused-files test.
    EXPECT_FALSE(Store.Open(other));
}

TEST_F(AssetStoreTest, AWriteWaitsForAnotherWriterUpToTheBusyTimeout)
{
    // A lock released well within the busy timeout, and one held until the write has given up,
    // which it does only once the busy timeout is out.
    const struct Case {
        const char* Name;
        bool Stored;
        const char* Address;
    } cases[] = {
        {"lock released in time", true, "198.51.100.7"},
        {"lock held past the timeout", false, "198.51.100.8"},
    };
    ASSERT_TRUE(Store.Open(Path));
    // The id of the test's thread, which the holder polls to learn when the write sleeps waiting
    // for the lock.
    const pid_t writer = CoreWait::ThisThread();
    for (const Case& c : cases) {
        // The main thread blocks on this until the holder has tried BEGIN IMMEDIATE, so the write
        // never starts before the lock is held.
        std::promise<bool> locked;
        // Set once Write has returned; this ends the holder's wait in the held case.
        std::atomic<bool> written = false;
        // A plain bool written by the holder and read only after join, which orders the two
        // accesses.
        bool waitSeen = false;
        std::thread holder([&] {
            TestDb db(Path);
            locked.set_value(db.Exec("BEGIN IMMEDIATE"));
            // Released as soon as the write pauses for it, or once the write has given up.
            waitSeen = c.Stored ? PollUntil([&] { return CoreWait::Sleeping(writer); })
                                : PollUntil([&] { return written.load(); });
            // Rolling back releases the write lock.
            db.Exec("ROLLBACK");
        });
        // Without the lock the case proves nothing, so it is reported and skipped after the holder
        // ends.
        if (!locked.get_future().get()) {
            holder.join();
            ADD_FAILURE() << c.Name << ": the other writer got no lock";
            continue;
        }
        AssetStore::AssetRow row = DeviceRow(QString::fromLatin1(c.Address));
        row.UniqueKey = AssetStore::UniqueKeyFor(QString(), row.IPAddress);
        QString error;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(Store.Write(row, &error), c.Stored) << c.Name;
        const auto waited = std::chrono::steady_clock::now() - began;
        // Set only after the elapsed time has been taken, so the holder's release cannot shorten
        // what is measured.
        written = true;
        EXPECT_EQ(error.isEmpty(), c.Stored) << c.Name << ": " << error.toStdString();
        if (!c.Stored) {
            // A refused write must have waited at least the whole busy timeout before giving up.
            EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), AssetStore::BusyTimeoutMs)
                << c.Name << ": gave up before the busy timeout was out";
        }
        holder.join();
        // In the released case this says the write slept while waiting for the lock; in the held
        // case it says Write returned while the holder was still polling.
        EXPECT_TRUE(waitSeen) << c.Name << ": the write never waited for the lock";
        EXPECT_EQ(TestDb(Path).Asset(row.UniqueKey, "ast_IPAddress") == row.IPAddress, c.Stored) << c.Name;
        // Once the other writer is done, the store writes again.
        EXPECT_TRUE(Store.Write(row, &error)) << c.Name << ": " << error.toStdString();
    }
}

TEST_F(AssetStoreTest, TwoWorkersWriteAtTheSameTime)
{
    constexpr int Workers = 2;
    constexpr int DevicesEach = 100;
    // Both workers open their stores before writing starts. A worker that fails to open counts
    // down without waiting, so the other is not left blocked at the latch.
    std::latch start(Workers);
    std::vector<QStringList> failures(Workers);
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Workers; ++worker) {
        threads.emplace_back([&, worker] {
            AssetStore store;
            QString error;
            if (!store.Open(Path, &error)) {
                failures[std::size_t(worker)].append(error);
                start.count_down();
                return;
            }
            start.arrive_and_wait();
            for (int device = 0; device < DevicesEach; ++device) {
                // No MAC, so each key comes from the address 10.worker.0.device and every one of
                // the 200 rows is distinct.
                AssetStore::AssetRow row;
                row.IPAddress = QStringLiteral("10.%1.0.%2").arg(worker).arg(device);
                row.IPs = {row.IPAddress};
                // Vendor look-ups are interleaved with writes on the same connection.
                row.MACVendor = store.VendorOf(u"00-00-0C-00-00-01"_qs).Brand;
                if (!store.Write(row, &error))
                    failures[std::size_t(worker)].append(error);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QStringList& failed : failures)
        EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
    TestDb db(Path);
    // All 200 rows carry the vendor name and each has exactly one address row, so no write and no
    // look-up was lost to the other worker.
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_Assets WHERE ast_MACVendor = 'Example Networks'"),
              QString::number(Workers * DevicesEach));
    EXPECT_EQ(db.Text("SELECT count(*) FROM tbl_AssetIPs"), QString::number(Workers * DevicesEach));
}

// Holds the write lock of the database from another connection, as another program would, from
// construction until Release() or destruction.
class WriterLock {
public:
    // Held is true only when BEGIN IMMEDIATE succeeded; the TestDb busy timeout means this
    // constructor can wait up to ten seconds for another writer.
    explicit WriterLock(const QString& path) : Db(path) { Held = Db.Exec("BEGIN IMMEDIATE"); }
    ~WriterLock() { Release(); }
    // Safe to call twice, since a second call finds Held false and does nothing.
    void Release()
    {
        if (Held)
            Db.Exec("ROLLBACK");
        Held = false;
    }
    bool Held = false;

private:
    TestDb Db;
};

TEST_F(AssetStoreTest, AKeptRecordWaitsOutALockHeldPastTheBusyTimeout)
{
    // A lock released well within the busy timeout; and one held until the wait for it has been
    // told, and a busy timeout and more after that, so the record outlasts a second busy timeout.
    const struct Case {
        const char* Name;
        int LockReports;
    } cases[] = {
        {"lock released within the busy timeout", 0},
        {"lock held past the busy timeout", 1},
    };
    int device = 20;
    const pid_t keeper = CoreWait::ThisThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::promise<bool> locked;
        std::atomic<bool> heard = false;
        // Starts true because only the released case polls for the wait.
        bool waitSeen = true;
        std::thread holder([&] {
            WriterLock lock(Path);
            locked.set_value(lock.Held);
            if (c.LockReports == 0) {
                // Released as soon as the record pauses for it.
                waitSeen = PollUntil([&] { return CoreWait::Sleeping(keeper); });
                return;
            }
            // The held case waits until Keep has reported the lock, then holds it a busy timeout
            // and half a second longer. Keep's tries after the report must therefore outlast a
            // second busy timeout, and the lock goes when the thread ends.
            PollUntil([&] { return heard.load(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(AssetStore::BusyTimeoutMs + 500));
        });
        if (!locked.get_future().get()) {
            holder.join();
            ADD_FAILURE() << "the other writer got no lock";
            continue;
        }
        const AssetStore::AssetRow row = DeviceRow(QStringLiteral("198.51.100.%1").arg(device++));
        QStringList told;
        QString error;
        const auto began = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration toldAfter{};
        // Records when the latest report came and what it said, and lets the holder know a report
        // was made.
        const auto tell = [&](const QString& reason) {
            toldAfter = std::chrono::steady_clock::now() - began;
            told << reason;
            heard = true;
        };
        // Keep stores the record in both cases: a lock held past the busy timeout is reported and
        // waited out, not given up.
        EXPECT_TRUE(Store.Keep(Path, row, tell, &error)) << error.toStdString();
        holder.join();
        EXPECT_TRUE(waitSeen) << "the record never waited for the lock";
        EXPECT_EQ(Store.LastTrouble(), DatabaseTrouble::Kind::None);
        EXPECT_EQ(TestDb(Path).Asset(row.UniqueKey, "ast_IPAddress"), row.IPAddress);
        // Exactly one report in the held case, although the wait spans more than two busy
        // timeouts.
        ASSERT_EQ(told.size(), c.LockReports);
        if (!told.isEmpty()) {
            EXPECT_TRUE(told[0].contains(u"locked")) << told[0].toStdString();
            EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(toldAfter).count(), AssetStore::BusyTimeoutMs)
                << "told before the busy timeout was out";
        }
    }
}

// The end of the program is what ends the wait: the worker's thread must end within shutdown's
// bound, so a record still waiting then is given up at once.
TEST_F(AssetStoreTest, AKeptRecordIsGivenUpOnlyWhenTheProgramEnds)
{
    // Held for the whole test and released only when the test returns, so Keep can finish only by
    // giving up.
    WriterLock lock(Path);
    ASSERT_TRUE(lock.Held);
    const pid_t keeper = CoreWait::ThisThread();
    std::atomic<bool> told = false;
    CoreWait::Mark ending;
    // Waits for the lock report, marks the moment, then announces the end of the program.
    std::thread ender([&] {
        PollUntil([&] { return told.load(); });
        ending = CoreWait::Now({keeper});
        WorkerObject::SetProgramEnding(true);
    });
    QString error;
    const CoreWait::Mark began = CoreWait::Now();
    CoreWait::Mark toldAt;
    const auto tell = [&](const QString&) {
        toldAt = CoreWait::Now();
        told = true;
    };
    const bool stored = Store.Keep(Path, DeviceRow(u"198.51.100.30"_qs), tell, &error);
    const CoreWait::Mark returned = CoreWait::Now();
    ender.join();
    // The ending flag is process-wide, so it is cleared again before later tests run.
    WorkerObject::SetProgramEnding(false);
    EXPECT_FALSE(stored);
    // Giving up because the program ended is classed as a lock trouble, with the error saying why.
    EXPECT_EQ(Store.LastTrouble(), DatabaseTrouble::Kind::Locked);
    EXPECT_TRUE(error.contains(u"the program ended")) << error.toStdString();
    // One busy timeout until the lock was told; from the end of the program a pause at most and one
    // more try, never another busy timeout. Timed less the keeper's waits for a core, which a busy
    // machine adds.
    EXPECT_LT(CoreWait::OwnMs(began, toldAt), AssetStore::BusyTimeoutMs + 500);
    EXPECT_GE(returned.At, ending.At);
    // After the end is announced, Keep must return within half a busy timeout of the keeper's own
    // time.
    EXPECT_LT(CoreWait::OwnMs(ending, returned), AssetStore::BusyTimeoutMs / 2);
}

// Four workers write at once while another program takes the lock for longer than the busy
// timeout, twice: every record of every worker is stored, and every worker waited for each lock.
// Each lock is held until every worker has said it waits for it, however slowly the machine runs
// them, and a worker goes past its share of a round only once that round's lock is taken.
TEST_F(AssetStoreTest, FourBusyWritersLoseNothingToALock)
{
    constexpr int Workers = 4;
    constexpr int Rounds = 2;
    constexpr int DevicesPerRound = 20;
    // Twenty devices before the first lock, twenty between the locks and twenty after the last: 60
    // rows per worker.
    constexpr int DevicesEach = DevicesPerRound * (Rounds + 1);
    // The main thread joins the latch, so the workers start only once it is ready to watch them.
    std::latch start(Workers + 1);
    std::vector<QStringList> failures(Workers);
    // A separate counter for each worker, starting at zero; the counters need no locking.
    std::vector<std::atomic<int>> stored(Workers);
    // The rounds whose lock each worker said it waits for, a bit each.
    std::vector<std::atomic<unsigned>> waitedIn(Workers);
    std::atomic<int> lockRound = -1; // the round whose lock is held, or about to be
    std::atomic<int> locksTaken = 0;
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Workers; ++worker) {
        threads.emplace_back([&, worker] {
            AssetStore store;
            start.arrive_and_wait();
            for (int device = 0; device < DevicesEach; ++device) {
                // At devices 20 and 40 (rounds 0 and 1), a worker waits until that round's lock
                // has been taken, so it cannot finish its share before the lock stops it; device 0
                // gives round -1 and waits for nothing.
                if (const int round = device / DevicesPerRound - 1; device % DevicesPerRound == 0 && round >= 0)
                    PollUntil([&] { return locksTaken.load() > round; });
                AssetStore::AssetRow row;
                row.IPAddress = QStringLiteral("10.%1.0.%2").arg(worker).arg(device);
                row.IPs = {row.IPAddress};
                QString error;
                // A report is credited to a round only while lockRound names one, so reports
                // outside the lock windows set no bit.
                const auto told = [&](const QString&) {
                    if (const int round = lockRound.load(); round >= 0)
                        waitedIn[std::size_t(worker)] |= 1u << round;
                };
                if (!store.Keep(Path, row, told, &error))
                    failures[std::size_t(worker)].append(error);
                // Counted even when Keep failed, so the main thread's progress check does not
                // stall; failures are checked separately.
                ++stored[std::size_t(worker)];
                // A short pause keeps each worker inside its share long enough for the lock to
                // land half-way through it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    start.arrive_and_wait();
    const auto every = [&](const auto& holds) {
        for (int worker = 0; worker < Workers; ++worker)
            if (!holds(std::size_t(worker)))
                return false;
        return true;
    };
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // Taken while every worker is half-way through its share of the round.
        const int busy = DevicesPerRound * round + DevicesPerRound / 2;
        EXPECT_TRUE(PollUntil([&] { return every([&](std::size_t w) { return stored[w].load() >= busy; }); }));
        // Set before the lock is taken so that a report arriving as soon as the lock bites is
        // already credited to this round.
        lockRound = round;
        // Scoped to the loop body, so the lock is released at the end of the round, after
        // lockRound is cleared.
        WriterLock lock(Path);
        EXPECT_TRUE(lock.Held);
        ++locksTaken;
        EXPECT_TRUE(PollUntil([&] { return every([&](std::size_t w) { return (waitedIn[w].load() >> round) & 1; }); }))
            << "a worker never waited for the lock";
        lockRound = -1;
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QStringList& failed : failures)
        EXPECT_TRUE(failed.isEmpty()) << failed.join(u'\n').toStdString();
    for (std::size_t worker = 0; worker < Workers; ++worker)
        EXPECT_EQ(waitedIn[worker].load(), (1u << Rounds) - 1) << "worker " << worker << " waited in these rounds";
    // Every worker's 60 rows were stored: 240 in all.
    EXPECT_EQ(TestDb(Path).Text("SELECT count(*) FROM tbl_Assets"), QString::number(Workers * DevicesEach));
}

// A read-only file, a read-only folder and a full disk each stop a write with their own kind and
// their own words; none of them is waited on.
TEST_F(AssetStoreTest, WhatStopsAWriteIsToldApart)
{
    const struct Case {
        const char* Name;
        WriteBarriers::Barrier Barrier;
        DatabaseTrouble::Kind Expected;
        // A reference to the report's short word, which the report must equal exactly.
        const QString& Word;
        const char* Said;
    } cases[] = {
        {"read-only file", WriteBarriers::Barrier::ReadOnlyFile, DatabaseTrouble::Kind::ReadOnlyFile,
         DatabaseReport::ReadOnly, "is read-only"},
        {"read-only folder", WriteBarriers::Barrier::ReadOnlyFolder, DatabaseTrouble::Kind::ReadOnlyFolder,
         DatabaseReport::ReadOnly, "folder of the asset database"},
        {"full disk", WriteBarriers::Barrier::FullDisk, DatabaseTrouble::Kind::DiskFull, DatabaseReport::DiskFull,
         "is full"},
    };
    int device = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The place sets up the barrier; a non-empty Skip means this machine cannot provide it.
        WriteBarriers::Home place(c.Barrier);
        const QString path = place.Path + u"/QuarvelinDetect.db"_qs;
        AssetStore store;
        // A full disk is met by a store at work; the read-only places by one that opens there.
        const bool atWork = c.Barrier == WriteBarriers::Barrier::FullDisk;
        if (place.Skip.isEmpty()) {
            ASSERT_TRUE(MakeDatabase(path));
            ASSERT_TRUE(!atWork || store.Open(path));
        }
        // The barrier goes up only after the database exists; if it cannot, the case is skipped
        // with the reason printed.
        if (!place.Skip.isEmpty() || !place.PutUp(path)) {
            std::printf("skipping %s: %s\n", c.Name, qPrintable(place.Skip));
            continue;
        }
        // Enough rows to outgrow what the disk had left.
        const AssetStore::AssetRow row = DeviceRow(QStringLiteral("198.51.100.%1").arg(device++));
        bool stored = true;
        QString error;
        // Counts only the thread's own time, so a loaded machine does not break the five-second
        // bound.
        const OwnTime waited; // less the waits for a core that a busy machine adds
        int lockReports = 0;
        for (int i = 0; i < 200 && stored; ++i) {
            AssetStore::AssetRow next = row;
            next.UniqueKey = QStringLiteral("IP:10.9.%1.%2").arg(i / 250).arg(i % 250);
            next.LongOS = QString(2000, u'x');
            stored = store.Keep(path, next, [&](const QString&) { ++lockReports; }, &error);
        }
        EXPECT_FALSE(stored);
        EXPECT_EQ(lockReports, 0);
        EXPECT_LT(waited.ElapsedMs(), 5000);
        EXPECT_EQ(store.LastTrouble(), c.Expected) << error.toStdString();
        // The report is built from the trouble kind, the path, the unstored address and the error;
        // its long text must name the barrier and say the address was not stored.
        const DatabaseTrouble::Report report = DatabaseTrouble::NotStored(store.LastTrouble(), path, row.IPAddress, error);
        EXPECT_EQ(report.Short, c.Word);
        EXPECT_TRUE(report.Long.contains(QLatin1String(c.Said))) << report.Long.toStdString();
        EXPECT_TRUE(report.Long.contains(row.IPAddress + u" was not stored"_qs)) << report.Long.toStdString();
        // Closed inside the loop, before the place goes out of scope at the end of the pass.
        store.Close();
    }
}
