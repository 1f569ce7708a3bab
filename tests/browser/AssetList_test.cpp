/*
 * Tests the asset list built from the detection database. Each test writes a database in
 * write-ahead-log mode. ReadAssets loads its entries, Arrange groups and orders them by a named
 * grouping, and Rows adds them to the grid a bounded number of rows per FillStep. Probe progress
 * and probe end are then shown on asset rows, found either by asset key or by a browser row key.
 * Reads are also checked to leave no log files behind and to refuse linked and cancelled
 * databases.
 */
#include "browser/AssetList.h"
#include "browser/AssetListSource.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace {

using AssetListSource::Entry;

// Reads the schema file whose path the build supplies. An unreadable file gives empty text, and
// Make then fails because no table exists for its insert.
QByteArray Schema()
{
    QFile file(QStringLiteral(QUARVELIN_ASSET_SCHEMA));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One row of tbl_Assets. Only key and address must be given: every other text defaults to empty,
// and the last-seen time defaults to one shared value.
struct Asset {
    const char* Key;
    const char* IP;
    const char* Name = "";
    const char* NetBIOS = "";
    const char* FQDN = "";
    const char* Group = "";
    const char* Brand = "";
    const char* Vendor = "";
    const char* Type = "";
    const char* LongOS = "";
    const char* OSAlias = "";
    const char* LastSeen = "2026-12-15T10:00:00Z";
};

// A database as the program keeps it (write-ahead log on) holding the assets.
class AssetDatabase {
public:
    explicit AssetDatabase(const QString& path) : Path(path) {}
    // Creates the file, switches it to WAL, runs the schema and inserts each asset. ok chains the
    // steps so that one failure skips the rest, while the statement is still finalized and the
    // connection closed.
    bool Make(std::initializer_list<Asset> assets)
    {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(Path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr) == SQLITE_OK
            && sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_exec(db, Schema().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        ok = ok
            && sqlite3_prepare_v2(db,
                                  "INSERT INTO tbl_Assets (ast_UniqueKey, ast_IPAddress, ast_AssetName, ast_NetBIOSName, "
                                  "ast_FQDN, ast_GroupName, ast_Brand, ast_MACVendor, ast_DeviceType, ast_LongOS, "
                                  "ast_OSAlias, ast_FirstSeen, ast_LastSeen) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                  -1, &st, nullptr)
                == SQLITE_OK;
        for (const Asset& a : assets) {
            // LastSeen fills both the first-seen and the last-seen column, giving the 13 values
            // for the 13 placeholders.
            const char* values[] = {a.Key, a.IP, a.Name, a.NetBIOS, a.FQDN, a.Group, a.Brand, a.Vendor,
                                    a.Type, a.LongOS, a.OSAlias, a.LastSeen, a.LastSeen};
            // SQLITE_STATIC is enough here because every text is a string literal that outlives
            // the statement.
            for (int i = 0; i < 13; ++i)
                sqlite3_bind_text(st, i + 1, values[i], -1, SQLITE_STATIC);
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            // Reset lets the one prepared statement insert the next asset, whose binds replace
            // these.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        // Closing the only connection takes away the -wal and -shm files, which the read test
        // checks before it reads.
        return sqlite3_close(db) == SQLITE_OK && ok;
    }
    QString Path;
};

// Reads every asset, fails the test on a read error, and sorts the entries by key so cases can be
// listed in a fixed order; "IP:" keys sort before "MAC:" keys.
std::vector<Entry> Read(const QString& path)
{
    AssetListSource::ReadResult read = AssetListSource::ReadAssets(path);
    EXPECT_TRUE(read.Ok) << read.Error.toStdString();
    std::sort(read.Entries.begin(), read.Entries.end(), [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
    return read.Entries;
}

class AssetListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Only the pictures the progress cases land on are registered: 0, 1, 40, 90 and 100
        // percent.
        AddPlainPictures(Icons, {"PBar00", "PBar01", "PBar40", "PBar90", "PBar100"});
        // The grid gets its columns and image list before any test fills it.
        AssetList::InitDBList(List, GridImagesOf(Icons));
    }
    QString Path() const { return Dir.filePath(u"QuarvelinDetect.db"_qs); }
    // The list filled from the database, grouped by `grouping`.
    void Fill(const QString& grouping = QString())
    {
        // An unknown grouping name gives null, and the assertion ends the helper before the null
        // is dereferenced.
        const AssetList::Grouping* by = AssetList::FindGrouping(grouping);
        ASSERT_NE(by, nullptr);
        Rows.StartFill(AssetList::Arrange(Read(Path()), *by));
        // FillStep returns true once every row is in; 1000 rows per step finishes these small
        // lists in one call.
        while (!Rows.FillStep(1000)) {
        }
    }
    // Each row as its name cell shows it, indented by level.
    QStringList Shown() const
    {
        QStringList rows;
        // Rows are numbered from 1. Group rows sit at level 0 and asset rows at level 1, so assets
        // show two leading spaces.
        for (int row = 1; row <= List.RowCount(); ++row)
            rows << QString(List.RowLevel(row) * 2, u' ') + List.CellText(row, AssetList::Key::Name).value_or(QString());
        return rows;
    }
    QString Cell(const QString& key, const QString& col) const { return List.CellText(key, col).value_or(u"<none>"_qs); }

    QTemporaryDir Dir;
    KeyedImageList Icons{QSize(16, 16)};
    // List is declared before Rows, so it is built first and Rows can be built on it; members are
    // initialized in declaration order.
    Grid List;
    AssetList::Rows Rows{List};
};

} // namespace

// Each column takes the first text the scanner stored of its kind; texts from the network (names
// with markup included) arrive as they were stored.
TEST_F(AssetListTest, AnAssetShowsTheFirstKnownTextOfEachKind)
{
    ASSERT_TRUE(AssetDatabase(Path()).Make({
        {"MAC:00-00-0C-00-00-01", "198.51.100.10", "printer-1", "PRN1", "prn1.example", "WORK", "HP", "Example Networks",
         "Printer", "Embedded", "Linux"},
        {"IP:198.51.100.11", "198.51.100.11", "", "NAS2", "nas2.example", "", "", "Example Networks", "", "", "Linux"},
        {"IP:198.51.100.12", "198.51.100.12", "", "", "web.example"},
        {"IP:198.51.100.13", "198.51.100.13"},
        {"IP:198.51.100.14", "198.51.100.14", "<b>boss</b>"},
    }));
    // Name falls back from asset name to NetBIOS name, then FQDN, then address. Brand falls back
    // from brand to MAC vendor, and OS from long OS to its alias. The cases are in key order to
    // match Read.
    const struct Case {
        const char* Key;
        const char* Name;
        const char* Brand;
        const char* OS;
    } cases[] = {
        {"IP:198.51.100.11", "NAS2", "Example Networks", "Linux"},
        {"IP:198.51.100.12", "web.example", "", ""},
        {"IP:198.51.100.13", "198.51.100.13", "", ""},
        {"IP:198.51.100.14", "<b>boss</b>", "", ""},
        {"MAC:00-00-0C-00-00-01", "printer-1", "HP", "Embedded"},
    };
    const std::vector<Entry> entries = Read(Path());
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].Key, QString::fromLatin1(cases[i].Key));
        EXPECT_EQ(entries[i].Name, QString::fromLatin1(cases[i].Name)) << cases[i].Key;
        EXPECT_EQ(entries[i].Brand, QString::fromLatin1(cases[i].Brand)) << cases[i].Key;
        EXPECT_EQ(entries[i].OS, QString::fromLatin1(cases[i].OS)) << cases[i].Key;
    }
}

