#include "app/Program.h"

#include "results/RecordIntake.h"
#include "results/ScanEventHandlers.h"

#include "app/ActivityLog.h"
#include "app/CommandBinding.h"
#include "app/DatabaseNotices.h"
#include "app/EngineDebugView.h"
#include "app/Form1.h"
#include "app/NetBrowserBinding.h"
#include "app/PingTestPanel.h"
#include "app/SettingsForm.h"
#include "app/SweepPanelsView.h"
#include "app/frmSysTray.h"
#include "browser/ColumnLayout.h"
#include "browser/DetailPane.h"
#include "browser/GridStyle.h"
#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserHandlers.h"
#include "core/Clock.h"
#include "core/FileExistsAPIModule.h"
#include "core/FileHelpers.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "core/modGenUUID.h"
#include "core/modGetComputerInfo.h"
#include "core/modKillProcess.h"
#include "core/modTaskList.h"
#include "engine/EngineLook.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "engine/TaskSettings.h"
#include "ping/IPMap.h"
#include "ping/MACVendorLookup.h"
#include "platform/icmp/IcmpService.h"
#include "ping/NeighbourSource.h"
#include "ping/PingSweep.h"
#include "ping/StatusCellGrids.h"
#include "platform/grid/GridRoutines.h"
#include "platform/grid/view/GridView.h"
#include "platform/netinfo/GetNICInfo.h"
#include "platform/netinfo/NetworkAdapters.h"
#include "platform/worker/WorkerObject.h"
#include "resources/ProgramResources.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QSettings>

#include <algorithm>
#include <sys/resource.h>

