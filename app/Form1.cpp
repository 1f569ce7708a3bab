#include "app/Form1.h"

#include "app/ActivityLog.h"
#include "app/BrowserPane.h"
#include "app/NetBrowserHandlers.h"
#include "app/SettingsForm.h"
#include "app/frmSysTray.h"
#include "browser/ColumnLayout.h"
#include "browser/DetailPane.h"
#include "browser/MainWindowGrids.h"
#include "browser/NetBrowserColumns.h"
#include "core/Clock.h"
#include "engine/ScanSources.h"
#include "resources/ProgramResources.h"
#include "core/FileExistsAPIModule.h"
#include "core/FileHelpers.h"
#include "core/IP_Addresses.h"
#include "core/NodeStatusQuery.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "core/TranspWin.h"
#include "core/modGenUUID.h"
#include "core/modGetComputerInfo.h"
#include "core/modKillProcess.h"
#include "core/modTaskList.h"
#include "core/modWinsockAPI.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"
#include "platform/grid/view/GridView.h"
#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/GetMACFromARPTable.h"
#include "platform/netinfo/GetNICInfo.h"
#include "platform/netinfo/NetworkAdapters.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <sys/resource.h>

namespace {

QString Reversed(const QString& text)
{
    QString result = text;
    std::reverse(result.begin(), result.end());
    return result;
}

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// How long shutdown waits for busy workers to stop before the process ends anyway.
constexpr int WorkerStopBoundMs = 1500;

} // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    EndProcess = [] { modKillProcess::KillOwnProcess(); };
    setObjectName(QStringLiteral("Form1"));
    BuildWidgets();
}

Form1::~Form1()
{
    if (AssetDbConnection)
        sqlite3_close_v2(AssetDbConnection);
    modWinsockAPI::CloseSocket(UDPSocket);
}

// ---- Widgets ----

QWidget* Form1::AddPane(const QString& name, const QColor& background)
{
    auto* pane = new QWidget(centralWidget());
    pane->setObjectName(name);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, background);
    pane->setPalette(palette);
    pane->setGeometry(PaneLayout::ParkedPosition, PaneLayout::ParkedPosition, 10, 10);
    Widgets.insert(name, pane);
    return pane;
}

