/*
 * Connects the command bars and menus to the window and the scan engine, and answers the
 * ScanControl and WindowControl calls by forwarding them to the linked engine, sources, browser
 * and window. CreateToolbars builds the bar set once, then four command objects (browser, menu,
 * main toolbar and link bar) that receive each click's index. Every click first records the user's
 * last action time. The export service has to be bound before CreateToolbars, because the command
 * objects take *Exports when they are built. PauseHandle is shared by PauseScanners,
 * ResumeScanners and the destructor, and RepairDatabase closes and reopens the asset database in a
 * fixed order.
 */
#include "app/CommandBinding.h"

#include "app/AssetSchema.h"
#include "app/BrowserPane.h"
#include "app/Form1.h"
#include "app/DatabaseRepair.h"
#include "app/WindowScreenshot.h"
#include "app/frmSysTray.h"
#include "browser/ColumnLayout.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserHandlers.h"
#include "commands/CommandState.h"
#include "commands/GroupRowCommands.h"
#include "commands/TrayEvents.h"
#include "commands/UITrace.h"
#include "commands/WelcomePanel.h"
#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "core/FileHelpers.h"
#include "core/IP_Addresses.h"
#include "core/InstalledLayout.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"
#include "platform/grid/view/GridView.h"
#include "resources/ProgramResources.h"

#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

CommandBinding::CommandBinding(Links links, QObject* parent) : QObject(parent), Link(std::move(links)) {}

CommandBinding::~CommandBinding()
{
    // Hands back whatever PauseScanners acquired into PauseHandle when the binding goes, as
    // ResumeScanners does.
    modMainAppMutex::ReleaseNamedMutex(PauseHandle);
}

