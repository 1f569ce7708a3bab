#pragma once
// Set-up of the smaller grids of the main window: the activity log (`ListGrid`) and the two holding
// tables of the scanner's own ping sweep (`DiscGrid`, `DeadIPGrid`). Each set-up runs once, before
// the grid has rows, under one redraw suspension.

class Grid;

namespace MainWindowGrids {

// The log has no header: the view that shows `ListGrid` hides it, since the grid model has no
// header switch of its own.
constexpr bool ListGridHeaderVisible = false;

// One column `OnlyCol` (600 px, case-sensitive text sort, left indent 3, cells on the grid's own
// background), no grid lines, odd rows 245,245,245, copying off. The log writer addresses the
// column by number 1.
void InitListGrid(Grid& listGrid);

// The eleven columns of the hosts that answered a sweep, in the order the sweep result fills them:
// DGIP, DGMS, DGTRY, DGDATE, DGERR, DGTTL, DGPAR (captioned "PARENT"), DGMAC, DGMACVEND, DGMACDATE,
// DGKEY; all 60 px wide. The rows have no key.
void InitDiscGrid(Grid& discGrid);

// The six columns of the addresses that stayed silent: DEDIP, DEDMAC, DEDDATE, DEDMACVEND,
// DEDMACDATE, DEDPAR; all 60 px wide. The rows have no key.
void InitDeadIPGrid(Grid& deadIPGrid);

} // namespace MainWindowGrids
