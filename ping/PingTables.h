#pragma once
// The sweep's working tables: the per-host results of the running sweep, the MAC cache read from
// the neighbour table, the addresses per MAC of the last read, the two re-ping queues and the
// statistics panel. They have no view of their own in normal use; the engine's debug view shows
// them. Column keys are named here once.

#include "ping/SendOrder.h"
#include "ping/SweepStatistics.h"
#include "platform/grid/Grid.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace PingColumns {
// `PingResultsGrid`, one row per host of the sweep, keyed by the address.
inline const QString IPCol = QStringLiteral("IPCol");
inline const QString PingGridAddedCol = QStringLiteral("PingGridAddedCol");
inline const QString AttemptsOkCol = QStringLiteral("AttemptsOkCol");
inline const QString AttemptsBadCol = QStringLiteral("AttemptsBadCol");
inline const QString AttemptsJitCol = QStringLiteral("AttemptsJitCol");
inline const QString RevDNSCol = QStringLiteral("RevDNSCol");
inline const QString IsLocalCol = QStringLiteral("IsLocalCol");
inline const QString BiggestSizeCol = QStringLiteral("BiggestSizeCol");
inline const QString ReplyTTLCol = QStringLiteral("ReplyTTLCol");
inline const QString RealTTLCol = QStringLiteral("RealTTLCol");
inline const QString TTLOSCol = QStringLiteral("TTLOSCol");
inline const QString TTLHopsCol = QStringLiteral("TTLHopsCol");
inline const QString FirstDatasize = QStringLiteral("FirstDatasize");
inline const QString MACVendCol = QStringLiteral("MACVendCol");
inline const QString ColTimeout = QStringLiteral("ColTimeout");
inline const QString MS1Col = QStringLiteral("MS1Col");
inline const QString MS2Col = QStringLiteral("MS2Col");
inline const QString MS3Col = QStringLiteral("MS3Col");
inline const QString MS4Col = QStringLiteral("MS4Col");
inline const QString MSTotalCol = QStringLiteral("MSTotalCol");
inline const QString LowMSCol = QStringLiteral("LowMSCol");
inline const QString HighMSCol = QStringLiteral("HighMSCol");
inline const QString JitterCol = QStringLiteral("JitterCol");
inline const QString RangeCol = QStringLiteral("RangeCol");
inline const QString IsWiFiCol = QStringLiteral("IsWiFiCol");
inline const QString LastInitTrySizeCol = QStringLiteral("LastInitTrySizeCol");
inline const QString TempCol = QStringLiteral("TempCol");
inline const QString ReplyStatCol = QStringLiteral("ReplyStatCol");
inline const QString MACAddrCol = QStringLiteral("MACAddrCol");
inline const QString MACDateCol = QStringLiteral("MACDateCol");
inline const QString ReplyIPCol = QStringLiteral("ReplyIPCol");
inline const QString StatBlockCol = QStringLiteral("StatBlockCol");
inline const QString RandOrderCol = QStringLiteral("RandOrderCol");
inline const QString OrigOrderCol = QStringLiteral("OrigOrderCol");
inline const QString OrderCol = QStringLiteral("OrderCol");

// `MACacheGrid`, keyed by the address.
inline const QString IPColMAC = QStringLiteral("IPColMAC");
inline const QString NICColMAC = QStringLiteral("NICColMAC");
inline const QString RepliedColMAC = QStringLiteral("RepliedColMAC");
inline const QString MACDupeCntCol = QStringLiteral("MACDupeCntCol");
inline const QString MAColMAC = QStringLiteral("MAColMAC");

// `DupeMACGrid`, keyed by the MAC.
inline const QString DupeMACCol = QStringLiteral("DupeMACCol");
inline const QString DupeCntCol = QStringLiteral("DupeCntCol");

// The re-ping queues, keyed by the address.
inline const QString IPRepingCol = QStringLiteral("IPRepingCol");
inline const QString IPRepingOkCol = QStringLiteral("IPRepingOkCol");
inline const QString PingTOutCol = QStringLiteral("PingTOutCol");

// Start values of a new host row: reply-time samples and the highest time unset, the lowest high.
inline constexpr std::int16_t UnsetMs = -1;
inline constexpr std::int32_t UnsetLowMs = 99999;
// The back colours of `RepliedColMAC`: the host answers; the host is in the neighbour table only.
inline const QColor RepliedColour(100, 240, 100);
inline const QColor NeighbourOnlyColour(240, 100, 100);
} // namespace PingColumns

class PingTables {
public:
    PingTables();

    // Creates the columns (and the statistics rows) once; a second call changes nothing.
    void Create(const GridImageList* pingImageList16 = nullptr, const GridImageList* pingLogosIL16 = nullptr,
                const GridImageList* pingIml16x11Flags = nullptr);
    // The 254 host rows of a new sweep, in send order and hidden, with their start values: the
    // reply-time samples and the highest time unset, the lowest time high.
    void BuildHostRows(const std::vector<SendOrder::PingTarget>& targets);
    // The queues and the MAC tables of the last sweep empty; the columns stay.
    void ClearSweepRows();

    // A host's number cell, by the leading-number rule (empty and missing count as 0).
    std::int64_t Number(const QString& address, const QString& col) const;
    std::int64_t Number(const Grid& grid, const QString& rowKey, const QString& col) const;
    QString Text(const QString& address, const QString& col) const;

    // Appends the host to a queue unless it waits there already; `size` is the re-measure's payload.
    void QueueRePing(const QString& address);
    void QueueRemeasure(const QString& address, int size);

    Grid StatsGrid;
    Grid PingResultsGrid;
    Grid MACacheGrid;
    Grid DupeMACGrid;
    Grid RePingGrid;
    Grid RePingOkGrid;
    SweepStatistics::StatCellIndex StatCellIndex;
    // Hosts handed over, as "address MAC" (with " *" for hosts that never answered), and what a
    // look-up from the list could not find.
    QStringList PingList1;
    QStringList PingList2;

private:
    bool Created = false;
};
