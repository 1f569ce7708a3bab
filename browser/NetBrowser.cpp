/*
 * Implements NetBrowser by handing almost every call to NetBrowserRows, DeviceRows,
 * DeviceRecordRow or NetBrowserSort along with the private grid `Rows`. Only the abort and
 * left-behind methods have logic of their own. They keep two side tables keyed by row key:
 * AbortMarks holds each abort mark with the status it hid, and LeftBehindWords holds what a
 * left-behind probe's row said, its presence, and the failure text written over them. Each table
 * is read back only while the row still shows the text that was written, so a later status from
 * the probe is never overwritten.
 */
#include "browser/NetBrowser.h"

#include "browser/DeviceRows.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "browser/NetBrowserSort.h"

namespace Col = NetBrowserColumns::Key;

// ---- Rows ----

int NetBrowser::RowOf(const QString& key) const
{
    return Rows.RowIndex(key);
}

QString NetBrowser::KeyOf(int row) const
{
    return Rows.RowKey(row);
}

int NetBrowser::GroupRowOf(int row) const
{
    return Rows.RowParent(row);
}

int NetBrowser::RowCount() const
{
    return Rows.RowCount();
}

int NetBrowser::DeviceCount() const
{
    int devices = 0;
    // Rows are numbered from 1 to RowCount inclusive. A row counts as a device when its key passes
    // IsDeviceRowKey, so group rows drop out by their key, not by their place in the tree.
    for (int row = 1; row <= Rows.RowCount(); ++row)
        if (NetBrowserRows::IsDeviceRowKey(Rows.RowKey(row)))
            ++devices;
    return devices;
}

int NetBrowser::AddDevice(const QString& key, const QString& parentKey, const QString& target, bool queuedForProbe,
                          const std::optional<DiscoveryRecord>& record)
{
    return NetBrowserRows::AddIP(Rows, key, parentKey, target, queuedForProbe, record);
}

void NetBrowser::ShowQueuedForProbe(const QString& key)
{
    NetBrowserRows::ShowQueuedForProbe(Rows, key);
}

bool NetBrowser::AddScanSourceGroup(const QString& prefix, const QString& status)
{
    return NetBrowserRows::AddScanSourceGroupRow(Rows, prefix, status);
}

void NetBrowser::RemoveGroupDevices(const QString& prefix)
{
    // A batch is opened only when none is open. Inside a caller's batch the removals join it, and
    // the caller's EndUpdate does the repaint.
    const bool batch = Rows.BeginUpdateCount() == 0;
    if (batch)
        Rows.BeginUpdate();
    // A missing group (index 0) removes nothing. Children are removed from the last to the first,
    // so each removal leaves the numbers of the children still to go unchanged; with 3 children
    // the loop removes child 3, then 2, then 1.
    if (const int parent = Rows.RowIndex(prefix); parent > 0)
        for (int n = Rows.RowChildCount(parent); n >= 1; --n)
            Rows.RemoveRow(Rows.RowChild(parent, n));
    if (batch)
        Rows.EndUpdate();
}

void NetBrowser::ShowCountryFlag(int row, const QString& flagKey)
{
    // The list is set before the icon, because the flag key is looked up in the cell's own
    // extra-icon list.
    Rows.SetCellExtraIconList(row, Col::Brand, GridStyle::FlagList16x11);
    Rows.SetCellExtraIcon(row, Col::Brand, flagKey);
}

Value NetBrowser::PresenceOf(int row) const
{
    // A row without a presence value gives an empty Value rather than failing.
    return Rows.CellValue(row, Col::Presence).value_or(Value());
}

// ---- Redraw batches ----

void NetBrowser::BeginUpdate()
{
    Rows.BeginUpdate();
}

void NetBrowser::EndUpdate()
{
    Rows.EndUpdate();
}

bool NetBrowser::InUpdate() const
{
    // True while any batch is open, however deeply the batches nest.
    return Rows.BeginUpdateCount() > 0;
}

// ---- Selection ----

void NetBrowser::Select(const QString& key)
{
    Rows.SetCurRow(key);
    Rows.EnsureVisibleRow(key);
}

void NetBrowser::ClearSelection()
{
    Rows.ClearSelection();
}

