#pragma once
// The rows of the network browser: one group row per /24 and a device row per host, all device rows
// made by AddIP.

#include "core/Value.h"

#include <QString>
#include <functional>
#include <optional>

class Grid;

namespace NetBrowserRows {

// What AddIP asks of the scan engine for a host to probe.
struct ProbeRequest {
    QString Kind;          // "ProbeDev"
    QString Case;          // the group prefix
    QString Target;        // the address
    QString BrowserRowKey; // "*" + address
    QString AssetKey;      // "" for a new device
    std::optional<Value> Arguments; // the discovery record, when there was one
    QString Queue;         // "LiveScans" or "StealthCheck"
};
using AddTaskFn = std::function<void(const ProbeRequest&)>;

// Creates or refreshes the device row `sKey` ("*" + `sTarget`) under the group `sParentKey`, writes
// the discovery facts of `vRecord` (an array: reply ms in slot 3, TTL 4, MAC 5, date found 6, vendor
// 8, tries 10), rewrites the group caption (keeping the group's unpingable count, held in the group
// row's `NBOn` cell) and, with `bQueueProbe`, marks the row queued and asks `addTask` for a probe.
// Returns the device row's index, 0 when it does not exist; no probe is asked for a row that could
// not be made, since its results would have nowhere to land.
int AddIP(Grid& grid, const QString& sKey, const QString& sParentKey, const QString& sTarget, bool bQueueProbe,
          const QString& sQueue, const std::optional<Value>& vRecord, const AddTaskFn& addTask);

} // namespace NetBrowserRows
