#include "app/Program.h"

#include "results/DiscoveryIntake.h"
#include "results/RecordIntake.h"
#include "results/ScanEventHandlers.h"

#include "app/ActivityLog.h"
#include "app/AssetConnections.h"
#include "app/AssetListBinding.h"
#include "app/BrowserPane.h"
#include "app/CloseQuestions.h"
#include "app/CommandBinding.h"
#include "app/GridExportBinding.h"
#include "app/Form1.h"
#include "app/ProgramFolderCheck.h"
#include "app/SettingsForm.h"
#include "app/StartupFacts.h"
#include "app/WindowBindings.h"
#include "app/frmSysTray.h"
#include "browser/DetailPane.h"
#include "browser/GridStyle.h"
#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserHandlers.h"
#include "core/FileExistsAPIModule.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "core/modGetComputerInfo.h"
#include "core/modKillProcess.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "engine/TaskSettings.h"
#include "ping/NeighbourSource.h"
#include "ping/PingSweep.h"
#include "ping/StatusCellGrids.h"
#include "platform/grid/GridRoutines.h"
#include "platform/grid/view/GridView.h"
#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/GetNICInfo.h"
#include "platform/netinfo/NetworkAdapters.h"
#include "platform/worker/WorkerObject.h"
#include "resources/ProgramResources.h"
#include "scanner/MACVendorLookup.h"

#include <sys/resource.h>

namespace {

// How long shutdown waits for busy workers to stop before the process ends anyway.
constexpr int WorkerStopBoundMs = 1500;

// The scan groups developer mode adds after the window is shown, for testing the engine on a lab
// network of known shape.
const QStringList DeveloperTestAddresses{QStringLiteral("10.18.10.1"),  QStringLiteral("10.18.11.1"),
                                         QStringLiteral("10.18.12.1"),  QStringLiteral("10.18.29.1"),
                                         QStringLiteral("10.18.28.1"),  QStringLiteral("10.18.185.1")};

} // namespace

Program::Program()
{
    // Workers wait out a lock on the asset database until this program's shutdown begins.
    WorkerObject::SetProgramEnding(false);
    Calls.EndProcess = [this] { modKillProcess::KillOwnProcess(EndCode); };
    for (auto [grid, name] : {std::pair{&ListGrid, "ListGrid"}, {&Sources.ViewModel(), "SourcesGrid"},
                              {&Browser.ViewModel(), "NetBrowserGrid"}, {&DetailGrid, "DetailGrid"},
                              {&DiscGrid, "DiscGrid"}, {&DeadIPGrid, "DeadIPGrid"}})
        grid->setObjectName(QString::fromLatin1(name));
    Glue = std::make_unique<WindowBindings>(WindowBindings::Links{
        ListGrid, Sources, Browser, DetailGrid, DiscGrid, DeadIPGrid, Values, System, vbaIL16,
        [this] { return CloseRequested(); }, [this] { Calls.AbortCommand(); },
        [this](const QString& key, bool enabled) { CommandStates.SetCommandEnabled(key, enabled); },
        [this](const QString& key) { return CommandStates.ToolbarButtonChecked(key); },
        [this](const QString& key, bool checked) { CommandStates.SetToolbarButtonChecked(key, checked); }});
    MainWindow = std::make_unique<Form1>(*Glue, Form1::Grids{ListGrid, Sources.ViewModel(), Browser.ViewModel(), DetailGrid});
    // The log takes lines from the first step on, so its table is set up before start-up runs.
    MainWindowGrids::InitListGrid(ListGrid);
    ActivityLogPane = std::make_unique<ActivityLog>(
        ListGrid, [this] { return MainWindow->Layout().RightPaneWidth == 0; }, [this] { MainWindow->OpenLogPane(); });
    Scans = std::make_unique<ScanEngine>(
        ScanEngine::Links{Sources, Browser, Values, *ActivityLogPane, *Glue}, this);
    Cells = std::make_unique<StatusCellGrids>();
    Scans->BindWorkerCells(&Cells->ThrdStatGrid);
    Glue->Attach({*MainWindow, *ActivityLogPane, *Scans, *Cells});
    Neighbours = std::make_unique<SystemNeighbourSource>();
    Vendors = std::make_unique<MACVendorLookup>();
    AssetDb = std::make_unique<AssetConnections>(System, *Vendors, *ActivityLogPane, Values.AssetDatabasePath);
    Calls.CountRunningTasks = [this] { return Scans->RunningTaskCount(); };
    Calls.CountBusyWorkers = [this] { return Scans->CountBusyWorkers(); };
    Calls.StopWorkers = [this](int boundMs) { Scans->StopAllWorkers(boundMs); };
    Calls.AbortCommand = [this] { Scans->AbortCommand(); };
}

