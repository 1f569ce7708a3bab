/*
 * Turns the program's current tables into the grid CSV and passes it either to ExportFile::Save
 * for a file on disk or to the uploader. It also words the messages shown after a save.
 */
#include "export/GridExport.h"

#include "browser/NetBrowser.h"

#include <QDateTime>

BrowserGridCsvInput GridExport::Read(bool allCols) const
{
    BrowserGridCsvInput input;
    // Read afresh on each call, so a save or an upload sees the grid as it is at that moment;
    // allCols is passed straight to the snapshot.
    input.Browser = Source.Browser().Snapshot(allCols);
    input.ScanGroupRows = Source.ScanGroupRows();
    input.Facts = Source.CsvFacts();
    input.LogLines = Source.ActivityLogLines();
    return input;
}

ExportFile::Outcome GridExport::SaveCsv(const QString& path, bool allCols) const
{
    return ExportFile::Save(path, BrowserGridCsv::FileBytes(Read(allCols)));
}

bool GridExport::UploadCsv(const QString& note, bool allCols, const GridUploadRequest::Identity& identity,
                           const GridUploadSettings& settings) const
{
    // Checked before Read so that no snapshot is built while an upload is busy. Upload would
    // refuse then as well.
    if (Uploader.IsRunning())
        return false;
    const BrowserGridCsvInput input = Read(allCols);
    return Uploader.Upload(settings, identity, note, BrowserGridCsv::UploadBytes(input), QDateTime::currentDateTime(),
                           input.Facts.Version);
}

QString GridExport::SavedText(const QString& path)
{
    return QStringLiteral("Network Browser data saved to ") + path;
}

QString GridExport::SaveFailedText(const QString& path, const QString& reason)
{
    return QStringLiteral("The Network Browser data could not be saved to %1:\n%2").arg(path, reason);
}