namespace {

// How long shutdown waits for busy workers to stop before the process ends anyway.
constexpr int WorkerStopBoundMs = 1500;

// The scan groups developer mode adds after the window is shown, for testing the engine on a lab
// network of known shape.
constexpr const char* DeveloperTestAddresses[] = {"10.18.10.1",  "10.18.11.1", "10.18.12.1",
                                                  "10.18.29.1", "10.18.28.1", "10.18.185.1"};

QString Reversed(const QString& text)
{
    QString result = text;
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace

Program::Program()
{
    // Workers wait out a lock on the asset database until this program's shutdown begins.
    WorkerObject::SetProgramEnding(false);
    Links.EndProcess = [] { modKillProcess::KillOwnProcess(); };
    for (auto [grid, name] : {std::pair{&ListGrid, "ListGrid"}, {&SourcesGrid, "SourcesGrid"},
                              {&NetBrowserGrid, "NetBrowserGrid"}, {&DetailGrid, "DetailGrid"},
                              {&DiscGrid, "DiscGrid"}, {&DeadIPGrid, "DeadIPGrid"}})
        grid->setObjectName(QString::fromLatin1(name));
    MainWindow = std::make_unique<Form1>(*this, Form1::Grids{ListGrid, SourcesGrid, NetBrowserGrid, DetailGrid});
    // The log takes lines from the first step on, so its table is set up before start-up runs.
    MainWindowGrids::InitListGrid(ListGrid);
    ActivityLogPane = std::make_unique<ActivityLog>(
        ListGrid, [this] { return MainWindow->Layout().RightPaneWidth == 0; }, [this] { MainWindow->OpenLogPane(); });
    Scans = std::make_unique<ScanEngine>(
        ScanEngine::Links{SourcesGrid, NetBrowserGrid, DiscGrid, Values, *ActivityLogPane, *this}, this);
    Cells = std::make_unique<StatusCellGrids>();
    Neighbours = std::make_unique<SystemNeighbourSource>();
    Vendors = std::make_unique<MACVendorLookup>();
    Links.CountRunningTasks = [this] {
        return Scans->TWGrid.RowCount() - Scans->State().HeaderRowCount + (Scans->ScannerSweepRunning() ? 1 : 0);
    };
    Links.CountBusyWorkers = [this] { return Scans->CountBusyWorkers(); };
    Links.StopWorkers = [this](int boundMs) { Scans->StopAllWorkers(boundMs); };
    Links.AbortCommand = [this] { Scans->AbortCommand(); };
}

Program::~Program()
{
    // The window's widgets still signal while it is torn down (a view losing focus as the window
    // closes); what they call here reaches into the half-destroyed window, so they call nothing.
    if (MainWindow) {
        for (QObject* child : MainWindow->findChildren<QObject*>())
            QObject::disconnect(child, nullptr, this, nullptr);
        QObject::disconnect(MainWindow.get(), nullptr, this, nullptr);
    }
    // The handlers, the tray and the sweep's panels refer to the window and the tables: they go first.
    CommandLinks.reset();
    BrowserHandlers.reset();
    delete SweepPanels;
    SweepPanels = nullptr;
    Tray.reset();
    delete SettingsDialog;
    // The workers stop (within a bound) while the tables they report to still exist.
    EngineTablesView.reset();
    if (Scans) {
        Scans->BindEvents(nullptr);
        Scans->BindSweep(nullptr);
    }
    ScanEvents.reset();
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
    steps.Add(QStringLiteral("FormLoading"), [&s] { s.FormLoading = true; });
    // Raising our own priority needs a privilege most users lack; without it nothing changes.
    steps.Add(QStringLiteral("RaisePriority"), [] { setpriority(PRIO_PROCESS, 0, -5); });
    steps.Add(QStringLiteral("FindSpiceworks"), [this] { FindSpiceworks(); });
    steps.Add(QStringLiteral("LoadAdapterInfo"), [] { GetNICInfo::LoadAdapterInfo(); });
    steps.Add(QStringLiteral("WelcomeText"),
              [&s] { s.Settings.WelcomeText = QStringLiteral("Thank you for using Quarvelin!"); });
    steps.Add(QStringLiteral("DiscoveryWorkerIndex"), [&s] { s.DiscoveryWorkerIndex = 1; });
    // A second copy would share the first one's semaphores and tables on disk: it ends here,
    // before it touches any of them.
    steps.Add(QStringLiteral("SingleInstance"), [this] {
        if (System.AcquireInstanceGuard())
            return StepStatus::Done();
        Shell::Current().ShowMessage(QStringLiteral("Quarvelin is already running."), MessageIcon::Warning,
                                     MessageButtons::Ok);
        return StepStatus::EndProgram();
    });
    steps.Add(QStringLiteral("NamedObjects"), [this] { System.CreateNamedObjects(); });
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
    steps.Add(QStringLiteral("FindAssetDatabase"), [this] { return FindAssetDatabase(); });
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
    steps.Add(QStringLiteral("OpenAssetDatabase"), [this] { return OpenAssetDatabase(); });
    steps.Add(QStringLiteral("InitPingSubsystem"), [this] { InitPingSubsystem(); });
    steps.Add(QStringLiteral("ColourStatusBar"), [&w] { w.AnythingBtn_Click(); });
    AddGridSteps(steps);
    steps.Add(QStringLiteral("OwnScanGroups"), [this] { MakeOwnScanGroups(); });
    steps.Add(QStringLiteral("Caption"), [&w] {
        w.setWindowTitle(ProgramInfo::Caption());
        w.setProperty("Tag", ProgramInfo::Caption());
    });
    steps.Add(QStringLiteral("SetTrayIcon"), [this] { SetTrayIcon(); });
    steps.Add(QStringLiteral("WindowIconAndSettingsDialog"), [this] { CreateSettingsDialog(); });
    steps.Add(QStringLiteral("SetIPDiscSettings"), [this] { SetIPDiscSettings(); });
    steps.Add(QStringLiteral("InstallationId"), [this] { ReadInstallationId(); });
    steps.Add(QStringLiteral("ToolbarToggles"), [this] { SetToolbarToggles(); });
    steps.Add(QStringLiteral("TraceRTSet"),
              [&s] { s.SettingsColPrv.Add(Value(std::int16_t{0}), QStringLiteral("TraceRTSet")); });
    steps.Add(QStringLiteral("EngineErrorsResume"), [&s] { s.EngineErrorsResume = s.DeveloperMode; });
    steps.Add(QStringLiteral("BackColour"), [&w] { w.SetBackColour(); });
    steps.Add(QStringLiteral("CreateWorkerPool"), [this] {
        return Scans->CreateWorkerPool() ? StepStatus::Done()
                                         : StepStatus::Failed(QStringLiteral("the scanner could not be created"));
    });
    steps.Add(QStringLiteral("InitDetailGrid"),
              [this] { DetailPane::InitDetailGrid(NetBrowserGrid, DetailGrid, GridImagesOf(vbaIL16)); });
    steps.Add(QStringLiteral("SetDefaultCols"), [this, &s] {
        if (!s.DeveloperMode)
            NetBrowserColumns::SetDefaultCols(NetBrowserGrid, false);
    });
    steps.Add(QStringLiteral("LoadConfig"), [this, &s] {
        // A file that is there but was not read stays byte for byte: it is not written back.
        s.ConfigLoaded = ConfigFile::LoadConfig(*this, s.Settings) != ConfigFile::LoadResult::Kept;
    });
    steps.Add(QStringLiteral("CurrentRow"), [this] {
        if (BrowserHandlers)
            BrowserHandlers->ActiveGrid = ActiveGridKind::NetBrowser;
        NetBrowserGrid.SetCurRow(1);
    });
    steps.Add(QStringLiteral("SetHeaderTextColors"), [this] { SetHeaderTextColors(); });
    steps.Add(QStringLiteral("CloseWelcomePanel"), [&w, &s] {
        w.CloseWelcomePanel();
        s.Settings.WelcomeShowFlag = false;
    });
    steps.Add(QStringLiteral("Form_Resize"), [&w] {
        w.Form_Resize();
        w.Layout().PlaceLeftSizer(w.Layout().LeftSizerStart);
    });
    steps.Add(QStringLiteral("ShowNetBrowser"), [this] {
        GridRoutines::AutowidthGrid(NetBrowserGrid, true, false, false);
        GridRoutines::BalanceGridRedraw(true, NetBrowserGrid, true);
    });
    steps.Add(QStringLiteral("FormLoaded"), [&s] { s.FormLoading = false; });
    steps.Add(QStringLiteral("Show"), [this, &w] {
        w.ShowMaximised();
        // Fitting measures the rows on screen, and there are none until the shown window has been
        // laid out: fit once more to the rows there are (at start only the group rows).
        GridRoutines::AutowidthGrid(NetBrowserGrid, true, false, true);
    });
    steps.Add(QStringLiteral("DeveloperTestGroups"), [this] { AddDeveloperTestGroups(); });
    steps.Add(QStringLiteral("PresenceScansOn"), [this, &s] {
        CommandStates.SetToolbarButtonChecked(QStringLiteral("IPCheckOkBtn"), true);
        s.PresenceScansOn = true;
        s.EngineHealthy = true;
    });
    // The diagnostic strip starts shown, as its toolbar toggle starts checked.
    steps.Add(QStringLiteral("TechInfoBtn"), [this] {
        CommandStates.SetToolbarButtonChecked(QStringLiteral("TechInfoBtn"), true);
        Scans->DarkBarStatsGrid.SetVisible(true);
        Scans->UpdateEngineStats();
    });
    steps.Add(QStringLiteral("MasterTmr"), [this] { Scans->StartMasterTimer(); });
    steps.Add(QStringLiteral("PaneCaptionsUnfocused"), [this, &w] {
        w.PaintPaneCaption(PaneName::Sources, false);
        if (BrowserHandlers)
            BrowserHandlers->NetBrowserGrid_LostFocus();
    });
    return steps;
}

void Program::AddGridSteps(StepSequence& steps)
{
    // Each grid is set up in a step of its own, so one failing set-up leaves the others whole.
    steps.Add(QStringLiteral("CreateGrids:SourcesGrid"), [this] {
        ScanSources::InitSourcesGrid(SourcesGrid);
        SourcesGrid.SetImageList(GridStyle::IconList16, GridImagesOf(vbaIL16));
        MainWindow->SourcesView().setHeaderHidden(true);
        // Its pane decides whether it is seen; the grid itself is always shown in it.
        SourcesGrid.SetVisible(true);
        BindSourcesGrid();
    });
    steps.Add(QStringLiteral("CreateGrids:NetBrowserGrid"), [this] {
        ProgramResources::LoadImageList(vbaIL17, QStringLiteral("vbaIL17"));
        ProgramResources::LoadImageList(PingIml16x11Flags, QStringLiteral("PingIml16x11Flags"));
        NetBrowserColumns::InitNetBrowserGrid(
            NetBrowserGrid, Values.DeveloperMode,
            NetBrowserColumns::NetBrowserImageLists{GridImagesOf(vbaIL16), GridImagesOf(vbaIL17),
                                                    GridImagesOf(PingIml16x11Flags)});
        CreateBrowserHandlers();
    });
    // Showing the browser ends the redraw suspension its set-up left open.
    steps.Add(QStringLiteral("CreateGrids:ShowNetBrowser"),
              [this] { GridRoutines::BalanceGridRedraw(true, NetBrowserGrid, true); });
    steps.Add(QStringLiteral("CreateGrids:EngineTables"), [this] {
        Scans->CreateGrids();
        MainWindow->ShowEngineStrip(Scans->Strip(), Scans->DarkBarStatsGrid, Values.DeveloperMode);
    });
    steps.Add(QStringLiteral("CreateGrids:CellGrids"), [this] {
        Cells->LayOutAtStartUp();
        ShowSweepPanels();
    });
    steps.Add(QStringLiteral("CreateGrids:DiscGrid"), [this] { MainWindowGrids::InitDiscGrid(DiscGrid); });
    steps.Add(QStringLiteral("CreateGrids:DeadIPGrid"), [this] { MainWindowGrids::InitDeadIPGrid(DeadIPGrid); });
    steps.Add(QStringLiteral("Command7_Click"), [this] {
        EngineTablesView = std::make_unique<EngineDebugView>(DebugTables(),
            [this] { Scans->AutowidthEngineGrids(); });
        if (LocalSweep)
            EngineTablesView->AddPage(new PingTestPanel(*LocalSweep), QStringLiteral("Ping test"));
        Command7_Click();
    });
}

std::vector<EngineDebugView::Table> Program::DebugTables()
{
    ScanEngine& e = *Scans;
    std::vector<EngineDebugView::Table> tables{{&e.ScanGroupQGrid, QStringLiteral("Scan groups")},
                                               {&e.TQGrid, QStringLiteral("Waiting tasks")},
                                               {&e.TWGrid, QStringLiteral("Running tasks")},
                                               {&DiscGrid, QStringLiteral("Sweep replies")},
                                               {&DeadIPGrid, QStringLiteral("Silent addresses")}};
    if (LocalSweep) {
        PingTables& p = LocalSweep->Tables();
        tables.insert(tables.end(), {{&p.PingResultsGrid, QStringLiteral("Ping results")},
                                     {&p.MACacheGrid, QStringLiteral("MAC cache")},
                                     {&p.DupeMACGrid, QStringLiteral("MACs per read")},
                                     {&p.RePingGrid, QStringLiteral("Re-ping queue")},
                                     {&p.RePingOkGrid, QStringLiteral("Re-measure queue")},
                                     {&p.StatsGrid, QStringLiteral("Sweep statistics")}});
    }
    return tables;
}

void Program::InitPingSubsystem()
{
    Vendors->Open(System.AssetDbConnection());
    LocalSweep = std::make_unique<PingSweep>(PingSweep::Links{*Scans, SourcesGrid, NetBrowserGrid, ListGrid, DiscGrid,
                                                              DeadIPGrid, *Cells, *Neighbours, *Vendors},
                                             System.PingIcmpHandle());
    Scans->BindSweep(LocalSweep.get());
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
        RecordIntake::Links{NetBrowserGrid, SourcesGrid, Cells->MiniIPGrid, *this, *ActivityLogPane});
    ScanEvents = std::make_unique<ScanEventHandlers>(ScanEventHandlers::Links{
        NetBrowserGrid, SourcesGrid, DiscGrid, DeadIPGrid, *Scans, *Cells, *Records, *this});
    Scans->BindEvents(ScanEvents.get());
}

void Program::AddAutoDetectedGroups(const QStringList& addresses, const QString& source)
{
    ValueArray list = ValueArray::Sized(0, static_cast<int>(addresses.size()) - 1);
    for (qsizetype i = 0; i < addresses.size(); ++i)
        list.Items[static_cast<std::size_t>(i)] = Value(addresses[i]);
    ScanSources::AddAutoDetectedGroups({SourcesGrid, NetBrowserGrid, Values.BrowserGroupRows}, Value(std::move(list)),
                                       source);
}

QString Program::IPMapPrefix() const
{
    return Scans ? Scans->State().CurrentGroupPrefix : QString();
}

void Program::AutowidthNetBrowser()
{
    GridRoutines::AutowidthGrid(NetBrowserGrid, true, false, false);
}

void Program::SetStatusPanel(const QString& panelKey, const QString& text, const QString& iconKey)
{
    if (MainWindow)
        MainWindow->SetStatusPanel(panelKey, text, vbaIL16.Picture(iconKey));
}

void Program::AddLogLine(const QString& text)
{
    Log().AddListGridInfo(text, true, true);
}

void Program::ShowActivityLog()
{
    LogPaneOpened = true;
    if (MainWindow)
        MainWindow->OpenLogPane();
}

void Program::ShowAssetProgress(const QString& assetKey, int percent)
{
    // The window has no asset list: a probe's progress shows in its browser row only.
    Q_UNUSED(assetKey);
    Q_UNUSED(percent);
}

void Program::ShowSweepPanels()
{
    if (!LocalSweep)
        return;
    ProgramResources::LoadImageList(vbaIL8, QStringLiteral("vbaIL8"));
    SweepPanels = &MainWindow->ShowSweepPanels(*Cells, LocalSweep->Panel(), LocalSweep->Flashes(), &vbaIL8,
                                               [this](int host) { IPMapHostClicked(host); });
}

void Program::IPMapHostClicked(int host)
{
    if (!BrowserHandlers)
        return;
    BrowserHandlers->ActiveGrid = ActiveGridKind::MiniIPMap;
    const QString group = BrowserHandlers->IPMapGroup;
    const QString key = u'*' + group + QString::number(host);
    const int row = group.isEmpty() ? 0 : NetBrowserGrid.RowIndex(key);
    if (row == 0)
        return;
    NetBrowserGrid.ClearSelection();
    NetBrowserGrid.SetCellSelected(row, NetBrowserColumns::Key::DeviceName, true);
    NetBrowserGrid.SetCurRow(row);
    NetBrowserGrid.EnsureVisibleRow(row);
    if (SweepPanels)
        SweepPanels->ShowHostLine(QStringLiteral("IP ")
                                  + NetBrowserGrid.CellValue(row, NetBrowserColumns::Key::IP).value_or(Value()).ToText());
    MainWindow->NetBrowserView().setFocus();
}

void Program::CreateBrowserHandlers()
{
    NetBrowserHandlers::Hooks hooks;
    hooks.FillDetailGrid = [this](int row) {
        DetailPane::FillDetailGrid(NetBrowserGrid, DetailGrid, row, vbaIL16.Position(QStringLiteral("Blank16")));
    };
    hooks.SetToolbarButtonEnabled = [this](const QString& key, bool enabled) {
        CommandStates.SetCommandEnabled(key, enabled);
    };
    hooks.PaintPaneCaption = [this](bool focused) { MainWindow->PaintPaneCaption(PaneName::NetBrowser, focused); };
    hooks.SetLinkPointer = [this](bool hand) { MainWindow->SetLinkPointer(hand); };
    hooks.QueueScanGroup = [this](const QString& prefix) { Scans->QueueScanGroup(prefix); };
    hooks.MasterTmr_Timer = [this] { Scans->MasterTmr_Timer(); };
    hooks.SelectIPMapCell = [this](int mapRow, int mapCol) {
        if (SweepPanels)
            SweepPanels->SelectHost((mapRow - 1) * IPMap::Columns + mapCol);
    };
    hooks.SetHostLabel = [this](const QString& text) {
        if (SweepPanels)
            SweepPanels->ShowHostLine(text);
    };
    hooks.RefreshIPMap = [this] {
        if (!BrowserHandlers || !LocalSweep)
            return;
        Scans->State().CurrentGroupPrefix = BrowserHandlers->IPMapGroup;
        LocalSweep->RefreshIPMap();
    };
    BrowserHandlers = std::make_unique<NetBrowserHandlers>(
        NetBrowserGrid, vbaIL16,
        NetBrowserHandlers::WindowState{Values.FormLoading, Values.Settings.GridInfoTipsOn,
                                        MainWindow->Layout().RightPaneWidth},
        std::move(hooks));
    BindNetBrowserView(*BrowserHandlers, MainWindow->NetBrowserView());
}

void Program::BindSourcesGrid()
{
    GridView& view = MainWindow->SourcesView();
    const auto setActive = [this] {
        if (BrowserHandlers)
            BrowserHandlers->ActiveGrid = ActiveGridKind::Sources;
    };
    connect(&view, &GridView::GotFocus, this, [this, setActive] {
        MainWindow->PaintPaneCaption(PaneName::Sources, true);
        setActive();
    });
    connect(&view, &GridView::LostFocus, this, [this] { MainWindow->PaintPaneCaption(PaneName::Sources, false); });
    connect(&SourcesGrid, &Grid::AfterSelectionChange, this, setActive);
    // The tree keeps its order: a header click sorts nothing.
    connect(&view, &GridView::ColHeaderClick, this,
            [](int, bool* doDefault, Qt::KeyboardModifiers, const QPoint&) { *doDefault = false; });
    connect(&SourcesGrid, &Grid::AfterRowCollapseExpand, this, [this, &view](int row, bool expanded) {
        ScanSources::SourcesGrid_AfterRowCollapseExpand(SourcesGrid, row, expanded, view.viewport()->width());
    });
    connect(view.header(), &QHeaderView::sectionResized, this, [this, &view](int section, int, int width) {
        ScanSources::SourcesGrid_ColWidthChanging(SourcesGrid, section + 1, width, view.viewport()->width());
    });
    // The last column fills what the pane leaves, so the totals stay readable at any width.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.viewport()->installEventFilter(this);
}

bool Program::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == MainWindow->SourcesView().viewport())
        ScanSources::FillLastColumn(SourcesGrid, MainWindow->SourcesView().viewport()->width());
    return QObject::eventFilter(watched, event);
}

