#pragma once
// The Qt item model over a Grid: a thin adapter that keeps no data of its own. Model rows are the
// grid's rows in their current order (the grid sorts itself, so there is no proxy in between);
// an index's internal pointer is the grid's row handle, which stays valid while the row exists.
// Cell changes are many during a scan, so they are announced once per event-loop turn, one change
// per run of neighbouring rows that changed (the view repaints only those it shows), or as one
// change of every row when rows came and went.

#include "platform/grid/Grid.h"
#include "platform/grid/GridObserver.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QTimer>

#include <vector>

class GridItemModel : public QAbstractItemModel, public GridObserver {
    Q_OBJECT
public:
    explicit GridItemModel(Grid& grid, QObject* parent = nullptr);
    ~GridItemModel() override;

    Grid& Source() const { return Table; }
    const GridRowData* HandleOf(const QModelIndex& index) const;
    QModelIndex IndexOfHandle(const GridRowData* row, int column = 0) const;
    // Grid row index (1-based) <-> model index; an invalid index for row 0.
    QModelIndex IndexOfRow(int row, int col = 1) const;
    int RowOfIndex(const QModelIndex& index) const;
    // Announces pending cell changes now.
    void FlushChanges();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // GridObserver
    void RowsAboutToBeInserted(const GridRowData* parent, int first, int last) override;
    void RowsInserted() override;
    void RowsAboutToBeRemoved(const GridRowData* parent, int first, int last) override;
    void RowsRemoved() override;
    void RowsAboutToBeReordered() override;
    void RowsReordered() override;
    void AboutToReset() override;
    void Reset() override;
    void ColumnsAboutToBeInserted(int first, int last) override;
    void ColumnsInserted() override;
    void RowChanged(const GridRowData* row) override;
    void ColumnChanged(int col) override;
    // From then on the model is empty.
    void GridDestroyed() override;

private:
    struct ChangedRun {
        QModelIndex Parent;
        int First = 0;
        int Last = 0;
    };
    std::vector<ChangedRun> RunsOf(const QSet<const GridRowData*>& rows) const;
    void ForgetChangedRows();
    // What headerData shows of a column, as last announced.
    struct HeaderFace {
        QString Caption;
        QString ToolTip;
        QColor ForeColor;
        GridAlignH AlignH = GridAlignH::Left;
        bool AlignVCenter = true;
        bool operator==(const HeaderFace&) const = default;
    };
    bool HeaderFaceChanged(int col);
    void RememberHeaderFaces();

    Grid& Table;
    QTimer ChangeTimer;
    QModelIndexList ReorderedFrom;
    // By column (0-based). A column's width, position, visibility and sort mark change often
    // during a scan (the address column is refitted as rows arrive); the tree view answers a header
    // data change with a layout of every row, so only a change of what the header shows is one.
    std::vector<HeaderFace> HeaderFaces;
    // Rows whose cells changed since the last announcement, unless every row is to be announced.
    // The limit only bounds the memory of a turn that rewrites most of a very large grid.
    static constexpr qsizetype ChangedRowsLimit = 1 << 16;
    QSet<const GridRowData*> ChangedRows;
    bool AllRowsChanged = false;
    bool Detached = false;
};