Program::~Program()
{
    // The window's bindings, the commands, the tray and the dialog refer to the window and the
    // tables: they go first.
    Glue->Detach();
    CommandLinks.reset();
    WebUpdates.reset();
    Tray.reset();
    delete SettingsDialog;
    // The workers stop (within a bound) while the tables they report to still exist.
    if (Scans) {
        Scans->BindEvents(nullptr);
        Scans->BindIntake(nullptr);
        Scans->BindSweep(nullptr);
    }
    ScanEvents.reset();
    ScannerSweepIntake.reset();
    Records.reset();
    LocalSweep.reset();
    Scans.reset();
}

ActivityLogger& Program::Log()
{
    return *ActivityLogPane;
}

// ---- Start-up ----

bool Program::Form_Load(const QStringList& arguments)
{
    const QString endedBy = StartupSteps(arguments).Run(ActivityLogPane.get(), Ran);
    if (endedBy.isEmpty())
        return true;
    Form_Unload();
    return false;
}

StepSequence Program::StartupSteps(const QStringList& arguments)
{
    ProgramState& s = Values;
    Form1& w = *MainWindow;
    StepSequence steps(QStringLiteral("Start-up"));
    // A step that ends the start because the copy was refused or cannot go on: a script that starts
    // the program learns it from the exit code.
    const auto startFails = [this](StepStatus status) {
        if (status.Outcome == StepStatus::Kind::EndProgram)
            EndCode = StartFailedExitCode;
        return status;
    };
    // First, before any step can write the error log: every file of the program folder is opened
    // under the folder's real path, or none is.
    steps.Add(QStringLiteral("ProgramFolder"), [startFails] { return startFails(ProgramFolderCheck::TakeProgramFolder()); });
    steps.Add(QStringLiteral("FormLoading"), [&s] { s.FormLoading = true; });
    // Raising our own priority needs a privilege most users lack; without it nothing changes.
    steps.Add(QStringLiteral("RaisePriority"), [] { setpriority(PRIO_PROCESS, 0, -5); });
    steps.Add(QStringLiteral("FindSpiceworks"), [&s] { StartupFacts::FindSpiceworks(s); });
    steps.Add(QStringLiteral("LoadAdapterInfo"), [] { GetNICInfo::LoadAdapterInfo(); });
    steps.Add(QStringLiteral("WelcomeText"),
              [&s] { s.Settings.WelcomeText = QStringLiteral("Thank you for using Quarvelin!"); });
    steps.Add(QStringLiteral("DiscoveryWorkerIndex"), [&s] { s.DiscoveryWorkerIndex = 1; });
    // A second copy would share the first one's semaphores and tables on disk: it ends here,
    // before it touches any of them, and so does a copy that can take no guard at all.
    steps.Add(QStringLiteral("SingleInstance"),
              [this, startFails] { return startFails(StartupFacts::TakeInstanceGuard(System)); });
    steps.Add(QStringLiteral("NamedObjects"), [this] { System.CreateNamedObjects(*ActivityLogPane); });
    steps.Add(QStringLiteral("HideListGrid"), [&w] { w.HideListGrid(); });
    steps.Add(QStringLiteral("PaneLayout"), [&w] {
        w.Layout().SetSlotPanes(PaneName::LeftPlaceholder, PaneName::CenterPlaceholder, PaneName::RightPlaceholder);
        w.Layout().InitPaneLayout();
        w.Layout().LoadPaneLayout(QStringLiteral("QuarvelinisPanes"));
    });
    steps.Add(QStringLiteral("ProbeTimerResolution"), [this] { Scans->ProbeTimerResolution(true); });
    steps.Add(QStringLiteral("ScanLimits"), [&s] {
        s.LiveScanLimit = 32;
        s.PresenceScanLimit = 100;
    });
    steps.Add(QStringLiteral("GlobalThreadLimit"), [&s] { s.GlobalThreadLimit = 256; });
    steps.Add(QStringLiteral("CommandLine"), [arguments] {
        if (arguments.isEmpty())
            return StepStatus::Done();
        if (arguments == QStringList{ExitAtStartArgument})
            return StepStatus::EndProgram();
        Shell::Current().ShowMessage(
            QStringLiteral("Sorry, Quarvelin does not accept command arguments or file associations at this time."),
            MessageIcon::Warning, MessageButtons::Ok);
        return StepStatus::Done();
    });
    steps.Add(QStringLiteral("OpenUDPSocket"), [this] { System.OpenUDPSocket(); });
    steps.Add(QStringLiteral("OpenPingHandle"), [this] { System.OpenPingHandle(); });
    steps.Add(QStringLiteral("LocalComputerName"),
              [&s] { s.LocalComputerName = modGetComputerInfo::GetComputerNameOfType(0).toUpper(); });
    // Developer mode only when the marker is found: a failing check leaves it off.
    steps.Add(QStringLiteral("DeveloperMode"), [&s] {
        s.DeveloperMode = FileExistsAPIModule::FileExistsByFind(ProgramInfo::ProgramFile(DeveloperMarkerFile));
    });
    steps.Add(QStringLiteral("FindAssetDatabase"),
              [this, &s, startFails] {
                  return startFails(StartupFacts::FindAssetDatabase(
                      System, *ActivityLogPane, ProgramInfo::ProgramFile(AssetDatabaseFile), s.AssetDatabasePath));
              });
    steps.Add(QStringLiteral("LoadImageList16"), [this] {
        vbaIL16.LoadFromFile(ProgramInfo::ProgramFile(QStringLiteral("IL16.il")));
        vbaIL32.LoadFromFile(ProgramInfo::ProgramFile(QStringLiteral("IL32.il")));
    });
    steps.Add(QStringLiteral("ToolbarCheckDefaults"), [this, &s] {
        CommandStates.SetToolbarButtonChecked(QString::fromUtf16(ConfigFile::GridInfoTipsButton), true);
        CommandStates.SetToolbarButtonChecked(QString::fromUtf16(ConfigFile::ColumnLockButton), false);
        s.Settings.GridInfoTipsOn = true;
    });
    steps.Add(QStringLiteral("CreateToolbars"), [this] { CreateToolbars(); });
    steps.Add(QStringLiteral("OpenAssetDatabase"), [this] { return StartupFacts::OpenAssetDatabase(System); });
    steps.Add(QStringLiteral("InitPingSubsystem"), [this] { InitPingSubsystem(); });
    steps.Add(QStringLiteral("ColourStatusBar"), [&w] { w.AnythingBtn_Click(); });
    AddGridSteps(steps);
    steps.Add(QStringLiteral("OwnScanGroups"), [this] {
        if (!StartupFacts::FindLocalAddresses(Values))
            return;
        Glue->AddScanSources(Values.LocalAddresses, QStringLiteral("Expand to Scan"));
        System.StartNodeStatusQuery(Values.LocalAddress);
    });
    steps.Add(QStringLiteral("Caption"), [&w] {
        w.setWindowTitle(ProgramInfo::Caption());
        w.setProperty("Tag", ProgramInfo::Caption());
    });
    steps.Add(QStringLiteral("SetTrayIcon"), [this] { SetTrayIcon(); });
    steps.Add(QStringLiteral("WindowIconAndSettingsDialog"), [this] { CreateSettingsDialog(); });
    steps.Add(QStringLiteral("SetIPDiscSettings"), [this] { SetIPDiscSettings(); });
    steps.Add(QStringLiteral("InstallationId"), [&s] { s.InstallationId = StartupFacts::ReadInstallationId(); });
    steps.Add(QStringLiteral("ToolbarToggles"), [this] { CommandStates.CheckStartToggles(Values.SettingsColPrv); });
    steps.Add(QStringLiteral("TraceRTSet"),
              [&s] { s.SettingsColPrv.Add(Value(std::int16_t{0}), QStringLiteral("TraceRTSet")); });
    steps.Add(QStringLiteral("EngineErrorsResume"), [&s] { s.EngineErrorsResume = s.DeveloperMode; });
    steps.Add(QStringLiteral("BackColour"), [&w] { w.SetBackColour(); });
    steps.Add(QStringLiteral("CreateWorkerPool"), [this] {
        return Scans->CreateWorkerPool() ? StepStatus::Done()
                                         : StepStatus::Failed(QStringLiteral("the scanner could not be created"));
    });
    steps.Add(QStringLiteral("InitDetailGrid"),
              [this] { DetailPane::InitDetailGrid(Browser.ViewModel(), DetailGrid, GridImagesOf(vbaIL16)); });
    steps.Add(QStringLiteral("SetDefaultCols"), [this, &s] {
        if (!s.DeveloperMode)
            NetBrowserColumns::SetDefaultCols(Browser.ViewModel(), false);
    });
    steps.Add(QStringLiteral("LoadConfig"), [this, &s] {
        // A file that is there but was not read stays byte for byte: it is not written back.
        s.ConfigLoaded = ConfigFile::LoadConfig(*Glue, s.Settings) != ConfigFile::LoadResult::Kept;
    });
    // Once the settings are read: the time of the last check decides whether start-up checks.
    steps.Add(QStringLiteral("CheckWebUpdate"), [this] {
        if (WebUpdates)
            WebUpdates->CheckAtStartup();
    });
    steps.Add(QStringLiteral("CurrentRow"), [this] {
        if (NetBrowserHandlers* handlers = Glue->BrowserHandlers())
            handlers->ActiveGrid = ActiveGridKind::NetBrowser;
        Browser.ViewModel().SetCurRow(1);
    });
    steps.Add(QStringLiteral("SetHeaderTextColors"), [this] { Glue->SetHeaderTextColors(); });
    steps.Add(QStringLiteral("CloseWelcomePanel"), [this, &w, &s] {
        CommandLinks ? CommandLinks->CloseWelcomePanel() : w.CloseWelcomePanel();
        s.Settings.WelcomeShowFlag = false;
    });
    steps.Add(QStringLiteral("Form_Resize"), [&w] {
        w.Form_Resize();
        w.Layout().PlaceLeftSizer(w.Layout().LeftSizerStart);
    });
    steps.Add(QStringLiteral("ShowNetBrowser"), [this] {
        GridRoutines::AutowidthGrid(Browser.ViewModel(), true, false, false);
        GridRoutines::BalanceGridRedraw(true, Browser.ViewModel(), true);
    });
    steps.Add(QStringLiteral("FormLoaded"), [&s] { s.FormLoading = false; });
    steps.Add(QStringLiteral("Show"), [this, &w] {
        w.ShowMaximised();
        // Fitting measures the rows on screen, and there are none until the shown window has been
        // laid out: fit once more to the rows there are (at start only the group rows).
        GridRoutines::AutowidthGrid(Browser.ViewModel(), true, false, true);
    });
    steps.Add(QStringLiteral("DeveloperTestGroups"), [this, &s] {
        if (s.DeveloperMode)
            Glue->AddScanSources(DeveloperTestAddresses, QStringLiteral("Test range"));
    });
    steps.Add(QStringLiteral("PresenceScansOn"), [this, &s] {
        CommandStates.SetToolbarButtonChecked(QStringLiteral("IPCheckOkBtn"), true);
        s.PresenceScansOn = true;
        s.EngineHealthy = true;
    });
    // The diagnostic strip starts shown, as its toolbar toggle starts checked.
    steps.Add(QStringLiteral("TechInfoBtn"), [this] {
        CommandStates.SetToolbarButtonChecked(QStringLiteral("TechInfoBtn"), true);
        if (CommandBars* bars = CommandLinks ? CommandLinks->Bars() : nullptr)
            bars->Browsers2_16TB().Press(QStringLiteral("TechInfoBtn"));
    });
    steps.Add(QStringLiteral("MasterTmr"), [this] { Scans->StartMasterTimer(); });
    steps.Add(QStringLiteral("LoadAssetList"), [this] { AssetListBinding::Attach({*MainWindow, vbaIL16,
        [this] { return Values.AssetDatabasePath; }, *Scans, *Glue, CommandLinks.get(), *ActivityLogPane}); });
    steps.Add(QStringLiteral("PaneCaptionsUnfocused"), [this, &w] {
        w.PaintPaneCaption(PaneName::Sources, false);
        if (NetBrowserHandlers* handlers = Glue->BrowserHandlers())
            handlers->NetBrowserGrid_LostFocus();
    });
    return steps;
}

