/*
 * Turns a click on either command bar of the network browser pane into its command. The clicked
 * position is mapped to a button key, and Run16 or Run20 looks that key up in a table of lambdas
 * and runs the first match. Commands reach the rest of the program only through the Links bundle:
 * the bars for pressed states and captions, ScanControl for queues, limits and pausing,
 * WindowControl for the grid and dialogs, and ExportService for the grid's CSV. Toggle commands
 * read the button's checked state through Pressed and pass it on, so the button, not this code,
 * holds the toggle.
 */
#include "commands/BrowserCommands.h"

#include "commands/AddressPrompts.h"
#include "commands/ButtonBar.h"
#include "commands/CommandServices.h"
#include "commands/GridCommands.h"
#include "commands/ToolbarTables.h"
#include "core/Shell.h"
#include "engine/ScanEngine.h"

#include <QSet>
#include <functional>
#include <utility>

namespace {

using Command = std::function<void()>;

// The first equal key runs its command.
bool RunFirst(const QString& key, std::initializer_list<std::pair<const char*, Command>> table)
{
    // Tables are scanned in order, so a key listed twice runs only its first command. A
    // separator's empty key, or an unknown one, matches nothing and the function returns false.
    for (const auto& [k, command] : table) {
        if (key == QLatin1String(k)) {
            command();
            return true;
        }
    }
    return false;
}

// A button without a state (no such key, or not a toggle) counts as released.
bool Pressed(const ButtonBar& bar, const QString& key)
{
    return bar.Checked(key).value_or(false);
}

} // namespace

void BrowserCommands::Browsers2_16TB_ButtonClick(int index)
{
    // KeyAt gives "" for a separator or an out-of-range index, and no table entry matches that.
    Run16(Link.Bar16.KeyAt(index));
}

void BrowserCommands::Browsers20TB_ButtonClick(int index)
{
    Run20(Link.Bar20.KeyAt(index));
}

void BrowserCommands::Run16(const QString& key)
{
    using AddressPrompts::RangeVariant;
    // Both bars carry AddIPRange20Btn, ScreenshotB162Btn, UploadGrid and DetProgBtn. Here they
    // take the command-bar range prompt, a screenshot with diagnostics and this bar's own progress
    // button. The three limit keys share EditLimit, which finds its row by the same key.
    RunFirst(key, {
        {"Spiceworks16TBtn", [this] { GridCommands::InventoryExport(Link.Scans, Link.Exports); }},
        {"ColDefCol16TBtn", [this] { DefaultColumns(); }},
        {"ColLock16TBtn", [this] { ColumnLock(); }},
        {"GridInfoTips16TBtn", [this] { GridInfoTips(); }},
        {"Settings16TBtn", [this] { Link.Window.OpenSettings(); }},
        {"AddIPRange20Btn",
         [this] { AddressPrompts::AddIPRange(RangeVariant::CommandBar, Link.Scans, Link.Window); }},
        {"ScreenshotB162Btn", [this] { Screenshot(true); }},
        {"UploadGrid", [this] { GridCommands::UploadGrid(Link.Exports); }},
        {"ScanAll16TB", [this] { ScanAll(); }},
        {"ScanRange16TB", [this] { ScanSelected(); }},
        {"AbortBtn", [this] { Abort(); }},
        {"TechInfoBtn", [this] { TechInfo(); }},
        {"AssetList16TBtn", [this] { Link.Window.ShowAssetList(Pressed(Link.Bar16, QStringLiteral("AssetList16TBtn"))); }},
        {"MutexPauseBtn", [this] { MutexPause(); }},
        {"Autowidth16TB", [this] { Link.Window.AutowidthBrowser(); }},
        {"DetProgBtn", [this] { DetailedProgress(Link.Bar16); }},
        {"IPCheckOkBtn", [this] { PresenceScans(); }},
        {"GlobalThreadEdit", [this] { EditLimit(QStringLiteral("GlobalThreadEdit")); }},
        {"LiveScans16TBtn", [this] { EditLimit(QStringLiteral("LiveScans16TBtn")); }},
        {"IPChecks16TBtn", [this] { EditLimit(QStringLiteral("IPChecks16TBtn")); }},
    });
}

