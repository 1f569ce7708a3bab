/*
 * Lays out and keeps current the row of panels in the top bar. The constructor places the
 * worker-cell map first, then the local sweep panel and the scanner sweep panel at one shared left
 * edge, then the IP map panel, and sizes the widget to their total width. Each Build method
 * creates the labels, lamps and swatches it later updates, and connects the model signals that
 * refresh them; the two sweep panels take turns through ShowSweepOf. The IP map's selection is
 * kept as a group, a host number and a host line. ShowSelection, reached from the caption, click
 * and SelectHost paths, marks a cell only while the map's caption names that group.
 */
#include "app/SweepPanelsView.h"

#include "app/WindowLook.h"
#include "ping/FlashDisplay.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "ping/SweepLegend.h"
#include "ping/SweepPanel.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/cellgrid/view/CellGridView.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QLabel>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

namespace {

// Every panel, and the view itself, is BarHeight tall; PanelGap separates neighbouring panels.
constexpr int BarHeight = 100;
constexpr int PanelGap = 12;
constexpr int LineHeight = 16;
constexpr int LampSize = 7;
constexpr int SwatchSize = 9;

// The worker cells are taller than the bar at their own size; they shrink to this square.
constexpr int WorkerCellsSide = 97;

// The local sweep panel: the map under the pass caption, the lamps in a column to its right.
constexpr int ProgressMapTop = 21;
constexpr int ProgressSideColumn = 6; // room between the map and the lamp column
// Fixed whatever the map's width: the ARP label takes the room right of the lamp column up to this
// edge.
constexpr int ProgressPanelWidth = 290;
// The caption of a running pass reads light on its coloured band.
const QColor PassTextColour(220, 220, 220);

// The IP map panel: caption and host line over the map, the legend to its right.
constexpr int MapTop = 18;
constexpr int LegendIndent = 8;
constexpr int LegendColumnWidth = 140;
// Top of the first legend entry; each column heading sits one LineHeight above it, at y 20, and
// entry i sits at 36 + 14 × i.
constexpr int LegendFirstRow = 36;
constexpr int LegendRowHeight = 14;

// The highest host number of a /24; the map's last two cells stand for no address.
constexpr int LastHostNumber = 254;
// The host line while no host of the network on the map is selected.
const QString NoHostLine = QStringLiteral("IP Address");

// The scanner sweep panel: its map, and the three counters beside it.
constexpr int ScannerMapTop = 5;
// Count row n sits at 22 + 16 × n, so the three counts sit at 22, 38 and 54.
constexpr int ScannerCountsFirstRow = 22;
constexpr int ScannerCountRowHeight = 16;
constexpr int ScannerCountsWidth = 110;

// The legend's two columns: the states of hosts still being worked on, then the states a finished
// scan leaves. The IP map's legend lists the finished states first.
struct LegendColumn {
    const QString& Heading;
    // Index into IPMap::Legend(); entries past the legend's end are skipped when the panel is
    // built.
    int FirstEntry;
    int Entries;
};
// Column 0, on the left, takes legend entries 3 to 5, and column 1 takes entries 0 to 2.
const std::array<LegendColumn, 2> LegendColumns{{
    {IPMap::InProgressHeading, 3, 3},
    {IPMap::FinishedHeading, 0, 3},
}};

// Rows from top to bottom. The labels are stored by the count kind's value, not by row, so this
// order can change without remapping them.
constexpr std::array<SweepLegend::Count, SweepLegend::CountKinds> ScannerCountOrder{
    SweepLegend::Count::PingReplies, SweepLegend::Count::ArpOnly, SweepLegend::Count::Unresponsive};

// A matrix at its own size, read from the layout table so a grid not laid out yet gets its place.
QSize NaturalSize(const QString& gridName)
{
    // A grid with no layout entry gives an invalid QSize.
    const CellGrids::CellGridLayout* layout = StatusCellGrids::LayoutOf(gridName);
    if (!layout)
        return QSize();
    // Each cell is followed by a one-pixel line, and one more line closes the grid: 16 columns of
    // 8-pixel cells give 16 × 9 + 1 = 145.
    const int pitch = layout->CellSize + 1;
    return QSize(layout->Columns * pitch + 1, layout->Rows * pitch + 1);
}

// A label placed absolutely in `parent`, which owns it, in the bar's text colour; plain text, so a
// caption is never read as rich text.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place, bool bold = false,
                 int pointSize = 8)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, HouseColour::DarkBarText);
    label->setPalette(p);
    label->setGeometry(place);
    return label;
}

