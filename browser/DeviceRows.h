#pragma once
// What the scan writes on the network browser's rows while it runs: a device row's scan status,
// progress picture and presence, and a group row's status, counts and caption. The engine and the
// result handlers call these instead of writing the browser's cells, so each text on screen is
// spelled here once. Every call leaves the grid as it is when the row is missing.

#include "core/Value.h"
#include "platform/grid/Grid.h"

#include <QColor>
#include <QString>

namespace DeviceRows {

inline const QColor OfflineNameColour{150, 150, 150};

// ---- Device rows ----

// A probe started on the device: progress at nought and `step` as its status.
void ShowProbeStarted(Grid& grid, const GridRef& row, const QString& step);
// The scanner found the device: progress at nought, the status in its plain colour.
void ShowFound(Grid& grid, const GridRef& row);
// The probe found nobody at the address.
void ShowOffline(Grid& grid, const GridRef& row);
// A step of the probe: `figure` picks the progress picture ("PBar" + figure; one without its
// picture keeps the one shown), `step` is the status.
void ShowProgress(Grid& grid, const GridRef& row, const QString& figure, const QString& step);
// The number of connections a fingerprint holds open.
void SetConnectionMark(Grid& grid, const GridRef& row, double connections);
// The device answers without answering pings: its name gets the unpingable mark once.
void MarkAliveWithoutPing(Grid& grid, const GridRef& row);
// The scanner's progress in percent, kept in the row's tag too.
void ShowScanPercent(Grid& grid, const GridRef& row, int percent);
// The device's task failed for good.
void ShowScanFailed(Grid& grid, const GridRef& row);
// Worker `worker` took the device's probe at `startedAt`: the presence mark is cleared until the
// probe says again.
void ShowWorkerStarted(Grid& grid, const GridRef& row, int worker, const Value& startedAt);
// No worker runs a probe for the device any more.
void ClearWorkerMark(Grid& grid, const GridRef& row);
// A status the engine sets on every running probe's row, such as an abort's.
void SetScanStatus(Grid& grid, const GridRef& row, const QString& status);
// What the sweep that queued a device's probe heard of the host: nothing (a presence check, an
// address the user named), its answer to a ping, or only its entry in the neighbour table.
enum class SweepFind { Nothing, PingAnswer, NeighbourEntry };
// The device's probe was dropped before it started (an abort, the fatal state, an erase of the
// queues): the row no longer reads as queued and says "Aborted", as the row of a probe the abort
// stopped does. Its presence says what is known without the probe: online when the sweep heard
// the host answer; alive without answering pings, as a finished probe shows such a host, when the
// sweep found it only in the neighbour table (an earlier probe's word of a hidden host or a
// phantom stays); else what an earlier probe found. A row with no finished probe's word reads as
// not answering.
void ShowProbeDropped(Grid& grid, const GridRef& row, SweepFind found);

// ---- Group rows ----

// The group waits for its sweep. True when the browser has the group's row.
bool ShowGroupQueued(Grid& grid, const QString& prefix);
// A probe of `target` started in the group. True when the browser has the group's row.
bool ShowGroupScanning(Grid& grid, const QString& prefix, const QString& target);
// Every task of the group ended at `now`. True when the browser has the group's row.
bool ShowGroupComplete(Grid& grid, const QString& prefix, const Value& now);
// The run ended with `status`: every group row still scanning, or still queued (its turn never
// came, or its sweep started no probe before an abort or the fatal state), shows it.
void EndScanningGroups(Grid& grid, const QString& status);
// Opens a group row that has no device row yet, so the sweep's finds show as they come.
void ExpandEmptyGroup(Grid& grid, const QString& prefix);
// The sweep's counts of the hosts in the ARP cache and of those it holds invalid; a network with
// invalid entries answers ARP.
void ShowArpCounts(Grid& grid, const QString& prefix, const Value& arpCount, const Value& invalidCount,
                   bool arpCapable);
// The group's count of unpingable devices, as its device rows now give it. The group row holds it
// as a number in its tag, 0 until first counted; its presence cell and its caption (with the number
// of device rows) show it and are written from it, never read back. The cell stays blank until the
// count first changes.
void ShowGroupUnpingable(Grid& grid, const GridRef& groupRow, int unpingable);
int GroupUnpingable(const Grid& grid, const GridRef& groupRow);

} // namespace DeviceRows