GridView* Form1::AddGridPane(const QString& paneName, const QString& caption, Grid& grid)
{
    QWidget* pane = AddPane(paneName, Rgb(241, 241, 241));
    pane->hide();
    auto* title = new QLabel(caption, pane);
    title->setObjectName(paneName + QStringLiteral("Caption"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSize(10);
    font.setBold(true);
    title->setFont(font);
    title->setFixedHeight(20);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, Rgb(130, 130, 130));
    title->setPalette(p);
    auto* view = new GridView(grid, pane);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(view);
    return view;
}

void Form1::CreateGrids()
{
    // Each grid is set up in a step of its own, so one failing set-up leaves the others whole. The
    // engine's status strip and tables come with the engine, in their places between these.
    RunStep("CreateGrids:SourcesGrid", [this] {
        ScanSources::InitSourcesGrid(*SourcesGrid);
        SourcesGrid->SetImageList(ScanSources::IconList16, GridImagesOf(vbaIL16));
        SourcesGridView->setHeaderHidden(true);
        // Its pane decides whether it is seen; the grid itself is always shown in it.
        SourcesGrid->SetVisible(true);
        BindSourcesGrid();
    });
    RunStep("CreateGrids:NetBrowserGrid", [this] {
        ProgramResources::LoadImageList(vbaIL17, QStringLiteral("vbaIL17"));
        ProgramResources::LoadImageList(PingIml16x11Flags, QStringLiteral("PingIml16x11Flags"));
        NetBrowserColumns::InitNetBrowserGrid(
            *NetBrowserGrid, DeveloperMode,
            NetBrowserColumns::NetBrowserImageLists{GridImagesOf(vbaIL16), GridImagesOf(vbaIL17),
                                                    GridImagesOf(PingIml16x11Flags)});
        BindNetBrowser();
    });
    RunStep("CreateGrids:ListGrid", [this] { MainWindowGrids::InitListGrid(*ListGrid); });
    // The browser toolbar's "network browser" button: showing the browser ends the redraw
    // suspension its set-up left open.
    RunStep("CreateGrids:NetBrowseKey", [this] { GridRoutines::BalanceGridRedraw(true, *NetBrowserGrid, true); });
    RunStep("CreateGrids:DarkBarStatsGrid", [] { /* the engine's status strip */ });
    RunStep("CreateGrids:ScanGroupQGrid", [] { /* the engine's scan group table */ });
    RunStep("CreateGrids:DiscGrid", [this] { MainWindowGrids::InitDiscGrid(*DiscGrid); });
    RunStep("CreateGrids:DeadIPGrid", [this] { MainWindowGrids::InitDeadIPGrid(*DeadIPGrid); });
    RunStep("CreateGrids:TQGrid", [] { /* the engine's task queue */ });
    RunStep("CreateGrids:TWGrid", [] { /* the engine's running tasks */ });
}

void Form1::BindNetBrowser()
{
    NetBrowserHandlers::Hooks hooks;
    hooks.QueueScanGroup = [this](const QString& prefix) { QueueScanGroup(prefix); };
    hooks.MasterTmr_Timer = [this] { MasterTmr_Timer(); };
    hooks.FillDetailGrid = [this](int row) {
        DetailPane::FillDetailGrid(*NetBrowserGrid, *DetailGrid, row, vbaIL16.Position(QStringLiteral("Blank16")));
    };
    hooks.SetToolbarButtonEnabled = [this](const QString& key, bool enabled) { ToolbarEnabled.insert(key, enabled); };
    hooks.PaintPaneCaption = [this](bool focused) {
        PaintPaneCaption(QStringLiteral("NetBrowserPanePB"), focused ? Rgb(90, 140, 110) : Rgb(130, 130, 130));
    };
    hooks.SetLinkPointer = [this](bool hand) {
        if (hand)
            NetBrowserGridView->viewport()->setCursor(Qt::PointingHandCursor);
        else
            NetBrowserGridView->viewport()->unsetCursor();
    };
    BrowserHandlers = new NetBrowserHandlers(
        *NetBrowserGrid, vbaIL16,
        NetBrowserHandlers::WindowState{FormLoading, Settings.GridInfoTipsOn, Layout.RightPaneWidth}, std::move(hooks),
        this);
    BrowserHandlers->Bind(*NetBrowserGridView);
}

void Form1::BindSourcesGrid()
{
    const auto setActive = [this] {
        if (BrowserHandlers)
            BrowserHandlers->ActiveGrid = ActiveGridKind::Sources;
    };
    connect(SourcesGridView, &GridView::GotFocus, this, [this, setActive] {
        PaintPaneCaption(QStringLiteral("SourcesPanePB"), Rgb(90, 140, 110));
        setActive();
    });
    connect(SourcesGridView, &GridView::LostFocus, this,
            [this] { PaintPaneCaption(QStringLiteral("SourcesPanePB"), Rgb(130, 130, 130)); });
    connect(SourcesGrid, &Grid::AfterSelectionChange, this, setActive);
    // The tree keeps its order: a header click sorts nothing.
    connect(SourcesGridView, &GridView::ColHeaderClick, this,
            [](int, bool* doDefault, Qt::KeyboardModifiers, const QPoint&) { *doDefault = false; });
    connect(SourcesGrid, &Grid::AfterRowCollapseExpand, this, [this](int row, bool expanded) {
        ScanSources::SourcesGrid_AfterRowCollapseExpand(*SourcesGrid, row, expanded);
    });
}

void Form1::PaintPaneCaption(const QString& pane, const QColor& color)
{
    QWidget* host = Widget(pane);
    auto* caption = host ? host->findChild<QLabel*>(pane + QStringLiteral("Caption")) : nullptr;
    if (!caption)
        return;
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, color);
    caption->setPalette(p);
}

void Form1::QueueScanGroup(const QString&)
{
    // The scan engine's queue of /24 groups.
}

void Form1::MasterTmr_Timer()
{
    // The scan engine's main loop.
}

