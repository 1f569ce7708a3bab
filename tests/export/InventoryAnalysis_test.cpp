// Matching scanned devices with the inventory's and the rules that propose better values.

#include "export/InventoryAnalysis.h"
#include "export/InventoryRows.h"
#include "support/InventoryFixture.h"

#include <gtest/gtest.h>

namespace {

// Fixed analysis day. Tags built during analysis carry this date.
const OleDate Today = *OleDate::FromParts(2026, 12, 15);

using InventoryFixture::Read;

// Builds a scanned row whose type and OS default to "Unknown" and whose brand defaults to empty,
// so each case sets only the fields it tests.
ScannedDevice Scan(const QString& mac, const QString& ip, const QString& name, const QString& type = QStringLiteral("Unknown"),
                   const QString& os = QStringLiteral("Unknown"), const QString& brand = QString())
{
    return {mac, ip, name, type, os, brand};
}

// Follows the real order: first keys are given to the rows, then earlier marks are read, which
// returns the key of the row holding an old tag, and only then is Analyze run. devices is taken by
// value, so the caller's list stays as it was and can be analysed again.
AnalysisResult Analyzed(QList<InventoryDevice> devices, const QList<ScannedDevice>& scanned, EnhancementState state = {})
{
    InventoryRows::KeyRows(devices);
    const QString oldTagRowKey = InventoryRows::ReadEnhancementMarks(devices, state);
    return InventoryAnalysis::Analyze(devices, scanned, state, oldTagRowKey, Today);
}

// Finds a row by its address, or returns nullptr. The tests dereference the result directly, so
// each address they ask for must exist.
const PreviewRow* RowNamed(const AnalysisResult& r, const QString& ip)
{
    for (const PreviewRow& row : r.Rows)
        if (row.Device.IpAddress == ip)
            return &row;
    return nullptr;
}

// One inventory device at 10.0.0.1 (no MAC) against one scanned row: each rule with its points.
TEST(InventoryAnalysis, RuleTable)
{
    struct Case {
        const char* Rule;
        InventoryDevice Db;
        ScannedDevice Scan;
        InventoryField Field;
        QString Expected; // the field's value afterwards
        bool Changed;
        // Points each case adds to the four score totals. EnhScore must be their sum.
        int NameScore, DevTypeScore, OSScore, ManuScore;
    };
    const QString ip = QStringLiteral("10.0.0.1");
    // Selected rules: a name differing only in case is replaced for 1 point, unless the scanned
    // name is all upper case. A name that is only an address earns 5 points, or 1 when the scanned
    // name equals the brand. A confirmed type earns 2 points, and a move from or to Server earns
    // 3. Windows editions are shortened, "Professional" to "Pro" and "Enterprise" to "Ent", for 10
    // points, but an edition in capitals stays as it is. A failed-login OS is replaced with 0
    // points.
    const Case cases[] = {
        {"mixed case name", Read("PC-07", ip, ""), Scan("", ip, "Pc-07"), InventoryField::Name, "Pc-07", true, 1, 0, 0, 0},
        {"all upper name", Read("pc-07", ip, ""), Scan("", ip, "PC-07"), InventoryField::Name, "pc-07", false, 0, 0, 0, 0},
        {"name for an address", Read("192.168.1.20", ip, ""), Scan("", ip, "printer-3"), InventoryField::Name, "printer-3", true, 5, 0, 0, 0},
        {"name that is the brand", Read("192.168.1.20", ip, "", "", "", "Acme"), Scan("", ip, "printer-3", "Unknown", "Unknown", "printer-3"),
         InventoryField::Name, "printer-3", true, 1, 0, 0, 0},
        {"same name", Read("pc", ip, ""), Scan("", ip, "pc"), InventoryField::Name, "pc", false, 0, 0, 0, 0},
        {"empty scanned name", Read("pc", ip, ""), Scan("", ip, ""), InventoryField::Name, "pc", false, 0, 0, 0, 0},
        {"type confirmed", Read("", ip, "", "Switch"), Scan("", ip, "", "Printer"), InventoryField::DeviceType, "Switch", false, 0, 2, 0, 0},
        {"type was server", Read("", ip, "", "Server"), Scan("", ip, "", "Printer"), InventoryField::DeviceType, "Printer", true, 0, 3, 0, 0},
        {"type becomes server", Read("", ip, "", "Switch"), Scan("", ip, "", "Server"), InventoryField::DeviceType, "Server", true, 0, 3, 0, 0},
        {"vague type", Read("", ip, "", "SnmpDevice"), Scan("", ip, "", "Printer"), InventoryField::DeviceType, "Printer", true, 0, 2, 0, 0},
        {"empty type", Read("", ip, "", ""), Scan("", ip, "", "Printer"), InventoryField::DeviceType, "Printer", true, 0, 2, 0, 0},
        {"unknown scanned type", Read("", ip, "", "Switch"), Scan("", ip, "", "Unknown"), InventoryField::DeviceType, "Switch", false, 0, 0, 0, 0},
        {"phantom type", Read("", ip, "", "Unknown"), Scan("", ip, "", "PHANTOM device"), InventoryField::DeviceType, "Unknown", false, 0, 0, 0, 0},
        {"os linux", Read("", ip, "", "", ""), Scan("", ip, "", "Unknown", "Linux"), InventoryField::OperatingSystem, "Linux", true, 0, 0, 1, 0},
        {"os auth", Read("", ip, "", "", "Auth failed"), Scan("", ip, "", "Unknown", "Linux 4"), InventoryField::OperatingSystem, "Linux 4", true, 0, 0, 0, 0},
        {"os windows pro", Read("", ip, "", "", ""), Scan("", ip, "", "Unknown", "Windows 7 Professional"),
         InventoryField::OperatingSystem, "Windows 7 Pro", true, 0, 0, 10, 0},
        {"os windows ent", Read("", ip, "", "", "Linux"), Scan("", ip, "", "Unknown", "Windows Server 2008 R2 Enterprise"),
         InventoryField::OperatingSystem, "Windows Server 2008 R2 Ent", true, 0, 0, 10, 0},
        {"os windows?", Read("", ip, "", "", "Linux"), Scan("", ip, "", "Unknown", "Windows?"),
         InventoryField::OperatingSystem, "Windows?", true, 0, 0, 0, 0},
        {"os windows to windows", Read("", ip, "", "", "Windows XP"), Scan("", ip, "", "Unknown", "Windows 7 Ultimate"),
         InventoryField::OperatingSystem, "Windows XP", false, 0, 0, 0, 0},
        {"os capitals unshortened", Read("", ip, "", "", ""), Scan("", ip, "", "Unknown", "Windows 7 ULTIMATE"),
         InventoryField::OperatingSystem, "Windows 7 ULTIMATE", true, 0, 0, 10, 0},
        {"manufacturer", Read("", ip, "", "", "", ""), Scan("", ip, "", "Unknown", "Unknown", "Acme"),
         InventoryField::Manufacturer, "Acme", true, 0, 0, 0, 1},
        {"manufacturer kept", Read("", ip, "", "", "", "Dell"), Scan("", ip, "", "Unknown", "Unknown", "Acme"),
         InventoryField::Manufacturer, "Dell", false, 0, 0, 0, 0},
        {"manufacturer unknown", Read("", ip, "", "", "", ""), Scan("", ip, "", "Unknown", "Unknown", "Unknown"),
         InventoryField::Manufacturer, "", false, 0, 0, 0, 0},
    };
    // Each case is analysed alone, so the totals contain only that case's points.
    for (const Case& c : cases) {
        const AnalysisResult r = Analyzed({c.Db}, {c.Scan});
        ASSERT_EQ(r.Rows.size(), 1) << c.Rule;
        const PreviewRow& row = r.Rows[0];
        // The field enum is used as an index into arrays ordered Name, DeviceType,
        // OperatingSystem, Manufacturer. Its order must match those arrays.
        const size_t field = static_cast<size_t>(c.Field);
        const QString values[] = {row.Device.Name, row.Device.DeviceType, row.Device.OperatingSystem, row.Device.Manufacturer};
        EXPECT_EQ(values[field], c.Expected) << c.Rule;
        EXPECT_EQ(row.Changed[field], c.Changed) << c.Rule;
        // A row is exported exactly when its field changed. A confirmed type earns points without
        // being exported.
        EXPECT_EQ(row.Export, c.Changed) << c.Rule;
        EXPECT_EQ(r.Totals.NameScore, c.NameScore) << c.Rule;
        EXPECT_EQ(r.Totals.DevTypeScore, c.DevTypeScore) << c.Rule;
        EXPECT_EQ(r.Totals.OSScore, c.OSScore) << c.Rule;
        EXPECT_EQ(r.Totals.ManuScore, c.ManuScore) << c.Rule;
        EXPECT_EQ(r.Totals.EnhScore, c.NameScore + c.DevTypeScore + c.OSScore + c.ManuScore) << c.Rule;
        // TotalEnh counts changed fields, not points.
        EXPECT_EQ(r.Totals.TotalEnh, c.Changed ? 1 : 0) << c.Rule;
        EXPECT_EQ(r.Totals.FieldEnh[field], c.Changed ? 1 : 0) << c.Rule;
        // Original keeps the value from before the analysis, even when the field changed.
        const QString before[] = {c.Db.Name, c.Db.DeviceType, c.Db.OperatingSystem, c.Db.Manufacturer};
        EXPECT_EQ(row.Original[field], before[field]) << c.Rule;
    }
}

TEST(InventoryAnalysis, LowerCaseMacsInTheInventoryMatch)
{
    // The inventory's lower-case, colon-separated MAC matches the scanned upper-case,
    // dash-separated one. The enhanced key is reported in the upper-case dashed form.
    const AnalysisResult r = Analyzed({Read("10.0.0.9", "10.0.0.9", "00:1a:2b:3c:4d:5e")},
                                 {Scan("00-1A-2B-3C-4D-5E", "10.0.0.50", "nas")});
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0].Device.Name, QStringLiteral("nas"));
    EXPECT_EQ(r.Rows[0].Original[0], QStringLiteral("10.0.0.9"));
    EXPECT_EQ(r.EnhancedKeys, QStringList{QStringLiteral("00-1A-2B-3C-4D-5E")});
}