void NetBrowser::SelectDevice(int row)
{
    // Clearing first makes the name cell the only selected cell, instead of adding it to an
    // earlier selection.
    Rows.ClearSelection();
    Rows.SetCellSelected(row, Col::DeviceName, true);
    Rows.SetCurRow(row);
    Rows.EnsureVisibleRow(row);
}

QString NetBrowser::AddressOf(int row) const
{
    // Empty text when the row has no IP cell value.
    return Rows.CellValue(row, Col::IP).value_or(Value()).ToText();
}

// ---- Sorting ----

bool NetBrowser::SortGroup(const QString& prefix, bool lockRedraw)
{
    // When the grid cannot sort the group's children, the pipes are left as they are and the call
    // reports false.
    if (!Rows.SortRowChildNodes(prefix))
        return false;
    NetBrowserSort::IPPipes(Rows, prefix, lockRedraw);
    return true;
}

void NetBrowser::RedrawAddressPipes(const QString& prefix, bool lockRedraw)
{
    NetBrowserSort::IPPipes(Rows, prefix, lockRedraw);
}

void NetBrowser::ResortGroup(int groupRow)
{
    NetBrowserSort::ResortGroup(Rows, groupRow);
}

// ---- Export ----

GridSnapshot NetBrowser::Snapshot(bool allCols) const
{
    return GridSnapshots::Displayed(Rows, allCols);
}

QList<NetBrowser::InventoryFacts> NetBrowser::InventoryRows() const
{
    // A missing cell reads as empty text, so each row still gives a full entry. The loop does not
    // test the key, so group rows get entries too.
    const auto text = [this](int row, const QString& col) { return Rows.CellValue(row, col).value_or(Value()).ToText(); };
    QList<InventoryFacts> facts;
    facts.reserve(Rows.RowCount());
    for (int row = 1; row <= Rows.RowCount(); ++row)
        facts.append({text(row, Col::Mac), text(row, Col::IP), text(row, Col::DeviceName), text(row, Col::DeviceTypeHint),
                      text(row, Col::OSCombined), text(row, Col::Brand)});
    return facts;
}

// ---- What a running scan shows ----

void NetBrowser::ShowProbeStarted(const GridRef& row, const QString& step)
{
    DeviceRows::ShowProbeStarted(Rows, row, step);
}

void NetBrowser::ShowFound(const GridRef& row)
{
    DeviceRows::ShowFound(Rows, row);
}

void NetBrowser::ShowOffline(const GridRef& row)
{
    DeviceRows::ShowOffline(Rows, row);
}

void NetBrowser::ShowProgress(const GridRef& row, const QString& figure, const QString& step)
{
    DeviceRows::ShowProgress(Rows, row, figure, step);
}

void NetBrowser::SetConnectionMark(const GridRef& row, double connections)
{
    DeviceRows::SetConnectionMark(Rows, row, connections);
}

void NetBrowser::MarkAliveWithoutPing(const GridRef& row)
{
    DeviceRows::MarkAliveWithoutPing(Rows, row);
}

void NetBrowser::ShowScanPercent(const GridRef& row, int percent)
{
    DeviceRows::ShowScanPercent(Rows, row, percent);
}

void NetBrowser::ShowScanFailed(const GridRef& row)
{
    DeviceRows::ShowScanFailed(Rows, row);
}

void NetBrowser::ShowWorkerStarted(const GridRef& row, int worker, const Value& startedAt)
{
    // A new probe of the row speaks for it, not one left behind before.
    if (const int index = Rows.RowIndex(row); index > 0)
        LeftBehindWords.remove(Rows.RowKey(index));
    DeviceRows::ShowWorkerStarted(Rows, row, worker, startedAt);
}

void NetBrowser::ClearWorkerMark(const GridRef& row)
{
    DeviceRows::ClearWorkerMark(Rows, row);
}

void NetBrowser::SetScanStatus(const GridRef& row, const QString& status)
{
    DeviceRows::SetScanStatus(Rows, row, status);
}