void Form1::BuildWidgets()
{
    setCentralWidget(new QWidget(this));
    const QColor paneGrey = Rgb(220, 220, 220);
    for (const char* name : {"LeftPaneTesterPB", "CenterPaneTesterPB", "RightPaneTesterPB"})
        AddPane(QString::fromLatin1(name), Rgb(200, 205, 215))->hide();
    SourcesGrid = new Grid(this);
    SourcesGrid->setObjectName(QStringLiteral("SourcesGrid"));
    SourcesGridView = AddGridPane(QStringLiteral("SourcesPanePB"), QStringLiteral(" Scan Sources"), *SourcesGrid);
    NetBrowserGrid = new Grid(this);
    NetBrowserGrid->setObjectName(QStringLiteral("NetBrowserGrid"));
    NetBrowserGridView = AddGridPane(QStringLiteral("NetBrowserPanePB"), QStringLiteral(" Network"), *NetBrowserGrid);
    DetailGrid = new Grid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGridView = AddGridPane(QStringLiteral("DetailPB"), QStringLiteral(" Detail"), *DetailGrid);
    DiscGrid = new Grid(this);
    DiscGrid->setObjectName(QStringLiteral("DiscGrid"));
    DeadIPGrid = new Grid(this);
    DeadIPGrid->setObjectName(QStringLiteral("DeadIPGrid"));

    QWidget* logPane = AddPane(QStringLiteral("ListGridPB"), paneGrey);
    logPane->hide();
    ListGrid = new Grid(this);
    ListGrid->setObjectName(QStringLiteral("ListGrid"));
    ListGridView = new GridView(*ListGrid, logPane);
    ListGridView->setHeaderHidden(true);
    auto* copyButton = new QPushButton(QStringLiteral("Copy Log To Clipboard"), logPane);
    copyButton->setObjectName(QStringLiteral("CopyListGridBtn"));
    connect(copyButton, &QPushButton::clicked, this, &Form1::CopyListGridBtn_Click);
    auto* logLayout = new QVBoxLayout(logPane);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(ListGridView);
    logLayout->addWidget(copyButton);
    Log = std::make_unique<ActivityLog>(
        *ListGrid, [this] { return Layout.RightPaneWidth == 0; },
        [this] {
            Layout.RightPaneWidth = 300;
            Layout.SwapPane(QStringLiteral("ListGridPB"), Layout.SlotPane(PaneLayout::RightSlot), false);
            Layout.PlaceRightSizer(300, false);
            Form_Resize();
        });

    QWidget* browserPane = AddPane(QStringLiteral("IEBrowserPanePB"), paneGrey);
    browserPane->hide();
    WebBrowser1 = new BrowserPane(browserPane);
    auto* browserLayout = new QVBoxLayout(browserPane);
    browserLayout->setContentsMargins(0, 20, 0, 0);
    browserLayout->addWidget(WebBrowser1);
    connect(WebBrowser1, &BrowserPane::PageFailed, this, [this] {
        Layout.SwapPane(QStringLiteral("DetailPB"), Layout.SlotPane(PaneLayout::RightSlot), true);
    });

    for (const char* name : {"LeftSizerPB", "RightSizerPB"}) {
        QWidget* bar = AddPane(QString::fromLatin1(name), Rgb(120, 130, 145));
        bar->setCursor(Qt::SizeHorCursor);
        bar->installEventFilter(this);
    }
    AddPane(PaneLayout::DarkTopBar, Rgb(38, 48, 62));
    AddPane(PaneLayout::MiniToolbar, paneGrey);
    QWidget* logo = AddPane(PaneLayout::Logo, Rgb(38, 48, 62));
    logo->resize(200, 100);
    logo->setCursor(Qt::PointingHandCursor);

    // The panes lie over the lower part of the toolbar strip; only its top 25 pixels show.
    Widget(PaneLayout::MiniToolbar)->lower();
    Widget(PaneLayout::DarkTopBar)->lower();

    QWidget* welcome = AddPane(QStringLiteral("WizardPB"), Rgb(245, 245, 245));
    WelcomeDispStartCB = new QCheckBox(QStringLiteral("Display Welcome Screen at Startup"), welcome);
    WelcomeDispStartCB->setObjectName(QStringLiteral("WelcomeDispStartCB"));
}

// ---- Start-up ----

void Form1::RunStep(const char* name, const std::function<void()>& step)
{
    StepsRun << QString::fromLatin1(name);
    try {
        step();
    } catch (const std::exception&) {
        // A failing step is skipped; start-up goes on with the next one.
    }
}

bool Form1::EarlyEnd(const char* name)
{
    StepsRun << QStringLiteral("EarlyEnd:") + QString::fromLatin1(name);
    Form_Unload();
    return false;
}

