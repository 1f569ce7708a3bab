#include "platform/grid/view/GridView.h"

#include "core/Shell.h"
#include "platform/grid/Grid.h"
#include "platform/grid/view/GridItemModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A small picture list drawn in code: picture n is a filled shape in its own colour.
struct Pictures {
    explicit Pictures(QSize size, std::vector<QColor> colors, bool round) : Size(size)
    {
        for (const QColor& c : colors) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(c);
            p.setPen(c.darker());
            if (round)
                p.drawEllipse(QRectF(1, 1, size.width() - 2, size.height() - 2));
            else
                p.drawRect(QRectF(1, 1, size.width() - 3, size.height() - 3));
            Images.push_back(image);
        }
    }
    GridImageList Hook() const
    {
        return GridImageList{Size,
                             [this](int n) { return n >= 1 && n <= int(Images.size()) ? Images[size_t(n - 1)] : QImage(); },
                             [](const QString&) { return 0; }};
    }
    QSize Size;
    std::vector<QImage> Images;
};

class View : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        grid.AddCol(S("MachineNameNB"), S("Device Name"), 200, GridSortType::TextNoCase);
        grid.AddCol(S("NBIP"), S("IP Address"), 120, GridSortType::Custom);
        grid.AddCol(S("NBPingMS"), S("Ping(ms)"), 90);
        grid.AddCol(S("NBBrand"), S("Brand"), 90);
        GridLook look = grid.Look();
        look.TreeCol = 1;
        look.ForeColor = QColor(80, 80, 90);
        look.BackColor = QColor(247, 247, 247);
        look.BackColorOddRows = QColor(240, 240, 240);
        look.VerticalGridLines = true;
        look.SelectionAlphaBlend = 64;
        grid.SetLook(look);
        GridCellStyle name;
        name.IconList = 1;
        grid.SetColDefaultCell(S("MachineNameNB"), name);
        GridCellStyle ip;
        ip.IconList = 2;
        ip.ExtraIconList = 2;
        ip.BackColor = QColor(240, 240, 240);
        grid.SetColDefaultCell(S("NBIP"), ip);
        GridCellStyle ping;
        ping.Format = S("#,###;;0\"\"");
        ping.AlignH = GridAlignH::Right;
        grid.SetColDefaultCell(S("NBPingMS"), ping);
        GridCellStyle brand;
        brand.IconList = 1;
        brand.ExtraIconList = 3;
        grid.SetColDefaultCell(S("NBBrand"), brand);
        grid.SetImageList(1, icons16.Hook());
        grid.SetImageList(2, pipes.Hook());
        grid.SetImageList(3, flags.Hook());

        grid.AddRow(S("192.168.1."), 0, true);
        grid.SetCellValue(S("192.168.1."), 1, Value(S("192.168.1.0 (3 devices)")));
        grid.SetCellIcon(S("192.168.1."), 1, 1);
        grid.SetCellFontFlags(S("192.168.1."), 1, GridFontBold);
        const char* ips[] = {"192.168.1.1", "192.168.1.7", "192.168.1.20"};
        const std::int32_t pings[] = {0, 1234567, 12};
        for (int i = 0; i < 3; ++i) {
            const QString key = S("*") + S(ips[i]);
            grid.AddRow(key, S("192.168.1."));
            grid.SetCellValue(key, 1, Value(i == 1 ? S("nas-storage") : S(ips[i])));
            grid.SetCellIcon(key, 1, 2 + i);
            grid.SetCellValue(key, 2, Value(S(ips[i])));
            grid.SetCellIcon(key, 2, i == 0 ? 1 : i == 2 ? 3 : 2);
            grid.SetCellExtraIcon(key, 2, 4);
            grid.SetCellValue(key, 3, Value(pings[i]));
            grid.SetCellValue(key, 4, Value(S("Brand")));
            grid.SetCellIcon(key, 4, 5);
            grid.SetCellExtraIcon(key, 4, 1 + i);
        }
        grid.SetCellForeColor(S("*192.168.1.7"), 1, QColor(0, 0, 200));
        grid.SetCellFontFlags(S("*192.168.1.7"), 1, GridFontUnderline);
        // A group marked as having children before any exists, collapsed.
        const int empty = grid.AddRow(S("10.0.0."), 0, false);
        grid.SetRowTreeButton(empty, GridTreeButton::Visible);
        grid.SetCellValue(empty, 1, Value(S("10.0.0.0 (not scanned)")));
        grid.SetCellIcon(empty, 1, 1);
    }

    Pictures icons16{QSize(16, 16), {QColor(70, 130, 220), QColor(60, 170, 80), QColor(230, 150, 40), QColor(200, 60, 60), QColor(130, 80, 190)}, false};
    Pictures pipes{QSize(9, 17), {QColor(150, 150, 150), QColor(90, 90, 90), QColor(40, 40, 40), QColor(240, 180, 0)}, false};
    Pictures flags{QSize(16, 11), {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 160, 30)}, false};
    Grid grid;
};