// Sets only the palette's background colour, which shows only on widgets that fill their
// background, as swatches do.
void Fill(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

// A coloured square with no content; the lamps are swatches whose colour Fill changes later.
QWidget* AddSwatch(QWidget* parent, const QString& name, const QRect& place, const QColor& colour)
{
    auto* swatch = new QWidget(parent);
    swatch->setObjectName(name);
    swatch->setAutoFillBackground(true);
    swatch->setGeometry(place);
    Fill(swatch, colour);
    return swatch;
}

} // namespace

SweepPanelsView::SweepPanelsView(StatusCellGrids& cells, SweepPanel& panel, const FlashDisplay& flashes,
                                 const KeyedImageList* mapMarks, std::function<void(int host)> ipMapHostClicked,
                                 QWidget* parent)
    : QWidget(parent), Cells(cells), Panel(panel), Flashes(flashes), MapMarks(mapMarks),
      HostClicked(std::move(ipMapHostClicked))
{
    setObjectName(QStringLiteral("SweepPanels"));
    // Panels are placed left to right, and `left` is the next free x.
    int left = 0;
    BuildWorkerPanel(left);
    left += WorkerCellsSide + PanelGap;
    // The local sweep and the scanner's sweep share one place: the one that last changed shows.
    const int localWidth = BuildProgressPanel(left);
    const int scannerWidth = BuildScannerSweepPanel(left);
    // Both sweep panels were built at the same left, so the wider one decides where the IP map
    // begins.
    left += std::max(localWidth, scannerWidth) + PanelGap;
    left += BuildIPMapPanel(left);
    // Example: a 290-wide local panel that is wider than the scanner's puts the IP map at 97 + 12
    // + 290 + 12 = 411.
    resize(left, BarHeight);
    // The local sweep shows until one of the two grids changes.
    ShowSweepOf(false);
    for (auto [grid, scanner] : {std::pair{&Cells.PingNewScanGrid, false}, {&Cells.PingScanGrid, true}}) {
        // The binding is copied into a named capture so each lambda keeps its own flag; a full
        // repaint or a single cell change brings that grid's panel forward.
        connect(grid, &CellGrid::Repainted, this, [this, scanner = scanner] { ShowSweepOf(scanner); });
        connect(grid, &CellGrid::CellChanged, this, [this, scanner = scanner] { ShowSweepOf(scanner); });
    }
}

void SweepPanelsView::ShowSweepOf(bool scanner)
{
    // Once both panels exist, exactly one of them is visible.
    if (LocalSweepPanel)
        LocalSweepPanel->setVisible(!scanner);
    if (ScannerSweepPanel)
        ScannerSweepPanel->setVisible(scanner);
}

QWidget* SweepPanelsView::AddPanel(const QString& name, int left, int width)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(name);
    // Panels sit at the top of the view and span the bar's full height.
    panel->setGeometry(left, 0, width, BarHeight);
    return panel;
}

// ---- Panels ----

void SweepPanelsView::BuildWorkerPanel(int left)
{
    QWidget* panel = AddPanel(QStringLiteral("WorkerCellsPB"), left, WorkerCellsSide);
    auto* view = new CellGridView(Cells.ThrdStatGrid, nullptr, panel);
    // Centred vertically: (100 - 97) / 2 leaves a 1-pixel top margin.
    view->setGeometry(0, (BarHeight - WorkerCellsSide) / 2, WorkerCellsSide, WorkerCellsSide);
}

