#include "ping/DiscoveryIntake.h"

#include "browser/NetBrowserSort.h"
#include "core/IP_Addresses.h"
#include "engine/EngineTables.h"
#include "engine/ScanEngine.h"
#include "ping/CellGrids.h"
#include "ping/IPMap.h"
#include "ping/MACText.h"
#include "ping/StatusCellGrids.h"
#include "platform/grid/Grid.h"

#include <span>

namespace {

using Count = SweepLegend::Count;
using Slot = DiscoveryRecord::Slot;

struct CopiedColumn {
    const char* Column;
    Slot To;
};

// Where a holding table keeps what the record needs. The address, the group and the MAC are read
// apart because they are checked first; the other values go into the record as the scanner wrote
// them, keeping their types.
struct TableColumns {
    const char* Address;
    const char* Group;
    const char* MAC;
    std::span<const CopiedColumn> Copied;
};

constexpr CopiedColumn ReplyValues[] = {
    {"DGERR", DiscoveryRecord::IcmpStatus},
    {"DGMS", DiscoveryRecord::ReplyMs},
    {"DGTTL", DiscoveryRecord::ReplyTTL},
    {"DGDATE", DiscoveryRecord::FoundDate},
    {"DGMACVEND", DiscoveryRecord::MACVendor},
    {"DGMACDATE", DiscoveryRecord::MACVendorDate},
    {"DGTRY", DiscoveryRecord::Tries},
};
constexpr CopiedColumn SilentValues[] = {
    {"DEDDATE", DiscoveryRecord::FoundDate},
    {"DEDMACVEND", DiscoveryRecord::MACVendor},
    {"DEDMACDATE", DiscoveryRecord::MACVendorDate},
};
constexpr TableColumns ReplyTable{"DGIP", "DGPAR", "DGMAC", ReplyValues};
constexpr TableColumns SilentTable{"DEDIP", "DEDPAR", "DEDMAC", SilentValues};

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
    record[DiscoveryRecord::Address] = address;
    const QString mac = MACText::Normalise(CellOf(grid, row, table.MAC).ToText());
    hasMAC = MACText::IsHostAddress(mac);
    // Left empty otherwise, as for any host whose MAC is unknown.
    if (hasMAC)
        record[DiscoveryRecord::MAC] = mac;
    record[DiscoveryRecord::Found] = true;
    for (const CopiedColumn& c : table.Copied)
        record[c.To] = CellOf(grid, row, c.Column);
    return record;
}

} // namespace

DiscoveryIntake::DiscoveryIntake(Links links) : Link(links)
{
    QueueProbe = [this](const NetBrowserRows::ProbeRequest& r) {
        Link.Engine.AddTask({EngineTables::ProbeDev, r.Case, r.Target, r.BrowserRowKey, r.AssetKey,
                             r.Arguments.value_or(Value())},
                            TaskSettingsUse::Program, r.Queue);
    };
}