TEST_F(View, AdapterMirrorsRowsColumnsAndCells)
{
    GridItemModel model(grid);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 4);
    const QModelIndex group = model.index(0, 0);
    EXPECT_EQ(model.rowCount(group), 3);
    EXPECT_TRUE(model.hasChildren(group));
    const QModelIndex marked = model.index(1, 0);
    EXPECT_EQ(model.rowCount(marked), 0);
    EXPECT_TRUE(model.hasChildren(marked)) << "the expander shows before the first child";
    const QModelIndex device = model.index(1, 2, group);
    EXPECT_EQ(model.data(device).toString(), S("1,234,567"));
    EXPECT_EQ(model.parent(device), group);
    EXPECT_EQ(model.RowOfIndex(device), 3);
    EXPECT_EQ(model.IndexOfRow(3, 3), device);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), S("IP Address"));

    // Sorting the grid reorders the model's rows; persistent indexes follow their rows.
    const QPersistentModelIndex nas(model.index(1, 0, group));
    grid.SetCustomSortHandler([](int, const QString&, const QString&, const Value& a, const Value& b) {
        return QString::compare(b.ToText(), a.ToText());
    });
    grid.SortObjectAddItem(S("NBIP"), GridSortOrder::Ascending);
    grid.SortRowChildNodes(S("192.168.1."));
    EXPECT_EQ(model.data(model.index(0, 1, group)).toString(), S("192.168.1.7"));
    EXPECT_EQ(nas.row(), 0);
    EXPECT_EQ(model.data(nas).toString(), S("nas-storage"));

    // Removal and insertion go through the model's announcements.
    int inserted = 0;
    int removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&removed] { ++removed; });
    grid.RemoveRow(S("*192.168.1.7"));
    EXPECT_FALSE(nas.isValid());
    grid.AddRow(S("*10.0.0.1"), S("10.0.0."));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 1);
}

TEST_F(View, PaintingStopsWhileTheGridIsSuspended)
{
    GridView view(grid);
    view.resize(560, 200);
    view.show();
    int drawn = 0;
    QObject::connect(&view, &GridView::AfterCellDraw, [&drawn] { ++drawn; });
    QApplication::processEvents();
    view.viewport()->repaint();
    EXPECT_GT(drawn, 0);

    grid.BeginUpdate();
    grid.BeginUpdate();
    // Held once the pass of the event loop that opened the batch is over.
    QApplication::processEvents();
    EXPECT_FALSE(view.updatesEnabled());
    drawn = 0;
    grid.SetCellValue(S("*192.168.1.1"), 1, Value(S("router")));
    view.viewport()->update();
    QApplication::processEvents();
    EXPECT_EQ(drawn, 0);
    grid.EndUpdate();
    EXPECT_FALSE(view.updatesEnabled()) << "one batch is still open";
    grid.EndUpdate();
    EXPECT_TRUE(view.updatesEnabled());
    view.viewport()->repaint();
    EXPECT_GT(drawn, 0);
}

// The parts of a widget that its paint events asked to be drawn.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion Painted;
};

