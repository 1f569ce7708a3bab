#include "app/EngineStripView.h"
#include "engine/EngineLook.h"
#include "engine/EngineStrip.h"
#include "platform/grid/Grid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Counts the palette and style changes the strip's widgets hear.
struct LookChanges : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        Count += type == QEvent::PaletteChange || type == QEvent::StyleChange ? 1 : 0;
        return false;
    }
    int Count = 0;
};

} // namespace

// The event light changes colour with every scanner event, thousands a second: it repaints in its
// new colour without a palette change travelling through the widget and its style each time.
TEST(EngineStripView, ALightShowsItsColourWithoutAPaletteChangePerEvent)
{
    EngineStrip strip;
    Grid stats;
    EngineStripView view(strip, stats, false);
    view.resize(view.sizeHint().expandedTo(view.size()));
    LookChanges changes;
    for (QWidget* w : view.findChildren<QWidget*>())
        w->installEventFilter(&changes);
    view.installEventFilter(&changes);

    for (int i = 0; i < 100; ++i)
        strip.SetIndicator(EngineLook::EventLight, i % 2 ? EngineLook::LightOff : EngineLook::EventLit);
    strip.SetIndicator(EngineLook::EventLight, EngineLook::EventLit);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(changes.Count, 0);
    // The event light sits at (12, 30), 7 pixels square.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(15, 33)), QColor(EngineLook::EventLit));
    strip.SetIndicator(EngineLook::EventLight, EngineLook::LightOff);
    EXPECT_EQ(QColor(view.grab().toImage().pixel(15, 33)), QColor(EngineLook::LightOff));
}
