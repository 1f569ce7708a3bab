#include "results/DiscoveryIntake.h"

#include "browser/NetBrowserRows.h"
#include "core/IP_Addresses.h"
#include "core/MACText.h"
#include "core/OptionalValue.h"
#include "engine/EngineStrip.h"
#include "engine/ResultsEngine.h"
#include "engine/ScanSources.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/cellgrid/CellGrids.h"
#include "browser/NetBrowser.h"
#include "platform/grid/Grid.h"
#include "scanner/ResultTable.h"

#include <span>
#include <type_traits>
#include <utility>

namespace {

using Count = SweepLegend::Count;

// A column of a holding table: what it holds of a host the scanner's sweep reported, and the
// field of the discovery record it goes back into (none for the address and the MAC, which are
// read apart because they are checked first).
struct HeldColumn {
    const char* Column;
    Value (*Held)(const DiscoveryRecord& found);
    void (*Take)(DiscoveryRecord& record, const Value& cell);
};

template <auto Field>
constexpr HeldColumn FactColumn(const char* column)
{
    using T = typename std::remove_cvref_t<decltype(std::declval<DiscoveryRecord&>().*Field)>::value_type;
    return {column, [](const DiscoveryRecord& found) { return OptionalValue::ToValue(found.*Field); },
            [](DiscoveryRecord& record, const Value& cell) { record.*Field = OptionalValue::From<T>(cell); }};
}

constexpr HeldColumn AddressColumn(const char* column)
{
    return {column, [](const DiscoveryRecord& found) { return Value(found.Address); }, nullptr};
}

constexpr HeldColumn MACColumn(const char* column)
{
    return {column, [](const DiscoveryRecord& found) { return OptionalValue::ToValue(found.MAC); }, nullptr};
}

// Where a holding table keeps what the record needs.
struct TableColumns {
    const char* Address;
    const char* Group;
    const char* MAC;
    std::span<const HeldColumn> Columns;
};

constexpr HeldColumn ReplyColumns[] = {
    AddressColumn("DGIP"),
    FactColumn<&DiscoveryRecord::IcmpStatus>("DGERR"),
    FactColumn<&DiscoveryRecord::ReplyMs>("DGMS"),
    FactColumn<&DiscoveryRecord::ReplyTTL>("DGTTL"),
    MACColumn("DGMAC"),
    FactColumn<&DiscoveryRecord::FoundDate>("DGDATE"),
    FactColumn<&DiscoveryRecord::MACVendor>("DGMACVEND"),
    FactColumn<&DiscoveryRecord::MACVendorDate>("DGMACDATE"),
    FactColumn<&DiscoveryRecord::Tries>("DGTRY"),
};
constexpr HeldColumn SilentColumns[] = {
    AddressColumn("DEDIP"),
    MACColumn("DEDMAC"),
    FactColumn<&DiscoveryRecord::FoundDate>("DEDDATE"),
    FactColumn<&DiscoveryRecord::MACVendor>("DEDMACVEND"),
    FactColumn<&DiscoveryRecord::MACVendorDate>("DEDMACDATE"),
};
constexpr TableColumns ReplyTable{"DGIP", "DGPAR", "DGMAC", ReplyColumns};
constexpr TableColumns SilentTable{"DEDIP", "DEDPAR", "DEDMAC", SilentColumns};

int HoldRows(Grid& holding, const Value& sweepTable, const TableColumns& table, const QString& group)
{
    const int n = ResultTable::DataRows(sweepTable);
    int held = 0;
    for (int i = 0; i < n; ++i) {
        const DiscoveryRecord found = ProbeProtocol::SweepRecord(sweepTable, i);
        if (found.Address.isEmpty())
            continue;
        const int row = holding.AddRow();
        if (row == 0)
            continue;
        for (const HeldColumn& c : table.Columns)
            holding.SetCellValue(row, QString::fromLatin1(c.Column), c.Held(found));
        holding.SetCellValue(row, QString::fromLatin1(table.Group), Value(group));
        ++held;
    }
    return held;
}

Value CellOf(const Grid& grid, int row, const char* column)
{
    return grid.CellValue(row, QString::fromLatin1(column)).value_or(Value());
}

// The address must be a plain dotted quad inside the group the row names: both become keys of the
// browser and the task queue, and the group picks whose counts and map the row touches. A MAC
// text that names no hardware address (an all-zero one is an ARP entry that never learned one)
// counts as none. nullopt for a row to drop.
std::optional<DiscoveryRecord> ReadRow(const Grid& grid, int row, const TableColumns& table, bool& hasMAC)
{
    if (row < 1 || row > grid.RowCount())
        return std::nullopt;
    const QString address = CellOf(grid, row, table.Address).ToText();
    if (!IP_Addresses::ParseDottedQuad(address)
        || CellOf(grid, row, table.Group).ToText() != IP_Addresses::IPPrefixOf(address))
        return std::nullopt;

    DiscoveryRecord record;
    record.Address = address;
    const QString mac = MACText::Normalise(CellOf(grid, row, table.MAC).ToText());
    hasMAC = MACText::IsHostAddress(mac);
    // Left unset otherwise, as for any host whose MAC is unknown.
    if (hasMAC)
        record.MAC = mac;
    record.Found = true;
    for (const HeldColumn& c : table.Columns)
        if (c.Take)
            c.Take(record, CellOf(grid, row, c.Column));
    return record;
}

} // namespace

