#pragma once
// What a view adapter hears from a grid, in the order a Qt item model has to announce it. Rows are
// handed over as opaque handles (stable for the row's lifetime) with 0-based positions among their
// siblings; a null parent handle is the top level.

struct GridRowData;

class GridObserver {
public:
    virtual ~GridObserver() = default;

    virtual void RowsAboutToBeInserted(const GridRowData* /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsInserted() {}
    virtual void RowsAboutToBeRemoved(const GridRowData* /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsRemoved() {}
    // Rows changed order (sorting, moving); the handles stay valid.
    virtual void RowsAboutToBeReordered() {}
    virtual void RowsReordered() {}
    virtual void AboutToReset() {}
    virtual void Reset() {}
    virtual void ColumnsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void ColumnsInserted() {}
    // Cells of a row changed (text, value, icons, colours). A null handle: anything may have changed.
    virtual void RowChanged(const GridRowData* /*row*/) {}
    // A column's settings (caption, width, visibility, position, sort state) changed; 0 = all.
    virtual void ColumnChanged(int /*col*/) {}
    // Row states the view mirrors: hidden, expanded, expander shown.
    virtual void RowStateChanged(const GridRowData* /*row*/) {}
    virtual void SelectionChanged() {}
    virtual void UpdateCountChanged(int /*count*/) {}
    virtual void LookChanged() {}
    virtual void VisibleChanged(bool /*visible*/) {}
    virtual void BringToFront() {}
    virtual void EnsureVisible(const GridRowData* /*row*/) {}
    // The grid is being destroyed (its rows still exist during this call); the observer must not
    // touch it afterwards, nor remove itself from it.
    virtual void GridDestroyed() {}
};