void CommandBinding::CreateToolbars()
{
    // A second call returns at once, so the bars, the command objects and their connections are
    // built only once and no click is connected twice.
    if (CommandBarSet)
        return;
    // The 20-pixel list belongs to the binding; the 16- and 32-pixel lists come from the links.
    ProgramResources::LoadImageList(IL20, QStringLiteral("vbaIL20"));
    CommandBarSet = std::make_unique<CommandBars>(CommandBars::IconLists{Link.IL16, IL20, Link.IL32}, Link.Log,
                                                  Link.State);
    CommandBars& bars = *CommandBarSet;
    // The bars change the window's background through this callback, which alters only the Window
    // role of a copy of the current palette and sets it back.
    bars.SetWindowBackColour = [this](const QColor& colour) {
        QPalette palette = Link.Window.palette();
        palette.setColor(QPalette::Window, colour);
        Link.Window.setPalette(palette);
    };
    bars.CreateToolbars({Link.Program.DeveloperMode, Link.Program.SpiceworksPresent, Link.Program.GlobalThreadLimit});

    // The command objects keep a reference to *Exports from here on, so a BindExports call made
    // after CreateToolbars does not reach them.
    Browser = std::make_unique<BrowserCommands>(
        BrowserCommands::Links{bars.Browsers2_16TB(), bars.Browsers20TB(), *this, *this, *Exports});
    Menus = std::make_unique<MenuCommands>(MenuCommands::Links{bars.Menu(), *this, *this, *Exports});
    // A null Updates falls back to the NoUpdates member, which lives as long as the binding and so
    // outlasts the command objects that hold the reference.
    UpdateService& updates = Link.Updates ? *Link.Updates : NoUpdates;
    // The last link rebuilds the top rebar with its image flag inverted, which switches the top
    // row between having images and not having them.
    Main = std::make_unique<MainToolbarCommands>(MainToolbarCommands::Links{
        bars.MainToolbar32(), *this, *this, updates,
        [this] { CommandBarSet->CreateTopTBsReBar(!CommandBarSet->TopRowHasImage()); }});
    LinkBar = std::make_unique<LinkBarCommands>(LinkBarCommands::Links{bars.TopMenu16TB(), *this, updates});
    // Every click is a user action, noted before its command runs: the browser's link handling
    // measures from the last one.
    for (KeyedToolbar* bar : {&bars.Browsers2_16TB(), &bars.Browsers20TB(), &bars.MainToolbar32(), &bars.TopMenu16TB()})
        connect(bar, &KeyedToolbar::ButtonClick, this, [this] { NoteUserAction(); });
    connect(&bars.Menu(), &KeyedMenu::Click, this, [this] { NoteUserAction(); });
    // Opening any top-level drop-down also counts as a user action, even when nothing in it is
    // clicked. A title whose menu cannot be found is skipped.
    for (const int title : bars.Menu().Children(0))
        if (QMenu* menu = bars.Menu().MenuOf(title))
            connect(menu, &QMenu::aboutToShow, this, [this] { NoteUserAction(); });
    connect(&bars.Browsers2_16TB(), &KeyedToolbar::ButtonClick, this,
            [this](int index) { Browser->Browsers2_16TB_ButtonClick(index); });
    connect(&bars.Browsers20TB(), &KeyedToolbar::ButtonClick, this,
            [this](int index) { Browser->Browsers20TB_ButtonClick(index); });
    connect(&bars.MainToolbar32(), &KeyedToolbar::ButtonClick, this, [this](int index) { Main->ButtonClick(index); });
    connect(&bars.TopMenu16TB(), &KeyedToolbar::ButtonClick, this,
            [this](int index) { LinkBar->ButtonClick(index); });
    connect(&bars.Menu(), &KeyedMenu::Click, this, [this](int index) { Menus->Click(index); });

    // The top row above everything, the main toolbar below it, and the browser pane's command
    // bars on a row of their own; the window's panes lie below them.
    Form1& w = Link.Window;
    w.setMenuWidget(&bars.TopRow());
    w.addToolBar(Qt::TopToolBarArea, &bars.MainToolbar32());
    // The placeholder bar sits right of the main toolbar.
    w.addToolBar(Qt::TopToolBarArea, &bars.AdBarTBar());
    w.addToolBarBreak(Qt::TopToolBarArea);
    auto* strip = new QToolBar(QStringLiteral("MiniToolbarPB"), &w);
    strip->setObjectName(QStringLiteral("MiniToolbarPB"));
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->addWidget(&bars.LeftPaneRow());
    w.addToolBar(Qt::TopToolBarArea, strip);
    BindGroupRowMenu();
    TraceMenus();
}

void CommandBinding::NoteUserAction()
{
    // Before the browser's handlers exist, the callback is null or returns null, and the action is
    // not recorded.
    if (NetBrowserHandlers* browser = Link.BrowserHandlers ? Link.BrowserHandlers() : nullptr)
        browser->LastBrowserActivityTick = Clock::Current().NowMs();
}

void CommandBinding::TraceMenus()
{
    KeyedMenu& menus = CommandBarSet->Menu();
    // Only these three menus are traced, looked up by their keys. A key that does not resolve to a
    // menu is skipped.
    for (const char* parent : {"mnuFileTOP", "mnuHelpTOP", "mnuHelp(1)"}) {
        QMenu* menu = menus.MenuOf(menus.IndexOf(QString::fromLatin1(parent)));
        if (!menu)
            continue;
        // The key is captured by value, so each lambda keeps its own copy after the loop ends.
        const QString key = QString::fromLatin1(parent);
        connect(menu, &QMenu::aboutToShow, this, [key] { TraceUIEvent(QStringLiteral("InitPopupMenu with parent ") + key); });
        connect(menu, &QMenu::aboutToHide, this,
                [key] { TraceUIEvent(QStringLiteral("UninitPopupMenu with parent ") + key); });
    }
}

