#pragma once
// The import file the inventory program reads to update its existing devices: a fixed header, then
// one line per exported preview row in the preview's current order (shown or not), each field
// quoted by RFC 4180, every line ending in CR LF. Also the score summary put on the clipboard.

#include "export/ExportFile.h"
#include "export/InventoryAnalysis.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace InventoryImportCsv {

// "name","device_type","operating_system","manufacturer","description","serial_number"
QString HeaderLine();

QByteArray Bytes(const QList<PreviewRow>& rows);

// Writes the file; "Export Successful" follows only a save that really happened, so an earlier file
// of that name can never pass for the new one.
ExportFile::Outcome Save(const QString& path, const QList<PreviewRow>& rows);
QString SavedText(const QString& path);
QString NotSavedText(const QString& reason);
inline constexpr char16_t SavedTitle[] = u"Export Successful";

// The score labels as shown when the summary is copied.
struct ScoreCaptions {
    QString EnhScore;
    QString Names;
    QString DeviceTypes;
    QString OperatingSystems;
    QString Manufacturers;
    QString TotalEnhancements;
    QString DevicesEnhanced;
};

// The summary, every line ending in CR LF.
QString CopiedScoresText(const ScoreCaptions& captions);

} // namespace InventoryImportCsv
