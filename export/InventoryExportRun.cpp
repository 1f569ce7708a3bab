/*
 * Carries one export run from the user's database file to an analysis, with no window involved. A
 * private temporary folder is made, the source is backed up into it, and the copy is read. The
 * devices are then keyed, their earlier enhancement marks are read, and they are matched against
 * the scanned devices. `Outcome::Reached` records how far the run got, and `ErrorMessage` is
 * filled whenever it stops before the analysis. The small helpers turn the source size into the
 * texts and the decision the export window needs before it starts a run.
 */
#include "export/InventoryExportRun.h"

#include "core/ProgramInfo.h"
#include "export/InventoryDatabase.h"
#include "export/InventoryRows.h"
#include "browser/NetBrowser.h"

#include <QDir>
#include <QTemporaryDir>

namespace InventoryExportRun {

namespace {

// Megabytes are decimal and always rounded down by integer division, so 1,999,999 bytes shows as
// "1 MB".
constexpr std::int64_t BytesPerMB = 1'000'000;

QString ContactLine()
{
    return QStringLiteral("Please contact %1 for help").arg(ProgramInfo::SupportAddress());
}

} // namespace

// The comparison is strict, so a file of exactly 500,000,000 bytes waits for the user. An unknown
// size of -1 is below the limit and is backed up at once.
bool BacksUpAtOnce(std::int64_t sourceBytes)
{
    return sourceBytes < AutoBackupLimitBytes;
}

QString SizeText(std::int64_t sourceBytes)
{
    // Integer division truncates toward zero, so both 999,999 bytes and the unknown size -1 show
    // as "0 MB".
    return QStringLiteral("Database size: %1 MB").arg(sourceBytes / BytesPerMB);
}

QString LargeDatabaseText(std::int64_t sourceBytes)
{
    return QStringLiteral("Normally we automatically make a backup of your database,\n\nbut yours is larger than "
                          "average, at %1 MB.\n\nTherefore we want to give you total control.  Just click Analyze "
                          "when you're ready.")
        .arg(sourceBytes / BytesPerMB);
}

QString WithDbSuffix(const QString& path)
{
    // The check is case-sensitive, so "stock.DB" becomes "stock.DB.db".
    return path.endsWith(QLatin1String(".db"), Qt::CaseSensitive) ? path : path + QStringLiteral(".db");
}

QList<ScannedDevice> ScannedDevices(const NetBrowser& browser)
{
    QList<ScannedDevice> devices;
    const QList<NetBrowser::InventoryFacts> rows = browser.InventoryRows();
    devices.reserve(rows.size());
    // The braces fill `ScannedDevice` by position, so MAC, IP, Name, Type, OS and Brand must stay
    // in the order of that struct's members.
    for (const NetBrowser::InventoryFacts& row : rows)
        devices.append({row.MAC, row.IP, row.Name, row.Type, row.OS, row.Brand});
    return devices;
}

Outcome Run(const QString& source, const QList<ScannedDevice>& scanned, OleDate today, const QString& tempRoot,
            const std::function<void(const QString& copyPath)>& backedUp)
{
    Outcome outcome;
    // QTemporaryDir makes the folder with mkdtemp (mode 0700) and removes it, copy included, on return.
    QTemporaryDir folder(tempRoot.isEmpty() ? QDir::tempPath() + QStringLiteral("/quarvelin-inventory-XXXXXX")
                                            : QDir(tempRoot).filePath(QStringLiteral("quarvelin-inventory-XXXXXX")));
    // Without the folder no backup is tried, and `Reached` stays at `Backup`.
    if (!folder.isValid()) {
        outcome.ErrorMessage = QStringLiteral("Error backing up: %1 - no private temporary folder: %2\n\n%3")
                                   .arg(source, folder.errorString(), ContactLine());
        return outcome;
    }
    // `Backup` fills `SourceBytes` and `CopyPath` even when it fails. They are copied before `Ok`
    // is checked, so the outcome carries them on failure too.
    const InventoryDatabase::BackupResult backup = InventoryDatabase::Backup(source, folder.path());
    outcome.SourceBytes = backup.SourceBytes;
    outcome.CopyPath = backup.CopyPath;
    if (!backup.Ok) {
        outcome.ErrorMessage = QStringLiteral("Error backing up: %1 to  %2\n\n%3\n\n%4")
                                   .arg(source, backup.CopyPath, ContactLine(), backup.Error);
        return outcome;
    }
    // `Reached` is raised before the callback and the read, so any read failure reports
    // `Stage::Read`.
    outcome.Reached = Stage::Read;
    // This is the only point at which a caller can reach the copy, since the folder is removed
    // when `Run` returns.
    if (backedUp)
        backedUp(backup.CopyPath);
    InventoryDatabase::ReadResult read = InventoryDatabase::Read(backup.CopyPath);
    if (read.Failed != InventoryDatabase::Failure::None) {
        outcome.ErrorMessage = InventoryDatabase::FailurePrefix(read.Failed) + backup.CopyPath
            + QStringLiteral(" - \n\n%1\n\n%2").arg(ContactLine(), read.ErrorText);
        // Only the `Devices` and `NoDevices` failures happen after `Read` has derived the company
        // name, so only they have one to pass on.
        if (read.Failed != InventoryDatabase::Failure::Company)
            outcome.CompanyFileName = read.CompanyFileName;
        return outcome;
    }
    outcome.CompanyFileName = read.CompanyFileName;
    // The narrowing is safe because `Read` stops at `MaxDevices` (500,000) devices, which fits in
    // 32 bits.
    outcome.DeviceCount = static_cast<std::int32_t>(read.Devices.size());
    // The steps run in this order: the keys are set in place, then the marks are read into `state`
    // together with the old tag row's key, and both feed `Analyze`.
    InventoryRows::KeyRows(read.Devices);
    EnhancementState state;
    const QString oldTagRowKey = InventoryRows::ReadEnhancementMarks(read.Devices, state);
    outcome.Analysis = InventoryAnalysis::Analyze(read.Devices, scanned, state, oldTagRowKey, today);
    outcome.Reached = Stage::Analyzed;
    return outcome;
}

} // namespace InventoryExportRun
