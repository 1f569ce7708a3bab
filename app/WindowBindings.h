#pragma once
// Binds the main window to the subsystems: the window's own events (MainWindowHost), what the
// settings file, the engine and the result handlers ask of the window (ConfigHost, EngineHost,
// ResultsHost), the IP map and the browser's selection, the sources view's events, copying the log
// to the clipboard and the engine's debug view. It decides nothing the program decides and keeps
// none of its state: a close request, Escape and the toolbar's states go to the program.
//
// The window takes this as its host when it is built, so the window and the parts built after it
// come in through Attach; the sweep comes later still, with the ping set-up.

#include "browser/NetBrowser.h"
#include "app/EngineDebugView.h"
#include "app/MainWindowHost.h"
#include "core/ConfigFile.h"
#include "engine/EngineHost.h"
#include "results/ResultsHost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActivityLogger;
class AssetListBinding;
class Form1;
class Grid;
class KeyedImageList;
class NetBrowserHandlers;
class PingSweep;
class ScanEngine;
class ScanSources;
class StatusCellGrids;
class SweepPanelsView;
class SystemHandles;
struct ProgramState;

class WindowBindings final : public QObject,
                             public MainWindowHost,
                             public ConfigHost,
                             public EngineHost,
                             public ResultsHost {
    Q_OBJECT
public:
    struct Links {
        Grid& ListGrid;
        ScanSources& Sources;
        NetBrowser& Browser;
        Grid& DetailGrid;
        Grid& DiscGrid;
        Grid& DeadIPGrid;
        ProgramState& State;
        // The scanner's semaphores.
        SystemHandles& System;
        // The 16-pixel icons: the status bar's, the browser's and the detail pane's.
        KeyedImageList& vbaIL16;
        // The program's answer to a close request (false keeps the window open), and Escape.
        std::function<bool()> CloseRequested;
        std::function<void()> EscapePressed;
        // The toolbar and menu state the program keeps: a command's enabling, and a toolbar
        // button's check (nullopt when nothing set it).
        std::function<void(const QString& key, bool enabled)> SetCommandEnabled;
        std::function<std::optional<bool>(const QString& key)> ToolbarButtonChecked;
        std::function<void(const QString& key, bool checked)> SetToolbarButtonChecked;
    };
    // What is built after the window, with it.
    struct Parts {
        Form1& Window;
        ActivityLogger& Log;
        ScanEngine& Engine;
        StatusCellGrids& Cells;
    };

    explicit WindowBindings(Links links);
    ~WindowBindings() override;

    void Attach(const Parts& parts);
    void AttachSweep(PingSweep& sweep);
    // The asset list, which shows the progress of the assets being probed.
    void AttachAssetList(AssetListBinding* assets);
    // Before the window goes: the handlers, the sweep's panels and the debug view go, and the
    // window's widgets, which still signal while they are torn down, reach nothing here.
    void Detach();

    // The sources tree's view: focus paints its caption and makes it the active grid, a header
    // click sorts nothing, and the last column fills what the pane leaves.
    void BindSourcesView();
    // Each address's /24 becomes a scan source with the status text, and the tree's last column
    // fills the pane again.
    void AddScanSources(const QStringList& addresses, const QString& status);
    // The network browser's handlers, bound to its view, the detail pane and the IP map.
    void CreateBrowserHandlers();
    NetBrowserHandlers* BrowserHandlers() const { return Handlers.get(); }
    // The sweep's panels in the top bar; `mapMarks` draws the IP map's cell marks.
    void ShowSweepPanels(const KeyedImageList* mapMarks);
    // The engine's debug view, with the sweep's test page once there is a sweep; hidden at first.
    void CreateDebugView();
    EngineDebugView& DebugView() { return *EngineTablesView; }
    // Toggles the debug window (the engine's debug view): shows it when hidden, hides it when shown;
    // hidden, its tables do not draw.
    void Command7_Click();

    // MainWindowHost
    bool CloseRequested() override { return Link.CloseRequested(); }
    bool FormLoading() const override;
    void EscapePressed() override { Link.EscapePressed(); }
    void WindowStateChanged(WindowState state) override;
    void QuarvelinLogoBluePB_Click() override;
    void CopyListGridBtn_Click() override;
    void BackgroundClicked() override;

    // ConfigHost
    QString GetColPosFromList() override;
    void SetColPosFromList(const QString& layout) override;
    void SetDefaultCols(bool restoreOrder) override;
    void SetHeaderTextColors() override;
    // The window has no welcome toolbars.
    void CreateStartTBsReBar(bool) override {}
    std::optional<bool> ToolbarButtonChecked(const QString& key) override { return Link.ToolbarButtonChecked(key); }
    void SetToolbarButtonChecked(const QString& key, bool checked) override
    {
        Link.SetToolbarButtonChecked(key, checked);
    }
    void LockBrowserColumns() override;
    std::optional<bool> WelcomeCheckBoxTicked() override;
    void SetWelcomeCheckBox(bool ticked) override;

protected:
    // Refills the sources tree's last column when its pane changes width.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // EngineHost
    void SetCommandEnabled(const QString& key, bool enabled) override { Link.SetCommandEnabled(key, enabled); }
    void SetStatusPanelText(const QString& panelKey, const QString& text) override;
    bool QuerySemaphoreCount(const QString& name, int& currentCount, int& maximumCount) override;

    // ResultsHost
    void AddAutoDetectedGroups(const QStringList& addresses, const QString& source) override;
    QString IPMapPrefix() const override;
    void AutowidthNetBrowser() override;
    void FitNetBrowserColumn(const QString& columnKey) override;
    void SetStatusPanel(const QString& panelKey, const QString& text, const QString& iconKey) override;
    bool ActivityLogShown() const override { return LogPaneOpened; }
    void ShowActivityLog() override;
    void AddLogLine(const QString& text) override;
    void ShowAssetProgress(const QString& assetKey, int percent) override;
    void ShowAssetProbeEnded(const QString& assetKey, const QString& status) override;

    // A click on the IP map makes that host's device row the browser's current row.
    void IPMapHostClicked(int host);
    // The engine's and the sweep's working tables, as the debug view shows them.
    std::vector<EngineDebugView::Table> DebugTables();

    Links Link;
    std::optional<Parts> Built;
    PingSweep* Sweep = nullptr;
    QPointer<AssetListBinding> AssetListPane;
    std::unique_ptr<NetBrowserHandlers> Handlers;
    // Owned by the window.
    SweepPanelsView* SweepPanels = nullptr;
    std::unique_ptr<EngineDebugView> EngineTablesView;
    bool LogPaneOpened = false;
};
