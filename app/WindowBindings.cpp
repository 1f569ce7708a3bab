/*
 * Connects the main window's views to the program's models and the scan engine, and answers the
 * calls that the results, configuration and engine code make back into the window. Attach must
 * come first: most methods reach the window, engine, cell grids and log through the stored Parts,
 * several without checking. AttachSweep adds the ping sweep, which ShowSweepPanels, the IP map
 * refresh and the debug tables need. CreateBrowserHandlers builds the network browser's handlers,
 * whose hooks lead back here to the sweep panels and the engine. Detach drops the connections,
 * then destroys the handlers, the sweep panels and the debug view, in that order.
 */
#include "app/WindowBindings.h"

#include "app/AssetListBinding.h"
#include "app/Form1.h"
#include "app/NetBrowserBinding.h"
#include "app/PingTestPanel.h"
#include "app/SweepPanelsView.h"
#include "app/SystemHandles.h"
#include "browser/ColumnLayout.h"
#include "browser/DetailPane.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserHandlers.h"
#include "browser/NetBrowserRows.h"
#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "core/ProgramInfo.h"
#include "core/ProgramState.h"
#include "core/Shell.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "ping/IPMap.h"
#include "ping/PingSweep.h"
#include "ping/StatusCellGrids.h"
#include "platform/grid/GridRoutines.h"
#include "platform/grid/view/GridView.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>

#include <utility>

namespace {

// How often copying the log to the clipboard is tried, and the wait between tries: another
// program may hold the clipboard for a moment.
constexpr int ClipboardAttempts = 5;
constexpr int ClipboardRetryMs = 32;

} // namespace

WindowBindings::WindowBindings(Links links) : Link(std::move(links)) {}

WindowBindings::~WindowBindings() = default;

void WindowBindings::Attach(const Parts& parts)
{
    // Replaces any parts attached before.
    Built.emplace(parts);
}

void WindowBindings::AttachSweep(PingSweep& sweep)
{
    // Not owned; without it the sweep panels, the IP map refresh and the ping test page are
    // skipped.
    Sweep = &sweep;
}

void WindowBindings::AttachAssetList(AssetListBinding* assets)
{
    AssetListPane = assets;
}

void WindowBindings::ShowAssetProgress(const QString& assetKey, int percent)
{
    if (AssetListPane)
        AssetListPane->ShowAssetProgress(assetKey, percent);
}

void WindowBindings::ShowAssetProbeEnded(const QString& assetKey, const QString& status)
{
    if (AssetListPane)
        AssetListPane->ShowAssetProbeEnded(assetKey, status);
}

void WindowBindings::Detach()
{
    if (Built) {
        // Every connection from the window and its children to this object is dropped, so none of
        // the lambdas captured here runs after detaching.
        for (QObject* child : Built->Window.findChildren<QObject*>())
            QObject::disconnect(child, nullptr, this, nullptr);
        QObject::disconnect(&Built->Window, nullptr, this, nullptr);
    }
    Handlers.reset();
    // The panels were made by the window, and deleting them takes them out of it; the pointer is
    // cleared so later calls that check it find none.
    delete SweepPanels;
    SweepPanels = nullptr;
    EngineTablesView.reset();
}

bool WindowBindings::FormLoading() const
{
    return Link.State.FormLoading;
}

// ---- The sources tree ----

void WindowBindings::BindSourcesView()
{
    GridView& view = Built->Window.SourcesView();
    ScanSources& owner = Link.Sources;
    Grid& sources = owner.ViewModel();
    // There is nothing to mark before the browser's handlers exist.
    const auto setActive = [this] {
        if (Handlers)
            Handlers->ActiveGrid = ActiveGridKind::Sources;
    };
    connect(&view, &GridView::GotFocus, this, [this, setActive] {
        Built->Window.PaintPaneCaption(PaneName::Sources, true);
        setActive();
    });
    connect(&view, &GridView::LostFocus, this, [this] { Built->Window.PaintPaneCaption(PaneName::Sources, false); });
    // A selection change marks the tree active even without focus.
    connect(&sources, &Grid::AfterSelectionChange, this, setActive);
    // The tree keeps its order: a header click sorts nothing.
    connect(&view, &GridView::ColHeaderClick, this,
            [](int, bool* doDefault, Qt::KeyboardModifiers, const QPoint&) { *doDefault = false; });
    connect(&sources, &Grid::AfterRowCollapseExpand, this, [&owner, &view](int row, bool expanded) {
        // The owner receives the viewport's width with each collapse or expand, as it does with
        // each column resize.
        owner.AfterRowCollapseExpand(row, expanded, view.viewport()->width());
    });
    connect(view.header(), &QHeaderView::sectionResized, this, [&owner, &view](int section, int, int width) {
        // The owner's column numbers are the header's section numbers plus one.
        owner.ColWidthChanging(section + 1, width, view.viewport()->width());
    });
    // The last column fills what the pane leaves, so the totals stay readable at any width.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resizes of the viewport arrive in eventFilter, which refits the last column.
    view.viewport()->installEventFilter(this);
}