void Program::FindSpiceworks()
{
    ProgramState& s = Values;
    s.SpiceworksDbName = QStringLiteral("spiceworks_prod.db");
    if (modTaskList::IsProcessRunning(QStringLiteral("spiceworks"), false))
        s.SpiceworksPresent = true;
    // The inventory's installation folders are where its own installer puts them; Linux sets none
    // of these variables, so normally only a running process is found.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
        const QString folder = qEnvironmentVariable(variable);
        int error = 0;
        s.SpiceworksDbFolder = folder;
        if (!folder.isEmpty()
            && FileExistsAPIModule::PathExistsByShortName(folder + QStringLiteral("/Spiceworks/db"), error)) {
            s.SpiceworksDbFolder = folder + QStringLiteral("/Spiceworks/db/");
            s.SpiceworksPresent = s.SpiceworksFolderFound = true;
            break;
        }
    }
    if (!s.SpiceworksPresent)
        return;
    if (FileExistsAPIModule::FileExistsByFind(s.SpiceworksDbFolder + s.SpiceworksDbName))
        s.SpiceworksFolderFound = s.SpiceworksDbFound = true;
}

StepStatus Program::FindAssetDatabase()
{
    const QString database = ProgramInfo::ProgramFile(AssetDatabaseFile);
    AssetDatabase::Verdict verdict = System.OpenAssetDatabase(database);
    if (verdict.Outcome == AssetDatabase::Finding::Accepted)
        verdict = AssetDatabase::RoomToWork(database);
    if (verdict.Outcome == AssetDatabase::Finding::Accepted) {
        Values.AssetDatabasePath = database;
        return StepStatus::Done();
    }
    // A lock held by another program, or a full disk, passes: the workers store what they find
    // once the lock or the space is back. With a lock the window goes on without its own
    // connection rather than wait or take an unchecked file.
    const DatabaseNotices::Notice notice = DatabaseNotices::Of(verdict, database);
    Log().AddListGridInfo(notice.LogLine, true, true);
    Shell::Current().ShowMessage(notice.Message, notice.Icon, MessageButtons::Ok);
    if (!notice.StartsAnyway)
        return StepStatus::EndProgram();
    Values.AssetDatabasePath = database;
    return StepStatus::Done();
}

