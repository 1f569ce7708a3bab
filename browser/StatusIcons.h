#pragma once
// What a device row's `NBOn` cell means, the icons the browser draws for it, and the two custom
// orderings of the browser (by address and by scan difficulty). Pure rules over cell values: the
// grid binding draws and sorts with them.

#include "core/Value.h"
#include "platform/grid/GridTypes.h"

#include <QString>

namespace StatusIcons {

// The states a device row's `NBOn` cell can show. "1" and "2" both come from a presence check
// (2: the reply carried no time-to-live); 3 is written when a probe was aborted and is shown like a
// device still being checked.
enum class NBOnState { Offline, Online, PresenceFound, PresenceFoundNoTTL, Phantom, Aborted, Checking };

// Classifies the value in this order: its text form "1", "2" or "4" (so the number 4 is a phantom
// too, while True's text is "True"); then equal to True or to False by the program's value
// comparison (a cell never written is Empty, which equals False); the number 3 is an aborted probe;
// anything else (the empty text written when a probe starts) is still being checked.
NBOnState ClassifyNBOn(const Value& nbOn);

// Keys of the 16-pixel image list: the status icon, and the badge drawn 16 pixels to its left ("" for
// none).
QString StatusIconKey(NBOnState state);
QString BadgeKey(NBOnState state);

// The difficulty rank of an `NBScanEase` value: "Low" 1, "Medium" 2, "High" 3, "Very High" 4,
// "Extreme" 5, anything else 0 (exact, case-sensitive).
int ScanEaseRank(const Value& value);

// The value's text with every "."-separated part padded or cut to its last three characters
// ("192.168.1.5" -> "192.168.001.005", an empty part -> "00"), so text order follows address order.
QString fsNormalizeIPAddress(const Value& value);

// -1, 0 or 1: the normalised address texts compared character by character.
int CompareAddresses(const Value& a, const Value& b);
// Rank of a minus rank of b.
int CompareScanEase(const Value& a, const Value& b);

// The browser's custom comparison of two cell values of the column `columnKey`: by address for
// `NBIP`, by rank for `NBScanEase`; any other column keeps the result the grid passed in.
int CustomSortResult(const QString& columnKey, const Value& a, const Value& b, int passedResult);

// A header click: the order the clicked column sorts by now. Ascending when it was not the sort
// column (sort key number below 1), otherwise the opposite of its last order.
GridSortOrder NextSortOrder(int sortKeyNumber, GridSortOrder lastOrder);
// The sort key number the clicked column keeps after sorting, so the next click toggles: 1 after an
// ascending sort, 2 after a descending one.
int SortKeyNumberAfter(GridSortOrder order);

// The vertical scroll position the browser takes for a requested one: down to a whole 17-pixel
// row, except at the very end, so the last row can always be shown in full.
int SnappedScrollValue(int requested, int maximum);

} // namespace StatusIcons
