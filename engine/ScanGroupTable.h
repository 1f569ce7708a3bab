#pragma once
// The scan groups queued or being scanned: one row per /24 in `ScanGroupQGrid`, in the order the
// groups were queued, and beside each row the group's counters, sweep marks and times as typed
// values. The engine's rules read only the typed values; each change rewrites the group's cell from
// them, so the debug view and the grid export show what the rules count.

#include "core/OleDate.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

class ScanGroupTable {
public:
    enum class Count {
        PingsDone,
        ArpEntries,
        ArpInvalid,
        Timeouts,
        ScansQueued,
        LiveQueued,
        PresQueued,
        ScansStarted,
        LiveDone,
        PresDone,
        ScansDone,
        // Tasks that failed for good: they end the group like finished ones but are not done.
        ScansFailed,
    };
    // The group's sweep: asked of the scanner (`PingQueued`), running (`PingSweeping`). Each is
    // unset until first written; an unset `PingQueued` means no sweep of the group was asked yet.
    enum class Mark { PingQueued, PingSweeping };
    enum class Time { PingStart, PingEnd };

    ScanGroupTable();

    // Columns and look of the table.
    void Init();
    // The table, for the views and the grid export; nothing but a view may change it.
    Grid& Table() { return ScanGroupQGrid; }
    const Grid& Table() const { return ScanGroupQGrid; }
    // Each group's stored values as text, every column in display order: what the grid export
    // writes of the groups.
    QList<QStringList> StoredRows() const { return GridRoutines::StoredRows(ScanGroupQGrid); }

    bool Has(const QString& group) const { return ScanGroupQGrid.RowIndex(group) > 0; }
    int Size() const { return ScanGroupQGrid.RowCount(); }
    // The group on row `row` (1-based, table order).
    QString GroupAt(int row) const { return ScanGroupQGrid.RowKey(row); }
    // A new group, with its 254 addresses to sweep; false when it has its row already.
    bool Add(const QString& group);
    void Remove(const QString& group);
    void Clear();

    // False, and nothing changed, for a group without its row.
    bool AddTo(const QString& group, Count count, int delta);
    bool Set(const QString& group, Count count, int value);
    // 0 while never written.
    int Get(const QString& group, Count count) const;
    bool Written(const QString& group, Count count) const;

    // nullopt unsets the mark.
    void SetMark(const QString& group, Mark mark, std::optional<bool> on);
    // A group waits for its sweep to begin: none was asked yet, or the scanner's was asked and has
    // not begun (its `PingQueued` is not False).
    bool AnySweepToBegin() const { return SweepsToBegin > 0; }
    std::optional<bool> GetMark(const QString& group, Mark mark) const;
    void SetTime(const QString& group, Time time, const OleDate& at);
    std::optional<OleDate> GetTime(const QString& group, Time time) const;

    // The group whose sweep starts now is marked in the table; the one above it loses its mark.
    void MarkSweepStart(int row);
    // The group is done at `at` after `duration`: shown for the moment before its row goes.
    void ShowCompletion(const QString& group, const OleDate& at, const QString& duration);

private:
    static constexpr std::size_t CountKinds = static_cast<std::size_t>(Count::ScansFailed) + 1;
    struct GroupValues {
        std::array<std::optional<int>, CountKinds> Counts;
        std::array<std::optional<bool>, 2> Marks;
        std::array<std::optional<OleDate>, 2> Times;
    };

    const GroupValues* Find(const QString& group) const;
    GroupValues* Find(const QString& group);

    static bool SweepBegan(const GroupValues& g)
    {
        return g.Marks[static_cast<std::size_t>(Mark::PingQueued)] == false;
    }

    Grid ScanGroupQGrid;
    QHash<QString, GroupValues> Groups;
    // The groups whose sweep has not begun, kept with every change of their mark: asked at every
    // end of a probe, it must not cost a walk of the groups.
    int SweepsToBegin = 0;
};
