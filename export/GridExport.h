#pragma once
// The grid export's entry points for the commands: save the network browser as CSV, or build it in
// memory and upload it. The export reads the program's tables through GridExportSource, which the
// program implements; the commands ask for the file or the note and show the outcome.

#include "export/BrowserGridCsv.h"
#include "export/ExportFile.h"
#include "export/GridUploader.h"

#include <QString>
#include <QStringList>

class NetBrowser;

// What the grid export reads of the running program.
class GridExportSource {
public:
    virtual ~GridExportSource() = default;
    virtual const NetBrowser& Browser() const = 0;
    // Each scan group's stored values as text, every column in display order.
    virtual QList<QStringList> ScanGroupRows() const = 0;
    // Version, time, computer, task and event counts, as they are now.
    virtual GridCsvFacts CsvFacts() const = 0;
    // The activity log's lines, oldest first.
    virtual QStringList ActivityLogLines() const = 0;
};

class GridExport {
public:
    // The target that stands for "build in memory and upload".
    static constexpr char16_t UploadTarget[] = u"AXZ";

    GridExport(const GridExportSource& source, GridUploader& uploader) : Source(source), Uploader(uploader) {}

    // What the CSV is built from, read now.
    BrowserGridCsvInput Read(bool allCols) const;

    // Writes the CSV to `path`; the outcome is the truth (ExportFile: every write checked).
    ExportFile::Outcome SaveCsv(const QString& path, bool allCols) const;

    // Builds the CSV in memory and starts its upload; the uploader's Finished reports the outcome.
    // False while an upload runs.
    bool UploadCsv(const QString& note, bool allCols, const GridUploadRequest::Identity& identity,
                   const GridUploadSettings& settings) const;

    // The messages after saving.
    static QString SavedText(const QString& path);
    static QString SaveFailedText(const QString& path, const QString& reason);

private:
    const GridExportSource& Source;
    GridUploader& Uploader;
};
