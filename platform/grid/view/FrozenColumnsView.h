#pragma once
// The leading columns of a GridView kept in sight while it scrolls sideways: a second tree view
// over the same model, selection and cell painter lies over the view's left edge and shows only
// the first columns in display order, at their widths, scrolled with the view vertically. It
// decides nothing: rows, expansion and hidden states follow the view; a click selects or expands
// on the shared selection and model, and the view's mouse signals and clicks are raised as if
// made on the frozen cell there (so link cells work), while the wheel scrolls the view.

#include "platform/grid/GridObserver.h"

#include <QTreeView>

class GridView;

class FrozenColumnsView final : public QTreeView, public GridObserver {
    Q_OBJECT
public:
    explicit FrozenColumnsView(GridView& view);
    ~FrozenColumnsView() override;

    // Freezes the columns at the first `count` display positions (hidden ones count, and stay
    // hidden); 0 unfreezes them.
    void SetFrozenColumns(int count);
    int FrozenColumns() const { return Count; }
    // The width the frozen columns take on the view's left edge.
    int FrozenWidth() const;

protected:
    // GridObserver: anything that can change which rows or columns show.
    void RowsInserted() override { ScheduleSync(); }
    void RowsRemoved() override { ScheduleSync(); }
    void RowsReordered() override { ScheduleSync(); }
    void Reset() override { ScheduleSync(); }
    void ColumnsInserted() override { ScheduleSync(); }
    void ColumnChanged(int) override { ScheduleSync(); }
    void RowStateChanged(const GridRowData*) override { ScheduleSync(); }
    void GridDestroyed() override { Detached = true; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Rows and tree lines are drawn as the view draws them.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void ScheduleSync();
    void Sync();
    void SyncColumns();
    void SyncRows(const QModelIndex& parent);
    void PlaceOverView();
    // Raises the view's mouse signals for a mouse event over the frozen cells, at the same cell
    // there; hands wheel turns to the view.
    bool ForwardToView(QEvent* event);

    GridView& Main;
    int Count = 0;
    bool SyncPending = false;
    bool Detached = false;
};
