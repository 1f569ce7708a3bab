/*
 * Runs the grid commands through the shell's dialogs and message boxes, and hands the actual
 * saving, uploading and inventory export to ExportService. Each command asks the user first and
 * stops without a word when the user cancels, so only a finished choice reaches the service.
 */
#include "commands/GridCommands.h"

#include "commands/CommandServices.h"
#include "core/Shell.h"

namespace GridCommands {

QString WithCsvSuffix(const QString& path)
{
    // Example: "scan.CSV" stays as it is and "scan" becomes "scan.csv"; the check ignores case, so
    // an upper-case suffix is not doubled.
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".csv");
}

void SaveGrid(ExportService& exports, const QString& dialogTitle)
{
    FileDialogRequest request;
    request.Filters = {QStringLiteral("CSV File (*.csv)")};
    request.Title = dialogTitle;
    request.Open = false;
    request.DefaultSuffix = QStringLiteral("csv");
    const QString chosen = Shell::Current().ShowFileDialog(request);
    // An empty path means the dialog was cancelled: nothing is saved and no message is shown.
    if (chosen.isEmpty())
        return;
    // The suffix is ensured here as well as through DefaultSuffix, and this adjusted path is the
    // one saved and named in both messages.
    const QString path = WithCsvSuffix(chosen);
    const ExportService::Outcome outcome = exports.SaveBrowserGridCsv(path);
    if (outcome.Written) {
        Shell::Current().ShowMessage(QStringLiteral("Network Browser data saved to ") + path, MessageIcon::Information,
                                     MessageButtons::Ok);
        return;
    }
    Shell::Current().ShowMessage(QStringLiteral("Network Browser data could not be saved to ") + path
                                     + QStringLiteral(": ") + outcome.Reason,
                                 MessageIcon::Warning, MessageButtons::Ok);
}

void UploadGrid(ExportService& exports)
{
    InputBoxRequest box;
    box.Title = QStringLiteral("Upload Network Browser Grid as CSV");
    box.Prompt = QStringLiteral(
        "The uploaded file will already contain your abbreviated organization name, date/time and version.  "
        "There is no need to enter this info.\r\n\r\n"
        "Besides the Network Browser grid, it holds this computer's name and the whole activity log.\r\n\r\n"
        "However, if you'd like to enter a short note about this CSV, please keep it within view of the box "
        "below.\r\n\r\n"
        "OK or hit [ENTER] to upload.\r\nCancel or press ESC to abort.");
    // The upload runs whenever the box returns a value, empty text included; no value means
    // cancelled.
    if (const std::optional<QString> note = Shell::Current().ShowInputBox(box))
        exports.UploadBrowserGrid(*note);
}

void InventoryExport(ScanControl& scans, ExportService& exports)
{
    // A count of zero means the browser holds no device yet, so there is nothing to export.
    if (scans.BrowserDeviceCount() > 0) {
        exports.ShowInventoryExport();
        return;
    }
    Shell::Current().ShowMessage(QStringLiteral("Please scan your network first, then try exporting again."),
                                 MessageIcon::Warning, MessageButtons::Ok);
}

} // namespace GridCommands