// The repair needs every connection closed and no log beside the file: a read leaves none, and a
// missing database is not created by it.
TEST_F(AssetListTest, AReadLeavesTheDatabaseAsItFoundIt)
{
    ASSERT_TRUE(AssetDatabase(Path()).Make({{"IP:198.51.100.10", "198.51.100.10"}}));
    // Make closed its only connection, so no log is there before the read starts.
    ASSERT_FALSE(QFile::exists(Path() + u"-wal"_qs));
    EXPECT_EQ(Read(Path()).size(), 1u);
    EXPECT_FALSE(QFile::exists(Path() + u"-wal"_qs));
    EXPECT_FALSE(QFile::exists(Path() + u"-shm"_qs));

    const QString missing = Dir.filePath(u"missing.db"_qs);
    const AssetListSource::ReadResult none = AssetListSource::ReadAssets(missing);
    EXPECT_FALSE(none.Ok);
    EXPECT_FALSE(QFile::exists(missing));

    const QString link = Dir.filePath(u"link.db"_qs);
    // A symbolic link to a good database is refused.
    ASSERT_TRUE(QFile::link(Path(), link));
    EXPECT_FALSE(AssetListSource::ReadAssets(link).Ok);

    // The cancel flag is already set when the read starts, so the read reports Cancelled, not Ok,
    // and returns no entries.
    std::atomic<bool> cancel = true;
    const AssetListSource::ReadResult cancelled = AssetListSource::ReadAssets(Path(), &cancel);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_FALSE(cancelled.Ok);
    EXPECT_TRUE(cancelled.Entries.empty());
}