int SweepPanelsView::BuildProgressPanel(int left)
{
    QWidget* panel = AddPanel(QStringLiteral("PingTempPB"), left, ProgressPanelWidth);
    LocalSweepPanel = panel;
    const QSize map = NaturalSize(Cells.PingNewScanGrid.Name());
    auto* view = new CellGridView(Cells.PingNewScanGrid, nullptr, panel);
    // The map keeps its natural size and sits below the caption line.
    view->setGeometry(QRect(QPoint(0, ProgressMapTop), map));

    PassCaption = AddLabel(panel, QStringLiteral("PingPassLB"), QString(), QRect(0, 2, map.width(), LineHeight));
    PassCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The x of the lamp column, 6 pixels right of the map.
    const int side = map.width() + ProgressSideColumn;
    // Starts 2 pixels left of the lamp column and reaches the panel's right edge, so its width is
    // 290 - side + 2.
    ArpLabel = AddLabel(panel, QStringLiteral("ARPCacheLB"), QStringLiteral("ARP"),
                        QRect(side - 2, 2, ProgressPanelWidth - side + 2, LineHeight));

    // `LiveIPsInd` 0 to 2, the activity lamps; 4 to 7, the lamps of passes 1 to 4.
    const std::array<QString, FlashDisplay::LampCount> lampNames{QStringLiteral("Reply"), QStringLiteral("Timeout"),
                                                                 QStringLiteral("Ping")};
    for (int i = 0; i < FlashDisplay::LampCount; ++i) {
        // Activity lamp i sits at y 23 + 11 × i (23, 34 and 45) and starts in its rest colour.
        QWidget* lamp = AddSwatch(panel, QStringLiteral("LiveIPsInd%1").arg(i),
                                  QRect(side, ProgressMapTop + 2 + i * 11, LampSize, LampSize), FlashDisplay::LampRestColour);
        lamp->setToolTip(lampNames[std::size_t(i)]);
        ActivityLamps[std::size_t(i)] = lamp;
    }
    for (int pass = 1; pass <= SweepPanel::PassLamps; ++pass) {
        // Pass lamp p sits at y 58 + 9 × (p - 1), below the activity lamps.
        QWidget* lamp = AddSwatch(panel, QStringLiteral("LiveIPsInd%1").arg(pass + 3),
                                  QRect(side, ProgressMapTop + 37 + (pass - 1) * 9, LampSize, LampSize),
                                  SweepPanel::PassLampColour);
        lamp->setToolTip(QStringLiteral("Pass %1").arg(pass));
        PassLamps[std::size_t(pass - 1)] = lamp;
    }

    connect(&Panel, &SweepPanel::Changed, this, &SweepPanelsView::ShowProgress);
    // Runs once every label and lamp exists, so the panel shows the model's state before the first
    // Changed signal arrives.
    ShowProgress();
    return ProgressPanelWidth;
}

int SweepPanelsView::BuildIPMapPanel(int left)
{
    const QSize map = NaturalSize(Cells.MiniIPGrid.Name());
    const int legendLeft = map.width() + LegendIndent;
    // The legend's two 140-wide columns follow the map and an 8-pixel indent.
    const int width = legendLeft + int(LegendColumns.size()) * LegendColumnWidth;
    QWidget* panel = AddPanel(QStringLiteral("IPMapPB"), left, width);

    MapView = new CellGridView(Cells.MiniIPGrid, MarkPicturesOf(MapMarks), panel);
    MapView->setGeometry(QRect(QPoint(0, MapTop), map));
    // Hovering rewrites the host line; a click selects a host.
    connect(MapView, &CellGridView::CellHovered, this, &SweepPanelsView::MapCellHovered);
    connect(MapView, &CellGridView::CellClicked, this, &SweepPanelsView::MapCellClicked);

    // `StatGridLegLB` 15 and 16: the map's caption and the host line.
    const int half = map.width() / 2;
    // The caption takes the map's left half in bold; the host line is right-aligned on the right
    // half.
    MapCaption = AddLabel(panel, QStringLiteral("StatGridLegLB15"), QString(), QRect(0, 1, half, LineHeight), true);
    HostLineLabel = AddLabel(panel, QStringLiteral("StatGridLegLB16"), NoHostLine,
                             QRect(half, 1, map.width() - half, LineHeight));
    HostLineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(&Cells.MiniIPGrid, &CellGrid::CaptionChanged, this, &SweepPanelsView::ShowMapCaption);
    // Runs after MapView and HostLineLabel exist, because ShowMapCaption goes on to ShowSelection,
    // which uses both.
    ShowMapCaption();

    AddLabel(panel, QStringLiteral("IPMapLegendTitle"), IPMap::LegendTitle,
             QRect(legendLeft, 1, width - legendLeft, LineHeight), true, 9);
    const std::span<const IPMap::LegendEntry> legend = IPMap::Legend();
    for (std::size_t column = 0; column < LegendColumns.size(); ++column) {
        const LegendColumn& c = LegendColumns[column];
        const int x = legendLeft + int(column) * LegendColumnWidth;
        // Each heading sits one line above the first entry row.
        AddLabel(panel, QString(), c.Heading, QRect(x, LegendFirstRow - LineHeight, LegendColumnWidth, LineHeight), true);
        for (int i = 0; i < c.Entries; ++i) {
            const std::size_t index = std::size_t(c.FirstEntry + i);
            if (index >= legend.size())
                break;
            const int y = LegendFirstRow + i * LegendRowHeight;
            // The swatch is centred in its 14-pixel row, (14 - 9) / 2 = 2 pixels down, and its
            // caption starts 4 pixels to its right.
            AddSwatch(panel, QString(), QRect(x, y + (LegendRowHeight - SwatchSize) / 2, SwatchSize, SwatchSize),
                      legend[index].Swatch);
            AddLabel(panel, QString(), legend[index].Caption,
                     QRect(x + SwatchSize + 4, y, LegendColumnWidth - SwatchSize - 4, LegendRowHeight));
        }
    }
    return width;
}

