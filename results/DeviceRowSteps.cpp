#include "results/DeviceRowSteps.h"

#include "browser/DeviceRecordRow.h"
#include "browser/DeviceRows.h"
#include "browser/NetBrowserSort.h"
#include "core/IP_Addresses.h"
#include "engine/ScanSourceCounts.h"
#include "ping/IPMap.h"
#include "platform/grid/Grid.h"
#include "results/DerivedValues.h"

namespace DeviceRowSteps {
namespace {

using StatusIcons::NBOnState;

const QString UnknownType = QStringLiteral("Unknown");

void PaintMap(const DeviceRow& d, const QColor& colour)
{
    if (d.Map)
        IPMap::PaintIPMapHost(*d.Map, IP_Addresses::LastOctetOf(d.Target), colour);
}

// A device found alive without answering pings: from a presence check, or without a TTL.
void MarkAliveWithoutPing(const DeviceRow& d, NBOnState state)
{
    DeviceRecordRow::ShowPresence(d.Browser, d.Row, state);
    PaintMap(d, IPMap::Hidden);
}

} // namespace

WorkingValues WorkingValuesOf(const DeviceRecord& record, bool alive)
{
    WorkingValues w;
    w.DeviceType = record.DeviceType;
    w.Accuracy = record.DevTypeAcc;
    if (w.DeviceType.isEmpty()) {
        w.DeviceType = UnknownType;
        w.Accuracy = 0;
    }
    w.Phantom = alive && record.IsAPhantom;
    return w;
}

void ApplyOfflineState(const DeviceRow& d)
{
    PaintMap(d, IPMap::Offline);
    DeviceRecordRow::ShowUnanswered(d.Browser, d.Row);
}

void WriteOSLine(const DeviceRow& d, const DeviceRecord& r)
{
    if (DeviceRecordRow::HasOSLine(d.Browser, d.Row) && DerivedValues::IsGenericWindows(r.LongOS))
        return;
    DeviceRecordRow::ShowOSLine(d.Browser, d.Row, r.LongOS, r.OSAlias);
}

void WriteOSSummary(const DeviceRow& d, const DeviceRecord& r)
{
    DeviceRecordRow::ShowOSSummary(d.Browser, d.Row, r.OSAlias, r.OSBits,
                                   DerivedValues::OSCombinedText(r.LongOS, r.OSEdition, r.ServicePack, r.OSBits));
}

void ApplyPresenceState(const DeviceRow& d, const DeviceRecord& r, bool phantom)
{
    if (phantom) {
        DeviceRecordRow::ShowPresence(d.Browser, d.Row, NBOnState::Phantom);
        return;
    }
    if (r.FoundMaybe) {
        MarkAliveWithoutPing(d, NBOnState::PresenceFound);
        return;
    }
    if (r.PingTTL > 0) {
        PaintMap(d, IPMap::Online);
        DeviceRecordRow::ShowPresence(d.Browser, d.Row, NBOnState::Online);
        if (const std::optional<std::int32_t> hops = DerivedValues::EstimatedHops(r.PingTTL))
            DeviceRecordRow::ShowFact(d.Browser, d.Row, DeviceRecordRow::Fact::EstimatedHops, Value(*hops));
        return;
    }
    MarkAliveWithoutPing(d, NBOnState::PresenceFoundNoTTL);
}

void WriteDiscoveryMethod(const DeviceRow& d, const DeviceRecord& r)
{
    const QString pingMs = DeviceRecordRow::PingTimeText(d.Browser, d.Row);
    DeviceRecordRow::ShowDiscoveryMethod(d.Browser, d.Row, DerivedValues::DiscoveryMethodText(r.FirstFoundBy, pingMs),
                                         DerivedValues::DiscoveryMethodIconKey(r.FirstFoundBy));
}

void WriteAgeHint(const DeviceRow& d, const DeviceRecord& r)
{
    const DerivedValues::AgeHint hint = DerivedValues::AgeHintOf(r.MACDate, r.EstDateMadeAcc);
    DeviceRecordRow::ShowAgeHint(d.Browser, d.Row, hint.IconKey, hint.Accuracy, hint.MacDate);
}

void WriteBrand(const DeviceRow& d, const DeviceRecord& r)
{
    DeviceRecordRow::ShowBrand(d.Browser, d.Row, r.Brand);
}

void WriteDeviceType(const DeviceRow& d, const DeviceRecord& r, const WorkingValues& w)
{
    DeviceRecordRow::DeviceTypeFacts facts;
    facts.Type = DerivedValues::RefinedDeviceType(w.DeviceType, r.VMType, r.LongOS, r.IsWinPC);
    facts.Display = DerivedValues::DeviceTypeDisplay(facts.Type, w.Accuracy, r.VMType);
    facts.SecondaryType = r.SecondaryType;
    facts.GeneralType = r.DeviceGenType;
    facts.Accuracy = w.Accuracy;
    facts.VMType = r.VMType;
    facts.IsWinPC = r.IsWinPC;
    DeviceRecordRow::ShowDeviceType(d.Browser, d.Row, facts);
}

void WriteFirewallMarks(const DeviceRow& d, const DeviceRecord& r)
{
    if (r.IsFirewalled)
        DeviceRecordRow::ShowFirewalled(d.Browser, d.Row);
}

void WriteDomainOrWorkgroup(const DeviceRow& d, const DeviceRecord& r)
{
    if (!r.NBGroup.isEmpty())
        DeviceRecordRow::ShowDomainOrWorkgroup(d.Browser, d.Row, r.NBGroup, r.NBIsDomain);
}

void WriteWebMarks(const DeviceRow& d)
{
    const DerivedValues::WebMarks marks = DerivedValues::WebMarksOf(DeviceRecordRow::OpenPortsText(d.Browser, d.Row));
    DeviceRecordRow::ShowWebMarks(d.Browser, d.Row, marks.MentionsHttp,
                                  marks.MentionsHttp ? DerivedValues::WebIconKey(marks) : QString());
}

void FinishDeviceRow(const DeviceRow& d, const DeviceRecord& r, bool phantom, OleDate now)
{
    Grid& b = d.Browser;
    DeviceRecordRow::ShowRecordDone(b, d.Row, r.DoneStat, now);
    if (r.Aborted)
        DeviceRecordRow::ShowAborted(b, d.Row);
    DeviceRecordRow::ClearConnectionMark(b, d.Row);

    if (phantom) {
        DeviceRecordRow::ShowPhantom(b, d.Row);
        PaintMap(d, IPMap::Phantom);
    } else if (!r.Aborted) {
        const bool unpingable = DeviceRecordRow::IsUnpingable(b, d.Row);
        const QString status = DeviceRecordRow::ScanStatusText(b, d.Row);
        const QString marked = DerivedValues::WithUnpingableMark(status, unpingable);
        if (marked != status)
            DeviceRows::SetScanStatus(b, d.Row, marked);
    }

    const int group = b.RowParent(d.Row);
    if (group > 0) {
        RecountGroup(b, group, d.Counts, d.Group);
        NetBrowserSort::ResortGroup(b, group);
    }
}

void RecountGroup(Grid& browser, int groupRow, ScanSourceCounts& counts, const QString& group)
{
    const int unpingable = DeviceRecordRow::CountUnpingable(browser, groupRow);
    // Devices that do not answer pings are what the tree calls hidden.
    counts.SetHidden(group, unpingable);
    DeviceRows::ShowGroupUnpingable(browser, groupRow, unpingable);
}

} // namespace DeviceRowSteps