void BrowserCommands::Run20(const QString& key)
{
    using AddressPrompts::RangeVariant;
    // The 20-pixel versions of the shared keys: the detail-bar range prompt, a screenshot without
    // diagnostics, and this bar's own progress button.
    RunFirst(key, {
        {"AddOneIP20Btn", [this] { AddressPrompts::AddOneIP(Link.Scans, Link.Window); }},
        {"AddIPRange20Btn",
         [this] { AddressPrompts::AddIPRange(RangeVariant::DetailBar, Link.Scans, Link.Window); }},
        {"ScreenshotB162Btn", [this] { Screenshot(false); }},
        {"SaveGrid", [this] { GridCommands::SaveGrid(Link.Exports, QStringLiteral("Save CSV")); }},
        {"UploadGrid", [this] { GridCommands::UploadGrid(Link.Exports); }},
        {"DetProgBtn", [this] { DetailedProgress(Link.Bar20); }},
    });
}

void BrowserCommands::DefaultColumns()
{
    // Only an explicit Yes resets the columns; any other answer keeps the current order.
    if (Shell::Current().ShowMessage(QStringLiteral("Set column order to defaults?"), MessageIcon::Question,
                                     MessageButtons::YesNo)
        == MessageAnswer::Yes)
        Link.Window.SetDefaultColumns();
}

void BrowserCommands::ColumnLock()
{
    // The grid decides, not the button: a lock restored from the settings may differ from it.
    const int address = Link.Window.AddressColumnIndex();
    // Toggles between no frozen columns and freezing up to the address column. With the address
    // column at index 2, a grid frozen at 2 goes to 0, and one frozen at 0 or any other count goes
    // to 2.
    Link.Window.SetFrozenColumns(Link.Window.FrozenColumns() == address ? 0 : address);
}

void BrowserCommands::GridInfoTips()
{
    Link.Window.SetGridInfoTips(Pressed(Link.Bar16, QStringLiteral("GridInfoTips16TBtn")));
}

void BrowserCommands::Screenshot(bool withDiagnostics)
{
    if (withDiagnostics) {
        // The picture shows the diagnostics, refreshed.
        Link.Bar16.SetChecked(QStringLiteral("TechInfoBtn"), true);
        Link.Bar16.Press(QStringLiteral("TechInfoBtn"));
    }
    // The message says only whether the copy succeeded; the diagnostics button is left checked
    // afterwards.
    if (Link.Window.CopyWindowToClipboard())
        Shell::Current().ShowMessage(QStringLiteral("Screenshot of Quarvelin successfully copied to the clipboard."),
                                     MessageIcon::Information, MessageButtons::Ok);
    else
        Shell::Current().ShowMessage(QStringLiteral("Error grabbing screenshot."), MessageIcon::Error,
                                     MessageButtons::Ok);
}

void BrowserCommands::ScanAll()
{
    // Every source group is queued here, including any already waiting. The tick then starts the
    // work without waiting for the master timer.
    for (const QString& group : Link.Scans.SourceGroups())
        Link.Scans.QueueScanGroup(group);
    Link.Scans.RunMasterTick();
    Link.Window.ClearBrowserSelection();
}

void BrowserCommands::ScanSelected()
{
    // A selected device stands for its /24; each group is queued once, in selection order. No row
    // is removed here: a group scanned again keeps its device rows, which its new results refresh
    // (only "Refresh (clear all)" of a group row starts it from empty rows).
    const std::vector<SelectedRow> rows = Link.Window.ActiveGridSelection();
    // An empty selection only warns, but the master tick still runs so that work already queued
    // goes on.
    if (rows.empty()) {
        Shell::Current().ShowMessage(QStringLiteral("Please select an IP range to scan first."), MessageIcon::Warning,
                                     MessageButtons::Ok);
        Link.Scans.RunMasterTick();
        return;
    }
    QStringList groups;
    for (const SelectedRow& row : rows) {
        // A device row maps to its parent group and a group row to itself. With two devices of one
        // group and that group's row all selected, the group is listed once.
        const QString group = row.ParentKey.isEmpty() ? row.Key : row.ParentKey;
        if (!group.isEmpty() && !groups.contains(group))
            groups << group;
    }
    // A group already waiting in the queue is not queued a second time.
    for (const QString& group : groups)
        if (!Link.Scans.IsGroupQueued(group))
            Link.Scans.QueueScanGroup(group);
    Link.Window.ClearBrowserSelection();
    Link.Scans.RunMasterTick();
}

