#pragma once
// A keyed table of rows and columns: the model behind every table of the program, shown or not.
//
// Rows form a tree (a row may have a parent) and are numbered 1..RowCount() in display order,
// depth first: a parent comes right before its nested rows, so the children of row r are rows
// r + 1 .. RowLastNested(r). Index 0 means "no such row". A row or column may carry a text key,
// unique within the grid and compared ignoring case; a key lookup is a hash lookup.
//
// Cells are addressed by row (index or key) and column (index or key). A cell holds a typed
// `Value` and may carry a displayed text of its own; otherwise it shows its value, formatted by the
// column's number format. Every cell setting it has not been given is read from the column's
// default cell. Reading a cell of a missing row or column gives nullopt and writing one returns
// false, so callers that skip a failing step can test for it; nothing here throws.
//
// Redraw suspensions nest: BeginUpdate counts up, EndUpdate counts down and does nothing at 0; a
// view stops painting while the count is above 0. Events go to the owner as Qt signals; the view
// adapter listens through GridObserver.
//
// Keys use simple case folding ("ABC" finds "abc", "Ä" finds "ä", "ß" is not "SS"). A grid lives on
// the UI thread. When it is destroyed first, its views and observers are told (GridDestroyed) and
// let go of it.

#include "core/Value.h"
#include "platform/grid/GridKey.h"
#include "platform/grid/GridKeyTable.h"
#include "platform/grid/GridRef.h"
#include "platform/grid/GridTypes.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct GridRowData;
struct GridCell;
class GridObserver;
class GridCellArena;

class Grid : public QObject {
    Q_OBJECT
public:
    // Compares two cells of a column of the custom sort type: negative, 0 or positive when the
    // first sorts before, with or after the second. Rows are named by key, because row indexes
    // move while a sort runs.
    using CustomSortHandler = std::function<int(int col, const QString& rowKey1, const QString& rowKey2,
                                                const Value& v1, const Value& v2)>;
    // The first and last row index on screen, for automatic widths over the visible cells.
    using VisibleRowsHook = std::function<std::pair<int, int>()>;
    // The advance of a text in the grid's font with the given GridFont flags; by default the
    // font's own metrics.
    using TextMeasurer = std::function<int(const QString& text, int fontFlags)>;

    static constexpr int MaxImageLists = 15;

    explicit Grid(QObject* parent = nullptr);
    ~Grid() override;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    // ---- Columns ----
    // Adds a column at the end (and at the last display position). Returns its index, or 0 when
    // the key is already used by another column.
    int AddCol(const QString& key = QString(), const QString& caption = QString(), int width = 64,
               GridSortType sortType = GridSortType::Value, bool visible = true);
    int ColCount() const { return static_cast<int>(Columns.size()); }
    // Index of a column key or index; 0 when there is no such column.
    int ColIndex(const GridRef& col) const;
    QString ColKey(const GridRef& col) const;
    const GridColumn* Column(const GridRef& col) const;

