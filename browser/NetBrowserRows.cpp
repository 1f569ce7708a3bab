/*
 * Writes the network browser's device and group rows into the grid. AddIP makes sure the group row
 * exists, then creates the device row, giving it placeholder icons only when it is new. It fills
 * the row's name, pending mark and address, and copies the discovery record through WriteRecord.
 * Last, it recaptions the group with its new child count. ShowQueuedForProbe marks a device row as
 * waiting for a probe.
 */
#include "browser/NetBrowserRows.h"

#include "browser/DeviceRows.h"
#include "browser/GroupCaptions.h"
#include "core/OptionalValue.h"

namespace NetBrowserRows {
namespace {

namespace Key = NetBrowserColumns::Key;
using GridStyle::IconSlot;
using GridStyle::SetIconByKey;

// An unset fact empties its cell.
void WriteRecord(Grid& grid, const QString& key, const DiscoveryRecord& record)
{
    grid.SetCellValue(key, Key::PingMS, OptionalValue::ToValue(record.ReplyMs));
    grid.SetCellValue(key, Key::PingAttempts, OptionalValue::ToValue(record.Tries));
    grid.SetCellValue(key, Key::PingTTL, OptionalValue::ToValue(record.ReplyTTL));
    grid.SetCellValue(key, Key::PingDateTime, OptionalValue::ToValue(record.FoundDate));
    grid.SetCellValue(key, Key::Mac, OptionalValue::ToValue(record.MAC));
    const Value vendor = OptionalValue::ToValue(record.MACVendor);
    grid.SetCellValue(key, Key::MacVendor, vendor);
    // The vendor text fills both the vendor column and the brand column, and the brand icon is
    // looked up by that same text.
    grid.SetCellValue(key, Key::Brand, vendor);
    // The faded line goes in first, so a row with no vendor shows it, and an icon from an earlier
    // vendor is replaced.
    SetIconByKey(grid, key, Key::Brand, IconSlot::Icon, QStringLiteral("FadedHorzLine16"));
    const QString vendorKey = vendor.ToText();
    if (!vendorKey.isEmpty())
        SetIconByKey(grid, key, Key::Brand, IconSlot::Icon, vendorKey); // kept when no such icon
}

} // namespace

int AddIP(Grid& grid, const QString& key, const QString& parentKey, const QString& target, bool queuedForProbe,
          const std::optional<DiscoveryRecord>& record)
{
    AddGroupRow(grid, parentKey, true);

    // RowIndex 0 means no such row, so the placeholder icons are set only by the call that made
    // the row; a refresh keeps whatever icons were set since.
    if (grid.RowIndex(key) == 0 && grid.AddRow(key, parentKey) > 0) {
        SetIconByKey(grid, key, Key::DeviceName, IconSlot::Icon, QStringLiteral("Unknown16"));
        SetIconByKey(grid, key, Key::DeviceName, IconSlot::ExtraIcon, QStringLiteral("Unknown16"));
    }

    // A name already in the cell is kept; only an empty or unreadable cell takes the address.
    if (grid.CellText(key, Key::DeviceName).value_or(QString()).isEmpty())
        grid.SetCellValue(key, Key::DeviceName, Value(target));
    grid.SetCellValue(key, Key::ResultPending, Value(QStringLiteral("*")));
    grid.SetCellValue(key, Key::IP, Value(target));

    if (record)
        WriteRecord(grid, key, *record);

    // The caption is written after the device row exists, so the child count includes it: the
    // third host under a prefix gives a count of 3.
    const int group = grid.RowIndex(parentKey);
    grid.SetCellValue(group, Key::DeviceName,
                      Value(GroupCaptions::GroupCaption(parentKey, grid.RowChildCount(group),
                                                        DeviceRows::GroupUnpingable(grid, group))));

    if (queuedForProbe)
        ShowQueuedForProbe(grid, key);
    // The index is looked up again instead of taking AddRow's result, so a row that already
    // existed also returns its index.
    return grid.RowIndex(key);
}

void ShowQueuedForProbe(Grid& grid, const QString& key)
{
    // An empty key or a missing row writes nothing.
    if (key.isEmpty() || grid.RowIndex(key) == 0)
        return;
    grid.SetCellValue(key, Key::ScanStatus, Value(QStringLiteral("Queued to scan")));
    grid.SetCellForeColor(key, Key::DeviceName, QColor(75, 115, 180));
}

} // namespace NetBrowserRows