int DiscoveryIntake::HoldReplies(const Value& sweepTable, const QString& group)
{
    const int n = HoldRows(Link.DiscGrid, sweepTable, ReplyTable, group);
    if (n > 0)
        DiscRowsWaiting = true;
    return n;
}

int DiscoveryIntake::HoldSilent(const Value& sweepTable, const QString& group)
{
    const int n = HoldRows(Link.DeadIPGrid, sweepTable, SilentTable, group);
    if (n > 0)
        DeadIPRowsWaiting = true;
    return n;
}

void DiscoveryIntake::SetWaiting(bool replies, bool silent)
{
    DiscRowsWaiting = replies;
    DeadIPRowsWaiting = silent;
}

void DiscoveryIntake::MarkHeldReplies()
{
    if (!DiscRowsWaiting && Link.DiscGrid.RowCount() > 0)
        DiscRowsWaiting = true;
}

void DiscoveryIntake::DiscoveryCheck(bool bulk)
{
    // An abort queues no task, so what waits would become device rows waiting for a probe that
    // never comes. It is dropped, as the local sweep hands nothing over after its abort.
    if (Link.Engine.AbortRequested()) {
        Link.DiscGrid.Clear();
        Link.DeadIPGrid.Clear();
        RecomputeFlags();
        return;
    }
    if (DiscRowsWaiting) {
        DrainReplies(bulk);
        return;
    }
    if (DeadIPRowsWaiting) {
        DrainSilent(bulk);
        return;
    }
    RecomputeFlags();
}

// ---- Reading the holding tables ----

std::optional<DiscoveryIntake::ScannerRow> DiscoveryIntake::ReadReply(int row) const
{
    bool hasMAC = false;
    std::optional<DiscoveryRecord> record = ReadRow(Link.DiscGrid, row, ReplyTable, hasMAC);
    if (!record)
        return std::nullopt;
    record->Pingable = true;
    return RowOf(std::move(*record), hasMAC);
}

std::optional<DiscoveryIntake::ScannerRow> DiscoveryIntake::ReadSilent(int row) const
{
    bool hasMAC = false;
    std::optional<DiscoveryRecord> record = ReadRow(Link.DeadIPGrid, row, SilentTable, hasMAC);
    if (!record)
        return std::nullopt;
    record->Pingable = false;
    record->IcmpStatus = DiscoveryRecord::StatusTimedOut;
    return RowOf(std::move(*record), hasMAC);
}

DiscoveryIntake::ScannerRow DiscoveryIntake::RowOf(DiscoveryRecord record, bool hasMAC)
{
    const QString address = record.Address;
    return ScannerRow{address, IP_Addresses::IPPrefixOf(address), hasMAC, std::move(record)};
}

// ---- Ping replies ----

void DiscoveryIntake::DrainReplies(bool bulk)
{
    Grid& table = Link.DiscGrid;
    const int n = table.RowCount();

    if (!bulk || n < BulkRowsAtLeast) {
        const std::optional<ScannerRow> reply = ReadReply(1);
        if (reply)
            TakeReply(*reply, false);
        table.RemoveRow(1);
        // Also ends the wait when the flag was up over an empty table.
        DiscRowsWaiting = table.RowCount() > 0;
        if (!DiscRowsWaiting && reply)
            ResortGroup(reply->Group, false);
        return;
    }

    CellGrid& ipMap = Link.Cells.MiniIPGrid;
    CellGrid& sweepMap = Link.Cells.PingScanGrid;
    Link.Browser.BeginUpdate();
    ipMap.BeginUpdate();
    sweepMap.BeginUpdate();
    QString lastGroup;
    for (int row = 1; row <= n; ++row) {
        if (const std::optional<ScannerRow> reply = ReadReply(row)) {
            TakeReply(*reply, true);
            lastGroup = reply->Group;
        }
    }
    ipMap.EndUpdate();
    sweepMap.EndUpdate();
    if (!lastGroup.isEmpty())
        ResortGroup(lastGroup, true);
    Link.Browser.EndUpdate();

    table.Clear();
    DiscRowsWaiting = false;
}

