/*
 * Builds the main window's widgets and acts as the pane host. Every pane, sizer bar and top-bar
 * piece is a child of the central widget, registered by object name in Widgets. The PaneHost
 * methods act on those widgets by name and do nothing for a name that is not registered. Window
 * events go to Host, which decides on closing, Escape and state changes. Resizes re-run
 * Form_Resize unless Host reports that the form is still loading. The log pane's grid stops
 * updating while the pane is out of its slot and resumes when it comes back in.
 */
#include "app/Form1.h"

#include "app/BrowserPane.h"
#include "app/EngineStripView.h"
#include "app/SweepPanelsView.h"
#include "platform/grid/Grid.h"
#include "platform/grid/view/GridView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The same names are used to create the bars and, in eventFilter and DragSizer, to tell which bar
// an event came from.
const QString LeftSizer = PaneLayout::LeftSizer;
const QString RightSizer = PaneLayout::RightSizer;

// Example: "Sources" gives "SourcesCaption". PaintPaneCaption finds the label by this name.
QString CaptionName(const QString& pane)
{
    return pane + QStringLiteral("Caption");
}

} // namespace

// Host is held by reference, so it must outlive the window.
Form1::Form1(MainWindowHost& host, const Grids& grids, QWidget* parent) : QMainWindow(parent), Host(host)
{
    setObjectName(QStringLiteral("Form1"));
    BuildWidgets(grids);
}

// ---- Widgets ----

QWidget* Form1::AddPane(const QString& name, const QColor& background)
{
    // Parented to the central widget, so BuildWidgets must set the central widget before adding
    // any pane.
    auto* pane = new QWidget(centralWidget());
    pane->setObjectName(name);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, background);
    pane->setPalette(palette);
    pane->setGeometry(PaneLayout::ParkedPosition, PaneLayout::ParkedPosition, 10, 10);
    // Keyed by object name; a second pane with the same name would replace the first in the map.
    Widgets.insert(name, pane);
    return pane;
}

GridView* Form1::AddGridPane(const QString& paneName, const QString& caption, Grid& grid)
{
    QWidget* pane = AddPane(paneName, HouseColour::GridPaneBack);
    // Grid panes start hidden.
    pane->hide();
    auto* title = new QLabel(caption, pane);
    title->setObjectName(CaptionName(paneName));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSize(10);
    font.setBold(true);
    title->setFont(font);
    title->setFixedHeight(20);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, HouseColour::CaptionUnfocused);
    title->setPalette(p);
    auto* view = new GridView(grid, pane);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(view);
    return view;
}

void Form1::AddLogPane(Grid& listGrid)
{
    QWidget* logPane = AddPane(PaneName::Log, HouseColour::WindowBack);
    logPane->hide();
    // Kept for PaneEntering and PaneLeaving, which suspend and resume the grid's updates.
    ListGrid = &listGrid;
    ListGridView = new GridView(listGrid, logPane);
    ListGridView->setHeaderHidden(true);
    auto* copyButton = new QPushButton(QStringLiteral("Copy Log To Clipboard"), logPane);
    copyButton->setObjectName(QStringLiteral("CopyListGridBtn"));
    connect(copyButton, &QPushButton::clicked, this, [this] { Host.CopyListGridBtn_Click(); });
    auto* layout = new QVBoxLayout(logPane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListGridView);
    layout->addWidget(copyButton);
}

void Form1::AddWebPagePane()
{
    QWidget* pane = AddPane(PaneName::WebPage, HouseColour::WindowBack);
    pane->hide();
    WebPage = new BrowserPane(pane);
    auto* layout = new QVBoxLayout(pane);
    // The 20-pixel top margin leaves an empty strip above the page.
    layout->setContentsMargins(0, 20, 0, 0);
    layout->addWidget(WebPage);
    // The pane takes the right slot while it shows a page and gives it back when it closes or
    // its page cannot be shown.
    connect(WebPage, &BrowserPane::PageShownChanged, this, [this](bool shown) {
        if (shown)
            Panes.OpenRightPane(PaneName::WebPage);
        else
            Panes.CloseRightPane(PaneName::WebPage);
    });
    connect(WebPage, &BrowserPane::PageFailed, this, [this] { Panes.CloseRightPane(PaneName::WebPage); });
}

