/*
 * Builds and fills the sweep's grids: statistics, one results row per address, the MAC cache,
 * duplicate MACs, and two re-ping queues. Create lays out the columns once. BuildHostRows refills
 * the results grid at each sweep start, and ClearSweepRows empties the other four grids. Number
 * and Text read results cells and give 0 or empty text for a missing cell. QueueRePing and
 * QueueRemeasure add an address at most once, and the sweep takes row 1 of each queue first.
 */
#include "ping/PingTables.h"

#include "ping/SendOrder.h"
#include "platform/grid/GridRoutines.h"

namespace {

using namespace PingColumns;

struct ColumnSpec {
    const QString& Key;
    const char* Caption; // nullptr: the key
};

// Columns are added in list order, so their positions follow the order of the initializer list.
void AddColumns(Grid& grid, std::initializer_list<ColumnSpec> columns)
{
    for (const ColumnSpec& c : columns)
        grid.AddCol(c.Key, c.Caption ? QString::fromLatin1(c.Caption) : c.Key);
}


} // namespace

PingTables::PingTables() = default;

void PingTables::Create(const GridImageList* pingImageList16, const GridImageList* pingLogosIL16,
                        const GridImageList* pingIml16x11Flags)
{
    // The Created flag keeps a second call from adding the columns and statistic rows again.
    if (Created)
        return;
    Created = true;

    StatsGrid.BeginUpdate();
    StatsGrid.AddCol(QString::fromLatin1(SweepStatistics::LabelColumnKey), QString::fromLatin1(SweepStatistics::LabelColumnKey));
    StatsGrid.AddCol(QString::fromLatin1(SweepStatistics::ValueColumnKey), QString::fromLatin1(SweepStatistics::ValueColumnKey));
    // One statistic row is added per entry, keyed by its row key, with its name in the label
    // column.
    for (const SweepStatistics::Statistic& s : SweepStatistics::Statistics) {
        const QString row = QString::fromLatin1(s.RowKey);
        StatsGrid.AddRow(row);
        StatsGrid.SetCellValue(row, QString::fromLatin1(SweepStatistics::LabelColumnKey), Value(QString::fromLatin1(s.Name)));
    }
    StatCellIndex = SweepStatistics::BuildStatCellIndex();
    GridRoutines::AutowidthGrid(StatsGrid, false, false, false);
    StatsGrid.EndUpdate();

    Grid& r = PingResultsGrid;
    r.BeginUpdate();
    // The image lists go to slots 1 to 3 only when given; slot 2 is the one the vendor cell uses
    // in BuildHostRows.
    if (pingImageList16)
        r.SetImageList(1, *pingImageList16);
    if (pingLogosIL16)
        r.SetImageList(2, *pingLogosIL16);
    if (pingIml16x11Flags)
        r.SetImageList(3, *pingIml16x11Flags);
    AddColumns(r, {{IPCol, "IP Address"},
                   {PingGridAddedCol, "Added?"},
                   {AttemptsOkCol, "AttemptsOk"},
                   {AttemptsBadCol, "AttemptsBad"},
                   {AttemptsJitCol, "AttemptsJit"},
                   {RevDNSCol, "Reverse DNS"},
                   {IsLocalCol, "Local"},
                   {BiggestSizeCol, "BiggestSize"},
                   {ReplyTTLCol, "ReplyTTL"},
                   {RealTTLCol, "RealTTL"},
                   {TTLOSCol, "TTLOS"},
                   {TTLHopsCol, "TTLHops"},
                   {FirstDatasize, "1stSize"},
                   {MACVendCol, "MACVendCol__________"},
                   {ColTimeout, "Timeout"},
                   {MS1Col, nullptr},
                   {MS2Col, nullptr},
                   {MS3Col, nullptr},
                   {MS4Col, nullptr},
                   {MSTotalCol, nullptr},
                   {LowMSCol, "LowMS"},
                   {HighMSCol, "HighMS"},
                   {JitterCol, "Jitter"},
                   {RangeCol, "Range:hi-lo"},
                   {IsWiFiCol, "Connection"},
                   {LastInitTrySizeCol, "LastInitTrySize"},
                   {TempCol, nullptr},
                   {ReplyStatCol, nullptr},
                   {MACAddrCol, "MACAddrCol__________"},
                   {MACDateCol, "MACDateCol__________"},
                   {ReplyIPCol, "ReplyIPCol----"},
                   {StatBlockCol, "lpIOStatusBlock"},
                   {RandOrderCol, nullptr},
                   {OrigOrderCol, nullptr},
                   {OrderCol, nullptr}});
    // The address column sorts through SendOrder's comparison of the cell values, not as plain
    // text.
    r.SetColSortType(IPCol, GridSortType::Custom);
    r.SetCustomSortHandler([](int, const QString&, const QString&, const Value& v1, const Value& v2) {
        return SendOrder::PingResultsGrid_CustomSort(v1, v2);
    });
    GridRoutines::AutowidthGrid(r, false, false, false);
    r.EndUpdate();

    MACacheGrid.BeginUpdate();
    AddColumns(MACacheGrid, {{IPColMAC, "IP Address__"},
                             {NICColMAC, "NIC"},
                             {RepliedColMAC, "Replied?"},
                             {MACDupeCntCol, "Dupes"},
                             {MAColMAC, "MAC Address"}});
    // The three extra MAC columns use literal keys, since there are no column constants for them.
    MACacheGrid.AddCol(QStringLiteral("MAColMAC2"), QStringLiteral("MAC Address2"));
    MACacheGrid.AddCol(QStringLiteral("MAColMAC3"), QStringLiteral("MAC Address3"));
    MACacheGrid.AddCol(QStringLiteral("MAColMAC4"), QStringLiteral("MAC Address4"));
    GridRoutines::AutowidthGrid(MACacheGrid, false, false, false);
    MACacheGrid.EndUpdate();

    AddColumns(DupeMACGrid, {{DupeMACCol, "DupeMAC"}, {DupeCntCol, "DupeCnt"}});
    // Duplicate MACs are sorted by their count, highest first.
    DupeMACGrid.SortObjectClear();
    DupeMACGrid.SortObjectAddItem(DupeCntCol, GridSortOrder::Descending, GridSortType::Value);
    GridRoutines::AutowidthGrid(DupeMACGrid, false, false, false);

    AddColumns(RePingGrid, {{IPRepingCol, "IP Address_______"}});
    GridRoutines::AutowidthGrid(RePingGrid, false, false, false);

    AddColumns(RePingOkGrid, {{IPRepingOkCol, "IP Address_______"}, {PingTOutCol, "TOut"}});
    GridRoutines::AutowidthGrid(RePingOkGrid, false, false, false);
    RePingOkGrid.SetColWidth(PingTOutCol, 100);
}

