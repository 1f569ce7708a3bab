#pragma once
// The scan sources: one small tree per /24 network in `SourcesGrid` (its range and live counters)
// and the matching group row of the network browser. A group is named everywhere by its prefix,
// the address up to and including its last dot ("192.168.1.").

#include "core/Value.h"

#include <QString>

class Grid;

namespace ScanSources {

// Image list numbers the grids attach: the 16-pixel icons and the 38 x 16 system badges.
inline constexpr int IconList16 = 1;
inline constexpr int IconList38 = 2;

// Columns and look of the sources tree; the caller attaches the image lists.
void InitSourcesGrid(Grid& sourcesGrid);

struct Targets {
    Grid& SourcesGrid;
    Grid& NetBrowserGrid;
    int& BrowserGroupRows; // group rows this routine added to the browser
};

// Adds the tree of the address's /24 and, when missing, the browser's group row with `status` in
// its scan status cell. Invalid addresses, 127.0.0.x and networks already known add nothing.
void AddScanSource(Targets targets, const QString& address, const QString& status);

// Whether an address a scanned device reported may become a scan group: four decimal octets, in a
// private (10/8, 172.16/12, 192.168/16) or link-local (169.254/16) network. Devices report what
// they like; nothing else (public, loopback, multicast, broadcast) is scanned on their word.
bool IsAutoDetectableAddress(const QString& address);

// AddScanSource for every acceptable entry of the device's address list (an array value).
void AddAutoDetectedGroups(Targets targets, const Value& addressList, const QString& status);

// After a group row of the tree expanded or collapsed: fit the columns and switch its folder icon.
void SourcesGrid_AfterRowCollapseExpand(Grid& sourcesGrid, int row, bool nowExpanded);

} // namespace ScanSources
