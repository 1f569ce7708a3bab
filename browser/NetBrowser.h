#pragma once
// The network browser's rows and their one owner. The engine, the sweep, the result handlers and
// the export reach the rows only through the typed operations here; the grid itself is private.
// Its parts do the work: NetBrowserRows makes the rows, DeviceRows writes what a running scan
// shows, DeviceRecordRow what a finished probe shows, NetBrowserSort orders a group's devices.
// The window binds its view (and its column set-up, tooltips and handlers, all in browser/) to the
// model through ViewModel, the one way to the grid itself.

#include "browser/DeviceRecordRow.h"
#include "browser/DeviceRows.h"
#include "browser/GridSnapshots.h"
#include "browser/StatusIcons.h"
#include "core/OleDate.h"
#include "core/Value.h"
#include "platform/grid/Grid.h"
#include "core/DiscoveryRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class NetBrowser {
public:
    // The model the browser's view shows, for the window's view binding and set-up only.
    Grid& ViewModel() { return Rows; }
    const Grid& ViewModel() const { return Rows; }

    // ---- Rows ----
    // The row's index, 0 when the browser has no row `key`.
    int RowOf(const QString& key) const;
    bool HasRow(const QString& key) const { return RowOf(key) > 0; }
    QString KeyOf(int row) const;
    // The group row a device row sits under; 0 for a group row or a missing row.
    int GroupRowOf(int row) const;
    int RowCount() const;
    // The device rows, group rows left out.
    int DeviceCount() const;
    // NetBrowserRows::AddIP: the device row `key` under its group, made or refreshed.
    int AddDevice(const QString& key, const QString& parentKey, const QString& target, bool queuedForProbe,
                  const std::optional<DiscoveryRecord>& record);
    // NetBrowserRows::ShowQueuedForProbe: a probe task for the row waits.
    void ShowQueuedForProbe(const QString& key);
    // NetBrowserRows::AddScanSourceGroupRow. True when this call added the row.
    bool AddScanSourceGroup(const QString& prefix, const QString& status);
    // Removes every device row of the group, inside one redraw batch.
    void RemoveGroupDevices(const QString& prefix);
    // The flag of the device's country after its brand.
    void ShowCountryFlag(int row, const QString& flagKey);
    // The presence value of a device row, as the IP map colours it.
    Value PresenceOf(int row) const;

    // ---- Redraw batches ----
    // Writes between these repaint once. Batches nest.
    void BeginUpdate();
    void EndUpdate();
    bool InUpdate() const;

    // ---- Selection ----
    // Makes the row current and scrolls it into view.
    void Select(const QString& key);
    void ClearSelection();
    // Selects just the device's name cell, makes the row current and scrolls it into view.
    void SelectDevice(int row);
    // The address a row shows.
    QString AddressOf(int row) const;

    // ---- Sorting (NetBrowserSort) ----
    // Sorts the group's device rows by the grid's sort order and redraws their address pipes
    // (`lockRedraw`: in a batch of their own). False, with nothing changed, when the group is missing.
    bool SortGroup(const QString& prefix, bool lockRedraw);
    void RedrawAddressPipes(const QString& prefix, bool lockRedraw);
    // NetBrowserSort::ResortGroup.
    void ResortGroup(int groupRow);

    // ---- What a running scan shows (DeviceRows) ----
    void ShowProbeStarted(const GridRef& row, const QString& step);
    void ShowFound(const GridRef& row);
    void ShowOffline(const GridRef& row);
    void ShowProgress(const GridRef& row, const QString& figure, const QString& step);
    void SetConnectionMark(const GridRef& row, double connections);
    void MarkAliveWithoutPing(const GridRef& row);
    void ShowScanPercent(const GridRef& row, int percent);
    void ShowScanFailed(const GridRef& row);
    void ShowWorkerStarted(const GridRef& row, int worker, const Value& startedAt);
    void ClearWorkerMark(const GridRef& row);
    void SetScanStatus(const GridRef& row, const QString& status);
    // An abort's mark on the row of a probe still running: `mark` as its status, what the row said
    // kept. The probe's next word replaces the mark as any status.
    void MarkAborting(const QString& key, const QString& mark);
    // The probe of the row ended. A row still bearing the mark heard nothing from its probe since
    // the abort, so its last word before it (its result, when shown already) stands again.
    void EndAbortMark(const QString& key);
    // The abort ended: no row keeps its mark.
    void EndAbortMarks();
    // DeviceRows::ShowProbeDropped.
    void ShowProbeDropped(const QString& key, DeviceRows::SweepFind found);
    // The probe of the row still runs and its worker is left behind: the row says "Scan Failed"
    // and keeps what its probe last said (the abort's mark set aside) and its presence, for the
    // end the worker may still come to. False when there is no such row.
    bool ShowLeftBehind(const QString& key);
    // The worker left behind ended. When it stored its record, a row that still says what
    // ShowLeftBehind wrote shows what its probe last said again; either way nothing is kept.
    void EndLeftBehind(const QString& key, bool stored);
    bool ShowGroupQueued(const QString& prefix);
    bool ShowGroupScanning(const QString& prefix, const QString& target);
    bool ShowGroupComplete(const QString& prefix, const Value& now);
    void EndScanningGroups(const QString& status);
    void ExpandEmptyGroup(const QString& prefix);
    void ShowArpCounts(const QString& prefix, const Value& arpCount, const Value& invalidCount, bool arpCapable);
    void ShowGroupUnpingable(const GridRef& groupRow, int unpingable);
    int GroupUnpingable(const GridRef& groupRow) const;
    // The group's unpingable count shown as its device rows give it now; the count, 0 without the
    // group row.
    int RecountUnpingable(const GridRef& groupRow);

    // ---- What a finished probe shows (DeviceRecordRow) ----
    using Fact = DeviceRecordRow::Fact;
    bool ShowFact(int row, Fact fact, const Value& value);
    void ShowCertainty(int row, Fact fact, bool certain);
    bool IsUnpingable(int row) const;
    QString PingTimeText(int row) const;
    QString OpenPortsText(int row) const;
    QString ScanStatusText(int row) const;
    bool HasOSLine(int row) const;
    void ShowPresence(int row, StatusIcons::NBOnState state);
    void ShowUnanswered(int row);
    void ShowOSLine(int row, const QString& longOS, const QString& alias);
    void ShowOSSummary(int row, const QString& alias, std::int32_t bits, const QString& combined);
    void ShowDiscoveryMethod(int row, const QString& text, const QString& iconKey);
    void ShowAgeHint(int row, const QString& iconKey, const std::optional<QString>& accuracy, const Value& macDate);
    void ShowBrand(int row, const QString& brand);
    void ShowDeviceType(int row, const DeviceRecordRow::DeviceTypeFacts& facts);
    void ShowFirewalled(int row);
    void ShowDomainOrWorkgroup(int row, const QString& name, bool isDomain);
    void ShowWebMarks(int row, bool mentionsHttp, const QString& iconKey);
    void MarkWorkerFinished(int row);
    void ShowRecordDone(int row, const QString& status, OleDate now);
    void ShowAborted(int row);
    void ShowPhantom(int row);
    void ClearConnectionMark(int row);
    int CountUnpingable(int groupRow) const;

    // ---- Export ----
    // Captions and displayed texts, columns in display order; hidden columns only with `allCols`.
    GridSnapshot Snapshot(bool allCols) const;
    // What the inventory export compares with its database, one entry per row in display order.
    struct InventoryFacts {
        QString MAC;
        QString IP;
        QString Name;
        QString Type;
        QString OS;
        QString Brand;
    };
    QList<InventoryFacts> InventoryRows() const;

private:
    Grid Rows;
    // The rows an abort marked, with the mark and what it replaced.
    struct AbortMark {
        QString Mark;
        QString Replaced;
    };
    QHash<QString, AbortMark> AbortMarks;
    // The rows whose probes' workers were left behind: what the probe said and the row's presence
    // then, and the failure the row shows instead.
    struct LeftBehindWord {
        QString Said;
        Value Presence;
        QString Failed;
    };
    QHash<QString, LeftBehindWord> LeftBehindWords;
};