bool Form1::Form_Load(const QStringList& arguments)
{
    RunStep("FormLoading", [this] { FormLoading = true; });
    // Raising our own priority needs a privilege most users lack; without it nothing changes.
    RunStep("RaisePriority", [] { setpriority(PRIO_PROCESS, 0, -5); });
    RunStep("FindSpiceworks", [this] { FindSpiceworks(); });
    RunStep("LoadAdapterInfo", [] { GetNICInfo::LoadAdapterInfo(); });
    RunStep("WelcomeText", [this] { Settings.WelcomeText = QStringLiteral("Thank you for using Quarvelin!"); });
    RunStep("DiscoveryWorkerIndex", [this] { DiscoveryWorkerIndex = 1; });
    RunStep("NamedObjects", [this] { CreateNamedObjects(); });
    RunStep("HideListGrid", [this] { ListGridView->hide(); });
    RunStep("PaneLayout", [this] {
        Layout.SetSlotPanes(QStringLiteral("LeftPaneTesterPB"), QStringLiteral("CenterPaneTesterPB"),
                            QStringLiteral("RightPaneTesterPB"));
        Layout.InitPaneLayout();
        Layout.LoadPaneLayout(QStringLiteral("QuarvelinisPanes"));
    });
    RunStep("ProbeTimerResolution", [] { /* the scan engine's step */ });
    RunStep("ScanLimits", [this] {
        LiveScanLimit = 32;
        PresenceScanLimit = 100;
    });
    // There is no old system version to warn about on Linux: that question never appears.
    RunStep("GlobalThreadLimit", [this] { GlobalThreadLimit = 256; });

    if (!arguments.isEmpty()) {
        if (arguments == QStringList{ExitAtStartArgument})
            return EarlyEnd("ExitAtStartArgument");
        RunStep("RefuseArguments", [] {
            Shell::Current().ShowMessage(
                QStringLiteral("Sorry, Quarvelin does not accept command arguments or file associations at this time."),
                MessageIcon::Warning, MessageButtons::Ok);
        });
    }

    RunStep("OpenUDPSocket", [this] { UDPSocket = modWinsockAPI::OpenSocket(2); });
    RunStep("OpenPingHandle", [this] { OpenPingHandle(); });
    RunStep("LocalComputerName", [this] { LocalComputerName = modGetComputerInfo::GetComputerNameOfType(0).toUpper(); });
    // Developer mode only when the marker is found: a failing check leaves it off.
    RunStep("DeveloperMode", [this] {
        DeveloperMode = FileExistsAPIModule::FileExistsByFind(ProgramInfo::ProgramFile(DeveloperMarkerFile));
    });

    const QString database = ProgramInfo::ProgramFile(AssetDatabaseFile);
    if (!FileHelpers::FileExists(database)) {
        Shell::Current().ShowMessage(QStringLiteral("ERROR: Couldn't find asset database."), MessageIcon::Error,
                                     MessageButtons::Ok);
        return EarlyEnd("AssetDatabaseMissing");
    }
    AssetDatabasePath = database;

    RunStep("LoadImageList16", [this] {
        vbaIL16.LoadFromFile(ProgramInfo::ProgramFile(QStringLiteral("IL16.il")));
        vbaIL32.LoadFromFile(ProgramInfo::ProgramFile(QStringLiteral("IL32.il")));
    });
    RunStep("CreateToolbars", [this] {
        // Until the toolbars exist, their check buttons start as the toolbar set-up leaves them.
        ToolbarChecks.insert(QStringLiteral("GridInfoTips16TBtn"), true);
        ToolbarChecks.insert(QStringLiteral("ColLock16TBtn"), false);
        Settings.GridInfoTipsOn = true;
    });
    RunStep("OpenAssetDatabase", [this] { OpenAssetDatabase(); });
    RunStep("InitCellGrid", [] { /* the ping sweep's step */ });
    RunStep("InitPingSubsystem", [] { /* the ping sweep's step */ });
    RunStep("AnythingBtn_Click", [this] { AnythingBtn_Click(); });
    RunStep("CreateGrids", [this] { CreateGrids(); });
    RunStep("OwnScanGroups", [this] { MakeOwnScanGroups(); });
    RunStep("Caption", [this] {
        setWindowTitle(ProgramInfo::Caption());
        setProperty("Tag", ProgramInfo::Caption());
    });
    RunStep("UnloadSplash", [] { TranspWin::UnloadSplash(); });
    RunStep("SetTrayIcon", [this] { SetTrayIcon(); });
    RunStep("WindowIcon", [this] {
        const QIcon icon(QStringLiteral(":/quarvelin/AAA.xpm"));
        setWindowIcon(icon);
        SettingsDialog = new SettingsForm(
            SettingsTargets{&SettingsColPrv, &LiveScanLimit, &PresenceScanLimit, &AppQuitting}, this);
        SettingsDialog->setWindowIcon(icon);
    });
    RunStep("SetIPDiscSettings", [] { /* the scan engine's step */ });
    RunStep("InstallationId", [this] { ReadInstallationId(); });
    RunStep("TraceRTSet", [this] { SettingsColPrv.Add(Value(std::int16_t{0}), QStringLiteral("TraceRTSet")); });
    RunStep("EngineErrorsResume", [this] { EngineErrorsResume = DeveloperMode; });
    RunStep("BackColour", [this] {
        QPalette p = centralWidget()->palette();
        p.setColor(QPalette::Window, Rgb(220, 220, 220));
        centralWidget()->setAutoFillBackground(true);
        centralWidget()->setPalette(p);
    });
    RunStep("CreateWorkerPool", [] { /* the scan engine's step */ });
    RunStep("InitDetailGrid", [this] {
        DetailPane::InitDetailGrid(*NetBrowserGrid, *DetailGrid, GridImagesOf(vbaIL16));
    });
    RunStep("SetDefaultCols", [this] {
        if (!DeveloperMode)
            NetBrowserColumns::SetDefaultCols(*NetBrowserGrid, false);
    });
    RunStep("LoadConfig", [this] {
        ConfigLoaded = true;
        ConfigFile::LoadConfig(*this, Settings);
    });
    RunStep("UpdateCheck", [this] {
        if (std::llabs(OleDate::HourBoundariesBetween(Settings.LastUpdateCheck, OleDate::Now())) >= 24) {
            // the update feed's step (CheckWebUpdate)
        }
    });
    RunStep("CurrentRow", [this] {
        if (BrowserHandlers)
            BrowserHandlers->ActiveGrid = ActiveGridKind::NetBrowser;
        NetBrowserGrid->SetCurRow(1);
    });
    RunStep("SetHeaderTextColors", [this] { SetHeaderTextColors(); });
    RunStep("CloseWelcomePanel", [this] {
        CloseWelcomePanel();
        Settings.WelcomeShowFlag = false;
    });
    RunStep("Form_Resize", [this] {
        Form_Resize();
        Layout.PlaceLeftSizer(Layout.LeftSizerStart);
    });
    RunStep("ShowNetBrowser", [this] {
        GridRoutines::AutowidthGrid(*NetBrowserGrid, true, false, false);
        GridRoutines::BalanceGridRedraw(true, *NetBrowserGrid, true);
    });
    RunStep("FormLoaded", [this] { FormLoading = false; });
    RunStep("Show", [this] {
        // Without a window manager "maximised" means nothing: start at the screen's size.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            resize(screen->availableGeometry().size());
        setWindowState(windowState() | Qt::WindowMaximized);
        show();
        Form_Resize();
        // Fitting measures the rows on screen, and there are none until the shown window has been
        // laid out: fit once more to the rows there are (at start only the group rows).
        GridRoutines::AutowidthGrid(*NetBrowserGrid, true, false, true);
    });
    RunStep("PresenceScansOn", [this] {
        ToolbarChecks.insert(QStringLiteral("IPCheckOkBtn"), true);
        PresenceScansOn = true;
        EngineHealthy = true;
    });
    RunStep("MasterTmr", [] { /* the scan engine's step */ });
    RunStep("PaneCaptionsUnfocused", [this] {
        PaintPaneCaption(QStringLiteral("SourcesPanePB"), Rgb(130, 130, 130));
        if (BrowserHandlers)
            BrowserHandlers->NetBrowserGrid_LostFocus();
    });
    return true;
}