TEST(InventoryAnalysis, DeviceWithMacIsFoundOnlyByMacAndOneWithoutByAddress)
{
    // The first device has a MAC, so a scanned row at its address with another MAC leaves it
    // untouched. The second device has no MAC, so it is matched by its address.
    const AnalysisResult r = Analyzed({Read("10.0.0.1", "10.0.0.1", "00:11:22:33:44:55"), Read("10.0.0.2", "10.0.0.2", "")},
                                 {Scan("66-77-88-99-AA-BB", "10.0.0.1", "wrong-device"),
                                  Scan("66-77-88-99-AA-BC", "10.0.0.2", "by-address")});
    EXPECT_EQ(RowNamed(r, "10.0.0.1")->Device.Name, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(RowNamed(r, "10.0.0.2")->Device.Name, QStringLiteral("by-address"));
}

TEST(InventoryAnalysis, DeviceSharedByTwoScannedRowsIsCountedOnce)
{
    // Both scanned rows carry the same MAC. The first sets the OS and confirms the type, and the
    // second sets the name. The device is counted as enhanced once, its type points come once, and
    // the two changed fields give a TotalEnh of 2.
    const AnalysisResult r = Analyzed({Read("10.0.0.1", "10.0.0.1", "00:11:22:33:44:55", "Switch")},
                                 {Scan("00-11-22-33-44-55", "10.0.0.1", "", "Printer", "Linux"),
                                  Scan("00-11-22-33-44-55", "10.0.0.7", "router", "Printer")});
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0].Device.Name, QStringLiteral("router")); // the second row sees the first's values
    EXPECT_EQ(r.Rows[0].Device.OperatingSystem, QStringLiteral("Linux"));
    EXPECT_EQ(r.Totals.TotalDevsEnh, 1);
    EXPECT_EQ(r.EnhancedKeys.size(), 1);
    EXPECT_EQ(r.Totals.DevTypeScore, 2); // the confirmed type earns its points once
    EXPECT_EQ(r.Totals.TotalEnh, 2);
}