void Program::AddGridSteps(StepSequence& steps)
{
    // Each grid is set up in a step of its own, so one failing set-up leaves the others whole.
    steps.Add(QStringLiteral("CreateGrids:SourcesGrid"), [this] {
        Sources.InitGrid();
        Sources.ViewModel().SetImageList(ScanSources::IconList16, GridImagesOf(vbaIL16));
        MainWindow->SourcesView().setHeaderHidden(true);
        // Its pane decides whether it is seen; the grid itself is always shown in it.
        Sources.ViewModel().SetVisible(true);
        Glue->BindSourcesView();
    });
    steps.Add(QStringLiteral("CreateGrids:NetBrowserGrid"), [this] {
        ProgramResources::LoadImageList(vbaIL17, QStringLiteral("vbaIL17"));
        ProgramResources::LoadImageList(PingIml16x11Flags, QStringLiteral("PingIml16x11Flags"));
        NetBrowserColumns::InitNetBrowserGrid(
            Browser.ViewModel(), Values.DeveloperMode,
            NetBrowserColumns::NetBrowserImageLists{GridImagesOf(vbaIL16), GridImagesOf(vbaIL17),
                                                    GridImagesOf(PingIml16x11Flags)});
        Glue->CreateBrowserHandlers();
    });
    // Showing the browser ends the redraw suspension its set-up left open.
    steps.Add(QStringLiteral("CreateGrids:ShowNetBrowser"),
              [this] { GridRoutines::BalanceGridRedraw(true, Browser.ViewModel(), true); });
    steps.Add(QStringLiteral("CreateGrids:EngineTables"), [this] {
        Scans->CreateGrids();
        Scans->BindStripView([this](EngineStrip& strip, Grid& stats) {
            MainWindow->ShowEngineStrip(strip, stats, Values.DeveloperMode);
        });
    });
    steps.Add(QStringLiteral("CreateGrids:CellGrids"), [this] {
        Cells->LayOutAtStartUp();
        if (!LocalSweep)
            return;
        ProgramResources::LoadImageList(vbaIL8, QStringLiteral("vbaIL8"));
        Glue->ShowSweepPanels(&vbaIL8);
    });
    steps.Add(QStringLiteral("CreateGrids:DiscGrid"), [this] { MainWindowGrids::InitDiscGrid(DiscGrid); });
    steps.Add(QStringLiteral("CreateGrids:DeadIPGrid"), [this] { MainWindowGrids::InitDeadIPGrid(DeadIPGrid); });
    steps.Add(QStringLiteral("Command7_Click"), [this] { Glue->CreateDebugView(); });
}