int SweepPanelsView::BuildScannerSweepPanel(int left)
{
    const QSize map = NaturalSize(Cells.PingScanGrid.Name());
    const int countsLeft = map.width() + LegendIndent;
    // The map, an 8-pixel indent, then the 110-wide count column.
    const int width = countsLeft + ScannerCountsWidth;
    QWidget* panel = AddPanel(QStringLiteral("LegendPB1"), left, width);
    ScannerSweepPanel = panel;
    auto* view = new CellGridView(Cells.PingScanGrid, nullptr, panel);
    view->setGeometry(QRect(QPoint(0, ScannerMapTop), map));

    AddLabel(panel, QString(), QStringLiteral("Ping Sweep"), QRect(countsLeft, 1, ScannerCountsWidth, LineHeight), true);
    const SweepLegend& legend = Cells.PingScanLegend;
    for (std::size_t row = 0; row < ScannerCountOrder.size(); ++row) {
        const SweepLegend::Count kind = ScannerCountOrder[row];
        const int y = ScannerCountsFirstRow + int(row) * ScannerCountRowHeight;
        AddSwatch(panel, QString(), QRect(countsLeft, y + (ScannerCountRowHeight - SwatchSize) / 2, SwatchSize, SwatchSize),
                  SweepLegend::Swatch(kind));
        // Indexed by the kind's value so ShowScannerCount can find the label from the signal's
        // kind; the text starts as the legend's current caption.
        ScannerCounts[std::size_t(kind)] =
            AddLabel(panel, QStringLiteral("ScannerSweepCount%1").arg(int(kind)), legend.Caption(kind),
                     QRect(countsLeft + SwatchSize + 4, y, ScannerCountsWidth - SwatchSize - 4, ScannerCountRowHeight));
    }
    // Each later caption change goes only to the label of its kind.
    connect(&Cells.PingScanLegend, &SweepLegend::CaptionChanged, this,
            [this](SweepLegend::Count kind, const QString& caption) { ShowScannerCount(int(kind), caption); });
    return width;
}

// ---- Following the models ----

void SweepPanelsView::ShowProgress()
{
    PassCaption->setText(Panel.PassCaption());
    // The band behind the caption appears with the first sweep and keeps the pass's colour.
    PassCaption->setAutoFillBackground(Panel.PassOpaque());
    QPalette p = PassCaption->palette();
    p.setColor(QPalette::Window, Panel.PassColour());
    p.setColor(QPalette::WindowText, PassTextColour);
    PassCaption->setPalette(p);

    // Until a sweep first colours it, the label keeps the bar's text colour like every other label
    // of the bar.
    const QColor arp = Panel.ArpColour() == SweepPanel::ArpInitialColour ? HouseColour::DarkBarText : Panel.ArpColour();
    QPalette a = ArpLabel->palette();
    a.setColor(QPalette::WindowText, arp);
    ArpLabel->setPalette(a);

    for (int i = 0; i < FlashDisplay::LampCount; ++i)
        Fill(ActivityLamps[std::size_t(i)], Flashes.LampColour(static_cast<FlashDisplay::Lamp>(i)));
    for (int pass = 1; pass <= SweepPanel::PassLamps; ++pass) {
        QWidget* lamp = PassLamps[std::size_t(pass - 1)];
        Fill(lamp, Panel.PassLamp(pass));
        // Each pass lamp takes its colour from the panel and is shown or hidden as the panel says.
        lamp->setVisible(Panel.PassLampShown(pass));
    }
}

