#pragma once
// One run of the inventory enhancement, from the user's database to the proposal, without a
// window: the source is measured afresh, copied with the backup API into a new private folder
// (mode 0700, removed with everything in it when the run ends, whatever happened), the copy is read,
// its devices keyed and searched for earlier enhancements, and the scan's devices are matched with
// them. The export window runs it and shows the outcome.

#include "core/OleDate.h"
#include "export/InventoryAnalysis.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class NetBrowser;

namespace InventoryExportRun {

// A database this large is only copied when the user asks: the copy takes a while.
inline constexpr std::int64_t AutoBackupLimitBytes = 500'000'000;

bool BacksUpAtOnce(std::int64_t sourceBytes);
// "Database size: 1 MB" (whole megabytes of 1,000,000 bytes).
QString SizeText(std::int64_t sourceBytes);
// The notice for a database too large to copy at once.
QString LargeDatabaseText(std::int64_t sourceBytes);
// The chosen file with ".db" appended unless it ends so (exact case).
QString WithDbSuffix(const QString& path);

enum class Stage { Backup, Read, Analyzed };

struct Outcome {
    Stage Reached = Stage::Backup;
    QString ErrorMessage;   // for the error box when the run stopped before the analysis
    std::int64_t SourceBytes = -1;
    QString CopyPath;       // where the copy was (deleted when the run returns)
    QString CompanyFileName;
    std::int32_t DeviceCount = 0;
    AnalysisResult Analysis;
};

// The scan's devices as the network browser holds them: every row, in row order.
QList<ScannedDevice> ScannedDevices(const NetBrowser& browser);

// `tempRoot` is where the private folder is made ("" for the system's temporary folder).
// `backedUp`, when given, hears the copy's path once the copy is made, before it is read.
Outcome Run(const QString& source, const QList<ScannedDevice>& scanned, OleDate today, const QString& tempRoot = QString(),
            const std::function<void(const QString& copyPath)>& backedUp = {});

} // namespace InventoryExportRun