void DiscoveryIntake::DiscoveryCheck(bool bulk)
{
    EngineState& state = Link.Engine.State();
    // An abort queues no task, so what waits would become device rows waiting for a probe that
    // never comes. It is dropped, as the local sweep hands nothing over after its abort.
    if (state.AbortRequested) {
        Link.DiscGrid.Clear();
        Link.DeadIPGrid.Clear();
        RecomputeFlags();
        return;
    }
    if (state.DiscRowsWaiting) {
        DrainReplies(bulk);
        return;
    }
    if (state.DeadIPRowsWaiting) {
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
    (*record)[DiscoveryRecord::Pingable] = true;
    return RowOf(std::move(*record), hasMAC);
}

std::optional<DiscoveryIntake::ScannerRow> DiscoveryIntake::ReadSilent(int row) const
{
    bool hasMAC = false;
    std::optional<DiscoveryRecord> record = ReadRow(Link.DeadIPGrid, row, SilentTable, hasMAC);
    if (!record)
        return std::nullopt;
    (*record)[DiscoveryRecord::Pingable] = false;
    (*record)[DiscoveryRecord::IcmpStatus] = DiscoveryRecord::StatusTimedOut;
    return RowOf(std::move(*record), hasMAC);
}

DiscoveryIntake::ScannerRow DiscoveryIntake::RowOf(DiscoveryRecord record, bool hasMAC)
{
    const QString address = record[DiscoveryRecord::Address].ToText();
    return ScannerRow{address, IP_Addresses::IPPrefixOf(address), hasMAC, std::move(record)};
}

// ---- Ping replies ----

void DiscoveryIntake::DrainReplies(bool bulk)
{
    Grid& table = Link.DiscGrid;
    EngineState& state = Link.Engine.State();
    const int n = table.RowCount();

    if (!bulk || n < BulkRowsAtLeast) {
        const std::optional<ScannerRow> reply = ReadReply(1);
        if (reply)
            TakeReply(*reply, false);
        table.RemoveRow(1);
        // Also ends the wait when the flag was up over an empty table.
        state.DiscRowsWaiting = table.RowCount() > 0;
        if (!state.DiscRowsWaiting && reply)
            ResortGroup(reply->Group, false);
        return;
    }

    CellGrid& ipMap = Link.Cells.MiniIPGrid;
    CellGrid& sweepMap = Link.Cells.PingScanGrid;
    Link.NetBrowserGrid.BeginUpdate();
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
    Link.NetBrowserGrid.EndUpdate();

    table.Clear();
    state.DiscRowsWaiting = false;
}

void DiscoveryIntake::TakeReply(const ScannerRow& reply, bool paintIPMap)
{
    AddDevice(reply);
    PaintSweepCell(reply.Address, SweepLegend::CellColour(Count::PingReplies));
    Link.Cells.PingScanLegend.Add(Count::PingReplies);
    // Single rows leave the IP map alone: its next repaint shows the device rows anyway.
    if (paintIPMap && reply.Group == Link.Engine.State().CurrentGroupPrefix)
        IPMap::PaintIPMapHost(Link.Cells.MiniIPGrid, IP_Addresses::LastOctetOf(reply.Address), IPMap::PingReply);
}

// ---- Silent addresses ----

void DiscoveryIntake::DrainSilent(bool bulk)
{
    Grid& table = Link.DeadIPGrid;
    EngineState& state = Link.Engine.State();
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

    state.DeadIPRowsWaiting = false;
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
        Link.Engine.AddTask({EngineTables::ProbeDev, silent.Group, silent.Address, u'*' + silent.Address, QString(),
                             silent.Record.ToValue()},
                            TaskSettingsUse::Program, EngineTables::StealthCheck);
    PaintSweepCell(silent.Address, SweepLegend::CellColour(Count::Unresponsive));
    Link.Cells.PingScanLegend.Add(Count::Unresponsive);
}

bool DiscoveryIntake::PresenceCheckWanted(const ScannerRow& silent) const
{
    if (Link.NetBrowserGrid.RowIndex(u'*' + silent.Address) > 0)
        return true;
    // Without its counter row the group's sweep is over or aborted, and its counts are gone.
    const Grid& groups = Link.Engine.ScanGroupQGrid;
    if (groups.RowIndex(silent.Group) == 0)
        return false;
    return EngineTables::CellNumber(groups, silent.Group, EngineTables::SGARPCacheCnt) == 0
           && EngineTables::CellNumber(groups, silent.Group, EngineTables::SGARPCacheInvCnt) == 0;
}

// ---- Shared steps ----

void DiscoveryIntake::AddDevice(const ScannerRow& row)
{
    NetBrowserRows::AddIP(Link.NetBrowserGrid, u'*' + row.Address, row.Group, row.Address, true,
                          EngineTables::LiveScans, row.Record.ToValue(), QueueProbe);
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
    Grid& browser = Link.NetBrowserGrid;
    if (!browser.SortRowChildNodes(group))
        return;
    NetBrowserSort::IPPipes(browser, group, !browserLocked);
}

void DiscoveryIntake::RecomputeFlags()
{
    EngineState& state = Link.Engine.State();
    state.DiscRowsWaiting = Link.DiscGrid.RowCount() > 0;
    state.DeadIPRowsWaiting = Link.DeadIPGrid.RowCount() > 0;
}