void Form1::FindSpiceworks()
{
    SpiceworksDbName = QStringLiteral("spiceworks_prod.db");
    if (modTaskList::IsProcessRunning(QStringLiteral("spiceworks"), false))
        SpiceworksPresent = true;
    // The inventory's installation folders are where its own installer puts them; Linux sets none
    // of these variables, so normally only a running process is found.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
        const QString folder = qEnvironmentVariable(variable);
        int error = 0;
        SpiceworksDbFolder = folder;
        if (!folder.isEmpty() && FileExistsAPIModule::PathExistsByShortName(folder + QStringLiteral("/Spiceworks/db"), error)) {
            SpiceworksDbFolder = folder + QStringLiteral("/Spiceworks/db/");
            SpiceworksPresent = SpiceworksFolderFound = true;
            break;
        }
    }
    if (!SpiceworksPresent)
        return;
    if (FileExistsAPIModule::FileExistsByFind(SpiceworksDbFolder + SpiceworksDbName))
        SpiceworksFolderFound = SpiceworksDbFound = true;
}

void Form1::CreateNamedObjects()
{
    using namespace modMainAppMutex;
    if (AcquireNamedMutex(MutexHandle, QString::fromLatin1(AppMutexName), 1000, true))
        ReleaseNamedMutex(MutexHandle);
    else
        Shell::Current().ShowMessage(QStringLiteral("Couldn't acquire intial mutex."), MessageIcon::None,
                                     MessageButtons::Ok);
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        KernelHandle handle = 0;
        if (!CreateNamedSemaphore(handle, QString::fromLatin1(info.Name), info.Maximum, info.Maximum))
            Shell::Current().ShowMessage(
                QStringLiteral("Couldn't acquire intial semaphore.  Please contact Varkel Labs about this error."),
                MessageIcon::None, MessageButtons::Ok);
        SemaphoreHandles.insert(QString::fromLatin1(info.Name), handle);
    }
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        KernelHandle& handle = SemaphoreHandles[QString::fromLatin1(info.Name)];
        if (handle != 0)
            TopUpSemaphore(handle);
    }
}

