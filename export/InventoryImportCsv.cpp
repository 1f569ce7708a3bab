/*
 * Builds the CSV import file for the inventory program as UTF-8 bytes. The header comes first,
 * then one quoted line per row whose `Export` flag is set, in the order of the list given. `Save`
 * hands the finished bytes to `ExportFile::Save`. The remaining functions build the message texts
 * and the score summary that is copied to the clipboard.
 */
#include "export/InventoryImportCsv.h"

#include "core/ProgramInfo.h"
#include "export/CsvText.h"

namespace InventoryImportCsv {

namespace {

// The same CR LF ending serves both the CSV lines and the clipboard summary.
const QString LineEnd = QStringLiteral("\r\n");

} // namespace

QString HeaderLine()
{
    // These names must stay in the same order as the fields written by `Bytes`.
    return CsvText::QuotedLine({QStringLiteral("name"), QStringLiteral("device_type"), QStringLiteral("operating_system"),
                                QStringLiteral("manufacturer"), QStringLiteral("description"),
                                QStringLiteral("serial_number")});
}

QByteArray Bytes(const QList<PreviewRow>& rows)
{
    QString text = HeaderLine() + LineEnd;
    for (const PreviewRow& row : rows) {
        // Rows not marked for export are skipped. When no row is marked, the file holds only the
        // header line.
        if (!row.Export)
            continue;
        const InventoryDevice& d = row.Device;
        // Only these six fields are written. IP address, MAC address, type and id never reach the
        // file.
        text += CsvText::QuotedLine({d.Name, d.DeviceType, d.OperatingSystem, d.Manufacturer, d.Description,
                                     d.SerialNumber})
            + LineEnd;
    }
    // `toUtf8` writes no byte-order mark, so the file starts directly with the header's first
    // quote.
    return text.toUtf8();
}

ExportFile::Outcome Save(const QString& path, const QList<PreviewRow>& rows)
{
    return ExportFile::Save(path, Bytes(rows));
}

QString SavedText(const QString& path)
{
    return QStringLiteral("Export Successful\n\nSpiceworks Inventory CSV saved to %1\n\nYou may now import this CSV "
                          "into Spiceworks.  Make sure to choose the 'I want to update existing devices' option.\n\n"
                          "Please make a backup your Spiceworks database before importing.")
        .arg(path);
}

QString NotSavedText(const QString& reason)
{
    return QStringLiteral("CSV could not be saved.  Please check disk space or file path.\n\n") + reason;
}

QString CopiedScoresText(const ScoreCaptions& captions)
{
    const QStringList lines{
        QStringLiteral("Spiceworks Inventory Enhancements by Quarvelin (%1)").arg(ProgramInfo::WebSite()),
        QStringLiteral("Enhancement Score: ") + captions.EnhScore,
        QStringLiteral("Device Names: ") + captions.Names,
        QStringLiteral("Device Types: ") + captions.DeviceTypes,
        QStringLiteral("Operating Systems: ") + captions.OperatingSystems,
        QStringLiteral("Manufacturers: ") + captions.Manufacturers,
        QStringLiteral("Total Enhancements: ") + captions.TotalEnhancements,
        QStringLiteral("Devices Enhanced: ") + captions.DevicesEnhanced,
    };
    // The join leaves the last line without an ending, so one more CR LF is appended to end all
    // eight lines the same way.
    return lines.join(LineEnd) + LineEnd;
}

} // namespace InventoryImportCsv