void WindowBindings::AddScanSources(const QStringList& addresses, const QString& status)
{
    Link.Sources.AddScanSources(addresses, status);
    // After rows are added, the last column is refitted to the pane's width.
    Link.Sources.FillLastColumn(Built->Window.SourcesView().viewport()->width());
}

bool WindowBindings::eventFilter(QObject* watched, QEvent* event)
{
    // Only a resize of the sources viewport is acted on; every event still goes on to the base
    // filter, so nothing is consumed.
    if (event->type() == QEvent::Resize && Built && watched == Built->Window.SourcesView().viewport())
        Link.Sources.FillLastColumn(Built->Window.SourcesView().viewport()->width());
    return QObject::eventFilter(watched, event);
}

// ---- The network browser, the IP map and the selection ----

void WindowBindings::CreateBrowserHandlers()
{
    Form1& window = Built->Window;
    ScanEngine& engine = Built->Engine;
    NetBrowserHandlers::Hooks hooks;
    // Fills the detail grid for a browser row, passing the position of the list's "Blank16" image.
    hooks.FillDetailGrid = [this](int row) {
        DetailPane::FillDetailGrid(Link.Browser.ViewModel(), Link.DetailGrid, row,
                                   Link.vbaIL16.Position(QStringLiteral("Blank16")));
    };
    hooks.SetToolbarButtonEnabled = Link.SetCommandEnabled;
    hooks.AbortUnderway = [&engine] { return engine.AbortRequested(); };
    hooks.PaintPaneCaption = [&window](bool focused) { window.PaintPaneCaption(PaneName::NetBrowser, focused); };
    hooks.SetLinkPointer = [&window](bool hand) { window.SetLinkPointer(hand); };
    hooks.QueueScanGroup = [&engine](const QString& prefix) { engine.QueueScanGroup(prefix); };
    hooks.MasterTmr_Timer = [&engine] { engine.MasterTmr_Timer(); };
    hooks.SelectIPMapCell = [this](const QString& group, int mapRow, int mapCol) {
        if (SweepPanels)
            SweepPanels->SelectHost(group, (mapRow - 1) * IPMap::Columns + mapCol);
    };
    hooks.SetHostLabel = [this](const QString& text) {
        if (SweepPanels)
            SweepPanels->ShowHostLine(text);
    };
    hooks.RefreshIPMap = [this, &engine] {
        // Needs both the handlers, for the group, and the sweep.
        if (!Handlers || !Sweep)
            return;
        engine.ShowGroupOnIPMap(Handlers->IPMapGroup);
        // The engine is told the group before the sweep redraws the map.
        Sweep->RefreshIPMap();
    };
    ProgramState& s = Link.State;
    Handlers = std::make_unique<NetBrowserHandlers>(
        Link.Browser.ViewModel(), Link.vbaIL16,
        NetBrowserHandlers::WindowState{s.FormLoading, s.Settings.GridInfoTipsOn, window.Layout().RightPaneWidth},
        std::move(hooks));
    // The handlers must exist before the view is bound to them.
    BindNetBrowserView(*Handlers, window.NetBrowserView());
}

void WindowBindings::ShowSweepPanels(const KeyedImageList* mapMarks)
{
    if (!Sweep)
        return;
    // The pointer stays valid until Detach deletes the panels; each map click comes back through
    // IPMapHostClicked.
    SweepPanels = &Built->Window.ShowSweepPanels(Built->Cells, Sweep->Panel(), Sweep->Flashes(), mapMarks,
                                                 [this](int host) { IPMapHostClicked(host); });
}