void Program::InitPingSubsystem()
{
    AssetDb->BindVendors();
    LocalSweep = std::make_unique<PingSweep>(PingSweep::Links{*Scans, Browser, ListGrid, *Cells,
                                                              *Neighbours, *Vendors},
                                             System.PingIcmpHandle());
    Scans->BindSweep(LocalSweep.get());
    Glue->AttachSweep(*LocalSweep);
    ProgramResources::LoadImageList(PingImageList16, QStringLiteral("PingImageList16"));
    ProgramResources::LoadImageList(PingLogosIL16, QStringLiteral("PingLogosIL16"));
    // The flags are filled with the browser's lists, before any sweep has a row to show.
    const GridImageList icons = GridImagesOf(PingImageList16);
    const GridImageList logos = GridImagesOf(PingLogosIL16);
    const GridImageList flags = GridImagesOf(PingIml16x11Flags);
    LocalSweep->InitPingSubsystem(ProgramInfo::ProgramFile(QStringLiteral("ping.7z")),
                                  NetworkAdapters::LocalIPv4Addresses(), &icons, &logos, &flags);
    InitResultHandlers();
}

void Program::InitResultHandlers()
{
    Records = std::make_unique<RecordIntake>(
        RecordIntake::Links{Browser, Scans->SourceCounts(), Cells->MiniIPGrid, *Glue, *ActivityLogPane});
    ScannerSweepIntake = std::make_unique<DiscoveryIntake>(
        DiscoveryIntake::Links{DiscGrid, DeadIPGrid, Browser, *Scans, *Cells});
    ScanEvents = std::make_unique<ScanEventHandlers>(ScanEventHandlers::Links{
        Browser, *ScannerSweepIntake, *Scans, *Cells, *Records, *Glue});
    Scans->BindEvents(ScanEvents.get());
    Scans->BindIntake(ScannerSweepIntake.get());
}