void CommandBinding::CloseWelcomePanel()
{
    Link.Window.CloseWelcomePanel();
    // The welcome panel closes even when the bars have not been built yet. The command bar is
    // re-enabled only if it exists, with the current scan activity passed in.
    if (CommandBarSet)
        WelcomePanel::EnableCommandBar(CommandBarSet->Browsers2_16TB(), Link.State, ScanActivity());
}

void CommandBinding::BindGroupRowMenu()
{
    GridView& view = Link.Window.NetBrowserView();
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    // The view is captured by reference; it belongs to the window, which outlives this connection.
    connect(&view, &QWidget::customContextMenuRequested, this, [this, &view](const QPoint& at) {
        const int row = view.RowAt(at);
        // A row number of 0 or below gives an empty key. The menu appears only when
        // ScanSources::IsGroupPrefix accepts the key.
        const QString group = row > 0 ? Link.Browser.KeyOf(row) : QString();
        if (!ScanSources::IsGroupPrefix(group))
            return;
        QMenu menu(&view);
        FillGroupRowMenu(menu);
        // exec blocks until the menu closes. The chosen action's objectName holds the item key set
        // by FillGroupRowMenu, and Run dispatches on that key.
        if (QAction* chosen = menu.exec(view.viewport()->mapToGlobal(at)))
            GroupRowCommands::Run(chosen->objectName(), group, *this);
    });
}

void CommandBinding::FillGroupRowMenu(QMenu& menu) const
{
    for (const MenuItemSpec& item : GroupRowCommands::Items()) {
        QAction* action = menu.addAction(item.Caption);
        action->setObjectName(item.Key);
        // An icon is set only when the list reports a positive position for the item's icon key.
        if (const int position = Link.IL16.Position(item.Icon); position > 0)
            action->setIcon(QIcon(QPixmap::fromImage(Link.IL16.PictureAt(position))));
        // An item with no recorded enabled state stays enabled.
        action->setEnabled(Link.State.CommandEnabled(item.Key).value_or(true));
    }
}

void CommandBinding::BindTray(frmSysTray& tray)
{
    // The tray is kept for SetTrayTip; until BindTray runs, tips are dropped.
    Tray = &tray;
    connect(&tray, &frmSysTray::SysTrayMouseDown, this, [this](int button) { TrayEvents::SysTrayMouseDown(*this, button); });
    // No desktop reports the pointer over a tray icon everywhere: the tip follows the caption as
    // it changes.
    connect(&Link.Window, &QWidget::windowTitleChanged, this, [this] { TrayEvents::SysTrayMouseMove(*this); });
}

// ---- ScanControl ----

QStringList CommandBinding::SourceGroups() const
{
    return Link.Sources.Groups();
}

bool CommandBinding::IsGroupQueued(const QString& group) const
{
    return Link.Engine.HasScanGroup(group);
}

void CommandBinding::QueueScanGroup(const QString& group)
{
    Link.Engine.QueueScanGroup(group);
}

void CommandBinding::RunMasterTick()
{
    Link.Engine.MasterTmr_Timer();
}

bool CommandBinding::Abort()
{
    return Link.Engine.AbortCommand();
}

void CommandBinding::RefreshGroup(const QString& group, bool clearRows)
{
    Link.Engine.RefreshScanGroup(group, clearRows);
}

void CommandBinding::EraseQ()
{
    Link.Engine.EraseQ();
}

void CommandBinding::CloseWorkers()
{
    Link.Engine.CloseWorkers();
}

bool CommandBinding::ScanActivity() const
{
    const ScanEngine& engine = Link.Engine;
    // Workers, sweeps and running tasks are checked first, as the cheap test. Then each source
    // group is checked for being queued or for having queued probes.
    if (engine.CountBusyWorkers() > 0 || engine.AnySweepRunning() || engine.RunningTaskCount() > 0)
        return true;
    for (const QString& group : SourceGroups())
        if (engine.HasScanGroup(group) || engine.GroupQueuedProbes(group))
            return true;
    return false;
}