void Form1::OpenPingHandle()
{
    PingIcmpHandle = new IcmpService(IcmpService::Preference::Automatic, IcmpService::WantedSendBufferBytes, this);
    if (PingIcmpHandle->IsValid())
        return;
    const int error = PingIcmpHandle->OpenErrno();
    Shell::Current().ShowMessage(
        QStringLiteral("WARNING: Ping handle could not be created, preventing Quarvelin from working properly. \r\n"
                       "Error: %1 - %2 - %1")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error))),
        MessageIcon::Error, MessageButtons::Ok);
}

void Form1::OpenAssetDatabase()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(AssetDatabasePath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    AssetDbConnection = db;
}

void Form1::MakeOwnScanGroups()
{
    // The computer's own addresses come from its interfaces: resolving the host name gives the
    // loopback alias 127.0.1.1 on Debian, which is no network to scan.
    LocalAddresses = NetworkAdapters::LocalIPv4Addresses();
    if (LocalAddresses.isEmpty()) {
        Shell::Current().ShowMessage(QStringLiteral("Warning: Failed to detect any IP addresses on this computer."),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    LocalAddress = LocalAddresses.first();
    for (const QString& address : LocalAddresses)
        ScanSources::AddScanSource({*SourcesGrid, *NetBrowserGrid, BrowserGroupRows}, address,
                                   QStringLiteral("Expand to Scan"));
    // The node-status query to our own first address learns nothing the program reads; it runs
    // beside start-up instead of holding the window for up to five seconds.
    const int socket = UDPSocket;
    const QString first = LocalAddress;
    NodeStatusThread = QThread::create([socket, first] {
        if (socket > 0)
            NodeStatusQuery::QueryLocalNodeStatus(socket, first, 0, &GetMACFromARPTable::GetMACFromARP);
    });
    // Not owned by the window: it may outlive it by a few seconds and then deletes itself.
    connect(NodeStatusThread, &QThread::finished, NodeStatusThread, &QObject::deleteLater);
    NodeStatusThread->start();
}

void Form1::ReadInstallationId()
{
    QSettings store(QStringLiteral("Quarvelin"), QStringLiteral("Quarvelin"));
    const QString stored = store.value(QStringLiteral("Settings/DI")).toString();
    if (!stored.isEmpty()) {
        InstallationId = Reversed(stored);
        return;
    }
    QString id;
    if (modGenUUID::NewUUID(id))
        id.remove(u'-');
    InstallationId = id;
    store.setValue(QStringLiteral("Settings/DI"), Reversed(id));
    store.sync();
}

void Form1::SetTrayIcon()
{
    Tray = new frmSysTray(this);
    Tray->AddMenuItem(QStringLiteral("-"), QString(), false);
    Tray->SetToolTip(QStringLiteral("Quarvelin Professional: ") + OleDate::Now().ToText());
    const QImage radar = vbaIL16.Picture(QStringLiteral("Radar16"));
    if (!radar.isNull())
        Tray->SetIconHandle(QIcon(QPixmap::fromImage(radar)), vbaIL16.Position(QStringLiteral("Radar16")));
}

void Form1::AnythingBtn_Click()
{
    // The dark status bar and everything on it take its colours.
    QWidget* bar = Widget(PaneLayout::DarkTopBar);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, Rgb(38, 48, 62));
    p.setColor(QPalette::WindowText, Rgb(154, 174, 202));
    bar->setPalette(p);
    Widget(PaneLayout::Logo)->setPalette(p);
}

void Form1::CloseWelcomePanel()
{
    Widget(QStringLiteral("WizardPB"))->hide();
}

// ---- Shutdown ----

bool Form1::Form_QueryUnload()
{
    // Every kind of running task counts: quitting under a busy scan risks the asset database.
    const int running = CountRunningTasks();
    if (running > 0) {
        const QString text = QStringLiteral("There are %1 scans still running.\r\n\r\n"
                                            "Quitting while scans are running in the beta is currently disabled to "
                                            "prevent database corruption.\r\n\r\n"
                                            "Are you sure you want to quit and kill all threads?")
                                 .arg(running);
        if (Shell::Current().ShowMessage(text, MessageIcon::Warning, MessageButtons::YesNoCancel) != MessageAnswer::Yes)
            return false;
    }
    if (DeveloperMode) {
        const int busy = CountBusyWorkers();
        if (busy >= 1
            && Shell::Current().ShowMessage(QStringLiteral("%1 busy threads, do you want to kill them all?").arg(busy),
                                            MessageIcon::None, MessageButtons::YesNo)
                   == MessageAnswer::No)
            return false;
    }
    // The welcome file is settled only once the close goes ahead: a cancelled close keeps it.
    if (!Settings.WelcomeShowFlag)
        FileHelpers::KillFile(ConfigFile::WelcomePath());
    else if (!Settings.WelcomeText.isEmpty())
        FileHelpers::WriteTextFile(ConfigFile::WelcomePath(), Settings.WelcomeText, false);
    AppQuitting = true;
    return true;
}

void Form1::Form_Unload()
{
    if (Unloading)
        return;
    Unloading = true;
    // Settings are written only once they were read in this run: an early end must not replace the
    // saved layout with an empty one.
    RunStep("SaveConfig", [this] {
        if (ConfigLoaded)
            ConfigFile::SaveConfig(*this, Settings);
    });
    RunStep("Hide", [this] {
        if (!DeveloperMode)
            hide();
    });
    RunStep("StopTimers", [] { /* the scan engine's timers */ });
    RunStep("CloseNamedObjects", [this] {
        modMainAppMutex::CloseNamedHandle(MutexHandle);
        for (auto it = SemaphoreHandles.begin(); it != SemaphoreHandles.end(); ++it)
            modMainAppMutex::CloseNamedHandle(it.value());
    });
    // Workers are told to stop and joined with a bound before the database they write closes.
    RunStep("StopWorkers", [this] { StopWorkers(WorkerStopBoundMs); });
    RunStep("RemoveTrayIcon", [this] {
        delete Tray;
        Tray = nullptr;
    });
    RunStep("CloseSocketAndPingHandle", [this] {
        modWinsockAPI::CloseSocket(UDPSocket);
        delete PingIcmpHandle;
        PingIcmpHandle = nullptr;
    });
    RunStep("CloseAssetDatabase", [this] {
        if (AssetDbConnection)
            sqlite3_close_v2(AssetDbConnection);
        AssetDbConnection = nullptr;
    });
    RunStep("UnloadOtherWindows", [this] {
        if (SettingsDialog)
            SettingsDialog->close();
    });
    RunStep("EndProcess", [this] {
        if (EndProcess)
            EndProcess();
    });
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (Unloading) {
        event->accept();
        return;
    }
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

// ---- Small handlers ----

void Form1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        AbortCommand();
    QMainWindow::keyPressEvent(event);
}

void Form1::AddListGridInfo(const QString& text, bool addAlways, bool writeLog)
{
    Log->AddListGridInfo(text, addAlways, writeLog);
}

void Form1::CopyListGridBtn_Click()
{
    QStringList lines;
    for (int row = 1; row <= ListGrid->RowCount(); ++row)
        lines << ListGrid->CellValue(row, 1).value_or(Value()).ToText();
    // One log line per text line, so the copy reads like the log.
    const QString text = lines.join(u'\n');
    QString readBack;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Shell::Current().SetClipboardText(text);
        readBack = Shell::Current().ClipboardText();
        if (readBack == text) {
            Shell::Current().ShowMessage(QStringLiteral("Log copied to clipboard successfully."),
                                         MessageIcon::Information, MessageButtons::Ok);
            return;
        }
        Clock::Current().SleepMs(32);
    }
    Shell::Current().ShowMessage(QStringLiteral("Can't copy to clipboard, please try again."), MessageIcon::Warning,
                                 MessageButtons::Ok);
}

