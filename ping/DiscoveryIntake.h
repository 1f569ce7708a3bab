#pragma once
// Takes in what the scanner's own sweep of a /24 leaves in the two holding tables: each ping reply
// in `DiscGrid` and each silent address in `DeadIPGrid` becomes a device row of the network browser
// with its probe task, or a presence check, or nothing; every address taken in is painted on the
// sweep's map and counted in its legend. The master timer calls DiscoveryCheck while the engine's
// waiting flags say rows wait; one call drains at most one table, replies first.
//
// The scanner's rows are outside input: a row whose address is not a dotted IPv4 address of the
// group it names is dropped unseen, and a MAC text that names no hardware address counts as none.

#include "browser/NetBrowserRows.h"
#include "ping/DiscoveryRecord.h"

#include <QColor>
#include <QString>

#include <optional>

class Grid;
class ScanEngine;
class StatusCellGrids;

class DiscoveryIntake {
public:
    struct Links {
        Grid& DiscGrid;
        Grid& DeadIPGrid;
        Grid& NetBrowserGrid;
        // Its waiting flags, the IP map's group, the scan groups' ARP counts and the task queue.
        ScanEngine& Engine;
        // The sweep's map, the IP map and the sweep legend.
        StatusCellGrids& Cells;
    };

    // A table holding fewer rows than this is taken one row per call even when a bulk pass is
    // asked for: what trickles in while a sweep runs shows up row by row, and a finished sweep's
    // full table goes in one redraw.
    static constexpr int BulkRowsAtLeast = 8;

    explicit DiscoveryIntake(Links links);
    // The probe requests of AddIP come back to this object.
    DiscoveryIntake(const DiscoveryIntake&) = delete;
    DiscoveryIntake& operator=(const DiscoveryIntake&) = delete;

    // Drains `DiscGrid` while replies wait, else `DeadIPGrid` while silent addresses wait: the
    // whole table with `bulk` (and enough rows), else its first row. A call with nothing waiting,
    // and one that took a single silent address, sets both waiting flags from what the tables hold.
    // While an abort runs both tables are emptied unread.
    void DiscoveryCheck(bool bulk);

private:
    // A holding-table row that passed the checks, with the record its device row and task get.
    struct ScannerRow {
        QString Address;
        QString Group;
        bool HasMAC = false;
        DiscoveryRecord Record;
    };

    std::optional<ScannerRow> ReadReply(int row) const;
    std::optional<ScannerRow> ReadSilent(int row) const;
    static ScannerRow RowOf(DiscoveryRecord record, bool hasMAC);

    void DrainReplies(bool bulk);
    void DrainSilent(bool bulk);
    void TakeReply(const ScannerRow& reply, bool paintIPMap);
    void TakeSilent(const ScannerRow& silent);
    // A silent address without MAC gets a presence check when its group's sweep found the
    // neighbour table empty (no host hides behind ARP there) or when the address was a device
    // before, which has now gone quiet.
    bool PresenceCheckWanted(const ScannerRow& silent) const;
    void AddDevice(const ScannerRow& row);
    void PaintSweepCell(const QString& address, const QColor& colour);
    // Puts the group's device rows back into the browser's current order and redraws their
    // address pipes.
    void ResortGroup(const QString& group, bool browserLocked);
    void RecomputeFlags();

    Links Link;
    NetBrowserRows::AddTaskFn QueueProbe;
};
