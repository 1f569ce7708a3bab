// One whole enhancement run over a fixture database: rules of the window's start, the private copy
// that never outlives the run, and the proposal.

#include "browser/NetBrowser.h"
#include "export/InventoryExportRun.h"

#include "platform/grid/Grid.h"
#include "support/InventoryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using InventoryFixture::T;

// Runs InventoryExportRun end to end on fixture databases and checks its helpers: the 500 MB limit
// on backing up at once and its texts, the .db suffix, and how browser rows become ScannedDevice
// values. Run takes the source path, the scanned devices, a date and a temporary root. Its Outcome
// records the Stage reached, the company file name, the device count, the measured source size,
// the analysis and any message. The first two Run tests check that the temporary root is empty
// afterwards, whether the run reached Analyzed or stopped early.
TEST(InventoryExportRun, SizeRules)
{
    // The limit is 500,000,000 bytes: one byte below it backs up at once, and the limit itself
    // does not.
    EXPECT_TRUE(InventoryExportRun::BacksUpAtOnce(499'999'999));
    EXPECT_FALSE(InventoryExportRun::BacksUpAtOnce(500'000'000));
    EXPECT_FALSE(InventoryExportRun::BacksUpAtOnce(3'000'000'000LL)); // beyond 32 bits, still large
    // Megabytes are whole millions of bytes rounded down, so 1,999,999 gives 1 MB. 5,000,000,000
    // gives 5000 without overflowing.
    EXPECT_EQ(InventoryExportRun::SizeText(1'999'999), QStringLiteral("Database size: 1 MB"));
    EXPECT_EQ(InventoryExportRun::SizeText(5'000'000'000LL), QStringLiteral("Database size: 5000 MB"));
    EXPECT_TRUE(InventoryExportRun::LargeDatabaseText(500'000'000).contains(QStringLiteral("at 500 MB.")));
    // The suffix check is case-sensitive: ".DB" still gets ".db" appended, while a lower-case
    // ".db" is left alone.
    EXPECT_EQ(InventoryExportRun::WithDbSuffix(QStringLiteral("/x/inv.DB")), QStringLiteral("/x/inv.DB.db"));
    EXPECT_EQ(InventoryExportRun::WithDbSuffix(QStringLiteral("/x/inv.db")), QStringLiteral("/x/inv.db"));
}

TEST(InventoryExportRun, BrowserRowsBecomeScannedDevices)
{
    NetBrowser owner;
    // The grid belongs to the NetBrowser, and ScannedDevices takes the owner, so only its view
    // model is filled here.
    Grid& browser = owner.ViewModel();
    // Six columns exist, but only the three set below get values; the other three stay unset.
    for (const char* key : {"NBIP", "NBMac", "MachineNameNB", "NBDevDispType", "NBOSNew", "NBBrand"})
        browser.AddCol(QString::fromLatin1(key));
    const int row = browser.AddRow(QStringLiteral("*10.0.0.1"));
    browser.SetCellValue(row, "NBIP", Value(QStringLiteral("10.0.0.1")));
    browser.SetCellValue(row, "NBMac", Value(QStringLiteral("00-11-22-33-44-55")));
    browser.SetCellValue(row, "MachineNameNB", Value(QStringLiteral("nas")));
    // Mac, Address and Name are checked against the NBMac, NBIP and MachineNameNB cells set above.
    const QList<ScannedDevice> devices = InventoryExportRun::ScannedDevices(owner);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].Mac, QStringLiteral("00-11-22-33-44-55"));
    EXPECT_EQ(devices[0].Address, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(devices[0].Name, QStringLiteral("nas"));
}

class InventoryExportRunTest : public ::testing::Test {
protected:
    QString Source() const { return dir.filePath(QStringLiteral("spiceworks_prod.db")); }
    QString TempRoot()
    {
        // Run gets this folder as its temporary root, and the tests check it is empty afterwards.
        const QString root = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(root);
        return root;
    }
    QTemporaryDir dir;
};

TEST_F(InventoryExportRunTest, RunMatchesAndLeavesNoCopyBehind)
{
    // The scan below gives the MAC in dashed form, which is the key NormalizedMac makes of the
    // inventory's colon form, so the two rows belong to the same device.
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme, Inc.")},
                                       {{T("10.0.0.1"), T("10.0.0.1"), T("00:11:22:33:44:55"), {}, T("Unknown"), {}, {},
                                         {}, {}, T("1")}}));
    const QList<ScannedDevice> scanned{{QStringLiteral("00-11-22-33-44-55"), QStringLiteral("10.0.0.1"),
                                        QStringLiteral("nas"), QStringLiteral("Storage"), QStringLiteral("Linux"),
                                        QStringLiteral("Acme")}};
    const InventoryExportRun::Outcome outcome =
        InventoryExportRun::Run(Source(), scanned, *OleDate::FromParts(2026, 12, 15), TempRoot());
    ASSERT_EQ(outcome.Reached, InventoryExportRun::Stage::Analyzed) << outcome.ErrorMessage.toStdString();
    // "Acme, Inc." loses its comma, space and period.
    EXPECT_EQ(outcome.CompanyFileName, QStringLiteral("AcmeInc"));
    EXPECT_EQ(outcome.DeviceCount, 1);
    EXPECT_EQ(outcome.SourceBytes, QFileInfo(Source()).size());
    EXPECT_EQ(outcome.Analysis.Totals.TotalEnh, 4);
    EXPECT_TRUE(QDir(TempRoot()).isEmpty()) << "the private copy must go";
}

TEST_F(InventoryExportRunTest, FailuresStopWithAMessageAndLeaveNoCopy)
{
    // A company but no devices makes the read stage fail, with the "Grid error: " prefix of
    // NoDevices.
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {}));
    InventoryExportRun::Outcome outcome = InventoryExportRun::Run(Source(), {}, OleDate::Now(), TempRoot());
    EXPECT_EQ(outcome.Reached, InventoryExportRun::Stage::Read);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(QStringLiteral("Grid error: "))) << outcome.ErrorMessage.toStdString();
    EXPECT_TRUE(QDir(TempRoot()).isEmpty());

    // A missing source stops one stage earlier, at the backup, with its own prefix.
    outcome = InventoryExportRun::Run(dir.filePath(QStringLiteral("missing.db")), {}, OleDate::Now(), TempRoot());
    EXPECT_EQ(outcome.Reached, InventoryExportRun::Stage::Backup);
    EXPECT_TRUE(outcome.ErrorMessage.startsWith(QStringLiteral("Error backing up: "))) << outcome.ErrorMessage.toStdString();
}

TEST_F(InventoryExportRunTest, RepeatedRunMeasuresTheSourceAgain)
{
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, {InventoryFixture::Named("one")}));
    // Only SourceBytes of the first Outcome is kept; the source is rebuilt much larger before the
    // second run.
    const std::int64_t first = InventoryExportRun::Run(Source(), {}, OleDate::Now(), TempRoot()).SourceBytes;
    std::vector<InventoryFixture::Device> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(InventoryFixture::Named("a device with a longer name to grow the file"));
    ASSERT_TRUE(InventoryFixture::Make(Source(), {T("Acme")}, many));
    const InventoryExportRun::Outcome second = InventoryExportRun::Run(Source(), {}, OleDate::Now(), TempRoot());
    // A larger second size shows the source was measured again rather than a size being kept from
    // the first run.
    EXPECT_GT(second.SourceBytes, first);
    EXPECT_EQ(second.DeviceCount, 200);
}

} // namespace