void Form1::BuildWidgets(const Grids& grids)
{
    setCentralWidget(new QWidget(this));
    // Filtered so that a press on the bare background reaches Host.BackgroundClicked.
    centralWidget()->installEventFilter(this);
    for (const QString& name : {PaneName::LeftPlaceholder, PaneName::CenterPlaceholder, PaneName::RightPlaceholder})
        AddPane(name, HouseColour::Placeholder)->hide();
    SourcesGridView = AddGridPane(PaneName::Sources, QStringLiteral(" Scan Sources"), grids.Sources);
    NetBrowserGridView = AddGridPane(PaneName::NetBrowser, QStringLiteral(" Network"), grids.NetBrowser);
    AddGridPane(PaneName::Detail, QStringLiteral(" Detail"), grids.Detail);
    AddLogPane(grids.List);
    AddWebPagePane();

    for (const QString& name : {LeftSizer, RightSizer}) {
        QWidget* bar = AddPane(name, HouseColour::SizerBar);
        bar->setCursor(Qt::SizeHorCursor);
        // The filter feeds presses and moves on each bar to DragSizer.
        bar->installEventFilter(this);
    }
    AddPane(PaneLayout::DarkTopBar, HouseColour::DarkBar);
    AddPane(PaneLayout::MiniToolbar, HouseColour::WindowBack);
    QWidget* logo = AddPane(PaneLayout::Logo, HouseColour::DarkBar);
    logo->resize(200, 100);
    logo->setCursor(Qt::PointingHandCursor);
    // The filter turns a left click on the logo into Host.QuarvelinLogoBluePB_Click.
    logo->installEventFilter(this);

    // The panes lie over the lower part of the toolbar strip; only its top 25 pixels show.
    Widget(PaneLayout::MiniToolbar)->lower();
    // Lowered after the toolbar, so the dark bar ends up below the toolbar as well as below the
    // panes.
    Widget(PaneLayout::DarkTopBar)->lower();

    QWidget* welcome = AddPane(PaneName::Welcome, HouseColour::WelcomeBack);
    WelcomeCheckBox = new QCheckBox(QStringLiteral("Display Welcome Screen at Startup"), welcome);
    WelcomeCheckBox->setObjectName(QStringLiteral("WelcomeDispStartCB"));

    // The status bar lies in the room the panes leave below them.
    StatusBar2 = new QStatusBar(centralWidget());
    StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
    StatusBar2->setSizeGripEnabled(false);
}

// ---- What the program asks of the window ----

void Form1::Form_Resize()
{
    const QSize client = centralWidget()->size();
    Panes.FormResize(client.width(), client.height(), Panes.DiagnosticsWidth);
    // The bar fills the bottom PaneBottomMargin pixels; raising it keeps it above any pane that
    // reaches that far.
    StatusBar2->setGeometry(0, client.height() - Panes.PaneBottomMargin, client.width(), Panes.PaneBottomMargin);
    StatusBar2->raise();
    // The left bar and slot take the new height too; left alone they kept the height of the
    // window's first layout, before it was shown at its full size.
    Panes.PlaceLeftSizer(Panes.LeftPaneWidth);
}

void Form1::OpenLogPane()
{
    // The log opens 300 pixels wide in the right slot, with the right sizer placed at x 300.
    Panes.RightPaneWidth = 300;
    Panes.SwapPane(PaneName::Log, Panes.SlotPane(PaneLayout::RightSlot), false);
    Panes.PlaceRightSizer(300, false);
    Form_Resize();
}

GridView& Form1::AddSidePane(const QString& pane, const QString& caption, Grid& grid)
{
    // The pane is created hidden.
    return *AddGridPane(pane, caption, grid);
}

void Form1::PaintPaneCaption(const QString& pane, bool focused)
{
    QWidget* host = Widget(pane);
    // findChild searches the pane's children recursively for the label named by CaptionName.
    auto* caption = host ? host->findChild<QLabel*>(CaptionName(pane)) : nullptr;
    if (!caption)
        return;
    QPalette p = caption->palette();
    p.setColor(QPalette::WindowText, focused ? HouseColour::CaptionFocused : HouseColour::CaptionUnfocused);
    caption->setPalette(p);
}

