#pragma once
// The main window: its panes and their views, laid out by PaneLayout between the sizer bars, and
// its window events, which it hands to the program (MainWindowHost). It decides nothing itself.

#include "app/MainWindowHost.h"
#include "app/PaneLayout.h"
#include "app/WindowLook.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class BrowserPane;
class EngineStrip;
class FlashDisplay;
class Grid;
class GridView;
class KeyedImageList;
class QCheckBox;
class QImage;
class QLabel;
class QStatusBar;
class StatusCellGrids;
class SweepPanel;
class SweepPanelsView;

class Form1 final : public QMainWindow, private PaneHost {
    Q_OBJECT
public:
    // The tables the window's panes show.
    struct Grids {
        Grid& List;
        Grid& Sources;
        Grid& NetBrowser;
        Grid& Detail;
    };

    Form1(MainWindowHost& host, const Grids& grids, QWidget* parent = nullptr);

    PaneLayout& Layout() { return Panes; }
    GridView& SourcesView() const { return *SourcesGridView; }
    GridView& NetBrowserView() const { return *NetBrowserGridView; }
    BrowserPane& WebBrowser1() const { return *WebPage; }
    QCheckBox& WelcomeDispStartCB() const { return *WelcomeCheckBox; }

    // Lays the window out for its current size.
    void Form_Resize();
    // Opens the log pane in the right slot at 300 pixels.
    void OpenLogPane();
    // A pane of its own for a grid that a command shows in the right slot (PaneLayout::OpenRightPane);
    // parked until then.
    GridView& AddSidePane(const QString& pane, const QString& caption, Grid& grid);
    void PaintPaneCaption(const QString& pane, bool focused);
    // Sets the status bar's colour (dark, with the logo on it), once, at start-up.
    void AnythingBtn_Click();
    void CloseWelcomePanel();
    void HideListGrid();
    void SetBackColour();
    // Over a link cell the pointer becomes a pointing hand.
    void SetLinkPointer(bool hand);
    // The status bar below the panes: the panel of `key` (made on first use, left of those made
    // later) shows the text and, when not null, the icon in front of it.
    void SetStatusPanel(const QString& key, const QString& text, const QImage& icon = QImage());
    // What the panel of `key` shows; empty when there is no such panel.
    QString StatusPanelText(const QString& key) const;
    // The engine's lights, legend, counters and diagnostic strip in the dark top bar.
    void ShowEngineStrip(EngineStrip& strip, Grid& darkBarStatsGrid, bool developerMode);
    // The sweep panels in the dark top bar, right of the engine's strip (call after ShowEngineStrip):
    // the worker cells, the local sweep's progress panel, the IP map with its legend and the scanner
    // sweep's map with its counters. `vbaIL8` draws the IP map's cell marks (none without it);
    // `ipMapHostClicked` gets the host number (1..256) of a pressed map cell. The returned view is
    // the window's; the program uses it to select a host on the map and set its host line when the
    // browser's selection moves.
    SweepPanelsView& ShowSweepPanels(StatusCellGrids& cells, SweepPanel& panel, const FlashDisplay& flashes,
                                     const KeyedImageList* vbaIL8, std::function<void(int host)> ipMapHostClicked);
    // Shown maximised, at the screen's size where no window manager maximises it.
    void ShowMaximised();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Sizer bars follow a left-button drag; the logo opens the maker's page when clicked.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PaneHost
    void BeginPlacement() override;
    void EndPlacement() override;
    void SetGeometry(const QString& name, const QRect& rect) override;
    void Resize(const QString& name, const QSize& size) override;
    void Move(const QString& name, const QPoint& position) override;
    int Width(const QString& name) const override;
    void SetVisible(const QString& name, bool visible) override;
    void Repaint(const QString& name) override;
    void PaneEntering(const QString& pane) override;
    void PaneLeaving(const QString& pane) override;

    void BuildWidgets(const Grids& grids);
    QWidget* AddPane(const QString& name, const QColor& background);
    // A grid pane: the caption strip at its top, the grid's view below it.
    GridView* AddGridPane(const QString& pane, const QString& caption, Grid& grid);
    void AddLogPane(Grid& listGrid);
    void AddWebPagePane();
    QWidget* Widget(const QString& name) const { return Widgets.value(name); }
    bool DragSizer(QWidget* bar, QEvent* event);

    MainWindowHost& Host;
    PaneLayout Panes{*this};
    QHash<QString, QWidget*> Widgets;
    Grid* ListGrid = nullptr;
    GridView* ListGridView = nullptr;
    GridView* SourcesGridView = nullptr;
    GridView* NetBrowserGridView = nullptr;
    BrowserPane* WebPage = nullptr;
    QCheckBox* WelcomeCheckBox = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    struct StatusPanel {
        QLabel* Icon = nullptr;
        QLabel* Text = nullptr;
    };
    QHash<QString, StatusPanel> StatusPanels;
    int SizerGrabOffset = 0; // where in the bar the pointer took it
};