void SweepPanelsView::ShowMapCaption()
{
    const QString& caption = Cells.MiniIPGrid.Caption();
    MapCaption->setText(caption);
    // An empty caption hides the label.
    MapCaption->setVisible(!caption.isEmpty());
    // A new caption may name another network, so the selection's mark and host line are worked out
    // again.
    ShowSelection();
}

void SweepPanelsView::ShowScannerCount(int kind, const QString& caption)
{
    // Kinds outside the three labels are ignored.
    if (kind >= 0 && kind < int(ScannerCounts.size()))
        ScannerCounts[std::size_t(kind)]->setText(caption);
}

// ---- The IP map ----

QString SweepPanelsView::MapGroup() const
{
    const QString& caption = Cells.MiniIPGrid.Caption();
    // The caption the map would carry for an empty group; the group is whatever precedes that text
    // in the real caption.
    const QString placeholder = IPMap::Caption(QString());
    // A caption that is only that text, or does not end with it, means no group.
    if (!caption.endsWith(placeholder) || caption.size() == placeholder.size())
        return QString();
    return caption.chopped(placeholder.size());
}

QString SweepPanelsView::HostLineOf(int host) const
{
    const QString group = MapGroup();
    if (host < 1 || host > LastHostNumber || group.isEmpty())
        return QString();
    return QStringLiteral("IP ") + group + QString::number(host);
}

bool SweepPanelsView::SelectionOnMap() const
{
    // An empty selection never matches, even while the map shows no group.
    return !SelectedGroup.isEmpty() && SelectedGroup == MapGroup();
}

QString SweepPanelsView::SelectedLine() const
{
    return SelectionOnMap() ? SelectedHostLine : NoHostLine;
}

void SweepPanelsView::ShowSelection()
{
    const std::optional<CellGrids::CellPlace> place =
        SelectionOnMap() ? CellGrids::CellOfIndex(SelectedHost, IPMap::Rows, IPMap::Columns) : std::nullopt;
    if (place)
        MapView->SetSelectedCell(place->Row, place->Column);
    else
        MapView->SetSelectedCell(0, 0);
    // The host line falls back to the fixed text while the selection is off the map.
    HostLineLabel->setText(SelectedLine());
}

void SweepPanelsView::MapCellHovered(int row, int column)
{
    // A position that is not a host gives 0.
    const int host = IPMap::HostAt(row, column);
    // Over a host the line names it, which comes out empty while the map shows no group; elsewhere
    // the line shows the selection's text.
    HostLineLabel->setText(host > 0 ? HostLineOf(host) : SelectedLine());
}

void SweepPanelsView::MapCellClicked(int row, int column)
{
    const int host = IPMap::HostAt(row, column);
    // Cells that stand for no host cannot be selected and never reach the callback.
    if (host == 0)
        return;
    // The selection is tied to the network shown now, so its mark disappears when the map moves to
    // another network.
    SelectedGroup = MapGroup();
    SelectedHost = host;
    // The cell is marked and the line stored before the program hears of the click; the callback
    // may replace the line again.
    ShowHostLine(HostLineOf(host));
    if (HostClicked)
        HostClicked(host);
}

void SweepPanelsView::ShowHostLine(const QString& text)
{
    // Kept for when the pointer leaves the map, and shown now only while the selection's network
    // is on the map.
    SelectedHostLine = text;
    ShowSelection();
}

void SweepPanelsView::SelectHost(const QString& group, int host)
{
    // The stored host line is kept; callers set it with ShowHostLine.
    SelectedGroup = group;
    SelectedHost = host;
    ShowSelection();
}