// While a scan writes, the view repaints the rows on screen that changed and nothing for rows
// elsewhere, also when the writers batch their changes.
TEST_F(View, ScanWritesRepaintOnlyTheChangedRowsOnScreen)
{
    const int group = grid.AddRow(S("10.1.0."));
    for (int host = 1; host <= 400; ++host)
        grid.SetCellValue(grid.AddRow(S("*10.1.0.") + QString::number(host), group), 2,
                          Value(S("10.1.0.") + QString::number(host)));
    GridView view(grid);
    view.resize(560, 200);
    view.show();
    PaintSpy spy(view.viewport());
    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
    ASSERT_FALSE(spy.Painted.isEmpty());
    // The model announces on the next pass, the view paints on the one after.
    const auto settle = [] {
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
    };
    const auto paintedBy = [&](const std::function<void()>& change) {
        settle();
        spy.Painted = QRegion();
        change();
        settle();
        return spy.Painted;
    };

    struct Case {
        const char* What;
        bool Batched;
    };
    for (const Case& c : {Case{"one by one", false}, Case{"in a batch", true}}) {
        // A row on screen: its own strip.
        const QRect shown = view.visualRect(view.Model().IndexOfRow(2));
        const QRegion strip(0, shown.top(), view.viewport()->width(), shown.height());
        const QRegion onScreen = paintedBy([&] {
            if (c.Batched)
                grid.BeginUpdate();
            grid.SetCellValue(S("*192.168.1.1"), 3, Value(std::int32_t{c.Batched ? 5 : 6}));
            if (c.Batched)
                grid.EndUpdate();
        });
        EXPECT_FALSE(onScreen.isEmpty()) << c.What;
        EXPECT_TRUE((onScreen - strip).isEmpty()) << c.What << ": painted " << onScreen.boundingRect().height()
                                                  << " px high for a row of " << shown.height();

        // Hundreds of rows below the screen: nothing.
        const QRegion offScreen = paintedBy([&] {
            if (c.Batched)
                grid.BeginUpdate();
            for (int host = 100; host <= 400; ++host)
                grid.SetCellValue(S("*10.1.0.") + QString::number(host), 3, Value(std::int32_t{host}));
            if (c.Batched)
                grid.EndUpdate();
        });
        EXPECT_TRUE(offScreen.isEmpty()) << c.What << ": painted " << offScreen.boundingRect().height() << " px";
    }
}

// Counts the view's layouts of every row.
class LayoutCountingView : public GridView {
public:
    using GridView::GridView;
    void doItemsLayout() override
    {
        Layouts += OnlyAskingForLayout() ? 0 : 1;
        GridView::doItemsLayout();
    }
    // Shown, with its first layouts and paints done and not counted.
    void ShowSettled()
    {
        resize(560, 200);
        show();
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        Layouts = 0;
    }
    int Layouts = 0;
};

// Sorts during a scan reorder groups again and again within one pass; the view lays its rows out
// once for the pass, however many cell changes follow the reorders.
TEST_F(View, ReordersAndCellChangesOfOnePassLayTheRowsOutOnce)
{
    LayoutCountingView view(grid);
    view.ShowSettled();

    for (int n = 0; n < 5; ++n) {
        grid.BeginUpdate();
        grid.SortObjectClear();
        grid.SortObjectAddItem(3, n % 2 ? GridSortOrder::Ascending : GridSortOrder::Descending, GridSortType::Value);
        grid.SortRowChildNodes(S("192.168.1."));
        grid.SetCellValue(S("*192.168.1.7"), 4, Value(QString::number(n)));
        grid.EndUpdate();
    }
    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
    EXPECT_EQ(view.Layouts, 1);
}

