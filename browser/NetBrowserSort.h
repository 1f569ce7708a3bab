#pragma once
// Sorting the network browser: a header click sorts the device rows inside each /24 group (the
// groups keep their places), the two custom orderings behind it, and the address-column icons that
// show how a group's addresses sit next to each other in its new order.

#include <QString>

class Grid;

namespace NetBrowserSort {

// How the browser is sorted, as the address icons of a group were drawn for it.
struct SortState {
    bool SortedAscending = true; // the first sort key runs in ascending order
    bool SortedByIP = false;     // the first sort key is `NBIP`
};

// Rewrites the `NBIP` cell icons (pipes, lonely and blank keys of the 9 x 17 list) of the device
// rows of the group `groupKey`, in their current display order. A group with exactly one device
// keeps its icon, and then no redraw lock is taken; otherwise `beginUpdate` wraps the writes in one
// (also for an unknown key or an empty group, which change nothing). The extra icon of the cell (the
// web-interface icon) is left alone. Callers that already hold the lock, or redraw many groups in a
// row, pass false.
SortState IPPipes(Grid& grid, const QString& groupKey, bool beginUpdate);

// Sorts exactly the group's device rows by the browser's current sort order and redraws their
// address pipes.
void ResortGroup(Grid& grid, int groupRow);

// Makes the grid compare its custom-sorted columns by the browser's rules: `NBIP` by address,
// `NBScanEase` by difficulty rank; other custom columns compare equal. The handler refers to the
// grid that owns it, to name the column it is asked about.
void InstallCustomSort(Grid& grid);

// A click on the header of column `col`: sorts the device rows of every group by that column,
// ascending on the first click and toggling on each further one, then redraws each group's address
// icons, all inside one redraw batch. The previous sort column loses its mark. `sortInProgress` is
// true while the rows move, for handlers that grid events raise meanwhile. False (and no change)
// for a column that does not exist.
bool ColHeaderClick(Grid& grid, int col, bool& sortInProgress);

} // namespace NetBrowserSort