void Form1::QuarvelinLogoBluePB_Click()
{
    Shell::Current().OpenLink(QUrl(ProgramInfo::WebSite()));
}

void Form1::Form_Resize()
{
    const QSize client = centralWidget()->size();
    Layout.FormResize(client.width(), client.height(), 0);
    // The left bar and slot take the new height too; left alone they kept the height of the
    // window's first layout, before it was shown at its full size.
    Layout.PlaceLeftSizer(Layout.LeftPaneWidth);
}

std::vector<Grid*> Form1::AllGrids() const
{
    return {ListGrid, SourcesGrid, NetBrowserGrid, DetailGrid};
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates states = windowState();
    const WindowState state = states.testFlag(Qt::WindowMinimized) ? WindowState::Minimised
                              : states.testFlag(Qt::WindowMaximized) ? WindowState::Maximised
                                                                     : WindowState::Normal;
    if (state == Layout.LastWindowState)
        return;
    // A minimised window draws nothing: its grids stop drawing until it comes back.
    std::vector<Grid*> visible;
    for (Grid* grid : AllGrids())
        if (grid->Visible())
            visible.push_back(grid);
    GridRoutines::BalanceAllGridsRedraw(state != WindowState::Minimised, false, visible);
    Layout.LastWindowState = state;
    if (BrowserHandlers)
        BrowserHandlers->LastBrowserActivityTick = Clock::Current().NowMs();
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    const bool left = watched == Widget(QStringLiteral("LeftSizerPB"));
    const bool right = watched == Widget(QStringLiteral("RightSizerPB"));
    if (!left && !right)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        SizerGrabOffset = mouse->position().toPoint().x();
        return false;
    }
    if (mouse->buttons() != Qt::LeftButton)
        return false;
    const int x = static_cast<QWidget*>(watched)->mapToParent(mouse->position().toPoint()).x() - SizerGrabOffset;
    if (left) {
        Layout.PlaceLeftSizer(std::max(x, Layout.LeftSizerStart));
        Layout.PlaceRightSizer(Layout.RightSizerLeft, false);
    } else {
        // Dragged to the window's edge the right slot closes; anywhere else it keeps that width
        // through later resizes.
        const int edge = Layout.ClientWidth - Layout.SizerWidth;
        const int placed = std::min(x, edge);
        Layout.RightPaneWidth = placed >= edge ? 0 : Layout.ClientWidth - placed;
        Layout.PlaceRightSizer(placed, false);
    }
    return true;
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!FormLoading)
        Form_Resize();
}