// A scan refits the address column again and again. What changes the header's texts is announced
// to it; a width, position or sort change is the view's own business and costs it no layout of
// every row.
TEST_F(View, ColumnChangesAnnounceHeaderDataOnlyWhenTheHeaderShowsThem)
{
    LayoutCountingView view(grid);
    view.resize(560, 200);
    view.show();
    int announced = 0;
    QObject::connect(&view.Model(), &QAbstractItemModel::headerDataChanged, [&announced] { ++announced; });
    struct Case {
        const char* What;
        std::function<void()> Change;
        bool Announced;
    };
    const Case cases[] = {
        {"a wider column", [&] { grid.SetColWidth(2, 150); }, false},
        {"a narrower column", [&] { grid.SetColWidth(2, 110); }, false},
        {"a moved column", [&] { grid.SetColPos(4, 1); }, false},
        {"a sort mark", [&] { grid.SetColSortKey(3, 1); }, false},
        {"a hidden column", [&] { grid.SetColVisible(4, false); }, false},
        {"a new caption", [&] { grid.SetColHeaderText(2, S("Address")); }, true},
        {"a header tooltip", [&] { grid.SetColHeaderToolTip(2, S("The address")); }, true},
        {"a header colour", [&] { grid.SetColHeaderForeColor(3, QColor(200, 0, 0)); }, true},
    };
    for (const Case& c : cases) {
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        view.Layouts = 0;
        announced = 0;
        c.Change();
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        EXPECT_EQ(announced > 0, c.Announced) << c.What;
        if (!c.Announced) {
            EXPECT_EQ(view.Layouts, 0) << c.What;
        }
    }
    EXPECT_EQ(view.Model().headerData(1, Qt::Horizontal).toString(), S("Address"));
    EXPECT_EQ(view.header()->sectionSize(1), 110);
}