void Form1::AnythingBtn_Click()
{
    QWidget* bar = Widget(PaneLayout::DarkTopBar);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, HouseColour::DarkBar);
    p.setColor(QPalette::WindowText, HouseColour::DarkBarText);
    bar->setPalette(p);
    Widget(PaneLayout::Logo)->setPalette(p);
}

void Form1::ShowEngineStrip(EngineStrip& strip, Grid& darkBarStatsGrid, bool developerMode)
{
    // The strip view becomes a direct child of the dark bar; ShowSweepPanels looks for it there.
    auto* view = new EngineStripView(strip, darkBarStatsGrid, developerMode, Widget(PaneLayout::DarkTopBar));
    view->show();
}

SweepPanelsView& Form1::ShowSweepPanels(StatusCellGrids& cells, SweepPanel& panel, const FlashDisplay& flashes,
                                        const KeyedImageList* vbaIL8, std::function<void(int host)> ipMapHostClicked)
{
    // The panels follow the engine's own labels; its diagnostic grid moves on past them.
    constexpr int Gap = 8;
    QWidget* bar = Widget(PaneLayout::DarkTopBar);
    // If ShowEngineStrip has not run yet, strip is null, the panels start at Gap and the
    // diagnostics are not moved.
    auto* strip = bar->findChild<EngineStripView*>(QString(), Qt::FindDirectChildrenOnly);
    auto* view = new SweepPanelsView(cells, panel, flashes, vbaIL8, std::move(ipMapHostClicked), bar);
    // Example: strip at x 0 with LabelsRight 542 puts the panels at 542. If their right edge is
    // 799, the diagnostics move to 799 + 1 + 8 − 0 = 808.
    const int left = strip ? strip->x() + strip->LabelsRight() : Gap;
    view->move(left, 0);
    if (strip)
        strip->PlaceDiagnostics(view->geometry().right() + 1 + Gap - strip->x());
    view->show();
    view->raise();
    return *view;
}

void Form1::CloseWelcomePanel()
{
    Widget(PaneName::Welcome)->hide();
}

void Form1::HideListGrid()
{
    ListGridView->hide();
}

void Form1::SetBackColour()
{
    QPalette p = centralWidget()->palette();
    p.setColor(QPalette::Window, HouseColour::WindowBack);
    centralWidget()->setAutoFillBackground(true);
    centralWidget()->setPalette(p);
}

void Form1::SetStatusPanel(const QString& key, const QString& text, const QImage& icon)
{
    auto found = StatusPanels.find(key);
    // The first call for a key creates its panel; later calls only update the icon and text.
    if (found == StatusPanels.end()) {
        auto* panel = new QWidget(StatusBar2);
        panel->setObjectName(key);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(4);
        StatusPanel made{new QLabel(panel), new QLabel(panel)};
        row->addWidget(made.Icon);
        row->addWidget(made.Text);
        StatusBar2->addWidget(panel);
        found = StatusPanels.insert(key, made);
    }
    // A null image clears the pixmap and hides the icon label.
    found->Icon->setPixmap(icon.isNull() ? QPixmap() : QPixmap::fromImage(icon));
    found->Icon->setVisible(!icon.isNull());
    found->Text->setText(text);
}

QString Form1::StatusPanelText(const QString& key) const
{
    const auto found = StatusPanels.constFind(key);
    // An unknown key gives an empty string.
    return found == StatusPanels.constEnd() ? QString() : found->Text->text();
}

void Form1::SetLinkPointer(bool hand)
{
    if (hand)
        NetBrowserGridView->viewport()->setCursor(Qt::PointingHandCursor);
    else
        NetBrowserGridView->viewport()->unsetCursor();
}

void Form1::ShowMaximised()
{
    // Without a window manager "maximised" means nothing: start at the screen's size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(windowState() | Qt::WindowMaximized);
    show();
    // Run after show() so the layout uses the size the window is actually shown at.
    Form_Resize();
}

// ---- Window events ----

