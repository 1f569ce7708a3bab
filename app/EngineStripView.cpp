/*
 * Lays out the engine's part of the top bar at fixed positions: three lights, the legend and
 * caption labels, and a header-less grid for diagnostics. Each label and light is stored under its
 * EngineLook index. The constructor paints every one of them once from the strip model. After
 * that, the strip's LabelChanged and IndicatorChanged signals repaint just the index that changed.
 * PlaceDiagnostics lets a panel placed later push the diagnostic grid to the right and widen the
 * view to match.
 */
#include "app/EngineStripView.h"

#include "engine/EngineLook.h"
#include "engine/EngineStrip.h"
#include "platform/grid/Grid.h"
#include "platform/grid/view/GridView.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>

namespace {

// The strip starts at the bar's left edge (the logo sits at its right end).
constexpr int Left = 12;
// Each light is a 7-pixel square; the three lights sit 18 pixels apart, at y 12, 30 and 48.
constexpr int LightSize = 7;
// The view's width is always the grid's left edge plus this width plus an 8-pixel margin, both
// here and in PlaceDiagnostics.
constexpr int DiagnosticsWidth = 362;

// The event and dispatch lights change colour with every scanner event and every task handed out,
// thousands of times a second: a light paints its colour itself, where a palette change would go
// through the widget and its style each time.
class Light final : public QWidget {
public:
    using QWidget::QWidget;
    void SetColour(const QColor& colour)
    {
        // An unchanged colour schedules no repaint, which keeps the frequent calls cheap.
        if (colour == Colour)
            return;
        Colour = colour;
        update();
    }

protected:
    // Fills the whole rectangle. Together with WA_OpaquePaintEvent, set in AddLight, this lets Qt
    // skip clearing the background first.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Colour); }

private:
    QColor Colour;
};

} // namespace

EngineStripView::EngineStripView(EngineStrip& strip, Grid& darkBarStatsGrid, bool developerMode, QWidget* parent)
    : QWidget(parent), Strip(strip)
{
    setObjectName(QStringLiteral("EngineStrip"));
    using namespace EngineLook;
    AddLight(DispatchLight, QRect(Left, 12, LightSize, LightSize));
    AddLight(EventLight, QRect(Left, 30, LightSize, LightSize));
    AddLight(Heartbeat, QRect(Left, 48, LightSize, LightSize));
    AddLabel(IdleLegend, QRect(Left + 14, 8, 110, 16));
    AddLabel(LiveLegend, QRect(Left + 14, 26, 110, 16));
    AddLabel(DiscoverLegend, QRect(Left + 14, 44, 110, 16));
    AddLabel(EngineCaption, QRect(Left + 140, 6, 200, 18), 9, true);
    AddLabel(RunStatus, QRect(Left + 140, 26, 200, 16));
    AddLabel(Progress, QRect(Left + 140, 44, 200, 16));
    AddLabel(EventRate, QRect(Left + 140, 62, 260, 16));
    QLabel* timing = AddLabel(TimingLine, QRect(Left + 140, 78, 260, 16), 7);
    AddLabel(DeviceCounterCaption, QRect(Left + 360, 6, 120, 16));
    AddLabel(DeviceCounter, QRect(Left + 360, 22, 160, 40), 22, true);
    // The timing line is for developers.
    timing->setVisible(developerMode && Strip.LegendLabel(TimingLine).Visible);
    // Once the index is out of Labels, ShowLabel ignores later changes to it, so the timing line
    // stays hidden outside developer mode.
    if (!developerMode)
        Labels.remove(TimingLine);

    auto* stats = new GridView(darkBarStatsGrid, this);
    stats->setObjectName(QStringLiteral("DarkBarStatsGrid"));
    stats->setHeaderHidden(true);
    stats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stats->setFrameShape(QFrame::NoFrame);
    stats->setFocusPolicy(Qt::NoFocus);
    // The grid starts at x 552, ten pixels past the end of the labels reported by LabelsRight.
    stats->setGeometry(Left + 540, 4, DiagnosticsWidth, 92);
    Diagnostics = stats;

    connect(&Strip, &EngineStrip::LabelChanged, this, &EngineStripView::ShowLabel);
    connect(&Strip, &EngineStrip::IndicatorChanged, this, &EngineStripView::ShowLight);
    resize(Left + 540 + DiagnosticsWidth + 8, 100);
}

int EngineStripView::LabelsRight() const
{
    // 12 + 530 = 542.
    return Left + 530;
}

void EngineStripView::PlaceDiagnostics(int left)
{
    // Only x changes. Example: left 900 moves the grid there and makes the view 900 + 362 + 8 =
    // 1270 pixels wide.
    Diagnostics->move(left, Diagnostics->y());
    resize(left + DiagnosticsWidth + 8, height());
}

QLabel* EngineStripView::AddLabel(int index, const QRect& place, int pointSize, bool bold)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setGeometry(place);
    // Stored before ShowLabel, which looks the label up by its index.
    Labels.insert(index, label);
    ShowLabel(index);
    return label;
}

void EngineStripView::AddLight(int index, const QRect& place)
{
    auto* light = new Light(this);
    light->setAttribute(Qt::WA_OpaquePaintEvent);
    light->setGeometry(place);
    Lights.insert(index, light);
    ShowLight(index);
}

void EngineStripView::ShowLabel(int index)
{
    // value() gives nullptr for an index never added or removed in the constructor.
    QLabel* label = Labels.value(index);
    if (!label)
        return;
    const EngineStrip::Label& model = Strip.LegendLabel(index);
    label->setText(model.Caption);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, model.Fore);
    label->setPalette(p);
    label->setVisible(model.Visible);
}

void EngineStripView::ShowLight(int index)
{
    // The static_cast holds because every entry in Lights comes from AddLight, which stores only
    // Light widgets.
    if (QWidget* light = Lights.value(index))
        static_cast<Light*>(light)->SetColour(Strip.Indicator(index));
}