// By default the assets are grouped by workgroup or domain, whatever its case, with the assets
// of no workgroup last; within a group by address order, not text order.
TEST_F(AssetListTest, TheListIsGroupedByTheNamedField)
{
    // alpha at .9 must come before zeta at .100, although text order would put .100 first.
    ASSERT_TRUE(AssetDatabase(Path()).Make({
        {"IP:198.51.100.100", "198.51.100.100", "zeta", "", "", "WORKGROUP", "", "", "Printer"},
        {"IP:198.51.100.9", "198.51.100.9", "alpha", "", "", "workgroup", "", "", "Desktop"},
        {"IP:198.51.100.20", "198.51.100.20", "beta", "", "", "", "", "", "Printer"},
        {"IP:198.51.100.21", "198.51.100.21", "gamma", "", "", "ACME", "", "", ""},
    }));
    // The count caption reads "asset" for one and "assets" for more. An empty grouping name and
    // asGroup give the same list. asType groups by device type, and gamma, which has no type,
    // lands in the last group.
    const struct Case {
        const char* Grouping;
        QStringList Rows;
    } cases[] = {
        {"", {u"ACME (1 asset)"_qs, u"  gamma"_qs, u"WORKGROUP (2 assets)"_qs, u"  alpha"_qs, u"  zeta"_qs,
              u"No workgroup or domain (1 asset)"_qs, u"  beta"_qs}},
        {"asGroup", {u"ACME (1 asset)"_qs, u"  gamma"_qs, u"WORKGROUP (2 assets)"_qs, u"  alpha"_qs, u"  zeta"_qs,
                     u"No workgroup or domain (1 asset)"_qs, u"  beta"_qs}},
        {"asType", {u"Desktop (1 asset)"_qs, u"  alpha"_qs, u"Printer (2 assets)"_qs, u"  beta"_qs, u"  zeta"_qs,
                    u"Unknown device type (1 asset)"_qs, u"  gamma"_qs}},
    };
    for (const Case& c : cases) {
        Fill(QString::fromLatin1(c.Grouping));
        EXPECT_EQ(Shown(), c.Rows) << c.Grouping;
        // StartFill replaces the rows of the previous case, as the exact Shown lists prove, so the
        // count stays at four.
        EXPECT_EQ(Rows.AssetCount(), 4);
    }
    // Only known grouping names are accepted: asIP and a name carrying SQL text both give null.
    EXPECT_EQ(AssetList::FindGrouping(u"asIP"_qs), nullptr);
    EXPECT_EQ(AssetList::FindGrouping(u"ast_GroupName; DROP TABLE tbl_Assets"_qs), nullptr);
}

// A large list is added a bounded number of rows at a time; emptying it stops the fill.
TEST_F(AssetListTest, TheListFillsInBoundedSteps)
{
    std::vector<Entry> entries;
    // i % 2 puts odd hosts in ODD and even ones in EVEN, which makes 23 and 22 assets.
    for (int i = 1; i <= 45; ++i)
        entries.push_back({u"IP:198.51.100.%1"_qs.arg(i), u"host%1"_qs.arg(i), u"198.51.100.%1"_qs.arg(i), {}, {}, {},
                           {}, i % 2 ? u"ODD"_qs : u"EVEN"_qs, {}, {}});
    Rows.StartFill(AssetList::Arrange(entries, *AssetList::FindGrouping(QString())));
    int steps = 0;
    int before = 0;
    // Each call that returns false must have added at most 10 rows; the final call, which returns
    // true, is not counted in steps.
    while (!Rows.FillStep(10)) {
        ++steps;
        EXPECT_LE(List.RowCount() - before, 10);
        before = List.RowCount();
    }
    // 47 rows at 10 per call need at least five calls, and at least four of those return false.
    EXPECT_EQ(List.RowCount(), 47); // two groups and their assets
    EXPECT_GE(steps, 4);

    Rows.StartFill(AssetList::Arrange(entries, *AssetList::FindGrouping(QString())));
    Rows.FillStep(10);
    // Clear in the middle of a fill drops the pending rows as well as the shown ones, so FillStep
    // then reports done at once.
    Rows.Clear();
    EXPECT_FALSE(Rows.Filling());
    EXPECT_TRUE(Rows.FillStep(10));
    EXPECT_EQ(List.RowCount(), 0);
}