// A scan re-sorts a group whenever a device's record comes in. The rows take their new places,
// a selection (a range the user dragged included) stays on its devices, and the header, whose
// columns the sort leaves alone, is not made to set its sections up again.
TEST_F(View, AReSortMovesRowsAndSelectionButLeavesTheHeaderAlone)
{
    GridLook look = grid.Look();
    look.MultiSelect = true;
    grid.SetLook(look);
    grid.SetColVisible(S("NBBrand"), false);
    GridView view(grid);
    view.resize(560, 200);
    view.show();
    const auto settle = [] {
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
    };
    settle();
    GridItemModel& model = view.Model();
    const QModelIndex group = model.index(0, 0);
    view.selectionModel()->select(QItemSelection(model.index(0, 0, group), model.index(1, 3, group)),
                                  QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(grid.SelectedRows(), (std::vector<int>{2, 3}));
    int resized = 0;
    QObject::connect(view.header(), &QHeaderView::sectionResized, [&resized] { ++resized; });

    // By ping time, longest first: .7, .20, .1.
    grid.SortObjectAddItem(3, GridSortOrder::Descending, GridSortType::Value);
    grid.SortRowChildNodes(S("192.168.1."));
    settle();

    QStringList order;
    std::vector<bool> selected;
    for (int row = 0; row < model.rowCount(group); ++row) {
        order << model.data(model.index(row, 1, group)).toString();
        selected.push_back(view.selectionModel()->isRowSelected(row, group));
    }
    EXPECT_EQ(order, (QStringList{S("192.168.1.7"), S("192.168.1.20"), S("192.168.1.1")}));
    EXPECT_EQ(selected, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(view.visualRect(model.index(0, 1, group)).top(), view.visualRect(model.IndexOfRow(2, 2)).top());
    EXPECT_TRUE(view.isColumnHidden(3));
    EXPECT_EQ(resized, 0);
}

// A device row that arrives during a scan makes the tree view lay every row out again. A writer's
// batch that ends in the same call (a row added, then its cells written) leaves that layout to the
// view's own pass instead of having it done inside the writer's call, where it would add to the
// handler's time.
TEST_F(View, ARowArrivingInABatchIsLaidOutOnTheViewsOwnPass)
{
    LayoutCountingView view(grid);
    view.ShowSettled();

    grid.BeginUpdate();
    const int row = grid.AddRow(S("*192.168.1.30"), S("192.168.1."));
    grid.SetCellValue(row, 2, Value(S("192.168.1.30")));
    grid.SetCellValue(S("*192.168.1.1"), 4, Value(S("Other")));
    grid.EndUpdate();
    EXPECT_EQ(view.Layouts, 0);

    for (int pass = 0; pass < 4; ++pass)
        QApplication::processEvents();
    EXPECT_EQ(view.Layouts, 1);
    const QModelIndex arrived = view.Model().IndexOfRow(row, 2);
    EXPECT_EQ(view.indexAt(view.visualRect(arrived).center()), arrived);
}

TEST_F(View, SelectionExpansionAndColumnsStayInStepWithTheGrid)
{
    GridView view(grid);
    view.resize(560, 200);
    view.show();
    GridItemModel& model = view.Model();

    // Grid -> view and view -> grid selection.
    grid.SetRowSelected(S("*192.168.1.7"), true);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, model.index(0, 0)));
    view.selectionModel()->select(model.IndexOfRow(4), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.SelectedRows(), std::vector<int>{4});

    // Expanding asks the owner first; a veto keeps the row as it was.
    bool veto = true;
    int asked = 0;
    QObject::connect(&grid, &Grid::BeforeRowCollapseExpand, [&](int row, bool nowExpanded, bool* doDefault) {
        ++asked;
        EXPECT_EQ(row, 5);
        EXPECT_FALSE(nowExpanded);
        *doDefault = !veto;
    });
    grid.AddRow(S("*10.0.0.1"), S("10.0.0."));
    const QModelIndex empty = model.IndexOfRow(5);
    view.expand(empty);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(view.isExpanded(empty));
    EXPECT_FALSE(grid.RowExpanded(5));
    veto = false;
    view.expand(empty);
    EXPECT_TRUE(view.isExpanded(empty));
    EXPECT_TRUE(grid.RowExpanded(5));
    grid.SetRowExpanded(5, false);
    EXPECT_FALSE(view.isExpanded(empty));

    // Columns: visibility, display position, minimum width, sort indicator.
    grid.SetColVisible(S("NBBrand"), false);
    EXPECT_TRUE(view.isColumnHidden(3));
    grid.SetColPos(S("NBIP"), 1);
    EXPECT_EQ(view.header()->visualIndex(1), 0);
    view.header()->moveSection(view.header()->visualIndex(2), 0);
    EXPECT_EQ(grid.ColPos(S("NBPingMS")), 1);
    grid.SetColMinWidth(S("NBIP"), 100);
    view.header()->resizeSection(1, 40);
    EXPECT_EQ(view.header()->sectionSize(1), 100);
    EXPECT_EQ(grid.ColWidth(S("NBIP")), 100);
    grid.SetColSortKey(S("NBPingMS"), 1);
    grid.SetColSortOrder(S("NBPingMS"), GridSortOrder::Descending);
    EXPECT_EQ(view.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Hidden rows leave the view.
    grid.SetRowVisible(S("*192.168.1.20"), false);
    EXPECT_TRUE(view.isRowHidden(2, model.index(0, 0)));
}

TEST_F(View, AHandlerMayRemoveTheRowItIsAskedAbout)
{
    GridView view(grid);
    QObject::connect(&grid, &Grid::BeforeRowCollapseExpand, [&](int row, bool, bool*) { grid.RemoveRow(row); });
    view.expand(view.Model().IndexOfRow(5));
    EXPECT_EQ(grid.RowIndex(S("10.0.0.")), 0);
    EXPECT_EQ(view.Model().rowCount(), 1);
    view.collapse(view.Model().IndexOfRow(1));
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(View, CopyKeyAndFillingTheWidth)
{
    GridView view(grid);
    view.resize(700, 200);
    view.show();
    grid.SetRowSelected(S("*192.168.1.7"), true);
    Shell::Current().SetClipboardText(S("before"));
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, S("\x03"));
    QApplication::sendEvent(&view, &copy);
    EXPECT_EQ(Shell::Current().ClipboardText(), S("before")) << "copying is off by default";
    GridLook look = grid.Look();
    look.CopyEnabled = true;
    grid.SetLook(look);
    QApplication::sendEvent(&view, &copy);
    EXPECT_EQ(Shell::Current().ClipboardText(), S("nas-storage\t192.168.1.7\t1,234,567\tBrand\n"));

    ASSERT_TRUE(view.ResizeColToFillSpace(4));
    EXPECT_EQ(grid.ColWidth(1) + grid.ColWidth(2) + grid.ColWidth(3) + grid.ColWidth(4), view.viewport()->width());
    grid.SetColVisible(4, false);
    EXPECT_FALSE(view.ResizeColToFillSpace(4));
}

TEST_F(View, HeaderClickSortsUnlessTheOwnerTakesIt)
{
    GridView view(grid);
    bool takeIt = true;
    int clicks = 0;
    QObject::connect(&view, &GridView::ColHeaderClick, [&](int col, bool* doDefault, Qt::KeyboardModifiers, const QPoint&) {
        ++clicks;
        EXPECT_EQ(col, 3);
        *doDefault = !takeIt;
    });
    emit view.header()->sectionClicked(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid.ColSortKey(3), 0);
    EXPECT_EQ(grid.RowKey(2), S("*192.168.1.1"));
    takeIt = false;
    emit view.header()->sectionClicked(2);
    EXPECT_EQ(grid.ColSortKey(3), 1);
    EXPECT_EQ(grid.RowKey(2), S("*192.168.1.1")) << "0 first";
    EXPECT_EQ(grid.RowKey(4), S("*192.168.1.7"));
    emit view.header()->sectionClicked(2);
    EXPECT_EQ(grid.ColSortOrder(3), GridSortOrder::Descending);
    EXPECT_EQ(grid.RowKey(2), S("*192.168.1.7"));
}

TEST_F(View, AHiddenGridHasNoView)
{
    EXPECT_FALSE(grid.Visible());
    {
        GridView view(grid);
        view.show();
        EXPECT_TRUE(grid.Visible());
        grid.SetVisible(false);
        EXPECT_TRUE(view.isHidden());
        grid.SetVisible(true);
        EXPECT_FALSE(view.isHidden());
    }
    EXPECT_FALSE(grid.Visible());
    grid.SetVisible(true); // no view to notify; must not touch the destroyed one
    EXPECT_EQ(grid.AddRow(S("after")), 6);
}

// A look whose row heights vary shows each row at its own height; otherwise every row takes the
// look's height.
TEST(ViewRowHeights, RowsOfTheirOwnHeightShowSoWhenTheLookLetsThemVary)
{
    Grid grid;
    grid.AddCol(S("A"), S("a"), 80);
    for (const char* key : {"r1", "r2", "r3"})
        grid.AddRow(S(key));
    grid.SetRowHeight(S("r2"), 30);
    GridView view(grid);
    view.resize(200, 200);
    view.show();
    const auto rectOf = [&](int row) {
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
        return view.visualRect(view.Model().IndexOfRow(row, 1));
    };
    const int standard = grid.Look().RowHeight;
    EXPECT_EQ(rectOf(2).height(), standard);

    GridLook look = grid.Look();
    look.RowHeightsVary = true;
    grid.SetLook(look);
    EXPECT_EQ(rectOf(1).height(), standard);
    EXPECT_EQ(rectOf(2).height(), 30);
    EXPECT_EQ(rectOf(3).top(), rectOf(1).top() + standard + 30);
    // A height given while the row is on screen shows too.
    grid.SetRowHeight(S("r3"), 25);
    EXPECT_EQ(rectOf(3).height(), 25);
    grid.SetRowHeight(S("r2"), 0);
    EXPECT_EQ(rectOf(3).top(), rectOf(1).top() + 2 * standard);
}

TEST(ViewLifetime, AViewOutlivingItsGridLetsGoOfIt)
{
    auto grid = std::make_unique<Grid>();
    grid->AddCol(S("c"), S("c"), 50);
    grid->AddRow(S("g"));
    grid->AddRow(S("d"), S("g"));
    grid->SetRowSelected(S("d"), true);
    GridView view(*grid);
    view.show();
    QApplication::processEvents();
    grid.reset();
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.model()->columnCount(), 0);
    view.viewport()->repaint();
    view.hide();
    view.show();
    EXPECT_FALSE(view.ResizeColToFillSpace(1));
}

