#pragma once
// The commands that take the network browser's grid out of the program or into the inventory
// export, shared by the command bars and the File menu.

#include <QString>

class ExportService;
class ScanControl;

namespace GridCommands {

// Asks for a file and saves the grid as CSV there; the message names the file really written, or
// says why nothing was.
void SaveGrid(ExportService& exports, const QString& dialogTitle);
// The path with ".csv" added unless it ends in it already (in any case).
QString WithCsvSuffix(const QString& path);
// Asks for an optional note and uploads the grid with it; nothing when the box is cancelled.
void UploadGrid(ExportService& exports);
// Opens the inventory export once the browser holds a device; says to scan first otherwise.
void InventoryExport(ScanControl& scans, ExportService& exports);

} // namespace GridCommands