StepStatus Program::OpenAssetDatabase()
{
    // Without a connection the database was found busy, which its own step reported.
    if (!System.AssetDbConnection())
        return StepStatus::Done();
    QString error;
    if (System.PrepareAssetDatabase(&error))
        return StepStatus::Done();
    return StepStatus::Failed(error);
}

void Program::MakeOwnScanGroups()
{
    // The computer's own addresses come from its interfaces: resolving the host name gives the
    // loopback alias 127.0.1.1 on Debian, which is no network to scan.
    Values.LocalAddresses = NetworkAdapters::LocalIPv4Addresses();
    if (Values.LocalAddresses.isEmpty()) {
        Shell::Current().ShowMessage(QStringLiteral("Warning: Failed to detect any IP addresses on this computer."),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    Values.LocalAddress = Values.LocalAddresses.first();
    for (const QString& address : Values.LocalAddresses)
        ScanSources::AddScanSource({SourcesGrid, NetBrowserGrid, Values.BrowserGroupRows}, address,
                                   QStringLiteral("Expand to Scan"));
    ScanSources::FillLastColumn(SourcesGrid, MainWindow->SourcesView().viewport()->width());
    System.StartNodeStatusQuery(Values.LocalAddress);
}

void Program::AddDeveloperTestGroups()
{
    if (!Values.DeveloperMode)
        return;
    for (const char* address : DeveloperTestAddresses)
        ScanSources::AddScanSource({SourcesGrid, NetBrowserGrid, Values.BrowserGroupRows}, QString::fromLatin1(address),
                                   QStringLiteral("Test range"));
    ScanSources::FillLastColumn(SourcesGrid, MainWindow->SourcesView().viewport()->width());
}

void Program::ReadInstallationId()
{
    QSettings store(QStringLiteral("Quarvelin"), QStringLiteral("Quarvelin"));
    const QString stored = store.value(QStringLiteral("Settings/DI")).toString();
    if (!stored.isEmpty()) {
        Values.InstallationId = Reversed(stored);
        return;
    }
    QString id;
    if (modGenUUID::NewUUID(id))
        id.remove(u'-');
    Values.InstallationId = id;
    store.setValue(QStringLiteral("Settings/DI"), Reversed(id));
    store.sync();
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
    CommandLinks = std::make_unique<CommandBinding>(CommandBinding::Links{
        *MainWindow, *Scans, SourcesGrid, NetBrowserGrid, Values, *ActivityLogPane, CommandStates, vbaIL16, vbaIL32,
        [this] { return BrowserHandlers.get(); },
        [this] {
            if (SettingsDialog)
                SettingsDialog->exec();
        }});
    CommandLinks->CreateToolbars();
}

void Program::SetTrayIcon()
{
    Tray = std::make_unique<frmSysTray>();
    if (CommandLinks)
        CommandLinks->BindTray(*Tray);
    Tray->AddMenuItem(QStringLiteral("-"), QString(), false);
    Tray->SetToolTip(QStringLiteral("Quarvelin Professional: ") + OleDate::Now().ToText());
    const QImage radar = vbaIL16.Picture(QStringLiteral("Radar16"));
    if (!radar.isNull())
        Tray->SetIconHandle(QIcon(QPixmap::fromImage(radar)), vbaIL16.Position(QStringLiteral("Radar16")));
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

void Program::SetToolbarToggles()
{
    // Each toggle's button starts checked and its task setting on: progress detection, socket
    // reuse and organisational units.
    static constexpr std::pair<const char*, const char*> Toggles[] = {
        {"DetProgBtn", "SetDetProg"}, {"ReuseTBButton", "ResuseSock"}, {"OUsTBButton", "ShowOUs"}};
    for (const auto& [button, setting] : Toggles) {
        CommandStates.SetToolbarButtonChecked(QString::fromLatin1(button), true);
        const QString key = QString::fromLatin1(setting);
        Values.SettingsColPrv.Remove(key);
        Values.SettingsColPrv.Add(Value(true), key);
    }
}

// ---- Shutdown ----

bool Program::Form_QueryUnload()
{
    // Every kind of running task counts: quitting under a busy scan risks the asset database.
    const int running = Links.CountRunningTasks();
    if (running > 0) {
        const QString text = QStringLiteral("There are %1 scans still running.\r\n\r\n"
                                            "Quitting while scans are running in the beta is currently disabled to "
                                            "prevent database corruption.\r\n\r\n"
                                            "Are you sure you want to quit and kill all threads?")
                                 .arg(running);
        if (Shell::Current().ShowMessage(text, MessageIcon::Warning, MessageButtons::YesNoCancel) != MessageAnswer::Yes)
            return false;
    }
    if (Values.DeveloperMode) {
        const int busy = Links.CountBusyWorkers();
        if (busy >= 1
            && Shell::Current().ShowMessage(QStringLiteral("%1 busy threads, do you want to kill them all?").arg(busy),
                                            MessageIcon::None, MessageButtons::YesNo)
                   == MessageAnswer::No)
            return false;
    }
    // The welcome file is settled only once the close goes ahead: a cancelled close keeps it.
    if (!Values.Settings.WelcomeShowFlag)
        FileHelpers::KillFile(ConfigFile::WelcomePath());
    else if (!Values.Settings.WelcomeText.isEmpty())
        FileHelpers::WriteTextFile(ConfigFile::WelcomePath(), Values.Settings.WelcomeText, false);
    Values.AppQuitting = true;
    return true;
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
        if (Values.ConfigLoaded && !ConfigFile::SaveConfig(*this, Values.Settings, &reason))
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
        Links.StopWorkers(WorkerStopBoundMs);
    });
    steps.Add(QStringLiteral("RemoveTrayIcon"), [this] { Tray.reset(); });
    steps.Add(QStringLiteral("CloseSocketAndPingHandle"), [this] { System.CloseSocketAndPingHandle(); });
    steps.Add(QStringLiteral("CloseAssetDatabase"), [this] {
        Vendors->Close();
        System.CloseAssetDatabase();
    });
    steps.Add(QStringLiteral("UnloadOtherWindows"), [this] {
        if (SettingsDialog)
            SettingsDialog->close();
    });
    steps.Add(QStringLiteral("EndProcess"), [this] {
        if (Links.EndProcess)
            Links.EndProcess();
    });
    return steps;
}

// ---- The window's events ----

bool Program::CloseRequested()
{
    if (Unloading)
        return true;
    if (!Form_QueryUnload())
        return false;
    Form_Unload();
    return true;
}

void Program::EscapePressed()
{
    Links.AbortCommand();
}

std::vector<Grid*> Program::AllGrids()
{
    return {&ListGrid, &SourcesGrid, &NetBrowserGrid, &DetailGrid};
}

void Program::WindowStateChanged(WindowState state)
{
    // A minimised window draws nothing: its grids stop drawing until it comes back.
    std::vector<Grid*> visible;
    for (Grid* grid : AllGrids())
        if (grid->Visible())
            visible.push_back(grid);
    GridRoutines::BalanceAllGridsRedraw(state != WindowState::Minimised, false, visible);
    if (BrowserHandlers)
        BrowserHandlers->LastBrowserActivityTick = Clock::Current().NowMs();
}

void Program::CopyListGridBtn_Click()
{
    QStringList lines;
    for (int row = 1; row <= ListGrid.RowCount(); ++row)
        lines << ListGrid.CellValue(row, 1).value_or(Value()).ToText();
    // One log line per text line, so the copy reads like the log.
    const QString text = lines.join(u'\n');
    for (int attempt = 0; attempt < 5; ++attempt) {
        Shell::Current().SetClipboardText(text);
        if (Shell::Current().ClipboardText() == text) {
            Shell::Current().ShowMessage(QStringLiteral("Log copied to clipboard successfully."),
                                         MessageIcon::Information, MessageButtons::Ok);
            return;
        }
        Clock::Current().SleepMs(32);
    }
    Shell::Current().ShowMessage(QStringLiteral("Can't copy to clipboard, please try again."), MessageIcon::Warning,
                                 MessageButtons::Ok);
}

void Program::BackgroundClicked()
{
    if (Values.DeveloperMode)
        Command7_Click();
}

void Program::Command7_Click()
{
    if (!EngineTablesView)
        return;
    ScanEngine& e = *Scans;
    std::vector<Grid*> tables;
    for (const EngineDebugView::Table& table : DebugTables())
        tables.push_back(table.Model);
    // The tables draw only while the view shows them.
    if (e.TQGrid.BeginUpdateCount() > 0) {
        for (Grid* grid : tables)
            GridRoutines::BalanceGridRedraw(true, *grid, true);
        EngineTablesView->show();
        EngineTablesView->raise();
        EngineTablesView->Command7().setText(QStringLiteral("Redraw is on"));
        return;
    }
    for (Grid* grid : tables)
        if (grid != &DiscGrid)
            GridRoutines::BalanceGridRedraw(false, *grid, false);
    for (Grid* grid : tables)
        grid->SetVisible(false);
    EngineTablesView->hide();
    EngineTablesView->Command7().setText(QStringLiteral("Redraw is off"));
}

void Program::QuarvelinLogoBluePB_Click()
{
    Shell::Current().OpenLink(QUrl(ProgramInfo::WebSite()));
}

// ---- ConfigHost: the browser's column layout, the toolbar checks and the welcome check box ----

QString Program::GetColPosFromList()
{
    QString layout;
    return ColumnLayout::GetColPosFromList(NetBrowserGrid, layout);
}

void Program::SetColPosFromList(const QString& layout)
{
    ColumnLayout::SetColPosFromList(NetBrowserGrid, layout);
}

void Program::SetDefaultCols(bool restoreOrder)
{
    NetBrowserColumns::SetDefaultCols(NetBrowserGrid, restoreOrder);
}

void Program::SetHeaderTextColors()
{
    ColumnLayout::SetHeaderTextColors(NetBrowserGrid, Values.Settings.GridInfoTipsOn);
}

void Program::CreateStartTBsReBar(bool) {}

std::optional<bool> Program::ToolbarButtonChecked(const QString& key)
{
    return CommandStates.ToolbarButtonChecked(key);
}

void Program::SetToolbarButtonChecked(const QString& key, bool checked)
{
    CommandStates.SetToolbarButtonChecked(key, checked);
}

void Program::LockBrowserColumns() {}

std::optional<bool> Program::WelcomeCheckBoxTicked()
{
    return MainWindow->WelcomeDispStartCB().isChecked();
}

void Program::SetWelcomeCheckBox(bool ticked)
{
    MainWindow->WelcomeDispStartCB().setChecked(ticked);
}

// ---- EngineHost ----

void Program::SetCommandEnabled(const QString& key, bool enabled)
{
    CommandStates.SetCommandEnabled(key, enabled);
}

void Program::SetStatusPanelText(const QString& panelKey, const QString& text)
{
    if (MainWindow)
        MainWindow->SetStatusPanel(panelKey, text);
}

bool Program::QuerySemaphoreCount(const QString& name, int& currentCount, int& maximumCount)
{
    return System.QuerySemaphore(name, currentCount, maximumCount);
}