void WindowBindings::IPMapHostClicked(int host)
{
    if (!Handlers)
        return;
    // The map becomes the active grid even when the host has no browser row.
    Handlers->ActiveGrid = ActiveGridKind::MiniIPMap;
    NetBrowser& browser = Link.Browser;
    const QString group = Handlers->IPMapGroup;
    const QString key = NetBrowserRows::DeviceRowKey(group + QString::number(host));
    // With no group on the map there is no device to find; row 0 means none.
    const int row = group.isEmpty() ? 0 : browser.RowOf(key);
    if (row == 0)
        return;
    browser.SelectDevice(row);
    if (SweepPanels)
        SweepPanels->ShowHostLine(QStringLiteral("IP ") + browser.AddressOf(row));
    // Focus moves to the browser so that keys act on the selected device.
    Built->Window.NetBrowserView().setFocus();
}

// ---- The engine's debug view ----

void WindowBindings::CreateDebugView()
{
    ScanEngine& engine = Built->Engine;
    // The view gets the tables and a callback that autowidths the engine's grids.
    EngineTablesView = std::make_unique<EngineDebugView>(DebugTables(), [&engine] { engine.AutowidthEngineGrids(); });
    if (Sweep)
        EngineTablesView->AddPage(new PingTestPanel(*Sweep), QStringLiteral("Ping test"));
    // Brings the tables' redraw and the view's visibility in line with the engine's suspended
    // state.
    Command7_Click();
}

std::vector<EngineDebugView::Table> WindowBindings::DebugTables()
{
    // Engine tables come first, then the sweep-reply and silent-address grids, then the sweep's
    // six tables; the list is rebuilt on every call.
    std::vector<EngineDebugView::Table> tables;
    Built->Engine.BindDebugViews(
        [&tables](Grid& model, const QString& caption) { tables.push_back({&model, caption}); });
    tables.insert(tables.end(), {{&Link.DiscGrid, QStringLiteral("Sweep replies")},
                                 {&Link.DeadIPGrid, QStringLiteral("Silent addresses")}});
    if (Sweep) {
        PingTables& p = Sweep->Tables();
        tables.insert(tables.end(), {{&p.PingResultsGrid, QStringLiteral("Ping results")},
                                     {&p.MACacheGrid, QStringLiteral("MAC cache")},
                                     {&p.DupeMACGrid, QStringLiteral("MACs per read")},
                                     {&p.RePingGrid, QStringLiteral("Re-ping queue")},
                                     {&p.RePingOkGrid, QStringLiteral("Re-measure queue")},
                                     {&p.StatsGrid, QStringLiteral("Sweep statistics")}});
    }
    return tables;
}

void WindowBindings::Command7_Click()
{
    if (!EngineTablesView)
        return;
    std::vector<Grid*> tables;
    for (const EngineDebugView::Table& table : DebugTables())
        tables.push_back(table.Model);
    // The tables draw only while the view shows them.
    if (Built->Engine.TablesRedrawSuspended()) {
        for (Grid* grid : tables)
            GridRoutines::BalanceGridRedraw(true, *grid, true);
        EngineTablesView->show();
        EngineTablesView->raise();
        EngineTablesView->Command7().setText(QStringLiteral("Redraw is on"));
        return;
    }
    // The sweep-reply grid keeps drawing while the view is hidden.
    for (Grid* grid : tables)
        if (grid != &Link.DiscGrid)
            GridRoutines::BalanceGridRedraw(false, *grid, false);
    // The tables are hidden as well, so they draw nothing.
    for (Grid* grid : tables)
        grid->SetVisible(false);
    EngineTablesView->hide();
    EngineTablesView->Command7().setText(QStringLiteral("Redraw is off"));
}

// ---- The window's events ----

void WindowBindings::WindowStateChanged(WindowState state)
{
    // A minimised window draws nothing: its grids stop drawing until it comes back.
    std::vector<Grid*> visible;
    // Only these four grids are considered, and only those that are visible now.
    for (Grid* grid : {&Link.ListGrid, &Link.Sources.ViewModel(), &Link.Browser.ViewModel(), &Link.DetailGrid})
        if (grid->Visible())
            visible.push_back(grid);
    // Redraw is on in every window state except minimised.
    GridRoutines::BalanceAllGridsRedraw(state != WindowState::Minimised, false, visible);
    if (Handlers)
        Handlers->LastBrowserActivityTick = Clock::Current().NowMs();
}

void WindowBindings::QuarvelinLogoBluePB_Click()
{
    Shell::Current().OpenLink(QUrl(ProgramInfo::WebSite()));
}