TEST(InventoryAnalysis, DuplicateMacsInTheInventoryMatchTheFirstOnly)
{
    // Two inventory rows share a MAC. The scanned row enhances only the first of them; the second
    // keeps its name.
    const AnalysisResult r = Analyzed({Read("10.0.0.1", "10.0.0.1", "00:11:22:33:44:55"), Read("10.0.0.2", "10.0.0.2", "00:11:22:33:44:55")},
                                 {Scan("00-11-22-33-44-55", "10.0.0.1", "first")});
    EXPECT_EQ(RowNamed(r, "10.0.0.1")->Device.Name, QStringLiteral("first"));
    EXPECT_EQ(RowNamed(r, "10.0.0.2")->Device.Name, QStringLiteral("10.0.0.2"));
}

TEST(InventoryAnalysis, ManufacturerOnlyChangeIsExportedAndCounted)
{
    // A change to the manufacturer alone still exports the row. With no MAC, its key is its
    // address.
    const AnalysisResult r = Analyzed({Read("pc", "10.0.0.1", "")}, {Scan("", "10.0.0.1", "pc", "Unknown", "Unknown", "Acme")});
    EXPECT_TRUE(r.Rows[0].Export);
    EXPECT_EQ(r.Totals.TotalDevsEnh, 1);
    EXPECT_EQ(r.EnhancedKeys, QStringList{QStringLiteral("10.0.0.1")});
}

