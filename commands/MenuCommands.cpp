#include "commands/MenuCommands.h"

#include "commands/CommandServices.h"
#include "commands/GridCommands.h"
#include "commands/ImportIPList.h"
#include "commands/KeyedMenu.h"
#include "core/BuildInfo.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"

void MenuCommands::Click(int index)
{
    const QString key = Link.Menu.KeyOf(index);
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
    FileDialogRequest request;
    request.Filters = {QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV File (*.csv)"),
                       QStringLiteral("All Files (*)")};
    request.Title = QStringLiteral("Import");
    request.Open = true;
    const QString path = Shell::Current().ShowFileDialog(request);
    if (path.isEmpty())
        return;
    ImportIPList::Import(path, [this](const QString& address, const QString& status) {
        Link.Scans.AddScanSource(address, status);
    });
}

void MenuCommands::About()
{
    Shell::Current().ShowMessage(ProgramInfo::Title() + u' '
                                     + QStringLiteral("%1.%2.%3")
                                           .arg(BuildInfo::VersionMajor)
                                           .arg(BuildInfo::VersionMinor)
                                           .arg(BuildInfo::VersionRevision),
                                 MessageIcon::Information, MessageButtons::Ok);
}