void NetBrowser::MarkAborting(const QString& key, const QString& mark)
{
    // A key without a row gets no entry, so EndAbortMark never restores a row that was never
    // marked.
    if (!HasRow(key))
        return;
    const QString shown = ScanStatusText(RowOf(key));
    // A row marked again keeps what the first mark replaced.
    if (const auto it = AbortMarks.constFind(key); it == AbortMarks.cend() || shown != it->Mark)
        AbortMarks.insert(key, {mark, shown});
    DeviceRows::SetScanStatus(Rows, key, mark);
}

void NetBrowser::EndAbortMark(const QString& key)
{
    const auto it = AbortMarks.constFind(key);
    if (it == AbortMarks.cend())
        return;
    // The old status comes back only while the row still shows the mark, so any word the probe
    // wrote after the abort stands. The entry is dropped either way, also when the row is gone.
    if (HasRow(key) && ScanStatusText(RowOf(key)) == it->Mark)
        DeviceRows::SetScanStatus(Rows, key, it->Replaced);
    AbortMarks.erase(it);
}

void NetBrowser::EndAbortMarks()
{
    // EndAbortMark always erases the entry it is given, so each pass shrinks the map by one and
    // the loop ends.
    while (!AbortMarks.isEmpty())
        EndAbortMark(AbortMarks.cbegin().key());
}

void NetBrowser::ShowProbeDropped(const QString& key, DeviceRows::SweepFind found)
{
    DeviceRows::ShowProbeDropped(Rows, key, found);
}

bool NetBrowser::ShowLeftBehind(const QString& key)
{
    const int row = RowOf(key);
    if (row == 0)
        return false;
    QString said = ScanStatusText(row);
    // While the abort mark still shows, the status it hid is what the probe last said.
    if (const auto mark = AbortMarks.constFind(key); mark != AbortMarks.cend() && said == mark->Mark)
        said = mark->Replaced;
    // Presence is read before ShowScanFailed writes the row, so the value kept is the one from
    // before the failure.
    const Value presence = PresenceOf(row);
    DeviceRows::ShowScanFailed(Rows, row);
    // Failed is read back after the write, so EndLeftBehind compares against exactly the text the
    // grid shows.
    LeftBehindWords.insert(key, {said, presence, ScanStatusText(row)});
    return true;
}

void NetBrowser::EndLeftBehind(const QString& key, bool stored)
{
    // take() removes the entry in every case, including when nothing is restored below.
    const LeftBehindWord word = LeftBehindWords.take(key);
    const int row = RowOf(key);
    // Nothing is restored when the record was not stored, when the row is gone, or when a later
    // status has replaced the failure text.
    if (!stored || row == 0 || word.Failed.isEmpty() || ScanStatusText(row) != word.Failed)
        return;
    DeviceRows::SetScanStatus(Rows, row, word.Said);
    Rows.SetCellValue(row, Col::Presence, word.Presence);
}

bool NetBrowser::ShowGroupQueued(const QString& prefix)
{
    return DeviceRows::ShowGroupQueued(Rows, prefix);
}

bool NetBrowser::ShowGroupScanning(const QString& prefix, const QString& target)
{
    return DeviceRows::ShowGroupScanning(Rows, prefix, target);
}

bool NetBrowser::ShowGroupComplete(const QString& prefix, const Value& now)
{
    return DeviceRows::ShowGroupComplete(Rows, prefix, now);
}

void NetBrowser::EndScanningGroups(const QString& status)
{
    DeviceRows::EndScanningGroups(Rows, status);
}

void NetBrowser::ExpandEmptyGroup(const QString& prefix)
{
    DeviceRows::ExpandEmptyGroup(Rows, prefix);
}

void NetBrowser::ShowArpCounts(const QString& prefix, const Value& arpCount, const Value& invalidCount, bool arpCapable)
{
    DeviceRows::ShowArpCounts(Rows, prefix, arpCount, invalidCount, arpCapable);
}

void NetBrowser::ShowGroupUnpingable(const GridRef& groupRow, int unpingable)
{
    DeviceRows::ShowGroupUnpingable(Rows, groupRow, unpingable);
}

int NetBrowser::GroupUnpingable(const GridRef& groupRow) const
{
    return DeviceRows::GroupUnpingable(Rows, groupRow);
}

