#pragma once
// The rows of the network browser: one group row per /24 network, keyed by its prefix with the
// trailing dot ("192.168.1."), and under it a device row per host, keyed "*" + address. Every
// device row is made by AddIP; group rows come from AddIP or, for a network that becomes a scan
// source, from AddScanSourceGroupRow.

#include "browser/GridStyle.h"
#include "browser/NetBrowserColumns.h"
#include "core/Value.h"
#include "platform/grid/Grid.h"
#include "core/DiscoveryRecord.h"

#include <QString>
#include <optional>

namespace NetBrowserRows {

// The key of a device's row: its address behind a mark that keeps it apart from the group rows,
// which are keyed by their prefix. The probe task and the scanner's events carry the same key.
inline QString DeviceRowKey(const QString& address)
{
    return u'*' + address;
}

inline bool IsDeviceRowKey(const QString& key)
{
    return key.startsWith(u'*');
}

// The address a device row's key holds.
inline QString AddressOfDeviceRowKey(const QString& key)
{
    return key.mid(1);
}

// The engine writes the group rows of its scan sources through these too.

// Adds the top-level group row `prefix` with the caption prefix + "x" in its name cell, unless the
// browser has that row already. True when this call added it.
inline bool AddGroupRow(Grid& grid, const QString& prefix, bool expanded)
{
    if (grid.RowIndex(prefix) > 0 || grid.AddRow(prefix, 0, expanded) <= 0)
        return false;
    grid.SetCellValue(prefix, NetBrowserColumns::Key::DeviceName, Value(prefix + u'x'));
    return true;
}

// The group row of a network that has become a scan source: collapsed, with its expander shown
// before any device row exists (expanding it queues the network), the network icon after its
// caption, and `status`, when not empty, centred and bold in its scan status cell. A group row the
// browser has already is left exactly as it is, so only the call that adds the row writes a status.
// True when this call added the row.
inline bool AddScanSourceGroupRow(Grid& grid, const QString& prefix, const QString& status)
{
    using NetBrowserColumns::Key::DeviceName;
    using NetBrowserColumns::Key::ScanStatus;
    if (!AddGroupRow(grid, prefix, false))
        return false;
    grid.SetRowTreeButton(prefix, GridTreeButton::Visible);
    GridStyle::SetIconByKey(grid, prefix, DeviceName, GridStyle::IconSlot::ExtraIcon, QStringLiteral("Ethernet16"));
    if (!status.isEmpty()) {
        grid.SetCellValue(prefix, ScanStatus, Value(status));
        grid.SetCellAlignH(prefix, ScanStatus, GridAlignH::Center);
        grid.SetCellFontFlags(prefix, ScanStatus, GridFontBold);
    }
    return true;
}

// Creates or refreshes the device row `key` ("*" + `target`) under the group `parentKey`, adding
// the group row first when it is missing (expanded, no icon). Writes the discovery facts of
// `record` (reply ms, TTL, MAC, date found, vendor, tries; an unset one empties its cell), rewrites
// the group caption (with the group's unpingable count as DeviceRows holds it) and, with
// `queuedForProbe`, marks the row queued to scan (ShowQueuedForProbe). Each write stands alone: one
// that fails, such as every write to a device row the grid would not make, is skipped and the rest
// still run. Returns the device row's index, 0 when no row has `key` after the call.
int AddIP(Grid& grid, const QString& key, const QString& parentKey, const QString& target, bool queuedForProbe,
          const std::optional<DiscoveryRecord>& record);
// The device row `key` says "Queued to scan", its name in the queued colour: a probe task for it
// waits. Nothing when there is no such row.
void ShowQueuedForProbe(Grid& grid, const QString& key);

} // namespace NetBrowserRows