    QString ColHeaderText(const GridRef& col) const;
    bool SetColHeaderText(const GridRef& col, const QString& caption);
    int ColWidth(const GridRef& col) const;
    // Never below the column's minimum width.
    bool SetColWidth(const GridRef& col, int width);
    int ColMinWidth(const GridRef& col) const;
    bool SetColMinWidth(const GridRef& col, int width);
    bool ColVisible(const GridRef& col) const;
    bool SetColVisible(const GridRef& col, bool visible);
    // Display position 1..ColCount, counted over shown and hidden columns; 0 for no such column.
    int ColPos(const GridRef& col) const;
    // Moves a column to a display position; the columns in between shift by one. False outside
    // 1..ColCount.
    bool SetColPos(const GridRef& col, int position);
    // The column at a display position; 0 outside 1..ColCount.
    int ColFromPos(int position) const;
    // The shown column with the highest display position; 0 when no column is shown.
    int LastVisibleCol() const;
    GridSortType ColSortType(const GridRef& col) const;
    bool SetColSortType(const GridRef& col, GridSortType type);
    int ColSortKey(const GridRef& col) const;
    bool SetColSortKey(const GridRef& col, int sortKey);
    GridSortOrder ColSortOrder(const GridRef& col) const;
    bool SetColSortOrder(const GridRef& col, GridSortOrder order);
    QColor ColHeaderForeColor(const GridRef& col) const;
    bool SetColHeaderForeColor(const GridRef& col, const QColor& color);
    bool SetColHeaderAlignment(const GridRef& col, GridAlignH alignH, bool vCenter);
    bool SetColHeaderToolTip(const GridRef& col, const QString& tip);
    bool SetColUserResizable(const GridRef& col, bool resizable);
    std::optional<GridCellStyle> ColDefaultCell(const GridRef& col) const;
    bool SetColDefaultCell(const GridRef& col, const GridCellStyle& style);
    // The extra icon (list, and picture unless `picture` is 0) of the column's default cell, for the
    // rows added from now on. Every existing row keeps the extra icon it shows: the cells that took
    // it from the default get it as their own, and no view hears of them, since nothing they show
    // changes. False for no such column or list.
    bool SetColDefaultExtraIconForNewRows(const GridRef& col, int list, int picture);
    // Sizes a column to its widest measured cell (caption included), within [minWidth, maxWidth];
    // -1 leaves that bound open. False for no such column.
    bool AutoWidthCol(const GridRef& col, int minWidth = -1, int maxWidth = -1,
                      GridCellFilter filter = GridCellFilter::AllCells);
    // The width a cell needs: indents, icons and text in the grid's font.
    int MeasureCell(const GridRef& row, const GridRef& col) const;
    // Widens a column to the cells of rows firstRow..lastRow and never narrows it: the refit after
    // those rows changed, which leaves the other rows unmeasured. False for no such column.
    bool WidenColToRows(const GridRef& col, int firstRow, int lastRow);

    // ---- Rows ----
    // Adds a row as the last child of `parent` (0 or an empty key: at the end of the top level).
    // Returns its index, or 0 when the key is taken or the parent does not exist. An empty key
    // adds a row without a key.
    int AddRow(const QString& key = QString(), const GridRef& parent = GridRef(0), bool expanded = true);
    // Removes a row with its nested rows. False for no such row.
    bool RemoveRow(const GridRef& row);
    // Moves a row (with its nested rows) just before another row of the same parent, or to the end
    // of its siblings when `before` is 0. False when the rows are missing or have other parents.
    bool MoveRow(const GridRef& row, const GridRef& before);
    // Removes every row; the columns stay.
    void Clear();
    // Makes room for this many keyed rows in advance, so a scan that adds many rows does not
    // grow the key table step by step.
    void ReserveRows(int count);

    int RowCount() const;
    // Index of a row key or index; 0 when there is no such row.
    int RowIndex(const GridRef& row) const;
    QString RowKey(const GridRef& row) const;
    // Gives a row another key; false when the row is missing or another row has the key.
    bool SetRowKey(const GridRef& row, const QString& key);
    int RowParent(const GridRef& row) const;
    int RowChildCount(const GridRef& row) const;
    // The index of the row's n-th child (1-based); 0 when there is none.
    int RowChild(const GridRef& row, int n) const;
    // 0 for a top-level row.
    int RowLevel(const GridRef& row) const;
    // The last row nested under this one, or the row itself when it has no children.
    int RowLastNested(const GridRef& row) const;
    // True when the row has children or its expander is forced visible.
    bool RowHasChildren(const GridRef& row) const;
    GridTreeButton RowTreeButton(const GridRef& row) const;
    bool SetRowTreeButton(const GridRef& row, GridTreeButton button);
    bool RowExpanded(const GridRef& row) const;
    bool SetRowExpanded(const GridRef& row, bool expanded);
    // Hidden rows (RowVisible false) are left out of the view.
    bool RowVisible(const GridRef& row) const;
    bool SetRowVisible(const GridRef& row, bool visible);
    // True when every ancestor of the row is expanded (the row is not folded away).
    bool RowVisibleAsChild(const GridRef& row) const;
    // The row's height in pixels: its own when it has one, else the look's RowHeight; 0 for no such
    // row. A height of 0 or less gives the row the look's height again. Heights of their own show
    // only in a view whose look lets row heights vary.
    int RowHeight(const GridRef& row) const;
    bool SetRowHeight(const GridRef& row, int height);
    std::optional<Value> RowTag(const GridRef& row) const;
    bool SetRowTag(const GridRef& row, const Value& tag);
    // Asks the view to scroll the row into sight.
    bool EnsureVisibleRow(const GridRef& row);

