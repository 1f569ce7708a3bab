/*
 * Paints the 8-by-32 IP map from device rows and running presence checks, and maps between host
 * numbers and cells. RefreshIPMap repaints in a fixed order, so later layers override earlier
 * ones: clear, then device rows, then presence checks, then greying. The single-cell painters
 * serve both the repaint and live updates between repaints. Cell placement is left to CellGrids.
 */
#include "ping/IPMap.h"

#include "browser/NetBrowser.h"
#include "browser/NetBrowserRows.h"
#include "core/IP_Addresses.h"
#include "platform/cellgrid/CellGrids.h"

#include <array>

namespace IPMap {

namespace {

// The highest host number of a /24 that can have a device row.
constexpr int LastHost = 254;

const std::array<LegendEntry, 6>& LegendTable()
{
    // Built once on first call and shared; Legend hands out a view of this static array.
    static const std::array<LegendEntry, 6> table{{
        {QStringLiteral("Live - Pingable"), Online},
        {QStringLiteral("Hidden - Unpingable"), Hidden},
        {QStringLiteral("Open - Nothing Found"), Open},
        {QStringLiteral("Ping Replies"), QColor(210, 185, 55)},
        {QStringLiteral("Live Scans"), LiveScan},
        {QStringLiteral("Discover Scans"), QColor(62, 101, 135)},
    }};
    return table;
}

} // namespace

std::span<const LegendEntry> Legend()
{
    return LegendTable();
}

QColor PresenceColour(const Value& nbOn)
{
    // Read as text on purpose: a cell never written is "" (a probe not reported yet), not False,
    // and the numbers 3 and 4 are not "1" or "2".
    const QString text = nbOn.ToText();
    // Example: a presence cell holding 2 reads "2" and turns Hidden. A boolean reading "True"
    // turns Online and any other boolean turns Offline. The number 4 or an empty text falls
    // through to LiveScan.
    if (text == u"1" || text == u"2")
        return Hidden;
    if (nbOn.IsBoolean())
        return text == u"True" ? Online : Offline;
    return LiveScan;
}

QString Caption(const QString& prefix)
{
    return prefix + QLatin1Char('x');
}

void RefreshIPMap(CellGrid& map, const QString& prefix, const NetBrowser& browser,
                  const QStringList& presenceTargets, bool groupKnown)
{
    map.SetCaption(Caption(prefix));
    map.BeginUpdate();

    // Clearing first means cells of hosts without a device row stay Open, which is what
    // GreyUnsetIPMapCells later looks for.
    for (int r = 1; r <= map.RowCount(); ++r) {
        for (int c = 1; c <= map.ColCount(); ++c) {
            map.SetCellColour(r, c, Open);
            map.SetCellMark(r, c, QString());
        }
    }

    for (int host = 1; host <= LastHost; ++host)
        PaintIPMapHostRow(map, prefix, host, browser);

    // Presence checks are painted after the device rows so that they win over the row colours.
    for (const QString& target : presenceTargets)
        PaintIPMapHost(map, IP_Addresses::LastOctetOf(target), DiscoverScan);

    if (!groupKnown)
        GreyUnsetIPMapCells(map);

    map.EndUpdate();
}

void GreyUnsetIPMapCells(CellGrid& map)
{
    map.BeginUpdate();
    for (int r = 1; r <= map.RowCount(); ++r) {
        for (int c = 1; c <= map.ColCount(); ++c) {
            // Only cells still Open are touched, so painted hosts keep their colour and mark.
            if (map.CellColour(r, c) != Open)
                continue;
            map.SetCellColour(r, c, Unset);
            map.SetCellMark(r, c, QString());
        }
    }
    map.EndUpdate();
}

bool MarkIPMapHost(CellGrid& map, int host, bool probing)
{
    const std::optional<CellGrids::CellPlace> place = CellGrids::CellOfIndex(host, Rows, Columns);
    if (!place)
        return false;
    // An empty mark key takes the probe mark off.
    return map.SetCellMark(place->Row, place->Column, probing ? ProbeMarkKey : QString());
}

bool PaintIPMapHost(CellGrid& map, int host, const QColor& colour)
{
    int row = 0;
    int column = 0;
    return CellGrids::ChangeThrStatGrid(map, host, colour, Rows, Columns, row, column, false);
}

bool PaintIPMapHostRow(CellGrid& map, const QString& prefix, int host, const NetBrowser& browser)
{
    const int row = browser.RowOf(NetBrowserRows::DeviceRowKey(prefix + QString::number(host)));
    // A row of 0 means the browser has no device row for this address, so nothing is painted.
    if (row == 0)
        return false;
    return PaintIPMapHost(map, host, PresenceColour(browser.PresenceOf(row)));
}

int HostAt(int row, int column)
{
    if (row < 1 || row > Rows || column < 1 || column > Columns)
        return 0;
    int index = 0;
    // index is written by CellGrids::CellIndexToRowCol for the given row and column.
    CellGrids::CellIndexToRowCol(index, Columns, Rows, row, column);
    return index;
}

} // namespace IPMap
