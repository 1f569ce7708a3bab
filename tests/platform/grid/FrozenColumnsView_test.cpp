// Frozen columns: the leading columns in display order stay over the view's left edge while it
// scrolls sideways, follow the view's columns and rows, and a click on them is the view's click.

#include "platform/grid/view/FrozenColumnsView.h"
#include "platform/grid/view/GridView.h"

#include "platform/grid/Grid.h"
#include "platform/grid/view/GridItemModel.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

constexpr int ColumnWidth = 100;

// Eight columns of 100 pixels in a view 400 pixels wide: a group row with three devices.
struct Fixture {
    Grid Table;
    GridView View{Table};
    Fixture()
    {
        for (int c = 1; c <= 8; ++c)
            Table.AddCol(u"c%1"_qs.arg(c), u"C%1"_qs.arg(c), ColumnWidth);
        Table.AddRow(u"group"_qs);
        for (int r = 1; r <= 3; ++r) {
            Table.AddRow(u"dev%1"_qs.arg(r), u"group"_qs);
            for (int c = 1; c <= 8; ++c)
                Table.SetCellValue(u"dev%1"_qs.arg(r), c, Value(u"r%1c%2"_qs.arg(r).arg(c)));
        }
        View.resize(400, 200);
        View.show();
        QApplication::processEvents();
    }
    FrozenColumnsView* Overlay() const { return View.findChild<FrozenColumnsView*>(); }
    // The frozen view's shown columns by key, left to right.
    QStringList FrozenKeys() const
    {
        QStringList keys;
        const FrozenColumnsView* overlay = Overlay();
        if (!overlay || !overlay->isVisible())
            return keys;
        for (int visual = 0; visual < overlay->header()->count(); ++visual) {
            const int logical = overlay->header()->logicalIndex(visual);
            if (!overlay->isColumnHidden(logical))
                keys << Table.ColKey(logical + 1);
        }
        return keys;
    }
    // Layouts and the overlay's geometry follow in posted events and zero timers, each pass may
    // post the next: a few passes of the loop, however long a busy machine makes them.
    void Settle()
    {
        int passes = 0;
        RunEventsUntil([&passes] { return ++passes > 5; }, 60000);
    }
};

} // namespace

TEST(FrozenColumnsView, FreezesTheLeadingColumnsInDisplayOrder)
{
    struct Case {
        const char* Name;
        int Count;
        std::function<void(Grid&)> Arrange;
        QStringList Frozen;
    };
    const Case cases[] = {
        {"none frozen", 0, [](Grid&) {}, {}},
        {"the first two", 2, [](Grid&) {}, {u"c1"_qs, u"c2"_qs}},
        {"a hidden column keeps its place and stays hidden", 3,
         [](Grid& g) { g.SetColVisible(u"c2"_qs, false); }, {u"c1"_qs, u"c3"_qs}},
        {"a column moved to the front is frozen instead", 2, [](Grid& g) { g.SetColPos(u"c5"_qs, 1); },
         {u"c5"_qs, u"c1"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f;
        c.Arrange(f.Table);
        f.View.SetFrozenColumns(c.Count);
        f.Settle();
        EXPECT_EQ(f.View.FrozenColumns(), c.Count);
        EXPECT_EQ(f.FrozenKeys(), c.Frozen);
        if (c.Count > 0) {
            EXPECT_EQ(f.Overlay()->width(), static_cast<int>(c.Frozen.size()) * ColumnWidth);
        }
    }
}

TEST(FrozenColumnsView, StaysInSightWhileTheViewScrollsSidewaysAndFollowsItsColumnsAndRows)
{
    Fixture f;
    f.View.SetFrozenColumns(2);
    f.Settle();
    QScrollBar& across = *f.View.horizontalScrollBar();
    across.setValue(across.maximum());
    ASSERT_GT(across.value(), 0);
    f.Settle();
    FrozenColumnsView& overlay = *f.Overlay();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.x(), f.View.frameWidth());
    // The frozen view shows the first columns at its own left edge whatever the view's scroll.
    const int devRowY = overlay.visualRect(overlay.model()->index(1, 0, overlay.model()->index(0, 0))).center().y();
    EXPECT_EQ(overlay.indexAt(QPoint(ColumnWidth + 10, devRowY)).column(), 1);

    // A click on a frozen cell selects that row in the grid, is the view's click on that cell
    // (its link cells listen there), and leaves the view scrolled.
    QModelIndex pressed;
    QObject::connect(&f.View, &GridView::MouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint& pos) { pressed = f.View.indexAt(pos); });
    const QPointF at(ColumnWidth + 10, devRowY);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, overlay.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay.viewport(), &click);
    }
    f.Settle();
    EXPECT_EQ(f.Table.SelectedRows(), std::vector<int>{f.Table.RowIndex(u"dev2"_qs)});
    EXPECT_EQ(across.value(), across.maximum());
    EXPECT_EQ(f.View.Model().RowOfIndex(pressed), f.Table.RowIndex(u"dev2"_qs));
    EXPECT_EQ(pressed.column(), 1);

    // Wider columns widen it; a collapsed group collapses there too.
    f.Table.SetColWidth(u"c1"_qs, 150);
    f.Table.SetRowExpanded(u"group"_qs, false);
    f.Settle();
    EXPECT_EQ(overlay.width(), 250);
    EXPECT_FALSE(overlay.isExpanded(overlay.model()->index(0, 0)));

    f.View.SetFrozenColumns(0);
    EXPECT_FALSE(overlay.isVisible());
}
