#pragma once
// The program: builds its parts in order (state, system handles, image lists, tables, activity log,
// window, browser handlers), connects them, and runs start-up (`Form_Load`) and shutdown
// (`Form_Unload`) as sequences of named steps. A part that is added later puts its own steps at
// their places in StartupSteps and ShutdownSteps and connects its interfaces here.

#include "app/EngineDebugView.h"
#include "app/MainWindowHost.h"
#include "app/SystemHandles.h"
#include "commands/CommandState.h"
#include "core/ConfigFile.h"
#include "core/ProgramState.h"
#include "core/StepSequence.h"
#include "engine/EngineHost.h"
#include "results/ResultsHost.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class ActivityLog;
class CommandBinding;
class EngineDebugView;
class ActivityLogger;
class Form1;
class MACVendorLookup;
class NetBrowserHandlers;
class PingSweep;
class RecordIntake;
class ScanEventHandlers;
class StatusCellGrids;
class SweepPanelsView;
class SystemNeighbourSource;
class ScanEngine;
class SettingsForm;
class frmSysTray;

class Program final : public QObject,
                      public MainWindowHost,
                      private ConfigHost,
                      private EngineHost,
                      private ResultsHost {
    Q_OBJECT
public:
    // The command-line argument that ends the program at once without a message (for scripts that
    // only check that it starts).
    static inline const QString ExitAtStartArgument = QStringLiteral("--exit-at-start");
    static inline const QString DeveloperMarkerFile = QStringLiteral("Kp7Rw2Xq9Lm4Tz8Vb5.dat");
    static inline const QString AssetDatabaseFile = QStringLiteral("QuarvelinDetect.db");

    // What shutdown asks of the scan engine, and how the process ends; they reach the engine
    // unless a test replaces them.
    struct EngineLinks {
        std::function<int()> CountRunningTasks = [] { return 0; };
        std::function<int()> CountBusyWorkers = [] { return 0; };
        std::function<void(int boundMs)> StopWorkers = [](int) {};
        std::function<void()> AbortCommand = [] {};
        std::function<void()> EndProcess;
    };

    Program();
    ~Program() override;

    StepSequence StartupSteps(const QStringList& arguments);
    StepSequence ShutdownSteps();
    // Start-up; false when it ended the program early (the shutdown then ran).
    bool Form_Load(const QStringList& arguments);
    // The close request: false when the user chose to keep the program running.
    bool Form_QueryUnload();
    // Shutdown; its last step ends the process.
    void Form_Unload();

    ProgramState& State() { return Values; }
    EngineLinks& Engine() { return Links; }
    ScanEngine& TaskEngine() { return *Scans; }
    PingSweep& Sweep() { return *LocalSweep; }
    StatusCellGrids& CellGrids() { return *Cells; }
    Form1& Window() { return *MainWindow; }
    ActivityLogger& Log();
    const SystemHandles& Handles() const { return System; }
    // The names of the start-up and shutdown steps, in the order they ran.
    const QStringList& StepsRun() const { return Ran; }

    Grid ListGrid;
    Grid SourcesGrid;
    Grid NetBrowserGrid;
    Grid DetailGrid;
    // Holding tables of the scanner's own sweep results; only the engine's debug view shows them.
    Grid DiscGrid;
    Grid DeadIPGrid;

    // The toolbar buttons' and menu items' enabled and checked states, by key.
    CommandState& Commands() { return CommandStates; }
    std::optional<bool> CommandEnabled(const QString& key) const { return CommandStates.CommandEnabled(key); }

    // MainWindowHost
    bool CloseRequested() override;
    bool FormLoading() const override { return Values.FormLoading; }
    void EscapePressed() override;
    void WindowStateChanged(WindowState state) override;
    void QuarvelinLogoBluePB_Click() override;
    void CopyListGridBtn_Click() override;
    void BackgroundClicked() override;
    // Shows or hides the engine's debug view; hidden, its tables do not draw.
    void Command7_Click();
    EngineDebugView& DebugView() { return *EngineTablesView; }

protected:
    // Refills the sources tree's last column when its pane changes width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ConfigHost
    QString GetColPosFromList() override;
    void SetColPosFromList(const QString& layout) override;
    void SetDefaultCols(bool restoreOrder) override;
    void SetHeaderTextColors() override;
    void CreateStartTBsReBar(bool show) override;
    std::optional<bool> ToolbarButtonChecked(const QString& key) override;
    void SetToolbarButtonChecked(const QString& key, bool checked) override;
    void LockBrowserColumns() override;
    std::optional<bool> WelcomeCheckBoxTicked() override;
    void SetWelcomeCheckBox(bool ticked) override;

    // EngineHost
    void SetCommandEnabled(const QString& key, bool enabled) override;
    void SetStatusPanelText(const QString& panelKey, const QString& text) override;
    bool QuerySemaphoreCount(const QString& name, int& currentCount, int& maximumCount) override;

    // ResultsHost
    void AddAutoDetectedGroups(const QStringList& addresses, const QString& source) override;
    QString IPMapPrefix() const override;
    void AutowidthNetBrowser() override;
    void SetStatusPanel(const QString& panelKey, const QString& text, const QString& iconKey) override;
    bool ActivityLogShown() const override { return LogPaneOpened; }
    void ShowActivityLog() override;
    void AddLogLine(const QString& text) override;
    void ShowAssetProgress(const QString& assetKey, int percent) override;

    void AddGridSteps(StepSequence& steps);
    void SetIPDiscSettings();
    void FindSpiceworks();
    StepStatus FindAssetDatabase();
    StepStatus OpenAssetDatabase();
    void MakeOwnScanGroups();
    void ReadInstallationId();
    // The toolbars and menus with their commands, in the window.
    void CreateToolbars();
    void SetTrayIcon();
    void CreateSettingsDialog();
    void SetToolbarToggles();
    void AddDeveloperTestGroups();
    void BindSourcesGrid();
    void CreateBrowserHandlers();
    void InitPingSubsystem();
    // The handlers of the scanner's events, bound to the engine once the sweep is.
    void InitResultHandlers();
    void ShowSweepPanels();
    // A click on the IP map makes that host's device row the browser's current row.
    void IPMapHostClicked(int host);
    // The engine's and the sweep's working tables, as the debug view shows them.
    std::vector<EngineDebugView::Table> DebugTables();
    std::vector<Grid*> AllGrids();

    ProgramState Values;
    EngineLinks Links;
    SystemHandles System;
    KeyedImageList vbaIL16{QSize(16, 16)};
    KeyedImageList vbaIL32{QSize(32, 32)};
    KeyedImageList vbaIL17{QSize(9, 17)};
    KeyedImageList PingIml16x11Flags{QSize(16, 16)};
    KeyedImageList PingImageList16{QSize(16, 16)};
    KeyedImageList PingLogosIL16{QSize(16, 16)};
    KeyedImageList vbaIL8{QSize(8, 8)};
    CommandState CommandStates;
    std::unique_ptr<ActivityLog> ActivityLogPane;
    std::unique_ptr<Form1> MainWindow;
    // The toolbars and menus, which live in the window.
    std::unique_ptr<CommandBinding> CommandLinks;
    std::unique_ptr<ScanEngine> Scans;
    std::unique_ptr<StatusCellGrids> Cells;
    std::unique_ptr<SystemNeighbourSource> Neighbours;
    std::unique_ptr<MACVendorLookup> Vendors;
    std::unique_ptr<PingSweep> LocalSweep;
    std::unique_ptr<RecordIntake> Records;
    std::unique_ptr<ScanEventHandlers> ScanEvents;
    bool LogPaneOpened = false;
    // Owned by the window.
    SweepPanelsView* SweepPanels = nullptr;
    std::unique_ptr<EngineDebugView> EngineTablesView;
    std::unique_ptr<NetBrowserHandlers> BrowserHandlers;
    std::unique_ptr<frmSysTray> Tray;
    QPointer<SettingsForm> SettingsDialog;
    QStringList Ran;
    bool Unloading = false;
};
