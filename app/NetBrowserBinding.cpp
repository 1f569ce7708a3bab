/*
 * Wires each of the view's signals to the matching NetBrowserHandlers method. Pointer positions
 * are turned into row and column through the view, and the out-parameters carried by the tooltip
 * and header-click signals are filled in.
 */
#include "app/NetBrowserBinding.h"

#include "browser/NetBrowserHandlers.h"
#include "core/OleDate.h"
#include "platform/grid/view/GridView.h"

#include <QPainter>

void BindNetBrowserView(NetBrowserHandlers& handlers, GridView& view)
{
    NetBrowserHandlers* h = &handlers;
    // Every connection uses the handlers as its context, so it ends when they are destroyed. The
    // lambdas capture the view by reference and need it to live at least as long.
    QObject::connect(&view, &GridView::KeyPress, h, [h](int* key) { h->NetBrowserGrid_KeyPress(*key); });
    QObject::connect(&view, &GridView::GotFocus, h, &NetBrowserHandlers::NetBrowserGrid_GotFocus);
    QObject::connect(&view, &GridView::LostFocus, h, &NetBrowserHandlers::NetBrowserGrid_LostFocus);
    QObject::connect(&view, &GridView::MouseMove, h,
                     [h, &view](Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint& pos) {
                         // The drag flag is set only when the left button alone is held. Left plus
                         // another button counts as a plain move.
                         h->PointerMoved(view.RowAt(pos), view.ColAt(pos), buttons == Qt::LeftButton);
                     });
    QObject::connect(&view, &GridView::MouseLeave, h, &NetBrowserHandlers::PointerLeft);
    QObject::connect(&view, &GridView::MouseUp, h,
                     [h, &view](Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos) {
                         h->NetBrowserGrid_MouseUp(button, view.RowAt(pos), view.ColAt(pos));
                     });
    QObject::connect(&view, &GridView::RequestCellToolTip, h, [h](int row, int col, QString* text) {
        *text = h->NetBrowserGrid_RequestCellToolTip(row, col, *text, OleDate::Now().Year());
    });
    QObject::connect(&view, &GridView::RequestColHeaderToolTip, h,
                     [h](int col, QString* text) { *text = h->NetBrowserGrid_RequestColHeaderToolTip(col); });
    QObject::connect(&view, &GridView::AfterCellDraw, h,
                     [h](QPainter* painter, int row, int col, const QRect& rect, bool) {
                         h->NetBrowserGrid_AfterCellDraw(*painter, row, col, rect);
                     });
    QObject::connect(&view, &GridView::ColHeaderClick, h,
                     [h](int col, bool* doDefault, Qt::KeyboardModifiers, const QPoint&) {
                         *doDefault = false;
                         h->NetBrowserGrid_ColHeaderClick(col);
                     });
    QObject::connect(&view, &GridView::ScrollBarBeforeScroll, h, [h](Qt::Orientation bar, bool wheel) {
        h->NetBrowserGrid_ScrollBarBeforeScroll(bar == Qt::Vertical, wheel);
    });
    QObject::connect(&view, &GridView::ScrollBarEndScroll, h,
                     [h](Qt::Orientation) { h->NetBrowserGrid_ScrollBarEndScroll(); });
}