// A probe's progress reaches the asset's row whether the probe names the asset or the browser row
// of its address (the asset last seen there); a row still to be added shows it once it is.
TEST_F(AssetListTest, AProbedAssetShowsItsProgress)
{
    // Two assets were last seen at .10, and the browser row of that address maps to the newer one.
    ASSERT_TRUE(AssetDatabase(Path()).Make({
        {"MAC:00-00-0C-00-00-01", "198.51.100.10", "old", "", "", "", "", "", "", "", "", "2026-12-01T10:00:00Z"},
        {"MAC:00-00-0C-00-00-02", "198.51.100.10", "new", "", "", "", "", "", "", "", "", "2026-12-14T10:00:00Z"},
        {"IP:198.51.100.11", "198.51.100.11", "other"},
    }));
    const AssetList::Grouping& byGroup = *AssetList::FindGrouping(QString());
    Rows.StartFill(AssetList::Arrange(Read(Path()), byGroup));
    // Before any row is there.
    EXPECT_TRUE(Rows.ShowAssetProgress(u"*198.51.100.11"_qs, 1));
    while (!Rows.FillStep(1)) {
    }
    // Asset keys match in any case. A browser row key starts with '*'; a bare address, or an
    // address with no asset, matches nothing.
    const struct Case {
        const char* Key;
        int Percent;
        const char* Asset; // "" when none matches
    } cases[] = {
        {"*198.51.100.10", 40, "MAC:00-00-0C-00-00-02"},
        {"MAC:00-00-0C-00-00-01", 90, "MAC:00-00-0C-00-00-01"},
        {"mac:00-00-0c-00-00-01", 100, "MAC:00-00-0C-00-00-01"},
        {"*198.51.100.99", 40, ""},
        {"198.51.100.10", 40, ""},
    };
    for (const Case& c : cases) {
        const QString asset = QString::fromLatin1(c.Asset);
        EXPECT_EQ(Rows.ShowAssetProgress(QString::fromLatin1(c.Key), c.Percent), !asset.isEmpty()) << c.Key;
        if (asset.isEmpty())
            continue;
        EXPECT_EQ(Cell(asset, AssetList::Key::Status), u"Scanning - %1%"_qs.arg(c.Percent)) << c.Key;
        // The row's tag holds the percent as text, and the status icon is the position of the
        // matching progress picture.
        EXPECT_EQ(List.RowTag(asset).value_or(Value()).ToText(), QString::number(c.Percent)) << c.Key;
        EXPECT_EQ(List.CellIcon(asset, AssetList::Key::Status), Icons.Position(AssetList::ProgressPictureKey(c.Percent)))
            << c.Key;
    }
    EXPECT_EQ(Cell(u"IP:198.51.100.11"_qs, AssetList::Key::Status), u"Scanning - 1%"_qs);
    EXPECT_EQ(Cell(u"MAC:00-00-0C-00-00-02"_qs, AssetList::Key::Status), u"Scanning - 40%"_qs);

    // Once the probe ends the row says how it ended, not the last percent.
    EXPECT_TRUE(Rows.ShowProbeEnded(u"*198.51.100.10"_qs, u"Scan Complete"_qs));
    // Besides the status text, ending the probe empties the tag and sets the icon back to 0.
    EXPECT_EQ(Cell(u"MAC:00-00-0C-00-00-02"_qs, AssetList::Key::Status), u"Scan Complete"_qs);
    EXPECT_EQ(List.RowTag(u"MAC:00-00-0C-00-00-02"_qs).value_or(Value(1)), Value());
    EXPECT_EQ(List.CellIcon(u"MAC:00-00-0C-00-00-02"_qs, AssetList::Key::Status), 0);
    // An address with no asset reports false.
    EXPECT_FALSE(Rows.ShowProbeEnded(u"*198.51.100.99"_qs, u"Offline"_qs));

    // Percent is held to 0 to 100. 1 to 4 show PBar01, 5 shows PBar05, and 59 rounds down to
    // PBar50. Some of these keys have no picture in Icons, so only the key is checked.
    const struct Step {
        int Percent;
        const char* Picture;
    } steps[] = {{0, "PBar00"}, {1, "PBar01"}, {4, "PBar01"}, {5, "PBar05"}, {59, "PBar50"}, {90, "PBar90"},
                 {100, "PBar100"}, {130, "PBar100"}, {-5, "PBar00"}};
    for (const Step& s : steps)
        EXPECT_EQ(AssetList::ProgressPictureKey(s.Percent), QString::fromLatin1(s.Picture)) << s.Percent;
}