    // ---- Selection (whole rows) ----
    bool RowSelected(const GridRef& row) const;
    // Raises AfterSelectionChange when the state changes.
    bool SetRowSelected(const GridRef& row, bool selected);
    // Selected row indexes in display order.
    std::vector<int> SelectedRows() const;
    // Row mode: a cell is selected when its row is.
    bool CellSelected(const GridRef& row, const GridRef& col) const;
    bool SetCellSelected(const GridRef& row, const GridRef& col, bool selected);
    // Replaces the whole selection at once and raises AfterSelectionChange once when it changed
    // (the view hands the user's selection over this way).
    void SetSelection(const std::vector<const GridRowData*>& rows);
    int SelectedCount() const { return SelCount; }
    void ClearSelection();
    // The selected rows as text: the displayed texts of the shown columns in display order,
    // separated by tabs, one line per row.
    QString SelectionText() const;
    int CurRow() const;
    int CurCol() const { return CurrentCol; }
    bool SetCurRow(const GridRef& row);
    bool SetCurCol(const GridRef& col);

    // ---- Cells ----
    // nullopt when the row or column does not exist; an unwritten cell is Empty.
    std::optional<Value> CellValue(const GridRef& row, const GridRef& col) const;
    // Stores the value; a displayed text set before is dropped, so the value shows itself.
    bool SetCellValue(const GridRef& row, const GridRef& col, const Value& value);
    // The displayed text: the cell's own text when it has one, else its formatted value.
    std::optional<QString> CellText(const GridRef& row, const GridRef& col) const;
    bool SetCellText(const GridRef& row, const GridRef& col, const QString& text);
    // The effective settings of a cell (its own on top of the column's default cell).
    std::optional<GridCellStyle> CellStyle(const GridRef& row, const GridRef& col) const;
    int CellIcon(const GridRef& row, const GridRef& col) const;
    bool SetCellIcon(const GridRef& row, const GridRef& col, int picture);
    // By key within the cell's icon list; false when the list lacks the key (the icon is kept).
    bool SetCellIcon(const GridRef& row, const GridRef& col, const QString& pictureKey);
    int CellIconList(const GridRef& row, const GridRef& col) const;
    bool SetCellIconList(const GridRef& row, const GridRef& col, int list);
    int CellExtraIcon(const GridRef& row, const GridRef& col) const;
    bool SetCellExtraIcon(const GridRef& row, const GridRef& col, int picture);
    bool SetCellExtraIcon(const GridRef& row, const GridRef& col, const QString& pictureKey);
    int CellExtraIconList(const GridRef& row, const GridRef& col) const;
    bool SetCellExtraIconList(const GridRef& row, const GridRef& col, int list);
    QColor CellForeColor(const GridRef& row, const GridRef& col) const;
    bool SetCellForeColor(const GridRef& row, const GridRef& col, const QColor& color);
    QColor CellBackColor(const GridRef& row, const GridRef& col) const;
    bool SetCellBackColor(const GridRef& row, const GridRef& col, const QColor& color);
    std::uint8_t CellFontFlags(const GridRef& row, const GridRef& col) const;
    bool SetCellFontFlags(const GridRef& row, const GridRef& col, std::uint8_t flags);
    // The size of the cell's text in points; 0 gives it the grid's font size again.
    bool SetCellFontSize(const GridRef& row, const GridRef& col, qreal points);
    GridCheck CellCheck(const GridRef& row, const GridRef& col) const;
    bool SetCellCheck(const GridRef& row, const GridRef& col, GridCheck check);
    bool SetCellAlignH(const GridRef& row, const GridRef& col, GridAlignH align);
    bool SetCellElide(const GridRef& row, const GridRef& col, GridElide elide);
    // Asks the view to repaint a cell (after custom drawing state changed).
    bool DrawCell(const GridRef& row, const GridRef& col);

