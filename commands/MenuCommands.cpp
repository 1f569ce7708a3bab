/*
 * Carries out popup-menu clicks. Click turns the item index into its key through the menu, then
 * calls the grid export helpers, closes the window, or runs the import or About handler. A key
 * with no branch here, such as a separator or a placeholder item, does nothing.
 */
#include "commands/MenuCommands.h"

#include "commands/CommandServices.h"
#include "commands/GridCommands.h"
#include "commands/ImportIPList.h"
#include "commands/KeyedMenu.h"
#include "core/BuildInfo.h"
#include "core/ProgramInfo.h"
#include "core/modFileDialog.h"
#include "core/Shell.h"

void MenuCommands::Click(int index)
{
    const QString key = Link.Menu.KeyOf(index);
    // These strings must match the keys in ToolbarTables::MenuItems; if a key is renamed there,
    // its item does nothing here.
    if (key == u"MenuLoad")
        ImportIPRanges();
    else if (key == u"SpiceworksExportScanMnu")
        GridCommands::InventoryExport(Link.Scans, Link.Exports);
    else if (key == u"ExportScanMnu")
        GridCommands::SaveGrid(Link.Exports, QStringLiteral("Save Network Browser grid"));
    else if (key == u"mnuFile(3)")
        Link.Window.CloseWindow();
    else if (key == u"mnuHelp(3)")
        About();
}

void MenuCommands::ImportIPRanges()
{
    const QString path = modFileDialog::ShowFileDialog(
        QString(), QStringLiteral("Text File (*.txt)|*.txt|CSV File (*.csv)|*.csv|All Files (*.*)|*.*"), 1,
        QStringLiteral("Import"), true);
    // An empty path returns before the scan sources are opened for changes.
    if (path.isEmpty())
        return;
    // Begin and End bracket every source the import adds. End runs once Import returns, whether or
    // not the file was read.
    Link.Scans.BeginScanSources();
    const ImportIPList::Outcome outcome =
        ImportIPList::Import(path, [this](const QString& address, const QString& status) {
            return Link.Scans.AddScanSource(address, status);
        });
    Link.Scans.EndScanSources();
    // A file that could not be read has been reported by the reader already.
    if (outcome.Read)
        Shell::Current().ShowMessage(ImportIPList::SummaryText(outcome), MessageIcon::Information, MessageButtons::Ok);
}

void MenuCommands::About()
{
    // The version text is the title, a space, then major.minor.revision; for example 2, 4 and 17
    // give "2.4.17".
    Shell::Current().ShowMessage(ProgramInfo::Title() + u' '
                                     + QStringLiteral("%1.%2.%3")
                                           .arg(BuildInfo::VersionMajor)
                                           .arg(BuildInfo::VersionMinor)
                                           .arg(BuildInfo::VersionRevision),
                                 MessageIcon::Information, MessageButtons::Ok);
}
