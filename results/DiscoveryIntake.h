#pragma once
// Takes in what the scanner's own sweep of a /24 hands over: the result handlers hold its replies
// in `DiscGrid` and its silent addresses in `DeadIPGrid` (this object is the only one to write or
// read them), and each held row becomes a device row of the network browser with its probe task,
// or a presence check, or nothing; every address taken in is painted on the sweep's map and counted
// in its legend. The master timer calls DiscoveryCheck while rows wait; one call drains at most one
// table, replies first.
//
// The scanner's rows are outside input: a row whose address is not a dotted IPv4 address of the
// group it names is dropped unseen, and a MAC text that names no hardware address counts as none.

#include "engine/DiscoveryIntakeLink.h"
#include "engine/ScanQueue.h"
#include "core/DiscoveryRecord.h"

#include <QColor>
#include <QString>

#include <optional>

class Grid;
class NetBrowser;
class Value;
class ResultsEngine;
class StatusCellGrids;

class DiscoveryIntake final : public DiscoveryIntakeLink {
public:
    struct Links {
        Grid& DiscGrid;
        Grid& DeadIPGrid;
        NetBrowser& Browser;
        // Whether an abort runs, the IP map's group, the scan groups' ARP counts and the task queue.
        ResultsEngine& Engine;
        // The sweep's map, the IP map and the sweep legend.
        StatusCellGrids& Cells;
    };

    // A table holding fewer rows than this is taken one row per call even when a bulk pass is
    // asked for: what trickles in while a sweep runs shows up row by row, and a finished sweep's
    // full table goes in one redraw.
    static constexpr int BulkRowsAtLeast = 8;

    explicit DiscoveryIntake(Links links) : Link(links) {}

    // Holds the data rows of a sweep table ("Ping" replies or "PSRangeDone" silent addresses) that
    // name an address, each with its group, and marks them waiting; the number held. A row without
    // address is nothing the intake could take in, so it is not held and counts for nothing.
    int HoldReplies(const Value& sweepTable, const QString& group);
    int HoldSilent(const Value& sweepTable, const QString& group);

    // Rows wait in the tables to be taken in (the marks are set by holding and by the calls below,
    // not by a look at the tables, so a test can put them in any state).
    bool RepliesWaiting() const { return DiscRowsWaiting; }
    bool SilentWaiting() const { return DeadIPRowsWaiting; }
    void SetWaiting(bool replies, bool silent);

    bool RowsWaiting() const override { return DiscRowsWaiting || DeadIPRowsWaiting; }
    void MarkHeldReplies() override;
    // Drains `DiscGrid` while replies wait, else `DeadIPGrid` while silent addresses wait: the
    // whole table with `bulk` (and enough rows), else its first row. A call with nothing waiting,
    // and one that took a single silent address, sets both waiting marks from what the tables hold.
    // While an abort runs both tables are emptied unread.
    void DiscoveryCheck(bool bulk) override;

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
    bool DiscRowsWaiting = false;
    bool DeadIPRowsWaiting = false;
};