void WindowBindings::CopyListGridBtn_Click()
{
    QStringList lines;
    for (int row = 1; row <= Link.ListGrid.RowCount(); ++row)
        lines << Link.ListGrid.CellValue(row, 1).value_or(Value()).ToText();
    // One log line per text line, so the copy reads like the log.
    const QString text = lines.join(u'\n');
    for (int attempt = 0; attempt < ClipboardAttempts; ++attempt) {
        Shell::Current().SetClipboardText(text);
        // The clipboard is read back to see whether the text took; up to 5 tries 32 ms apart, so
        // about 160 ms at most on this thread.
        if (Shell::Current().ClipboardText() == text) {
            Shell::Current().ShowMessage(QStringLiteral("Log copied to clipboard successfully."),
                                         MessageIcon::Information, MessageButtons::Ok);
            return;
        }
        Clock::Current().SleepMs(ClipboardRetryMs);
    }
    Shell::Current().ShowMessage(QStringLiteral("Can't copy to clipboard, please try again."), MessageIcon::Warning,
                                 MessageButtons::Ok);
}

void WindowBindings::BackgroundClicked()
{
    // A background click toggles the debug tables only in developer mode.
    if (Link.State.DeveloperMode)
        Command7_Click();
}

void WindowBindings::LockBrowserColumns()
{
    if (Built)
        Built->Window.NetBrowserView().SetFrozenColumns(Link.Browser.ViewModel().ColIndex(NetBrowserColumns::Key::IP));
}

// ---- ResultsHost ----

void WindowBindings::AddAutoDetectedGroups(const QStringList& addresses, const QString& source)
{
    // Bounds run from 0 to n - 1, one item per address.
    ValueArray list = ValueArray::Sized(0, static_cast<int>(addresses.size()) - 1);
    for (qsizetype i = 0; i < addresses.size(); ++i)
        list.Items[static_cast<std::size_t>(i)] = Value(addresses[i]);
    Link.Sources.AddAutoDetectedGroups(Value(std::move(list)), source);
}

QString WindowBindings::IPMapPrefix() const
{
    // Empty before Attach.
    return Built ? Built->Engine.IPMapGroup() : QString();
}

void WindowBindings::AutowidthNetBrowser()
{
    GridRoutines::AutowidthGrid(Link.Browser.ViewModel(), true, false, false);
}

void WindowBindings::FitNetBrowserColumn(const QString& columnKey)
{
    Link.Browser.ViewModel().AutoWidthCol(columnKey);
}

void WindowBindings::SetStatusPanel(const QString& panelKey, const QString& text, const QString& iconKey)
{
    if (Built)
        Built->Window.SetStatusPanel(panelKey, text, Link.vbaIL16.Picture(iconKey));
}

void WindowBindings::ShowActivityLog()
{
    // Recorded even when no window is attached yet.
    LogPaneOpened = true;
    if (Built)
        Built->Window.OpenLogPane();
}

void WindowBindings::AddLogLine(const QString& text)
{
    // Needs Attach first, because Built is not checked here.
    Built->Log.AddListGridInfo(text, true, true);
}

// ---- ConfigHost: the browser's column layout and the welcome check box ----

QString WindowBindings::GetColPosFromList()
{
    QString layout;
    return ColumnLayout::GetColPosFromList(Link.Browser.ViewModel(), layout);
}

void WindowBindings::SetColPosFromList(const QString& layout)
{
    ColumnLayout::SetColPosFromList(Link.Browser.ViewModel(), layout);
}

void WindowBindings::SetDefaultCols(bool restoreOrder)
{
    NetBrowserColumns::SetDefaultCols(Link.Browser.ViewModel(), restoreOrder);
}

void WindowBindings::SetHeaderTextColors()
{
    ColumnLayout::SetHeaderTextColors(Link.Browser.ViewModel(), Link.State.Settings.GridInfoTipsOn);
}

std::optional<bool> WindowBindings::WelcomeCheckBoxTicked()
{
    // Needs Attach first; the result always holds a value.
    return Built->Window.WelcomeDispStartCB().isChecked();
}

void WindowBindings::SetWelcomeCheckBox(bool ticked)
{
    Built->Window.WelcomeDispStartCB().setChecked(ticked);
}

// ---- EngineHost ----

void WindowBindings::SetStatusPanelText(const QString& panelKey, const QString& text)
{
    // Sets the text only; unlike SetStatusPanel, it passes no icon.
    if (Built)
        Built->Window.SetStatusPanel(panelKey, text);
}

bool WindowBindings::QuerySemaphoreCount(const QString& name, int& currentCount, int& maximumCount)
{
    // Forwards to the system handles; false when the semaphore is not open.
    return Link.System.QuerySemaphore(name, currentCount, maximumCount);
}