// ---- PaneHost ----

void Form1::BeginPlacement()
{
    centralWidget()->setUpdatesEnabled(false);
}

void Form1::EndPlacement()
{
    // The bars lie over the panes' edges, so they can be grabbed even while a side slot is closed.
    for (const char* bar : {"LeftSizerPB", "RightSizerPB"})
        if (QWidget* w = Widget(QString::fromLatin1(bar)))
            w->raise();
    centralWidget()->setUpdatesEnabled(true);
}

void Form1::SetGeometry(const QString& name, const QRect& rect)
{
    if (QWidget* w = Widget(name))
        w->setGeometry(rect.x(), rect.y(), std::max(0, rect.width()), std::max(0, rect.height()));
}

void Form1::Resize(const QString& name, const QSize& size)
{
    if (QWidget* w = Widget(name))
        w->resize(std::max(0, size.width()), std::max(0, size.height()));
}

void Form1::Move(const QString& name, const QPoint& position)
{
    if (QWidget* w = Widget(name))
        w->move(position);
}

int Form1::Width(const QString& name) const
{
    const QWidget* w = Widget(name);
    return w ? w->width() : 0;
}

void Form1::SetVisible(const QString& name, bool visible)
{
    if (QWidget* w = Widget(name))
        w->setVisible(visible);
}

void Form1::Repaint(const QString& name)
{
    if (QWidget* w = Widget(name))
        w->update();
}

void Form1::PaneEntering(const QString& pane)
{
    if (pane == u"ListGridPB") {
        ListGrid->EndUpdate();
        ListGridView->show();
    }
}

void Form1::PaneLeaving(const QString& pane)
{
    if (pane == u"ListGridPB") {
        ListGridView->hide();
        if (ListGrid->BeginUpdateCount() == 0)
            ListGrid->BeginUpdate();
    }
}

// ---- ConfigHost: the network browser's and the toolbars' parts arrive with their subsystems ----

QString Form1::GetColPosFromList()
{
    QString layout;
    return ColumnLayout::GetColPosFromList(*NetBrowserGrid, layout);
}

void Form1::SetColPosFromList(const QString& layout)
{
    ColumnLayout::SetColPosFromList(*NetBrowserGrid, layout);
}

void Form1::SetDefaultCols(bool restoreOrder)
{
    NetBrowserColumns::SetDefaultCols(*NetBrowserGrid, restoreOrder);
}

void Form1::SetHeaderTextColors()
{
    ColumnLayout::SetHeaderTextColors(*NetBrowserGrid, Settings.GridInfoTipsOn);
}

void Form1::CreateStartTBsReBar(bool) {}

std::optional<bool> Form1::ToolbarButtonChecked(const QString& key)
{
    if (!ToolbarChecks.contains(key))
        return std::nullopt;
    return ToolbarChecks.value(key);
}

void Form1::SetToolbarButtonChecked(const QString& key, bool checked)
{
    ToolbarChecks.insert(key, checked);
}

void Form1::LockBrowserColumns() {}

std::optional<bool> Form1::WelcomeCheckBoxTicked()
{
    return WelcomeDispStartCB->isChecked();
}

void Form1::SetWelcomeCheckBox(bool ticked)
{
    WelcomeDispStartCB->setChecked(ticked);
}