TEST(InventoryAnalysis, MissingCompanyOrEmptyBrowserChangesNothingAndBuildsNoTag)
{
    // With no scanned rows, nothing changes, no row is exported and no tag text is built.
    const AnalysisResult r = Analyzed({Read("pc", "10.0.0.1", "")}, {});
    EXPECT_EQ(r.Totals.TotalEnh, 0);
    EXPECT_TRUE(r.Tag.EnhTagText.isEmpty());
    EXPECT_FALSE(r.Rows[0].Export);
}

TEST(InventoryAnalysis, FirstEnhancementTagsTheFirstExportedRowWithoutDescription)
{
    const AnalysisResult r = Analyzed({Read("10.0.0.1", "10.0.0.1", "", "", "", "", "has text"), Read("10.0.0.2", "10.0.0.2", "")},
                                 {Scan("", "10.0.0.1", "one", "Unknown", "Linux"), Scan("", "10.0.0.2", "two")});
    EXPECT_EQ(r.Tag.RunCount, 1);
    EXPECT_EQ(r.Totals.EnhScore, 11);
    EXPECT_EQ(r.Tag.EnhTagText, EnhancementTag::Build(Today, 1, 11));
    EXPECT_EQ(RowNamed(r, "10.0.0.1")->Device.Description, QStringLiteral("has text"));
    EXPECT_TRUE(RowNamed(r, "10.0.0.2")->TagPlaced);
    EXPECT_EQ(RowNamed(r, "10.0.0.2")->Device.Description, r.Tag.EnhTagText);
}

TEST(InventoryAnalysis, EarlierTagContinuesRunsAndScoreAndItsRowIsExported)
{
    // The earlier tag holds 3 runs and a score of 40, and today adds 5 for one name. The test
    // expects the old score to show up in DevTypeScore, a total of 45, run 4, and the new tag
    // written over the old tag's row. That row is exported even though none of its own fields
    // improved.
    const QString old = EnhancementTag::Build(*OleDate::FromParts(2026, 1, 2), 3, 40);
    const AnalysisResult r = Analyzed({Read("tagged", "10.0.0.1", "", "", "", "", old), Read("10.0.0.2", "10.0.0.2", "")},
                                 {Scan("", "10.0.0.2", "two")});
    EXPECT_TRUE(r.ShowTodayScore);
    EXPECT_EQ(r.Totals.DevTypeScore, 40);
    EXPECT_EQ(r.Totals.EnhScore, 45);
    EXPECT_EQ(r.Totals.TodayScore, 5);
    EXPECT_EQ(r.Tag.RunCount, 4);
    const PreviewRow* tagged = RowNamed(r, "10.0.0.1");
    EXPECT_EQ(tagged->Device.Description, EnhancementTag::Build(Today, 4, 45));
    EXPECT_TRUE(tagged->Export);
    EXPECT_FALSE(tagged->Enhanced);
}

TEST(InventoryAnalysis, RepeatedAnalysisStartsFromTheSameTag)
{
    // The run count and score are large, so adding today's run pushes them past what the tag can
    // hold. Because each call works on its own copy of devices, both analyses read the same old
    // tag and build the same new one.
    const QString old = EnhancementTag::Build(*OleDate::FromParts(2026, 1, 2), 99, 999998);
    QList<InventoryDevice> devices{Read("tagged", "10.0.0.1", "", "", "", "", old), Read("10.0.0.2", "10.0.0.2", "")};
    const QList<ScannedDevice> scanned{Scan("", "10.0.0.2", "two")};
    const AnalysisResult first = Analyzed(devices, scanned);
    const AnalysisResult second = Analyzed(devices, scanned);
    EXPECT_EQ(first.Tag.EnhTagText, second.Tag.EnhTagText);
    // Run count and score are clamped to the tag's fields.
    EXPECT_TRUE(second.Tag.EnhTagText.endsWith(QStringLiteral("99999999")));
}

TEST(InventoryAnalysis, RowsAreSortedByAddress)
{
    const AnalysisResult r = Analyzed({Read("a", "10.0.0.10", ""), Read("b", "9.1.1.1", ""), Read("c", "10.0.0.9", ""), Read("d", "", "")}, {});
    QStringList order;
    for (const PreviewRow& row : r.Rows)
        order.append(row.Device.IpAddress);
    EXPECT_EQ(order, (QStringList{"", "9.1.1.1", "10.0.0.9", "10.0.0.10"}));
}

} // namespace
