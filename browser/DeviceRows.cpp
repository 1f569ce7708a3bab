/*
 * Writes the scan's progress onto the network browser's rows: a device row's status text, progress
 * picture, presence and worker marks, and a group row's status, ARP counts and caption. Most calls
 * first look the row up and leave the grid untouched when RowIndex gives 0 or less.
 * ShowProbeDropped reads the presence an earlier probe left and decides whether to overwrite it.
 * The group's unpingable count lives in the group row's tag and drives its presence cell and
 * caption. EndScanningGroups recognises running and queued groups only by the texts
 * ShowGroupScanning and ShowGroupQueued write, so those texts must stay in step.
 */
#include "browser/DeviceRows.h"

#include "browser/DeviceRecordRow.h"
#include "browser/GridStyle.h"
#include "browser/GroupCaptions.h"
#include "browser/NetBrowserColumns.h"

#include <cstdint>

namespace DeviceRows {
namespace {

namespace Key = NetBrowserColumns::Key;
using GridStyle::IconSlot;
using GridStyle::SetIconByKey;

// Appended to the device name at most once. MarkAliveWithoutPing searches for "unpingable" without
// regard to case before adding it.
const QString UnpingableMark = QStringLiteral(" (unpingable?)");
// A group row shows the target of its latest probe after this while its run goes on.
const QString GroupScanningPrefix = QStringLiteral("Scanning ");
// A group row waiting for its sweep, or sweeping before its first probe starts.
const QString GroupQueued = QStringLiteral("Queued");

// The progress picture is the icon before the scan status text. If the 16-pixel list lacks the
// key, the cell keeps the picture it already shows.
void SetProgressPicture(Grid& grid, const GridRef& row, const QString& picture)
{
    SetIconByKey(grid, row, Key::ScanStatus, IconSlot::Icon, picture);
}

} // namespace

void ShowProbeStarted(Grid& grid, const GridRef& row, const QString& step)
{
    if (grid.RowIndex(row) <= 0)
        return;
    SetProgressPicture(grid, row, QStringLiteral("PBar00"));
    // An invalid QColor is passed, which drops the colour an earlier finished or aborted status
    // gave the cell.
    grid.SetCellForeColor(row, Key::ScanStatus, QColor());
    grid.SetCellValue(row, Key::ScanStatus, Value(step));
}

void ShowFound(Grid& grid, const GridRef& row)
{
    if (grid.RowIndex(row) <= 0)
        return;
    SetProgressPicture(grid, row, QStringLiteral("PBar00"));
    grid.SetCellForeColor(row, Key::ScanStatus, QColor());
}

void ShowOffline(Grid& grid, const GridRef& row)
{
    if (grid.RowIndex(row) <= 0)
        return;
    grid.SetCellValue(row, Key::Presence, Value(false));
    grid.SetCellValue(row, Key::ScanStatus, Value(QStringLiteral("Offline")));
    SetProgressPicture(grid, row, QStringLiteral("PBar100Fade"));
    // Only the name's colour changes here. Its text, including any unpingable mark, stays as it
    // is.
    grid.SetCellForeColor(row, Key::DeviceName, OfflineNameColour);
}

void ShowProgress(Grid& grid, const GridRef& row, const QString& figure, const QString& step)
{
    if (grid.RowIndex(row) <= 0)
        return;
    // For example, figure "50" asks for the picture "PBar50".
    SetProgressPicture(grid, row, QStringLiteral("PBar") + figure);
    grid.SetCellValue(row, Key::ScanStatus, Value(step));
}

void SetConnectionMark(Grid& grid, const GridRef& row, double connections)
{
    grid.SetCellValue(row, Key::ConnectionMark, Value(connections));
}

void MarkAliveWithoutPing(Grid& grid, const GridRef& row)
{
    if (grid.RowIndex(row) <= 0)
        return;
    // A missing name cell reads as empty text, so a row without a name ends up showing only the
    // mark.
    const QString name = grid.CellText(row, Key::DeviceName).value_or(QString());
    if (!name.contains(u"unpingable", Qt::CaseInsensitive))
        grid.SetCellValue(row, Key::DeviceName, Value(name + UnpingableMark));
    // The presence is written as the text "1", not as a number.
    grid.SetCellValue(row, Key::Presence, Value(QStringLiteral("1")));
}

void ShowScanPercent(Grid& grid, const GridRef& row, int percent)
{
    if (grid.RowIndex(row) <= 0)
        return;
    // The tag is given the same percent as the status text, so the figure can be read back as a
    // number.
    grid.SetRowTag(row, Value(std::int32_t{percent}));
    grid.SetCellValue(row, Key::ScanStatus, Value(QStringLiteral("Scanning - ") + QString::number(percent) + u'%'));
}

void ShowScanFailed(Grid& grid, const GridRef& row)
{
    if (grid.RowIndex(row) <= 0)
        return;
    grid.SetCellValue(row, Key::ScanStatus, Value(QStringLiteral("Scan Failed")));
    grid.SetCellValue(row, Key::Presence, Value(std::int32_t{3}));
}

void ShowWorkerStarted(Grid& grid, const GridRef& row, int worker, const Value& startedAt)
{
    if (grid.RowIndex(row) <= 0)
        return;
    // The empty text is the Checking state that a starting probe leaves. ShowProbeDropped counts
    // it as no word on the device.
    grid.SetCellValue(row, Key::Presence, Value(QString()));
    grid.SetCellValue(row, Key::ThreadID, Value(std::int32_t{worker}));
    grid.SetCellValue(row, Key::StartTime, startedAt);
}

void ClearWorkerMark(Grid& grid, const GridRef& row)
{
    grid.SetCellValue(row, Key::ThreadID, Value(QString()));
}

void SetScanStatus(Grid& grid, const GridRef& row, const QString& status)
{
    grid.SetCellValue(row, Key::ScanStatus, Value(status));
}

void ShowProbeDropped(Grid& grid, const GridRef& row, SweepFind found)
{
    using StatusIcons::NBOnState;
    // The row is resolved once, and the later writes use its index.
    const int index = grid.RowIndex(row);
    if (index <= 0)
        return;
    // The status and its colour are written first and do not depend on the presence. The name goes
    // back to its plain colour, so it no longer shows as provisional.
    grid.SetCellValue(index, Key::ScanStatus, Value(QStringLiteral("Aborted")));
    grid.SetCellForeColor(index, Key::ScanStatus, DeviceRecordRow::AbortedStatusColour);
    grid.SetCellForeColor(index, Key::DeviceName, QColor());
    // The probe never ran, so nothing it would have found is known: the row keeps the presence a
    // finished probe gave it, unless the sweep just heard of the host. Only what a probe under way
    // or an abort left (never written, the empty text of a start, the aborted 3) has no word on
    // the device and would read as a scan in progress for good.
    const Value presence = grid.CellValue(index, Key::Presence).value_or(Value());
    const NBOnState state = StatusIcons::ClassifyNBOn(presence);
    // For example, a presence that was never written, or the empty text from ShowWorkerStarted,
    // sets noWord. A presence a finished probe left as Online does not.
    const bool noWord = presence.IsEmpty() || state == NBOnState::Checking || state == NBOnState::Aborted;
    switch (found) {
    case SweepFind::PingAnswer:
        // A ping answer from the sweep replaces whatever presence the row held.
        DeviceRecordRow::ShowPresence(grid, index, NBOnState::Online);
        break;
    case SweepFind::NeighbourEntry:
        // There but silent to pings: what a whole scan makes of the host, unless a probe already
        // said as much or found a phantom.
        if (!DeviceRecordRow::IsUnpingable(grid, index) && state != NBOnState::Phantom)
            DeviceRecordRow::ShowPresence(grid, index, NBOnState::PresenceFound);
        break;
    case SweepFind::Nothing:
        // Without an answer from the sweep, only a row with no word becomes Offline. For example,
        // an empty presence turns Offline, while an earlier probe's Online stays.
        if (noWord)
            DeviceRecordRow::ShowPresence(grid, index, NBOnState::Offline);
        break;
    }
}

bool ShowGroupScanning(Grid& grid, const QString& prefix, const QString& target)
{
    // The group row is found by its prefix, which serves as the row's key.
    if (grid.RowIndex(prefix) <= 0)
        return false;
    grid.SetCellValue(prefix, Key::ScanStatus, Value(GroupScanningPrefix + target));
    return true;
}

bool ShowGroupQueued(Grid& grid, const QString& prefix)
{
    if (grid.RowIndex(prefix) <= 0)
        return false;
    grid.SetCellValue(prefix, Key::ScanStatus, Value(GroupQueued));
    return true;
}

bool ShowGroupComplete(Grid& grid, const QString& prefix, const Value& now)
{
    if (grid.RowIndex(prefix) <= 0)
        return false;
    grid.SetCellValue(prefix, Key::ScanStatus, Value(QStringLiteral("Scan Complete")));
    grid.SetCellValue(prefix, Key::RefreshTime, now);
    return true;
}

void EndScanningGroups(Grid& grid, const QString& status)
{
    // Rows are 1-based, and level 0 picks out the group rows.
    for (int row = 1; row <= grid.RowCount(); ++row) {
        if (grid.RowLevel(row) != 0)
            continue;
        const QString said = grid.CellText(row, Key::ScanStatus).value_or(QString());
        if (said.startsWith(GroupScanningPrefix) || said == GroupQueued)
            grid.SetCellValue(row, Key::ScanStatus, Value(status));
    }
}

void ExpandEmptyGroup(Grid& grid, const QString& prefix)
{
    // A group that already has device rows keeps its expanded state as it is.
    if (grid.RowIndex(prefix) > 0 && grid.RowChildCount(prefix) == 0)
        grid.SetRowExpanded(prefix, true);
}

void ShowArpCounts(Grid& grid, const QString& prefix, const Value& arpCount, const Value& invalidCount,
                   bool arpCapable)
{
    const int row = grid.RowIndex(prefix);
    if (row <= 0)
        return;
    // On a group row, the result-pending and thread columns hold the two count texts. ToText
    // renders each count as the value gives it.
    grid.SetCellValue(row, Key::ResultPending, Value(QStringLiteral("ARP Cache Count: ") + arpCount.ToText()));
    grid.SetCellValue(row, Key::ThreadID, Value(QStringLiteral("ARP Invalid Count: ") + invalidCount.ToText()));
    // If the network is not ARP-capable, the IP cell is left as it is and not cleared.
    if (arpCapable)
        grid.SetCellValue(row, Key::IP, Value(QStringLiteral("ARP-Capable")));
}

int GroupUnpingable(const Grid& grid, const GridRef& groupRow)
{
    // A missing tag, or one that is not a 32-bit integer, counts as 0.
    return grid.RowTag(groupRow).value_or(Value()).TryInt32().value_or(0);
}

void ShowGroupUnpingable(Grid& grid, const GridRef& groupRow, int unpingable)
{
    // The tag is the previous count. With the tag at 0 and a count of 0, nothing is written, so
    // the presence cell stays blank.
    const bool changed = GroupUnpingable(grid, groupRow) != unpingable;
    if (changed) {
        grid.SetRowTag(groupRow, Value(std::int32_t{unpingable}));
        grid.SetCellValue(groupRow, Key::Presence, Value(double(unpingable)));
    }
    // A nonzero count rewrites the caption even when unchanged. This brings the device number up
    // to date; for example, a tag of 2 and a count of 2 still refresh the caption after a child
    // row is added.
    if (changed || unpingable != 0)
        grid.SetCellValue(groupRow, Key::DeviceName,
                          Value(GroupCaptions::GroupCaption(grid.RowKey(groupRow), grid.RowChildCount(groupRow),
                                                            unpingable)));
}

} // namespace DeviceRows