void Program::SetIPDiscSettings()
{
    TaskSettings::SetIPDiscSettings(Values.SettingsColPrv,
                                    TaskSettings::Source{Values.LocalComputerName, Values.LocalAddress,
                                                         Values.AssetDatabasePath, System.PingIcmpHandle() != nullptr},
                                    false);
}

void Program::CreateToolbars()
{
    WebUpdates = std::make_unique<ProgramUpdates>(Values.Settings, *MainWindow, [this] { Form_Unload(); },
                                                  MakeUpdateNetwork());
    GridExports = std::make_unique<GridExportBinding>(Browser, *Scans, ListGrid, Values.LocalComputerName,
                                                      &Values, MainWindow.get(), GridImagesOf(vbaIL16));
    CommandLinks = std::make_unique<CommandBinding>(CommandBinding::Links{
        *MainWindow, *Scans, Sources, Browser, Values, *ActivityLogPane, CommandStates, vbaIL16, vbaIL32,
        [this] { return Glue->BrowserHandlers(); },
        [this] {
            if (SettingsDialog)
                SettingsDialog->exec();
        },
        WebUpdates.get(), [this] { AssetDb->Close(); }, [this] { AssetDb->Reopen(); }, Values.AssetDatabasePath});
    CommandLinks->BindExports(*GridExports);
    CommandLinks->CreateToolbars();
}