void DiscoveryIntake::TakeReply(const ScannerRow& reply, bool paintIPMap)
{
    AddDevice(reply);
    PaintSweepCell(reply.Address, SweepLegend::CellColour(Count::PingReplies));
    Link.Cells.PingScanLegend.Add(Count::PingReplies);
    // Single rows leave the IP map alone: its next repaint shows the device rows anyway.
    if (paintIPMap && reply.Group == Link.Engine.IPMapGroup())
        IPMap::PaintIPMapHost(Link.Cells.MiniIPGrid, IP_Addresses::LastOctetOf(reply.Address), IPMap::PingReply);
}

// ---- Silent addresses ----

void DiscoveryIntake::DrainSilent(bool bulk)
{
    Grid& table = Link.DeadIPGrid;
    const int n = table.RowCount();

    if (!bulk || n < BulkRowsAtLeast) {
        const std::optional<ScannerRow> silent = ReadSilent(1);
        if (silent)
            TakeSilent(*silent);
        table.RemoveRow(1);
        if (table.RowCount() == 0 && silent)
            ResortGroup(silent->Group, false);
        RecomputeFlags();
        return;
    }

    CellGrid& sweepMap = Link.Cells.PingScanGrid;
    sweepMap.BeginUpdate();
    QString lastGroup;
    for (int row = 1; row <= n; ++row) {
        if (const std::optional<ScannerRow> silent = ReadSilent(row)) {
            TakeSilent(*silent);
            lastGroup = silent->Group;
        }
    }
    sweepMap.EndUpdate();
    table.Clear();

    DeadIPRowsWaiting = false;
    if (!lastGroup.isEmpty())
        ResortGroup(lastGroup, false);
}

void DiscoveryIntake::TakeSilent(const ScannerRow& silent)
{
    if (silent.HasMAC) {
        AddDevice(silent);
        PaintSweepCell(silent.Address, SweepLegend::CellColour(Count::ArpOnly));
        Link.Cells.PingScanLegend.Add(Count::ArpOnly);
        return;
    }
    if (PresenceCheckWanted(silent))
        Link.Engine.CheckPresence(silent.Group, silent.Address, silent.Record);
    PaintSweepCell(silent.Address, SweepLegend::CellColour(Count::Unresponsive));
    Link.Cells.PingScanLegend.Add(Count::Unresponsive);
}

bool DiscoveryIntake::PresenceCheckWanted(const ScannerRow& silent) const
{
    if (Link.Browser.HasRow(NetBrowserRows::DeviceRowKey(silent.Address)))
        return true;
    // Without its counter row the group's sweep is over or aborted, and its counts are gone.
    const std::optional<ResultsEngine::ArpCounts> arp = Link.Engine.GroupArpCounts(silent.Group);
    return arp && arp->Entries == 0 && arp->Invalid == 0;
}

// ---- Shared steps ----

void DiscoveryIntake::AddDevice(const ScannerRow& row)
{
    // Its replies counted the group's swept hosts as they arrived.
    Link.Engine.HostFound(row.Group, row.Address, row.Record, ScanQueue::LiveScans, SweptTally::None, TaskOrigin::Scan);
}

void DiscoveryIntake::PaintSweepCell(const QString& address, const QColor& colour)
{
    CellGrid& map = Link.Cells.PingScanGrid;
    int row = 0;
    int column = 0;
    CellGrids::ChangeThrStatGrid(map, IP_Addresses::LastOctetOf(address), colour, map.RowCount(), map.ColCount(), row,
                                 column, false);
}

void DiscoveryIntake::ResortGroup(const QString& group, bool browserLocked)
{
    Link.Browser.SortGroup(group, !browserLocked);
}

void DiscoveryIntake::RecomputeFlags()
{
    DiscRowsWaiting = Link.DiscGrid.RowCount() > 0;
    DeadIPRowsWaiting = Link.DeadIPGrid.RowCount() > 0;
}
