#pragma once
// The IP map: one cell per host of the /24 chosen for display (`IPMapPrefix`), 8 rows of 32, cell n
// for host n. A repaint draws it from the network browser's device rows and the running presence
// checks; between repaints single cells follow the scan's events.

#include "core/Value.h"
#include "platform/cellgrid/CellGrid.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <span>

class NetBrowser;

namespace IPMap {

constexpr int Rows = 8;
constexpr int Columns = 32;

// What each colour means after a repaint.
inline const QColor Open(50, 64, 80);           // nothing known about the host yet
inline const QColor Unset(100, 100, 100);       // nothing found, and the group is not being scanned
inline const QColor LiveScan(125, 190, 255);    // a device still being probed, aborted or phantom
inline const QColor DiscoverScan(60, 100, 135); // a presence check of the host is running
inline const QColor Online(155, 210, 150);
inline const QColor Hidden(210, 135, 130);      // found by a presence check, does not answer pings
inline const QColor Offline(87, 87, 87);
// Painted between repaints only, as records and sweep replies arrive.
inline const QColor Phantom(255, 255, 255);
inline const QColor PingReply(200, 180, 65);

// The mark of a host that a task is probing right now, from the 8-pixel icon list.
inline const QString ProbeMarkKey = QStringLiteral("4x4SquareDot8x8WhtFade");

// The fixed legend beside the map: two columns under their headings.
struct LegendEntry {
    QString Caption;
    QColor Swatch;
};
inline const QString LegendTitle = QStringLiteral("IP Map");
inline const QString InProgressHeading = QStringLiteral("In Progress");
inline const QString FinishedHeading = QStringLiteral("Finished Scans");
std::span<const LegendEntry> Legend();

// The colour of a device row by its presence state `NBOn`, read as text: "1" and "2" hidden, True
// online, False offline, anything else (the empty text of a running probe, a cell never written,
// 3 aborted, 4 phantom) still a live scan.
QColor PresenceColour(const Value& nbOn);

// The map's caption for a prefix ("192.168.1." -> "192.168.1.x").
QString Caption(const QString& prefix);

// Repaints the whole map for `prefix`, redrawn once: every cell open and unmarked; each host with
// a device row ("*" + prefix + n) in the colour of its presence state; each host under a running
// presence check (`presenceTargets`, the addresses) in DiscoverScan, whatever its row says; and,
// when the group is neither queued nor being scanned (`groupKnown` false), every cell still open
// turns Unset.
void RefreshIPMap(CellGrid& map, const QString& prefix, const NetBrowser& browser,
                  const QStringList& presenceTargets, bool groupKnown);

// Every cell still open turns Unset and loses its mark; other cells stay. Redrawn once.
void GreyUnsetIPMapCells(CellGrid& map);

// Sets or removes the probe mark on host n's cell. False for a host outside the map.
bool MarkIPMapHost(CellGrid& map, int host, bool probing);

// Paints host n's cell; false for a host outside the map.
bool PaintIPMapHost(CellGrid& map, int host, const QColor& colour);
// Paints host n's cell in the colour of the presence state of its device row ("*" + prefix + n),
// as a repaint does; false, and nothing painted, without such a row or for a host outside the map.
bool PaintIPMapHostRow(CellGrid& map, const QString& prefix, int host, const NetBrowser& browser);

// The host a cell of the map stands for (1..256; 255 and 256 stand for no host); 0 outside the map.
int HostAt(int row, int column);

} // namespace IPMap