    // ---- Sorting ----
    void SortObjectClear() { SortItems.clear(); }
    bool SortObjectAddItem(const GridRef& col, GridSortOrder order, GridSortType type);
    bool SortObjectAddItem(const GridRef& col, GridSortOrder order) { return SortObjectAddItem(col, order, ColSortType(col)); }
    int SortObjectCount() const { return static_cast<int>(SortItems.size()); }
    // The column of the 1-based sort item; 0 when there is none.
    int SortObjectCol(int item) const;
    // Sorts the children of every row (and the top level) by the sort items; a stable sort.
    void Sort();
    // Sorts the children of one row (0: the top-level rows), and their children too when recursive.
    bool SortRowChildNodes(const GridRef& row, bool recursive = false);
    void SetCustomSortHandler(CustomSortHandler handler) { CustomSort = std::move(handler); }

    // ---- Redraw suspension ----
    void BeginUpdate();
    void EndUpdate();
    int BeginUpdateCount() const { return UpdateCount; }

    // ---- The grid as a whole ----
    QString Tag() const { return GridTag; }
    void SetTag(const QString& tag) { GridTag = tag; }
    // Whether the grid is shown; a grid without a view is never visible.
    bool Visible() const { return IsVisible; }
    void SetVisible(bool visible);
    void BringToFront();
    const GridLook& Look() const { return LookSettings; }
    void SetLook(const GridLook& look);
    // Attaches an image list under a number 1..MaxImageLists; false outside that range.
    bool SetImageList(int number, GridImageList list);
    const GridImageList* ImageList(int number) const;
    void SetVisibleRowsHook(VisibleRowsHook hook) { VisibleRows = std::move(hook); }
    void SetTextMeasurer(TextMeasurer measurer);
    void AddObserver(GridObserver* observer);
    void RemoveObserver(GridObserver* observer);

    // ---- Handles, for the view adapter ----
    // A handle stays valid while its row exists. Positions are 0-based among siblings.
    const GridRowData* RowHandle(const GridRef& row) const;
    const GridRowData* HandleParent(const GridRowData* row) const;
    int HandleChildCount(const GridRowData* parent) const;
    const GridRowData* HandleChild(const GridRowData* parent, int position) const;
    int HandlePosition(const GridRowData* row) const;
    int HandleIndex(const GridRowData* row) const;
    bool HandleHasChildren(const GridRowData* row) const;
    bool HandleHidden(const GridRowData* row) const;
    bool HandleExpanded(const GridRowData* row) const;
    // Cells by handle and 1-based column, for painting; empty results for a missing column.
    QString HandleCellText(const GridRowData* row, int col) const;
    GridCellStyle HandleCellStyle(const GridRowData* row, int col) const;
    int HandleRowHeight(const GridRowData* row) const;
    // Sets the expanded state as the view reports it (raises AfterRowCollapseExpand).
    bool SetHandleExpanded(const GridRowData* row, bool expanded);

signals:
    void AfterSelectionChange();
    void AfterCurrentChange(int row, int col);
    // Raised by the view before a user expands or collapses a row; `nowExpanded` is the state
    // before the change. Setting *doDefault to false keeps the row as it is.
    void BeforeRowCollapseExpand(int row, bool nowExpanded, bool* doDefault);
    void AfterRowCollapseExpand(int row, bool expanded);

private:
    GridRowData* Find(const GridRef& row) const;
    GridRowData* AtIndex(int index) const;
    int IndexOf(const GridRowData* row) const;
    int ColOf(const GridRef& col) const;          // 0-based, -1 when missing
    GridColumn* ColumnAt(const GridRef& col);
    bool EditColumn(const GridRef& col, const std::function<void(GridColumn&)>& edit);
    bool EditCell(const GridRef& row, const GridRef& col, const std::function<void(GridCell&)>& edit);
    void EnsurePositions(GridRowData* parent) const;
    void EnsureSums(GridRowData* parent) const;
    void AdjustSizes(GridRowData* from, int delta);
    void ForgetSubtree(GridRowData* row);
    // Announces the reorder to the observers (once, through `announced`) just before the first
    // rows move.
    void SortChildren(GridRowData* parent, bool recursive, bool& announced);
    void RenumberColPositions();
    QString FormatValue(const Value& value, const GridCellStyle& style) const;
    QString TextOf(const GridRowData* row, int col) const;
    // `col` is 0-based and must exist.
    int MeasureRow(const GridRowData* row, int col, int level, const class QFontMetrics* plain) const;
    int TextWidth(const QString& text, int fontFlags, const class QFontMetrics* plain) const;
    // The advance of a text in the grid's font at another size; not remembered, as few cells
    // have a size of their own.
    int SizedTextWidth(const QString& text, int fontFlags, qreal points) const;
    // What a fit gives a column for its caption; `col` is 0-based and must exist.
    int CaptionWidth(int col) const;
    GridCellStyle StyleOf(const GridRowData* row, int col) const;
    void NotifyRowChanged(const GridRowData* row);