void Program::SetTrayIcon()
{
    Tray = std::make_unique<frmSysTray>();
    if (CommandLinks)
        CommandLinks->BindTray(*Tray);
    Tray->ShowProgram(vbaIL16);
}

void Program::CreateSettingsDialog()
{
    const QIcon icon(QStringLiteral(":/quarvelin/AAA.xpm"));
    MainWindow->setWindowIcon(icon);
    SettingsDialog = new SettingsForm(SettingsTargets{&Values.SettingsColPrv, &Values.LiveScanLimit,
                                                      &Values.PresenceScanLimit, &Values.AppQuitting},
                                      MainWindow.get());
    SettingsDialog->setWindowIcon(icon);
}

// ---- Shutdown ----

bool Program::Form_QueryUnload()
{
    return CloseQuestions::ConfirmClose(Values, Calls.CountRunningTasks, Calls.CountBusyWorkers);
}

void Program::Form_Unload()
{
    if (Unloading)
        return;
    Unloading = true;
    ShutdownSteps().Run(ActivityLogPane.get(), Ran);
}

StepSequence Program::ShutdownSteps()
{
    StepSequence steps(QStringLiteral("Shutdown"));
    steps.Add(QStringLiteral("StopTimers"), [this] {
        Scans->StopMasterTimer();
        if (LocalSweep)
            LocalSweep->Shutdown();
    });
    // Settings are written only once they were read in this run: an early end must not replace the
    // saved layout with an empty one.
    steps.Add(QStringLiteral("SaveConfig"), [this] {
        QString reason;
        if (Values.ConfigLoaded && !ConfigFile::SaveConfig(*Glue, Values.Settings, &reason))
            return StepStatus::Failed(QStringLiteral("the settings file could not be written: ") + reason);
        return StepStatus::Done();
    });
    steps.Add(QStringLiteral("Hide"), [this] {
        if (!Values.DeveloperMode)
            MainWindow->hide();
    });
    steps.Add(QStringLiteral("CloseNamedObjects"), [this] { System.CloseNamedObjects(); });
    // Workers are told to stop and joined with a bound before the database they write closes.
    // From here a worker waiting for the database's lock gives up its record, so it ends within the bound.
    steps.Add(QStringLiteral("StopWorkers"), [this] {
        WorkerObject::SetProgramEnding(true);
        Calls.StopWorkers(WorkerStopBoundMs);
    });
    steps.Add(QStringLiteral("EndSemaphoreUse"), [this] { System.EndSemaphoreUse(); });
    steps.Add(QStringLiteral("RemoveTrayIcon"), [this] { Tray.reset(); });
    steps.Add(QStringLiteral("CloseSocketAndPingHandle"), [this] { System.CloseSocketAndPingHandle(); });
    steps.Add(QStringLiteral("CloseAssetDatabase"), [this] { AssetDb->Close(); });
    steps.Add(QStringLiteral("UnloadOtherWindows"), [this] {
        if (SettingsDialog)
            SettingsDialog->close();
        if (QWidget* dialog = WebUpdates ? WebUpdates->OpenDialog() : nullptr)
            dialog->close();
    });
    steps.Add(QStringLiteral("EndProcess"), [this] {
        if (Calls.EndProcess)
            Calls.EndProcess();
    });
    return steps;
}

// ---- The window's close ----

bool Program::CloseRequested()
{
    if (Unloading)
        return true;
    if (!Form_QueryUnload())
        return false;
    Form_Unload();
    return true;
}
