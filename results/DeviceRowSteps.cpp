/*
 * Turns a finished device record into the cells, icons and map colour of its browser row, one step
 * per function. Each step reads the record, and some read text the row already holds (the ping
 * time, the open ports). Each step then writes through the DeviceRow bundle. Map cells are painted
 * only through PaintMap, so a device whose /24 the map does not show touches no cell.
 * FinishDeviceRow closes every record, alive or not, and ends by recounting and resorting the
 * device's group.
 */
#include "results/DeviceRowSteps.h"

#include "browser/DeviceRecordRow.h"
#include "core/IP_Addresses.h"
#include "engine/ScanSources.h"
#include "ping/IPMap.h"
#include "browser/NetBrowser.h"
#include "results/DerivedValues.h"

namespace DeviceRowSteps {
namespace {

using StatusIcons::NBOnState;

// Stands in for the type when the record gives none; WorkingValuesOf pairs it with accuracy 0.
const QString UnknownType = QStringLiteral("Unknown");

void PaintMap(const DeviceRow& d, const QColor& colour)
{
    if (d.Map)
        IPMap::PaintIPMapHost(*d.Map, IP_Addresses::LastOctetOf(d.Target), colour);
}

// A device found alive without answering pings: from a presence check, or without a TTL.
void MarkAliveWithoutPing(const DeviceRow& d, NBOnState state)
{
    d.Browser.ShowPresence(d.Row, state);
    PaintMap(d, IPMap::Hidden);
}

} // namespace

WorkingValues WorkingValuesOf(const DeviceRecord& record, bool alive)
{
    WorkingValues w;
    w.DeviceType = record.DeviceType;
    w.Accuracy = record.DevTypeAcc;
    // An empty type drops the record's accuracy too: type "" with DevTypeAcc 60 becomes "Unknown"
    // with 0, so an unknown type never shows a confidence.
    if (w.DeviceType.isEmpty()) {
        w.DeviceType = UnknownType;
        w.Accuracy = 0;
    }
    // A device that did not answer is never a phantom, whatever IsAPhantom says.
    w.Phantom = alive && record.IsAPhantom;
    return w;
}

void ApplyOfflineState(const DeviceRow& d)
{
    PaintMap(d, IPMap::Offline);
    d.Browser.ShowUnanswered(d.Row);
}

void WriteOSLine(const DeviceRow& d, const DeviceRecord& r)
{
    // A row with no system line yet takes even the generic guess.
    if (d.Browser.HasOSLine(d.Row) && DerivedValues::IsGenericWindows(r.LongOS))
        return;
    d.Browser.ShowOSLine(d.Row, r.LongOS, r.OSAlias);
}

void WriteOSSummary(const DeviceRow& d, const DeviceRecord& r)
{
    d.Browser.ShowOSSummary(d.Row, r.OSAlias, r.OSBits,
                                   DerivedValues::OSCombinedText(r.LongOS, r.OSEdition, r.ServicePack, r.OSBits));
}

void ApplyPresenceState(const DeviceRow& d, const DeviceRecord& r, bool phantom)
{
    // The checks run in order: phantom beats a presence find, which beats a ping TTL. The phantom
    // branch paints no map cell here; FinishDeviceRow paints it Phantom later.
    if (phantom) {
        d.Browser.ShowPresence(d.Row, NBOnState::Phantom);
        return;
    }
    if (r.FoundMaybe) {
        MarkAliveWithoutPing(d, NBOnState::PresenceFound);
        return;
    }
    // A TTL of 0 or below counts as no ping reply and falls through to PresenceFoundNoTTL with a
    // Hidden map cell.
    if (r.PingTTL > 0) {
        PaintMap(d, IPMap::Online);
        d.Browser.ShowPresence(d.Row, NBOnState::Online);
        if (const std::optional<std::int32_t> hops = DerivedValues::EstimatedHops(r.PingTTL))
            d.Browser.ShowFact(d.Row, DeviceRecordRow::Fact::EstimatedHops, Value(*hops));
        return;
    }
    MarkAliveWithoutPing(d, NBOnState::PresenceFoundNoTTL);
}

void WriteDiscoveryMethod(const DeviceRow& d, const DeviceRecord& r)
{
    // The ping time comes from the row, not the record, so it must already be shown there before
    // this step runs.
    const QString pingMs = d.Browser.PingTimeText(d.Row);
    d.Browser.ShowDiscoveryMethod(d.Row, DerivedValues::DiscoveryMethodText(r.FirstFoundBy, pingMs),
                                         DerivedValues::DiscoveryMethodIconKey(r.FirstFoundBy));
}

void WriteAgeHint(const DeviceRow& d, const DeviceRecord& r)
{
    const DerivedValues::AgeHint hint = DerivedValues::AgeHintOf(r.MACDate, r.EstDateMadeAcc);
    d.Browser.ShowAgeHint(d.Row, hint.IconKey, hint.Accuracy, hint.MacDate);
}

void WriteBrand(const DeviceRow& d, const DeviceRecord& r)
{
    d.Browser.ShowBrand(d.Row, r.Brand);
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
    d.Browser.ShowDeviceType(d.Row, facts);
}

void WriteFirewallMarks(const DeviceRow& d, const DeviceRecord& r)
{
    if (r.IsFirewalled)
        d.Browser.ShowFirewalled(d.Row);
}

void WriteDomainOrWorkgroup(const DeviceRow& d, const DeviceRecord& r)
{
    if (!r.NBGroup.isEmpty())
        d.Browser.ShowDomainOrWorkgroup(d.Row, r.NBGroup, r.NBIsDomain);
}

void WriteWebMarks(const DeviceRow& d)
{
    // The ports text is read back from the row, so this must follow the write of the OpenPorts
    // fact, or it sees the row's earlier ports. Without an HTTP mention the icon key is empty.
    const DerivedValues::WebMarks marks = DerivedValues::WebMarksOf(d.Browser.OpenPortsText(d.Row));
    d.Browser.ShowWebMarks(d.Row, marks.MentionsHttp,
                                  marks.MentionsHttp ? DerivedValues::WebIconKey(marks) : QString());
}

void FinishDeviceRow(const DeviceRow& d, const DeviceRecord& r, bool phantom, OleDate now)
{
    NetBrowser& b = d.Browser;
    b.ShowRecordDone(d.Row, r.DoneStat, now);
    if (r.Aborted)
        b.ShowAborted(d.Row);
    b.ClearConnectionMark(d.Row);

    if (phantom) {
        b.ShowPhantom(d.Row);
        PaintMap(d, IPMap::Phantom);
    } else if (!r.Aborted) {
        const bool unpingable = b.IsUnpingable(d.Row);
        const QString status = b.ScanStatusText(d.Row);
        const QString marked = DerivedValues::WithUnpingableMark(status, unpingable);
        if (marked != status)
            b.SetScanStatus(d.Row, marked);
    }

    const int group = b.GroupRowOf(d.Row);
    // A group row of 0 or below means no group row, so nothing is recounted or resorted.
    if (group > 0) {
        RecountGroup(b, group, d.Counts, d.Group);
        b.ResortGroup(group);
    }
}

void RecountGroup(NetBrowser& browser, int groupRow, ScanSources& counts, const QString& group)
{
    // Devices that do not answer pings are what the tree calls hidden.
    counts.SetHidden(group, browser.RecountUnpingable(groupRow));
}

} // namespace DeviceRowSteps
