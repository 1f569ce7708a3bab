#pragma once
// The program: builds its parts in order (state, system handles, image lists, tables, activity log,
// window and its bindings, engine, sweep, result handlers), connects them, and runs start-up
// (`Form_Load`) and shutdown (`Form_Unload`) as sequences of named steps. Each part puts its own
// steps at their places in StartupSteps and ShutdownSteps and connects its interfaces here.

#include "app/ProgramUpdates.h"
#include "app/SystemHandles.h"
#include "browser/NetBrowser.h"
#include "commands/CommandState.h"
#include "core/ProgramState.h"
#include "core/StepSequence.h"
#include "engine/ScanSources.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class ActivityLog;
class AssetConnections;
class CommandBinding;
class GridExportBinding;
class ActivityLogger;
class Form1;
class MACVendorLookup;
class PingSweep;
class DiscoveryIntake;
class RecordIntake;
class ScanEventHandlers;
class StatusCellGrids;
class SystemNeighbourSource;
class ScanEngine;
class SettingsForm;
class WindowBindings;
class frmSysTray;

class Program final : public QObject {
    Q_OBJECT
public:
    // The command-line argument that ends the program at once without a message (for scripts that
    // only check that it starts).
    static inline const QString ExitAtStartArgument = QStringLiteral("--exit-at-start");
    static inline const QString DeveloperMarkerFile = QStringLiteral("Kp7Rw2Xq9Lm4Tz8Vb5.dat");
    static inline const QString AssetDatabaseFile = QStringLiteral("QuarvelinDetect.db");
    // The exit code of a start that ends before its window opens because the copy was refused
    // ("already running", "cannot start") or cannot go on (no usable asset database); a start
    // ended by --exit-at-start, and every other end, exit with 0.
    static constexpr int StartFailedExitCode = 1;

    // What the close, Escape and shutdown ask of the scan engine, and how the process ends; they
    // reach the engine unless a test replaces them.
    struct EngineCalls {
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
    // The window asks to close: false keeps it open; a confirmed close runs the shutdown.
    bool CloseRequested();

    ProgramState& State() { return Values; }
    EngineCalls& ScanEngineCalls() { return Calls; }
    ScanEngine& Engine() { return *Scans; }
    PingSweep& Sweep() { return *LocalSweep; }
    StatusCellGrids& CellGrids() { return *Cells; }
    Form1& Window() { return *MainWindow; }
    WindowBindings& Bindings() { return *Glue; }
    ActivityLogger& Log();
    const SystemHandles& Handles() const { return System; }
    // The names of the start-up and shutdown steps, in the order they ran.
    const QStringList& StepsRun() const { return Ran; }
    // The code the process ends with (see StartFailedExitCode).
    int ExitCode() const { return EndCode; }

    Grid ListGrid;
    // The network browser's rows and the sources tree, each behind its owner; the window binds
    // their views to the models.
    NetBrowser Browser;
    ScanSources Sources{Browser};
    Grid DetailGrid;
    // Holding tables of the scanner's own sweep results; only the engine's debug view shows them.
    Grid DiscGrid;
    Grid DeadIPGrid;

    // The update check's network; tests give scripted ones before start-up.
    std::function<ProgramUpdates::Network()> MakeUpdateNetwork = [] { return ProgramUpdates::Network(); };
    ProgramUpdates* Updates() { return WebUpdates.get(); }

    // The toolbar buttons' and menu items' enabled and checked states, by key.
    CommandState& Commands() { return CommandStates; }
    std::optional<bool> CommandEnabled(const QString& key) const { return CommandStates.CommandEnabled(key); }
    // The toolbars and menus with their click handlers; null before start-up built them.
    CommandBinding* CommandLinksOf() const { return CommandLinks.get(); }

private:
    void AddGridSteps(StepSequence& steps);
    void SetIPDiscSettings();
    // The toolbars and menus with their commands, in the window.
    void CreateToolbars();
    void SetTrayIcon();
    void CreateSettingsDialog();
    void InitPingSubsystem();
    // The handlers of the scanner's events, bound to the engine once the sweep is.
    void InitResultHandlers();

    ProgramState Values;
    EngineCalls Calls;
    int EndCode = 0;
    SystemHandles System;
    KeyedImageList vbaIL16{QSize(16, 16)};
    KeyedImageList vbaIL32{QSize(32, 32)};
    KeyedImageList vbaIL17{QSize(9, 17)};
    KeyedImageList PingIml16x11Flags{QSize(16, 16)};
    KeyedImageList PingImageList16{QSize(16, 16)};
    KeyedImageList PingLogosIL16{QSize(16, 16)};
    KeyedImageList vbaIL8{QSize(8, 8)};
    // The toolbar buttons' and menu items' enabled and checked states, by key.
    CommandState CommandStates;
    // The window's host: it outlives the window.
    std::unique_ptr<WindowBindings> Glue;
    std::unique_ptr<ActivityLog> ActivityLogPane;
    std::unique_ptr<Form1> MainWindow;
    // The toolbars and menus, which live in the window.
    std::unique_ptr<ProgramUpdates> WebUpdates;
    std::unique_ptr<GridExportBinding> GridExports;
    std::unique_ptr<CommandBinding> CommandLinks;
    std::unique_ptr<ScanEngine> Scans;
    std::unique_ptr<StatusCellGrids> Cells;
    std::unique_ptr<SystemNeighbourSource> Neighbours;
    std::unique_ptr<MACVendorLookup> Vendors;
    std::unique_ptr<AssetConnections> AssetDb;
    std::unique_ptr<PingSweep> LocalSweep;
    std::unique_ptr<RecordIntake> Records;
    std::unique_ptr<DiscoveryIntake> ScannerSweepIntake;
    std::unique_ptr<ScanEventHandlers> ScanEvents;
    std::unique_ptr<frmSysTray> Tray;
    QPointer<SettingsForm> SettingsDialog;
    QStringList Ran;
    bool Unloading = false;
};
