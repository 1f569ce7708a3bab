/*
 * Checks how CellGridView draws a CellGrid: square cells one pitch apart, a background line around
 * each, and mark pictures from a KeyedImageList on the cells' centres. The pitch is the cell size
 * plus one line; it shrinks when the view is too small and does not grow in a larger view. The
 * test reads pixels from grabbed images, repaints one changed cell's rectangle on its own, and
 * maps a point back to its row and column with CellAt.
 */
#include "platform/cellgrid/view/CellGridView.h"

#include "platform/cellgrid/CellGrid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CellGridView, PaintsEachCellInItsSquareBetweenLinesOfTheBackground)
{
    struct Case {
        const char* Name;
        int Rows, Columns, CellSize;
        QSize ViewSize; // empty: the view's own size
        int ExpectedPitch;
    };
    // Size 9 gives pitch 10 at the view's own size; 16 cells must fit into 97 pixels, which gives
    // pitch 6; a 400 × 100 view still keeps 7 + 1 = 8.
    const Case cases[] = {
        {"at its own size", 3, 4, 9, QSize(), 10},
        {"shrunk into a smaller view", 16, 16, 7, QSize(97, 97), 6},
        {"larger view keeps the cells' size", 8, 32, 7, QSize(400, 100), 8},
    };
    const QColor background(10, 20, 30);
    const QColor cell(50, 64, 80);
    const QColor painted(200, 180, 65);
    const QColor markColour(255, 0, 255);
    // The 4 × 4 pictures fit inside even the 5-pixel squares of the shrunk view.
    KeyedImageList marks(QSize(4, 4));
    AddPlainPictures(marks, {"dot"}, markColour);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CellGrid grid(QStringLiteral("Matrix"));
        grid.Layout(c.Rows, c.Columns, c.CellSize, background, cell);
        grid.SetCellColour(2, 3, painted);
        // Row Rows, column Columns is the last cell.
        grid.SetCellMark(c.Rows, c.Columns, QStringLiteral("dot"));
        CellGridView view(grid, MarkPicturesOf(&marks));
        view.resize(c.ViewSize.isEmpty() ? view.sizeHint() : c.ViewSize);
        ASSERT_EQ(view.CellPitch(), c.ExpectedPitch);
        const int pitch = c.ExpectedPitch;

        const QImage image = view.grab().toImage();
        // Row 2, column 3 starts after two squares and three lines across, one square and two lines down.
        const QPoint topLeft(1 + 2 * pitch, 1 + pitch);
        EXPECT_EQ(image.pixelColor(topLeft), painted);
        // A square is pitch - 1 pixels wide, so topLeft and the pixel pitch - 2 further on both
        // belong to it, while pitch - 1 further on is the line.
        EXPECT_EQ(image.pixelColor(topLeft + QPoint(pitch - 2, pitch - 2)), painted);
        EXPECT_EQ(image.pixelColor(topLeft - QPoint(1, 0)), background) << "line left of the cell";
        EXPECT_EQ(image.pixelColor(topLeft + QPoint(pitch - 1, 0)), background) << "line right of the cell";
        EXPECT_EQ(image.pixelColor(topLeft + QPoint(pitch, 0)), cell) << "the next cell keeps its colour";
        EXPECT_EQ(image.pixelColor(0, 0), background) << "outer line";
        // The last cell lies wholly inside the view, its mark on its centre.
        const QRect last = view.CellRect(c.Rows, c.Columns);
        EXPECT_TRUE(view.rect().contains(last));
        EXPECT_EQ(image.pixelColor(last.center()), markColour);
        EXPECT_EQ(image.pixelColor(last.topLeft()), cell);
        // A changed cell is repainted on its own: a paint of its square alone shows the new colour.
        grid.SetCellColour(c.Rows, 1, painted);
        const QRect changed = view.CellRect(c.Rows, 1);
        // The rectangle's bottom-right pixel is painted, so CellRect covers the square alone, not
        // the line after it.
        EXPECT_EQ(view.grab(changed).toImage().pixelColor(changed.width() - 1, changed.height() - 1), painted);

        int row = 0;
        int column = 0;
        // The middle of the painted square maps back to row 2, column 3.
        EXPECT_TRUE(view.CellAt(topLeft + QPoint(pitch / 2, pitch / 2), row, column));
        EXPECT_EQ(row, 2);
        EXPECT_EQ(column, 3);
        EXPECT_FALSE(view.CellAt(topLeft - QPoint(1, 0), row, column)) << "a line is no cell";
    }
}

} // namespace
