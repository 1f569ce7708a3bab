/*
 * Turns a main-toolbar click into an action. ButtonClick reads the clicked button's key and
 * checked state from the bar, traces both, and hands the key to Run. Run picks its action by
 * comparing the key text, and keys it does not test do nothing. ScanSelectedDevices keeps one flag
 * across calls: whether the scan warning has been answered Yes.
 */
#include "commands/MainToolbarCommands.h"

#include "browser/NetBrowserRows.h"
#include "commands/ButtonBar.h"
#include "commands/CommandServices.h"
#include "commands/UITrace.h"
#include "commands/UpdateQuestion.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"

QString MainToolbarCommands::BetaForumsPage()
{
    return ProgramInfo::WebSite() + QStringLiteral("index.php/board,26.0.html");
}

void MainToolbarCommands::ButtonClick(int index)
{
    const QString key = Link.Bar.KeyAt(index);
    // A key the bar holds no checked state for is traced as False.
    const bool checked = Link.Bar.Checked(key).value_or(false);
    TraceUIEvent(QStringLiteral("MainToolbar32Key ButtonClick:\t%1,Key=%2,Checked=%3")
                     .arg(index)
                     .arg(key, checked ? QStringLiteral("True") : QStringLiteral("False")));
    // Run receives only the key, so a check-style button does the same thing whether it is pressed
    // in or out.
    Run(key);
}

void MainToolbarCommands::Run(const QString& key)
{
    // Keys are compared in full, case included. The Help key acts only in developer mode and
    // otherwise does nothing. The update check passes true so that the question gets the beta
    // line.
    if (key == u"NewsTBBtn")
        Link.Updates.CheckWebUpdate(QStringLiteral("News"));
    else if (key == u"AssetDatabaseTBtn")
        Link.Scans.CloseWorkers();
    else if (key == u"DashboardToolBtn")
        ScanSelectedDevices();
    else if (key == u"Help" && Link.Window.DeveloperMode())
        Link.Window.ToggleSchemaGrid();
    else if (key == u"ReleaseTBBtn")
        Link.Window.ShowProgramTextFile(QStringLiteral("Quarvelin_Changes.txt"));
    else if (key == u"BetaForumsIE")
        Link.Window.NavigateWebPane(BetaForumsPage());
    else if (key == u"EraseQ") {
        Link.Scans.EraseQ();
        Link.Scans.UpdateEngineStats();
    } else if (key == u"SwitchColorsBtn")
        Link.SwitchColors();
    else if (key == u"DBRepairTBbtn")
        Link.Scans.RepairDatabase();
    else if (key == u"WebUpdatesTBbtn")
        UpdateQuestion::CheckOnDemand(Link.Updates, Link.Now(), true);
}

void MainToolbarCommands::ScanSelectedDevices()
{
    // Only the network browser grid holds device rows, so with any other grid active the button
    // does nothing.
    if (Link.Window.ActiveGrid() != ActiveGridKind::NetBrowser)
        return;
    const std::vector<SelectedRow> rows = Link.Window.ActiveGridSelection();
    if (rows.empty())
        return;
    if (!ScanWarningAccepted) {
        const QString warning = QStringLiteral(
            "Scanning is highly discouraged in the current beta due to several known issues.\r\n\r\n"
            "If you wish to scan some PCs because of the new multi-monitor feature, we recommend scanning only a "
            "few at a time.\r\n\r\nAre you sure you wish to scan?");
        // Any answer but Yes returns before anything is queued and leaves the flag false, so the
        // next click asks again.
        if (Shell::Current().ShowMessage(warning, MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
            return;
        ScanWarningAccepted = true;
    }
    // The engine probes addresses: a selected device is probed again by its address.
    bool otherThanDevice = false;
    for (const SelectedRow& row : rows) {
        // A row with no parent, or whose key is not a device key, is skipped but noted, so a
        // single message at the end covers every skipped row.
        if (row.ParentKey.isEmpty() || !NetBrowserRows::IsDeviceRowKey(row.Key)) {
            otherThanDevice = true;
            continue;
        }
        Link.Window.SetScanStatus(row.Key, QStringLiteral("Please wait..."));
        Link.Scans.AddSingleIP(NetBrowserRows::AddressOfDeviceRowKey(row.Key));
    }
    // The selection is cleared even when every row was skipped.
    Link.Window.ClearActiveGridSelection();
    if (otherThanDevice)
        Shell::Current().ShowMessage(
            QStringLiteral("Sorry, scanning is only available from a domain/workgroup at this time, not IP ranges."),
            MessageIcon::Warning, MessageButtons::Ok);
}