void Form1::closeEvent(QCloseEvent* event)
{
    if (Host.CloseRequested())
        event->accept();
    else
        event->ignore();
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        Host.EscapePressed();
    // The base handler still receives Escape after Host.
    QMainWindow::keyPressEvent(event);
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // While Host reports the form is loading, resizes do not lay out the panes.
    if (!Host.FormLoading())
        Form_Resize();
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates states = windowState();
    // Minimised is tested first, so a window that is both minimised and maximised counts as
    // minimised.
    const WindowState state = states.testFlag(Qt::WindowMinimized) ? WindowState::Minimised
                              : states.testFlag(Qt::WindowMaximized) ? WindowState::Maximised
                                                                     : WindowState::Normal;
    // A repeated state is not reported again; LastWindowState is updated only after Host has been
    // told.
    if (state == Panes.LastWindowState)
        return;
    Host.WindowStateChanged(state);
    Panes.LastWindowState = state;
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Widget(PaneLayout::Logo)) {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the logo counts, so a press that is dragged off the
        // logo does nothing.
        if (mouse->button() != Qt::LeftButton || !Widget(PaneLayout::Logo)->rect().contains(mouse->position().toPoint()))
            return false;
        Host.QuarvelinLogoBluePB_Click();
        // Consumed, so the logo itself never sees the release.
        return true;
    }
    if (watched == Widget(LeftSizer) || watched == Widget(RightSizer))
        return DragSizer(static_cast<QWidget*>(watched), event);
    // Host is told, but the press is not consumed and still reaches the central widget.
    if (watched == centralWidget() && event->type() == QEvent::MouseButtonPress) {
        Host.BackgroundClicked();
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Form1::DragSizer(QWidget* bar, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        // Remembers where in the bar it was grabbed, so the bar does not jump under the pointer.
        // The press is not consumed.
        SizerGrabOffset = mouse->position().toPoint().x();
        return false;
    }
    // Only a move with just the left button held drags.
    if (mouse->buttons() != Qt::LeftButton)
        return false;
    // Example: grabbed 3 pixels into the bar with the pointer at parent x 403, the bar's left edge
    // goes to 400.
    const int x = bar->mapToParent(mouse->position().toPoint()).x() - SizerGrabOffset;
    if (bar == Widget(LeftSizer)) {
        // The left bar cannot go left of LeftSizerStart. The right bar is re-placed at its current
        // left edge to follow the new layout.
        Panes.PlaceLeftSizer(std::max(x, Panes.LeftSizerStart));
        Panes.PlaceRightSizer(Panes.RightSizerLeft, false);
    } else {
        // Dragged to the window's edge the right slot closes; anywhere else it keeps that width
        // through later resizes.
        const int edge = Panes.ClientWidth - Panes.SizerWidth;
        const int placed = std::min(x, edge);
        // Example: ClientWidth 1200 and SizerWidth 5 give an edge of 1195. A drag to x 900 gives a
        // width of 300; a drag to x 1300 is clamped to 1195 and gives width 0.
        Panes.RightPaneWidth = placed >= edge ? 0 : Panes.ClientWidth - placed;
        Panes.PlaceRightSizer(placed, false);
    }
    return true;
}

// ---- PaneHost ----

void Form1::BeginPlacement()
{
    // Updates stay off until EndPlacement, so a placement repaints once rather than once per
    // widget.
    centralWidget()->setUpdatesEnabled(false);
}

void Form1::EndPlacement()
{
    // The bars lie over the panes' edges, so they can be grabbed even while a side slot is closed.
    for (const QString& bar : {LeftSizer, RightSizer})
        if (QWidget* w = Widget(bar))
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
    if (pane == PaneName::Log) {
        // Updates resume before the grid view is shown.
        ListGrid->EndUpdate();
        ListGridView->show();
    }
}

void Form1::PaneLeaving(const QString& pane)
{
    if (pane == PaneName::Log) {
        ListGridView->hide();
        // Starts an update only when none is pending, so leaving twice does not add a second
        // BeginUpdate that one EndUpdate would not undo.
        if (ListGrid->BeginUpdateCount() == 0)
            ListGrid->BeginUpdate();
    }
}
