#pragma once
// What the network browser does when the user works in it: the current row points the detail pane
// and the IP map at its device, expanding an empty /24 group queues it for scanning, header clicks
// sort the devices inside each group, device rows get their presence icons, cells explain
// themselves in tooltips, and address and share cells open the device's web page or share.
//
// The handlers take plain rows, columns and buttons, so tests drive them without a window; the
// window connects its view's events to them. The grid's own selection events are connected here.

#include "core/Value.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

class Grid;
class KeyedImageList;
class QPainter;
class QRect;

// Which grid the user last worked in; the browser toolbar's commands act on it.
enum class ActiveGridKind { NetBrowser, MiniIPMap, Sources };

class NetBrowserHandlers final : public QObject {
    Q_OBJECT
public:
    // What the handlers ask of the rest of the window. Every hook may be left empty.
    struct Hooks {
        std::function<void(const QString& prefix)> QueueScanGroup;
        std::function<void()> MasterTmr_Timer;
        std::function<void()> RefreshIPMap;
        // The cell of the device's host on the IP map of its /24 `group`.
        std::function<void(const QString& group, int row, int col)> SelectIPMapCell;
        std::function<void(int row)> FillDetailGrid;
        std::function<void(const QString& key, bool enabled)> SetToolbarButtonEnabled;
        // Whether the engine is carrying out the user's Abort.
        std::function<bool()> AbortUnderway;
        std::function<void(const QString& text)> SetHostLabel;
        std::function<void(bool focused)> PaintPaneCaption;
        std::function<void(bool hand)> SetLinkPointer;
    };
    // The window's state the handlers read.
    struct WindowState {
        const bool& FormLoading;
        const bool& GridInfoTipsOn;
        const int& RightPaneWidth;
    };

    NetBrowserHandlers(Grid& netBrowserGrid, const KeyedImageList& vbaIL16, WindowState window, Hooks hooks,
                       QObject* parent = nullptr);

    // State shared with the rest of the window.
    ActiveGridKind ActiveGrid = ActiveGridKind::NetBrowser;
    QString IPMapGroup;
    bool ScanRunning = false;
    bool SortInProgress = false;
    bool ScrollBarDragging = false;
    std::int64_t LastBrowserActivityTick = 0;
    std::int64_t LinkHoverStartTick = 0;
    std::int64_t LastLinkLaunchTick = 0;

    void NetBrowserGrid_AfterSelectionChange();
    // Returns nothing: the expansion itself is always left to the grid.
    void NetBrowserGrid_BeforeRowCollapseExpand(int row, bool nowExpanded);
    void NetBrowserGrid_KeyPress(int charCode);
    void NetBrowserGrid_MouseMove(bool leftButtonOnly, int rowIfAny);
    void NetBrowserGrid_GotFocus();
    void NetBrowserGrid_LostFocus();
    // The pointer entered or left the cell (row, col).
    void NetBrowserGrid_MouseEnter(int row, int col);
    void NetBrowserGrid_MouseLeave(int row, int col);
    // A button was released over (rowIfAny, colIfAny); false when the grid's own click handling
    // must not run (a link was acted on).
    bool NetBrowserGrid_MouseUp(Qt::MouseButton button, int rowIfAny, int colIfAny);
    // The tooltip of a cell: `passedText` is the cell's own text when it is clipped, else empty.
    // The answer is rich text for a tip of ours and the passed text otherwise.
    QString NetBrowserGrid_RequestCellToolTip(int row, int col, const QString& passedText, int currentYear);
    QString NetBrowserGrid_RequestColHeaderToolTip(int col);
    // Draws the presence badge and status icon of a device row over its name cell.
    void NetBrowserGrid_AfterCellDraw(QPainter& painter, int row, int col, const QRect& cellRect);
    void NetBrowserGrid_ColHeaderClick(int col);
    void NetBrowserGrid_ScrollBarBeforeScroll(bool vertical, bool mouseWheel);
    void NetBrowserGrid_ScrollBarEndScroll();

    // The pointer moved to the cell (row, col) (0 for none) with only the left button down or not:
    // leaving the previous cell and entering a new one run their handlers, then the move's own.
    void PointerMoved(int row, int col, bool leftButtonOnly);
    // The pointer left the grid.
    void PointerLeft();

private:
    // A click changes the selection and the current row one after the other: the selection
    // handler runs once, after both, from the event loop.
    void SelectionMoved();

    QString ColumnKey(int col) const;
    // Opens the link, if there is one, and notes the launch time; true when it was opened.
    bool LaunchLink(const std::optional<QUrl>& link);

    Grid& Browser;
    const KeyedImageList& IL16;
    WindowState Window;
    Hooks Call;
    int PointerRow = 0; // the cell under the pointer, for enter and leave
    int PointerCol = 0;
    bool SelectionPending = false;
};
