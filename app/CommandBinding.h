#pragma once
// The program's side of the commands: builds the toolbars and menus, puts them in the window, and
// answers what the click handlers ask of the engine and of the window (ScanControl, WindowControl).
// The grid export is bound by the program (BindExports); the update commands reach the program's
// update check.

#include "browser/NetBrowser.h"
#include "commands/BrowserCommands.h"
#include "commands/CommandBars.h"
#include "commands/CommandServices.h"
#include "commands/LinkBarCommands.h"
#include "commands/MainToolbarCommands.h"
#include "commands/MenuCommands.h"
#include "core/ProgramState.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <QObject>
#include <functional>
#include <memory>

class ActivityLogger;
class CommandState;
class Form1;
class QMenu;
class ScanEngine;
class ScanSources;
class frmSysTray;

class CommandBinding final : public QObject, public ScanControl, public WindowControl {
    Q_OBJECT
public:
    struct Links {
        Form1& Window;
        ScanEngine& Engine;
        ScanSources& Sources;
        NetBrowser& Browser;
        ProgramState& Program;
        ActivityLogger& Log;
        CommandState& State;
        const KeyedImageList& IL16;
        const KeyedImageList& IL32;
        // The browser's handlers (they say which grid is active); null before they exist.
        std::function<NetBrowserHandlers*()> BrowserHandlers;
        std::function<void()> OpenSettings;
        // The update check; null leaves the update and news buttons doing nothing.
        UpdateService* Updates = nullptr;
        // The window's connection to the asset database, closed for the repair and opened again
        // after it; the path of the file.
        std::function<void()> CloseAssetDatabase;
        std::function<void()> ReopenAssetDatabase;
        QString AssetDatabasePath;
    };

    explicit CommandBinding(Links links, QObject* parent = nullptr);
    ~CommandBinding() override;

    // The grid export the Save and Upload commands use; before CreateToolbars.
    void BindExports(ExportService& exports) { Exports = &exports; }
    // Builds the bars and menus, connects their clicks and places them in the window.
    void CreateToolbars();
    // The tray icon's presses and pointer moves.
    void BindTray(frmSysTray& tray);
    // Hides the welcome panel and makes the browser pane's command bar usable.
    void CloseWelcomePanel();
    CommandBars* Bars() const { return CommandBarSet.get(); }
    // The items of a group row's context menu, with their icons and enabled states.
    void FillGroupRowMenu(QMenu& menu) const;

    // ScanControl
    QStringList SourceGroups() const override;
    bool IsGroupQueued(const QString& group) const override;
    void QueueScanGroup(const QString& group) override;
    void RunMasterTick() override;
    bool Abort() override;
    void RefreshGroup(const QString& group, bool clearRows) override;
    void EraseQ() override;
    void CloseWorkers() override;
    void RepairDatabase() override;
    bool AddScanSource(const QString& address, const QString& status) override;
    void BeginScanSources() override;
    void EndScanSources() override;
    void AddSingleIP(const QString& address) override;
    void SetTaskSetting(const QString& key, bool value) override;
    int BrowserDeviceCount() const override;
    int GlobalThreadLimit() const override { return Link.Program.GlobalThreadLimit; }
    void SetGlobalThreadLimit(int limit) override { Link.Program.GlobalThreadLimit = limit; }
    int LiveScanLimit() const override { return Link.Program.LiveScanLimit; }
    void SetLiveScanLimit(int limit) override { Link.Program.LiveScanLimit = limit; }
    int PresenceScanLimit() const override { return Link.Program.PresenceScanLimit; }
    void SetPresenceScanLimit(int limit) override { Link.Program.PresenceScanLimit = limit; }
    void SetPresenceScansOn(bool on) override { Link.Program.PresenceScansOn = on; }
    bool PauseScanners() override;
    void ResumeScanners() override;
    void UpdateEngineStats() override;

    // WindowControl
    bool DeveloperMode() const override { return Link.Program.DeveloperMode; }
    bool CopyWindowToClipboard() override;
    void ShowDiagnostics(bool shown) override;
    void OpenSettings() override;
    void AutowidthBrowser() override;
    void SetDefaultColumns() override;
    int FrozenColumns() const override;
    void SetFrozenColumns(int count) override;
    int AddressColumnIndex() const override;
    void SetGridInfoTips(bool on) override;
    bool HasBrowserRow(const QString& key) const override;
    void SelectBrowserRow(const QString& key) override;
    void ClearBrowserSelection() override;
    ActiveGridKind ActiveGrid() const override;
    std::vector<SelectedRow> ActiveGridSelection() const override;
    void ClearActiveGridSelection() override;
    void SetScanStatus(const QString& rowKey, const QString& text) override;
    void CloseWindow() override;
    void NavigateWebPane(const QString& url) override;
    void ToggleSchemaGrid() override;
    void ShowProgramTextFile(const QString& fileName) override;
    // Where a text file the program shows lies: the program folder, else the installation's data
    // folder; "" when neither holds it as a regular file.
    static QString FindProgramTextFile(const QString& fileName, const QString& programFolder,
                                       const QString& installedData);
    void ShowAssetList(bool shown) override { emit AssetListToggled(shown); }
    bool IsMinimised() const override;
    void ShowMaximised() override;
    void ShowAndRaise() override;
    QString Caption() const override;
    void SetTrayTip(const QString& tip) override;

signals:
    // The repair is about to close every connection to the asset database, and has opened them
    // again (whether or not it succeeded).
    void AssetDatabaseClosing();
    void AssetDatabaseReopened();
    // The asset list's pane is to be shown or hidden.
    void AssetListToggled(bool shown);

private:
    Grid* ActiveGridTable() const;
    // Whether a scan runs, sweeps or waits in a queue.
    bool ScanActivity() const;
    void BindGroupRowMenu();
    // A click on a toolbar or a menu: the time of the user's last action.
    void NoteUserAction();
    void TraceMenus();

    Links Link;
    KeyedImageList IL20{QSize(20, 20)};
    NoExportService NoExports;
    ExportService* Exports = &NoExports;
    NoUpdateService NoUpdates;
    std::unique_ptr<CommandBars> CommandBarSet;
    std::unique_ptr<BrowserCommands> Browser;
    std::unique_ptr<MenuCommands> Menus;
    std::unique_ptr<MainToolbarCommands> Main;
    std::unique_ptr<LinkBarCommands> LinkBar;
    frmSysTray* Tray = nullptr;
    modMainAppMutex::KernelHandle PauseHandle = 0;
    // The developer's schema table, given its pane when first shown.
    Grid SchemaGrid;
    bool SchemaPaneMade = false;
};