    template <class F>
    void Notify(F&& f) const
    {
        for (GridObserver* o : Observers)
            f(o);
    }

    static bool ValidListNumber(int list) { return list >= 0 && list <= MaxImageLists; }

    // Callers write many cells of one row, and name columns with the same few strings, one after
    // another: a lookup by the very same string data skips hashing.
    //
    // The row entry remembers where the caller's text was without holding it (holding it would
    // cost two atomic reference counts on every lookup that misses); a hit is confirmed against the
    // row's own key, so other text at a reused address is looked up afresh. A column entry holds
    // its string, so its data cannot be freed and reused while it is cached.
    struct RowCacheEntry {
        const QChar* Data = nullptr;
        qsizetype Size = 0;
        GridRowData* Row = nullptr; // null, or a row that exists
    };
    struct ColCacheEntry {
        QString Key;
        int Col = -1;
    };
    static constexpr qsizetype ColCacheLimit = 1024;
    mutable RowCacheEntry LastRow;
    mutable QHash<const QChar*, ColCacheEntry> ColCache; // by the string's data address
    // The most cells any row has had; a row's first cell reserves this much room.
    int TypicalCells = 4;
    // Advances of the texts that fitting a column measured, by font variant (bold, italic): a fit
    // measures every row, and shaping text is what it costs, while a scan refits the same texts
    // again and again. Forgotten with the look, and when a variant holds TextWidthLimit texts.
    static constexpr qsizetype TextWidthLimit = 1 << 17;
    mutable std::array<QHash<QString, int>, 4> TextWidths;

    // Declared before the rows, so it outlives them: it holds every row's cell array.
    std::unique_ptr<GridCellArena> CellPool;
    std::unique_ptr<GridRowData> Root;
    GridKeyTable RowsByKey;
    // The rows with a height of their own: few, so they are kept aside rather than in every row.
    QHash<const GridRowData*, int> OwnRowHeights;
    std::vector<GridColumn> Columns;
    QHash<GridKey, int> ColsByKey;          // key -> 0-based column
    std::vector<int> ColsByPosition;        // display position - 1 -> 0-based column
    std::vector<GridSortItem> SortItems;
    CustomSortHandler CustomSort;
    VisibleRowsHook VisibleRows;
    TextMeasurer Measurer;
    std::array<GridImageList, MaxImageLists> ImageLists;
    std::vector<GridObserver*> Observers;
    GridLook LookSettings;
    QString GridTag;
    GridRowData* Current = nullptr;
    int CurrentCol = 0;
    int SelCount = 0;
    int UpdateCount = 0;
    bool IsVisible = false;
};