// Renders the tree with icons and extra icons; the picture goes to $QUARVELIN_SCREENSHOT_DIR.
TEST_F(View, ScreenshotOfATreeWithIcons)
{
    GridView view(grid);
    view.resize(560, 140);
    view.show();
    grid.SetRowSelected(S("*192.168.1.20"), true);
    int badges = 0;
    QObject::connect(&view, &GridView::AfterCellDraw, [&](QPainter* p, int row, int col, const QRect& rect, bool) {
        // Custom drawing on top, as the browser's status badge does.
        if (col == 1 && grid.RowLevel(row) == 1) {
            p->fillRect(QRect(rect.right() - 8, rect.top() + 5, 6, 6), QColor(0, 180, 0));
            ++badges;
        }
    });
    QApplication::processEvents();
    badges = 0;
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(badges, 3);
    const QByteArray dir = qgetenv("QUARVELIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + S("/gridview.png")));
    }
}

} // namespace

namespace {

// The row ranges the model announced as changed, as "first-last" of the grid's row indexes.
QStringList Announced(GridItemModel& model, const std::function<void()>& change)
{
    QStringList ranges;
    const auto connection = QObject::connect(&model, &QAbstractItemModel::dataChanged,
                                             [&](const QModelIndex& from, const QModelIndex& to) {
                                                 ranges << QString::number(model.RowOfIndex(from)) + u'-'
                                                               + QString::number(model.RowOfIndex(to));
                                             });
    change();
    model.FlushChanges();
    QObject::disconnect(connection);
    ranges.sort();
    return ranges;
}

} // namespace