int NetBrowser::RecountUnpingable(const GridRef& groupRow)
{
    const int row = Rows.RowIndex(groupRow);
    // Without a group row, the count shown is left untouched.
    if (row <= 0)
        return 0;
    // The count comes from the device rows and is then written onto the group row, so the caption
    // agrees with the rows.
    const int unpingable = CountUnpingable(row);
    ShowGroupUnpingable(row, unpingable);
    return unpingable;
}


// ---- What a finished probe shows ----

bool NetBrowser::ShowFact(int row, Fact fact, const Value& value)
{
    return DeviceRecordRow::ShowFact(Rows, row, fact, value);
}

void NetBrowser::ShowCertainty(int row, Fact fact, bool certain)
{
    DeviceRecordRow::ShowCertainty(Rows, row, fact, certain);
}

bool NetBrowser::IsUnpingable(int row) const
{
    return DeviceRecordRow::IsUnpingable(Rows, row);
}

QString NetBrowser::PingTimeText(int row) const
{
    return DeviceRecordRow::PingTimeText(Rows, row);
}

QString NetBrowser::OpenPortsText(int row) const
{
    return DeviceRecordRow::OpenPortsText(Rows, row);
}

QString NetBrowser::ScanStatusText(int row) const
{
    return DeviceRecordRow::ScanStatusText(Rows, row);
}

bool NetBrowser::HasOSLine(int row) const
{
    return DeviceRecordRow::HasOSLine(Rows, row);
}

void NetBrowser::ShowPresence(int row, StatusIcons::NBOnState state)
{
    DeviceRecordRow::ShowPresence(Rows, row, state);
}

void NetBrowser::ShowUnanswered(int row)
{
    DeviceRecordRow::ShowUnanswered(Rows, row);
}

void NetBrowser::ShowOSLine(int row, const QString& longOS, const QString& alias)
{
    DeviceRecordRow::ShowOSLine(Rows, row, longOS, alias);
}

void NetBrowser::ShowOSSummary(int row, const QString& alias, std::int32_t bits, const QString& combined)
{
    DeviceRecordRow::ShowOSSummary(Rows, row, alias, bits, combined);
}

void NetBrowser::ShowDiscoveryMethod(int row, const QString& text, const QString& iconKey)
{
    DeviceRecordRow::ShowDiscoveryMethod(Rows, row, text, iconKey);
}

void NetBrowser::ShowAgeHint(int row, const QString& iconKey, const std::optional<QString>& accuracy, const Value& macDate)
{
    DeviceRecordRow::ShowAgeHint(Rows, row, iconKey, accuracy, macDate);
}

void NetBrowser::ShowBrand(int row, const QString& brand)
{
    DeviceRecordRow::ShowBrand(Rows, row, brand);
}

void NetBrowser::ShowDeviceType(int row, const DeviceRecordRow::DeviceTypeFacts& facts)
{
    DeviceRecordRow::ShowDeviceType(Rows, row, facts);
}

void NetBrowser::ShowFirewalled(int row)
{
    DeviceRecordRow::ShowFirewalled(Rows, row);
}

void NetBrowser::ShowDomainOrWorkgroup(int row, const QString& name, bool isDomain)
{
    DeviceRecordRow::ShowDomainOrWorkgroup(Rows, row, name, isDomain);
}

void NetBrowser::ShowWebMarks(int row, bool mentionsHttp, const QString& iconKey)
{
    DeviceRecordRow::ShowWebMarks(Rows, row, mentionsHttp, iconKey);
}

void NetBrowser::MarkWorkerFinished(int row)
{
    DeviceRecordRow::MarkWorkerFinished(Rows, row);
}

void NetBrowser::ShowRecordDone(int row, const QString& status, OleDate now)
{
    DeviceRecordRow::ShowRecordDone(Rows, row, status, now);
}

void NetBrowser::ShowAborted(int row)
{
    DeviceRecordRow::ShowAborted(Rows, row);
}

void NetBrowser::ShowPhantom(int row)
{
    DeviceRecordRow::ShowPhantom(Rows, row);
}

void NetBrowser::ClearConnectionMark(int row)
{
    DeviceRecordRow::ClearConnectionMark(Rows, row);
}

int NetBrowser::CountUnpingable(int groupRow) const
{
    return DeviceRecordRow::CountUnpingable(Rows, groupRow);
}
