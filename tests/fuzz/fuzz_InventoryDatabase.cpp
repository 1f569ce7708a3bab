// Fuzz target: inventory database files. The user may pick any file as the inventory database, so
// its pages, schema and rows are outside input: views and triggers named like the tables, huge
// values and values of the wrong type must end in an error or in rows, never in a crash or a hang.
// The whole road runs: the backup, the reading of the copy, the keys and marks, and the analysis.

#include "FuzzInput.h"
#include "export/InventoryAnalysis.h"
#include "export/InventoryDatabase.h"
#include "export/InventoryRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("spiceworks_prod.db"));
    QFile::remove(source);
    QFile::remove(source + QStringLiteral("-wal"));
    QFile::remove(source + QStringLiteral("-journal"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString copies = dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);

    const InventoryDatabase::BackupResult backup = InventoryDatabase::Backup(source, copies);
    // The reader meets the file as it is too: a copy of a hostile file is just as hostile.
    for (const QString& path : {source, backup.Ok ? backup.CopyPath : QString()}) {
        if (path.isEmpty())
            continue;
        InventoryDatabase::ReadResult read = InventoryDatabase::Read(path);
        FuzzInput::Require((read.Failed == InventoryDatabase::Failure::None) == !read.Devices.isEmpty(),
                           "devices are read exactly when the read succeeds");
        FuzzInput::Require(read.Devices.size() <= InventoryDatabase::MaxDevices, "the device count is bounded");
        InventoryRows::KeyRows(read.Devices);
        EnhancementState state;
        const QString oldTagRowKey = InventoryRows::ReadEnhancementMarks(read.Devices, state);
        QList<ScannedDevice> scanned;
        for (const InventoryDevice& d : read.Devices.mid(0, 16))
            scanned.append({d.MacAddress, d.IpAddress, d.Name + QStringLiteral("x"), QStringLiteral("Server"),
                            QStringLiteral("Windows 7 Professional"), QStringLiteral("Acme")});
        const AnalysisResult result =
            InventoryAnalysis::Analyze(read.Devices, scanned, state, oldTagRowKey, *OleDate::FromParts(2026, 12, 15));
        FuzzInput::Require(result.Rows.size() == read.Devices.size(), "one preview row per device");
        FuzzInput::Require(result.EnhancedKeys.size() == result.Totals.TotalDevsEnh, "each enhanced device counted once");
    }
    return 0;
}
