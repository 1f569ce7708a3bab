#pragma once
// The scan sources: one small tree per /24 network in `SourcesGrid` (its range and live counters)
// and the matching group row of the network browser. A group is named everywhere by its prefix,
// the address up to and including its last dot ("192.168.1.").

#include "browser/GridStyle.h"
#include "core/Value.h"

#include <QString>

class Grid;
class NetBrowser;

namespace ScanSources {

// The tree's columns: captions, values (progress, counters) and status.
inline const QString TreeColSG = QStringLiteral("TreeColSG");
inline const QString Column2SG = QStringLiteral("Column2SG");
inline const QString StatusSG = QStringLiteral("StatusSG");
// Suffixes of a group's child rows that the engine writes.
inline const QString SGThreads = QStringLiteral("SGThreads");
inline const QString SGScanStat = QStringLiteral("SGScanStat");
inline const QString SGPingSweep = QStringLiteral("SGPingSweep");
inline const QString SGStealthCnt = QStringLiteral("SGStealthCnt");

// The number under which the caller attaches the 16-pixel list the tree's icons come from.
using GridStyle::IconList16;

// Columns and look of the sources tree; the caller attaches the image lists.
void InitSourcesGrid(Grid& sourcesGrid);

struct Targets {
    Grid& SourcesGrid;
    NetBrowser& Browser;
};

// Adds the tree of the address's /24 and, when missing, the browser's group row with `status` in
// its scan status cell. Invalid addresses, 127.0.0.x and networks already known add nothing. True
// when the network became a scan source now.
bool AddScanSource(Targets targets, const QString& address, const QString& status);

// Whether a text names a /24 network the way a group is named: a dotted quad's first three numbers,
// each followed by a dot ("192.168.1.").
bool IsGroupPrefix(const QString& text);

// Whether an address a scanned device reported may become a scan group: four decimal octets, in a
// private (10/8, 172.16/12, 192.168/16) or link-local (169.254/16) network. Devices report what
// they like; nothing else (public, loopback, multicast, broadcast) is scanned on their word.
bool IsAutoDetectableAddress(const QString& address);

// The most networks not known before that one device's address list may add.
inline constexpr int MaxAutoDetectedNetworks = 4;

// AddScanSource for every acceptable entry of the device's address list (an array value), in
// list order; entries past the MaxAutoDetectedNetworks-th new network add nothing.
void AddAutoDetectedGroups(Targets targets, const Value& addressList, const QString& status);

// The tree fills the width of its view: the last shown column takes what the others leave of
// `viewWidth` (the width of the view's viewport, in pixels), never less than its minimum width. A
// status such as "(Total: 254)" stays readable as long as the pane leaves it the room. A width of 0
// or less (no view yet) changes nothing.
void FillLastColumn(Grid& sourcesGrid, int viewWidth);

// After a group row of the tree expanded or collapsed: fit the value and caption columns to their
// contents, let the last column fill the rest of `viewWidth` (as FillLastColumn), and switch the
// row's folder icon.
void SourcesGrid_AfterRowCollapseExpand(Grid& sourcesGrid, int row, bool nowExpanded, int viewWidth = 0);

// While the user sizes column `col` to `width` pixels: when it is the caption column (the first),
// the last shown column fills the rest of `viewWidth`. Other columns change nothing.
void SourcesGrid_ColWidthChanging(Grid& sourcesGrid, int col, int width, int viewWidth);

} // namespace ScanSources