void BrowserCommands::Abort()
{
    // The engine decides whether there is anything to abort and what a second abort does.
    Link.Scans.Abort();
}

void BrowserCommands::TechInfo()
{
    // The strip follows the button, and the engine's stats are refreshed only when it is being
    // shown.
    const bool shown = Pressed(Link.Bar16, QStringLiteral("TechInfoBtn"));
    Link.Window.ShowDiagnostics(shown);
    if (shown)
        Link.Scans.UpdateEngineStats();
}

void BrowserCommands::MutexPause()
{
    const QString key = QStringLiteral("MutexPauseBtn");
    // Pressed means pause. The caption reads Paused when PauseScanners took the shared mutex
    // within its wait, and Nope when it did not; the button stays pressed either way. Released
    // resumes the scanners and reads Unpaused.
    if (Pressed(Link.Bar16, key)) {
        Link.Bar16.SetCaption(key, Link.Scans.PauseScanners() ? QStringLiteral("Paused") : QStringLiteral("Nope"));
        return;
    }
    Link.Scans.ResumeScanners();
    Link.Bar16.SetCaption(key, QStringLiteral("Unpaused"));
}

void BrowserCommands::DetailedProgress(ButtonBar& bar)
{
    // Takes the bar because both bars carry DetProgBtn, so the setting follows the button that was
    // actually clicked.
    Link.Scans.SetTaskSetting(QStringLiteral("SetDetProg"), Pressed(bar, QStringLiteral("DetProgBtn")));
}

void BrowserCommands::PresenceScans()
{
    Link.Scans.SetPresenceScansOn(Pressed(Link.Bar16, QStringLiteral("IPCheckOkBtn")));
}

void BrowserCommands::EditLimit(const QString& key)
{
    // Each row ties a button key to its prompt, its upper bound, and the ScanControl getter and
    // setter, which are called through member pointers.
    struct Limit {
        const char* Key;
        const char* Prompt;
        int Most;
        int (ScanControl::*Get)() const;
        void (ScanControl::*Set)(int);
    };
    static constexpr Limit Limits[] = {
        {"GlobalThreadEdit", "Most probes running at once (1 to %1):", ScanEngine::MaxWorkers,
         &ScanControl::GlobalThreadLimit, &ScanControl::SetGlobalThreadLimit},
        {"LiveScans16TBtn", "Most probes of devices that return pings (1 to %1):", ScanEngine::MaxWorkers,
         &ScanControl::LiveScanLimit, &ScanControl::SetLiveScanLimit},
        {"IPChecks16TBtn", "Most presence checks of addresses that don't return pings (1 to %1):",
         ScanEngine::MaxWorkers, &ScanControl::PresenceScanLimit, &ScanControl::SetPresenceScanLimit},
    };
    // A key with no row falls through the loop and does nothing.
    for (const Limit& limit : Limits) {
        if (key != QLatin1String(limit.Key))
            continue;
        InputBoxRequest box;
        // %1 becomes the upper bound, and the box starts at the current limit.
        box.Prompt = QString::fromLatin1(limit.Prompt).arg(limit.Most);
        box.Default = QString::number((Link.Scans.*limit.Get)());
        const std::optional<QString> answer = Shell::Current().ShowInputBox(box);
        // Cancelling the box leaves the limit as it is.
        if (!answer)
            return;
        bool number = false;
        // Surrounding spaces are dropped, so " 12 " sets 12. Input of "0", "abc" or a number above
        // the bound only warns and sets nothing.
        const int value = answer->trimmed().toInt(&number);
        if (!number || value < 1 || value > limit.Most) {
            Shell::Current().ShowMessage(QStringLiteral("Please enter a whole number from 1 to %1.").arg(limit.Most),
                                         MessageIcon::Warning, MessageButtons::Ok);
            return;
        }
        (Link.Scans.*limit.Set)(value);
        // Only the global limit is echoed in a tooltip, rebuilt from the new value.
        if (key == u"GlobalThreadEdit")
            Link.Bar16.SetToolTip(key, ToolbarTables::GlobalThreadTooltip(value));
        return;
    }
}