void PingTables::BuildHostRows(const std::vector<SendOrder::PingTarget>& targets)
{
    Grid& r = PingResultsGrid;
    r.BeginUpdate();
    r.Clear();
    // A duplicate address in the targets fails AddRow and is skipped, so the first target with
    // that address keeps the row.
    r.ReserveRows(static_cast<int>(targets.size()));
    for (const SendOrder::PingTarget& t : targets) {
        if (r.AddRow(t.Address) <= 0)
            continue;
        // Rows start hidden, and FinishPingSweep skips hidden rows when handing hosts over.
        r.SetRowVisible(t.Address, false);
        r.SetCellValue(t.Address, IPCol, Value(t.Address));
        r.SetCellValue(t.Address, OrigOrderCol, Value(std::int32_t(t.HostNumber)));
        r.SetCellValue(t.Address, OrderCol, Value(static_cast<double>(t.OrderKey)));
        if (t.IsLocal) {
            r.SetCellValue(t.Address, IsLocalCol, Value(true));
            r.SetCellForeColor(t.Address, IsLocalCol, SendOrder::LocalAddressColour);
        }
        r.SetCellExtraIconList(t.Address, MACVendCol, 2);
        r.SetCellExtraIcon(t.Address, MACVendCol, QString::fromLatin1(SendOrder::BlankVendorIconKey));
        // The four per-pass times and the high time start at UnsetMs, while the low time gets its
        // own unset value.
        for (const QString* col : {&MS1Col, &MS2Col, &MS3Col, &MS4Col, &HighMSCol})
            r.SetCellValue(t.Address, *col, Value(UnsetMs));
        r.SetCellValue(t.Address, LowMSCol, Value(UnsetLowMs));
    }
    r.EndUpdate();
}

void PingTables::ClearSweepRows()
{
    RePingOkGrid.Clear();
    RePingGrid.Clear();
    MACacheGrid.Clear();
    DupeMACGrid.Clear();
}

std::int64_t PingTables::Number(const Grid& grid, const QString& rowKey, const QString& col) const
{
    const std::optional<Value> v = grid.CellValue(rowKey, col);
    // A missing cell reads as 0, so callers treat 0 as "no slot" or "no attempts".
    return v ? static_cast<std::int64_t>(v->Val()) : 0;
}

std::int64_t PingTables::Number(const QString& address, const QString& col) const
{
    return Number(PingResultsGrid, address, col);
}

QString PingTables::Text(const QString& address, const QString& col) const
{
    return PingResultsGrid.CellText(address, col).value_or(QString());
}

void PingTables::QueueRePing(const QString& address)
{
    // An address already queued, or one whose row cannot be added, is left alone, so each address
    // sits in the queue at most once.
    if (RePingGrid.RowIndex(address) > 0 || RePingGrid.AddRow(address) <= 0)
        return;
    RePingGrid.SetCellValue(address, IPRepingCol, Value(address));
}

void PingTables::QueueRemeasure(const QString& address, int size)
{
    // As with QueueRePing, a second request for a queued address keeps the size first stored.
    if (RePingOkGrid.RowIndex(address) > 0 || RePingOkGrid.AddRow(address) <= 0)
        return;
    RePingOkGrid.SetCellValue(address, IPRepingOkCol, Value(address));
    RePingOkGrid.SetCellValue(address, PingTOutCol, Value(std::int32_t(size)));
}