// A turn's cell changes are announced by runs of neighbouring rows, so the view repaints only the
// rows it shows that changed, however many changed elsewhere; rows that went meanwhile make one
// announcement of every row.
TEST(GridItemModel, CellChangesAreAnnouncedForTheRowsThatChanged)
{
    Grid grid;
    grid.AddCol(S("A"), S("a"), 40);
    grid.AddCol(S("B"), S("b"), 40);
    const int group = grid.AddRow(S("g"));
    for (int n = 1; n <= 300; ++n)
        grid.AddRow(S("r") + QString::number(n), group);
    GridItemModel model(grid);
    const QStringList everyRow{S("1-1")}; // the top level, first to last row

    EXPECT_EQ(Announced(model,
                        [&] {
                            grid.SetCellValue(S("r5"), 1, Value(S("x")));
                            grid.SetCellValue(S("r5"), 2, Value(S("y")));
                            grid.SetCellValue(S("r9"), 1, Value(S("z")));
                        }),
              (QStringList{S("10-10"), S("6-6")}));
    EXPECT_EQ(Announced(model,
                        [&] {
                            for (int n : {7, 5, 6, 300})
                                grid.SetCellValue(S("r") + QString::number(n), 1, Value(S("v")));
                            grid.SetCellValue(S("g"), 1, Value(S("group")));
                        }),
              (QStringList{S("1-1"), S("301-301"), S("6-8")}));
    EXPECT_EQ(Announced(model,
                        [&] {
                            for (int n = 1; n <= 300; ++n)
                                grid.SetCellValue(S("r") + QString::number(n), 1, Value(S("w")));
                        }),
              QStringList{S("2-301")});
    EXPECT_EQ(Announced(model,
                        [&] {
                            grid.SetCellValue(S("r7"), 1, Value(S("gone")));
                            grid.RemoveRow(S("r7"));
                        }),
              everyRow);
    EXPECT_TRUE(Announced(model, [] {}).isEmpty());
}

// A sort that moves nothing tells the views nothing: they would lay every row out again.
TEST(GridItemModel, ASortThatMovesNothingIsNotAnnounced)
{
    Grid grid;
    grid.AddCol(S("A"), S("a"), 40);
    const int group = grid.AddRow(S("g"));
    for (const char* key : {"b", "a", "c"})
        grid.SetCellValue(grid.AddRow(S(key), group), 1, Value(S(key)));
    GridItemModel model(grid);
    int layouts = 0;
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    grid.SortObjectAddItem(1, GridSortOrder::Ascending, GridSortType::Text);
    ASSERT_TRUE(grid.SortRowChildNodes(group));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(grid.RowKey(grid.RowChild(group, 1)), S("a"));
    ASSERT_TRUE(grid.SortRowChildNodes(group));
    grid.Sort();
    EXPECT_EQ(layouts, 1);
}