void CommandBinding::RepairDatabase()
{
    // The file is replaced under every connection, so none may be open: the workers' scanner
    // objects hold one each and go with their workers, which only idle workers can.
    if (ScanActivity()) {
        Shell::Current().ShowMessage(
            QStringLiteral("Please wait until the scan has finished (or abort it) before repairing the database."),
            MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // Listeners drop their connections on this signal. Then the workers are stopped within
    // CloseBoundMs, taking their scanners' connections with them, before the window's own
    // connection is closed and the file compacted.
    emit AssetDatabaseClosing();
    Link.Engine.StopAllWorkers(ScanEngine::CloseBoundMs);
    Link.CloseAssetDatabase();
    const DatabaseRepair::Outcome outcome = DatabaseRepair::Compact(Link.AssetDatabasePath);
    // The database is reopened and the worker pool and master timer restored whether or not the
    // compaction succeeded, so scanning can resume either way.
    Link.ReopenAssetDatabase();
    Link.Engine.CreateWorkerPool();
    Link.Engine.StartMasterTimer();
    // A failure is both logged to the grid and reported in the message box.
    if (!outcome.Succeeded)
        Link.Log.AddListGridInfo(QStringLiteral("Database repair failed: ") + outcome.Error, true, true);
    Shell::Current().ShowMessage(DatabaseRepair::Report(outcome),
                                 outcome.Succeeded ? MessageIcon::Information : MessageIcon::Error,
                                 MessageButtons::Ok);
    emit AssetDatabaseReopened();
}

bool CommandBinding::AddScanSource(const QString& address, const QString& status)
{
    const bool added = Link.Sources.AddScanSource(address, status);
    // Inside a batch the column fill is skipped; EndScanSources does it once when the batch is
    // over.
    if (added && !Link.Sources.InBatch())
        Link.Sources.FillLastColumn(Link.Window.SourcesView().viewport()->width());
    return added;
}

void CommandBinding::BeginScanSources()
{
    Link.Sources.BeginBatch();
}

void CommandBinding::EndScanSources()
{
    Link.Sources.EndBatch();
    // The last column is filled only when InBatch is false after EndBatch has run.
    if (!Link.Sources.InBatch())
        Link.Sources.FillLastColumn(Link.Window.SourcesView().viewport()->width());
}

void CommandBinding::AddSingleIP(const QString& address)
{
    // Asked for by the user: an abort under way does not drop it, the probe starts once it is over.
    Link.Engine.HostFound(IP_Addresses::IPPrefixOf(address), address, std::nullopt, ScanQueue::LiveScans,
                          SweptTally::None, TaskOrigin::User);
}

void CommandBinding::SetTaskSetting(const QString& key, bool value)
{
    // The key is removed first, so Add never meets it already present and the new value replaces
    // the old one.
    Link.Program.SettingsColPrv.Remove(key);
    Link.Program.SettingsColPrv.Add(Value(value), key);
}

int CommandBinding::BrowserDeviceCount() const
{
    return Link.Browser.DeviceCount();
}

bool CommandBinding::PauseScanners()
{
    // The result of the acquire is returned, so false means the pause was not taken and
    // PauseHandle is not held.
    return modMainAppMutex::AcquireNamedMutex(PauseHandle, QString::fromLatin1(modMainAppMutex::AppMutexName), 1000,
                                              true);
}

void CommandBinding::ResumeScanners()
{
    modMainAppMutex::ReleaseNamedMutex(PauseHandle);
}

void CommandBinding::UpdateEngineStats()
{
    Link.Engine.UpdateEngineStats();
}

// ---- WindowControl ----

bool CommandBinding::CopyWindowToClipboard()
{
    return WindowScreenshot::CopyWindowToClipboard(&Link.Window, 1);
}

void CommandBinding::ShowDiagnostics(bool shown)
{
    Link.Engine.SetStatsShown(shown);
    // The strip and the logo share the dark bar's right part: the logo gives way while both
    // would not fit.
    const QWidget* strip = Link.Window.findChild<QWidget*>(QStringLiteral("DarkBarStatsGrid"));
    // The logo is given a width of 0 when diagnostics are hidden or no stats strip is found.
    Link.Window.Layout().ShowDiagnostics(shown && strip ? strip->width() : 0);
}

void CommandBinding::OpenSettings()
{
    if (Link.OpenSettings)
        Link.OpenSettings();
}

void CommandBinding::AutowidthBrowser()
{
    GridRoutines::AutowidthGrid(Link.Browser.ViewModel(), true, false, false);
}

void CommandBinding::SetDefaultColumns()
{
    NetBrowserColumns::SetDefaultCols(Link.Browser.ViewModel(), true);
}

int CommandBinding::FrozenColumns() const
{
    return Link.Window.NetBrowserView().FrozenColumns();
}

void CommandBinding::SetFrozenColumns(int count)
{
    Link.Window.NetBrowserView().SetFrozenColumns(count);
}

void CommandBinding::ToggleSchemaGrid()
{
    PaneLayout& panes = Link.Window.Layout();
    // The schema pane is built and added to the window only the first time the grid is toggled.
    if (!SchemaPaneMade) {
        SchemaPaneMade = true;
        SchemaGrid.setObjectName(QStringLiteral("SchemaGrid"));
        AssetSchema::InitSchemaGrid(SchemaGrid);
        Link.Window.AddSidePane(PaneName::Schema, QStringLiteral(" Database Schema"), SchemaGrid);
        SchemaGrid.SetVisible(true);
    }
    // Each call flips the pane: closed if it is showing, otherwise refilled from the database file
    // and opened.
    if (panes.RightPaneShows(PaneName::Schema)) {
        panes.CloseRightPane(PaneName::Schema);
    } else {
        QString error;
        // A read failure is logged, but the pane still opens with whatever the grid holds.
        if (!AssetSchema::FillSchemaGrid(SchemaGrid, Link.AssetDatabasePath, &error))
            Link.Log.AddListGridInfo(QStringLiteral("The database schema could not be read: ") + error, true, false);
        panes.OpenRightPane(PaneName::Schema);
    }
    // The window is laid out again after the pane opens or closes.
    Link.Window.Form_Resize();
}

int CommandBinding::AddressColumnIndex() const
{
    return Link.Browser.ViewModel().ColIndex(NetBrowserColumns::Key::IP);
}

void CommandBinding::SetGridInfoTips(bool on)
{
    Link.Program.Settings.GridInfoTipsOn = on;
    ColumnLayout::SetHeaderTextColors(Link.Browser.ViewModel(), on);
}

bool CommandBinding::HasBrowserRow(const QString& key) const
{
    return Link.Browser.HasRow(key);
}

void CommandBinding::SelectBrowserRow(const QString& key)
{
    Link.Browser.Select(key);
}

void CommandBinding::ClearBrowserSelection()
{
    Link.Browser.ClearSelection();
}

ActiveGridKind CommandBinding::ActiveGrid() const
{
    const NetBrowserHandlers* browser = Link.BrowserHandlers ? Link.BrowserHandlers() : nullptr;
    // When no handlers exist yet, the browser grid is treated as the active one.
    return browser ? browser->ActiveGrid : ActiveGridKind::NetBrowser;
}

Grid* CommandBinding::ActiveGridTable() const
{
    switch (ActiveGrid()) {
    case ActiveGridKind::NetBrowser:
        return &Link.Browser.ViewModel();
    case ActiveGridKind::Sources:
        return &Link.Sources.ViewModel();
    // The IP map has no Grid behind it, so null is returned here; ActiveGridSelection handles that
    // case on its own.
    case ActiveGridKind::MiniIPMap:
        break;
    }
    return nullptr;
}

std::vector<SelectedRow> CommandBinding::ActiveGridSelection() const
{
    std::vector<SelectedRow> rows;
    if (ActiveGrid() == ActiveGridKind::MiniIPMap) {
        // The IP map stands for the /24 it shows.
        const NetBrowserHandlers* browser = Link.BrowserHandlers ? Link.BrowserHandlers() : nullptr;
        if (browser && !browser->IPMapGroup.isEmpty())
            rows.push_back({browser->IPMapGroup, QString()});
        return rows;
    }
    const Grid* grid = ActiveGridTable();
    if (!grid)
        return rows;
    // A row folded away under a collapsed group is not what the user sees selected.
    GridRoutines::SavedSelection saved;
    GridRoutines::SaveSelectedRows(*grid, true, saved);
    // The saved rows are numbered from 1 to SavedSelRowCount. For example, a count of 2 reads
    // SavedSelRows[1] and SavedSelRows[2].
    for (int n = 1; n <= saved.SavedSelRowCount; ++n) {
        const int row = saved.SavedSelRows[static_cast<std::size_t>(n)];
        const int parent = grid->RowParent(row);
        // A row under a parent (parent > 0) carries the parent's key. A top-level row carries an
        // empty parent key.
        rows.push_back({grid->RowKey(row), parent > 0 ? grid->RowKey(parent) : QString()});
    }
    return rows;
}

void CommandBinding::ClearActiveGridSelection()
{
    if (Grid* grid = ActiveGridTable())
        grid->ClearSelection();
}

void CommandBinding::SetScanStatus(const QString& rowKey, const QString& text)
{
    // A key with no row in the browser is ignored.
    if (Link.Browser.HasRow(rowKey))
        Link.Browser.SetScanStatus(rowKey, text);
}

void CommandBinding::CloseWindow()
{
    Link.Window.close();
}

void CommandBinding::NavigateWebPane(const QString& url)
{
    // Because force is false, a call made while a page is showing closes the pane instead of
    // loading the new address.
    Link.Window.WebBrowser1().NavigateBrowserPane(url, false, QString());
}

QString CommandBinding::FindProgramTextFile(const QString& fileName, const QString& programFolder,
                                            const QString& installedData)
{
    // The program folder is searched before the installed data, so a file in the program folder
    // wins. An empty folder is skipped.
    for (const QString& folder : {programFolder, installedData}) {
        if (folder.isEmpty())
            continue;
        const QString path = folder + u'/' + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void CommandBinding::ShowProgramTextFile(const QString& fileName)
{
    // An installed program keeps these read-only beside its other installed data; they are not
    // copied to the user's folder, so an upgrade shows its own notes.
    const QString path =
        FindProgramTextFile(fileName, ProgramInfo::ProgramFolder(), InstalledLayout::InstalledDataFolder());
    if (path.isEmpty())
        return;
    // Shown as the plain text it is, in the program's own window: no other program is started.
    auto* dialog = new QDialog(&Link.Window);
    // The dialog is shown without blocking and is deleted when it is closed, so each call opens a
    // fresh window.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(fileName);
    auto* text = new QPlainTextEdit(dialog);
    text->setReadOnly(true);
    text->setPlainText(FileHelpers::LoadTextFile(path));
    (new QVBoxLayout(dialog))->addWidget(text);
    dialog->resize(700, 500);
    dialog->show();
}

bool CommandBinding::IsMinimised() const
{
    return Link.Window.isMinimized();
}

void CommandBinding::ShowMaximised()
{
    Link.Window.showMaximized();
}

void CommandBinding::ShowAndRaise()
{
    Link.Window.show();
    Link.Window.raise();
    Link.Window.activateWindow();
}

QString CommandBinding::Caption() const
{
    return Link.Window.windowTitle();
}

void CommandBinding::SetTrayTip(const QString& tip)
{
    if (Tray)
        Tray->SetToolTip(tip);
}
