/*
 * Fills one device row of the network browser from a finished record in a fixed sequence.
 * WSendDone checks the row, decides whether the IP map follows it, and sends a device that did not
 * answer straight to the offline and finishing steps. An alive device gets identity, system,
 * presence, discovery, type, name, host, web, share and address facts, then the finishing step.
 * Plain facts go through tables of record-field and browser-fact pairs that CopyAll writes without
 * condition. The DeviceRowSteps functions handle values that need deriving or a condition. The
 * order matters where a later step reads a cell an earlier one wrote.
 */
#include "results/RecordIntake.h"

#include "browser/DeviceRecordRow.h"
#include "core/ActivityLogger.h"
#include "core/IP_Addresses.h"
#include "browser/NetBrowser.h"
#include "results/DerivedValues.h"
#include "results/DeviceRowSteps.h"
#include "results/ResultsHost.h"

namespace {

using DeviceRecordRow::Fact;
using DeviceRowSteps::DeviceRow;

// A fact of the record the row shows as it is; a number, a flag or a date keeps its type, which
// sorting and the export rely on.
template <class T>
struct Copy {
    // Pointer to the record member to copy; its type T becomes the type of the Value written.
    T DeviceRecord::*Field;
    // The browser fact that receives the member's value.
    Fact Shows;
};

constexpr Copy<QString> SystemCopies[] = {
    {&DeviceRecord::OSGeneral, Fact::OSGeneral},
    {&DeviceRecord::OSString, Fact::OSString},
    {&DeviceRecord::OSEdition, Fact::OSEdition},
};
// A one-entry table because CopyAll takes an array of a single field type, so every field type
// needs its own table.
constexpr Copy<std::int32_t> ServicePackCopy[] = {{&DeviceRecord::ServicePack, Fact::ServicePack}};
constexpr Copy<QString> BuildCopy[] = {{&DeviceRecord::OSBuild, Fact::OSBuild}};
constexpr Copy<QString> AccessCopies[] = {
    {&DeviceRecord::Comment, Fact::Comment},
    {&DeviceRecord::OSType, Fact::OSType},
    {&DeviceRecord::Conn, Fact::UserAccess},
    {&DeviceRecord::AdminShare, Fact::AdminShare},
};
constexpr Copy<QString> DiscoveryCopies[] = {
    {&DeviceRecord::ScanEase, Fact::ScanEase},
    {&DeviceRecord::FoundBy, Fact::DiscoveryMethods},
    {&DeviceRecord::MAC, Fact::MAC},
    {&DeviceRecord::MACVendor, Fact::MACVendor},
};
constexpr Copy<QString> NameCopies[] = {
    {&DeviceRecord::RevDNS, Fact::ReverseDNS},
    {&DeviceRecord::NewRevDNSStat, Fact::ReverseDNSStatus},
    {&DeviceRecord::Comment, Fact::Comment},
};
constexpr Copy<QString> HardwareCopies[] = {
    {&DeviceRecord::FQDN, Fact::FQDN},
    {&DeviceRecord::SQLInfo, Fact::SQLServerInfo},
    {&DeviceRecord::Mfg, Fact::Manufacturer},
    {&DeviceRecord::Chassis, Fact::Chassis},
    {&DeviceRecord::UserName, Fact::UserName},
    {&DeviceRecord::Model, Fact::Model},
    {&DeviceRecord::UUID, Fact::UUID},
    {&DeviceRecord::Serial, Fact::Serial},
    {&DeviceRecord::FirstRouterIP, Fact::FirstRouter},
};
constexpr Copy<bool> TraceFlags[] = {
    {&DeviceRecord::BehindRouter, Fact::BehindRouter},
    {&DeviceRecord::TraceRtOk, Fact::TraceOk},
};
constexpr Copy<std::int32_t> TraceNumbers[] = {
    {&DeviceRecord::TraceRtMS, Fact::TraceMs},
    {&DeviceRecord::TraceRtRetries, Fact::TraceRetries},
};
// After the device's clock, which is written only when known.
constexpr Copy<std::int32_t> ClockDiffCopy[] = {{&DeviceRecord::ClockDiff, Fact::ClockDiff}};
constexpr Copy<OleDate> BootDateCopy[] = {{&DeviceRecord::BootDate, Fact::BootDate}};
constexpr Copy<QString> TimeAndNameCopies[] = {
    {&DeviceRecord::Uptime, Fact::Uptime},
    {&DeviceRecord::Timezone, Fact::Timezone},
    {&DeviceRecord::AssetName, Fact::AssetName},
    {&DeviceRecord::AssetNameSrc, Fact::AssetNameSource},
    {&DeviceRecord::BootUUID, Fact::BootUUID},
};
constexpr Copy<QString> ServiceCopies[] = {
    {&DeviceRecord::NetBIOSStat, Fact::NetBIOSStatus},
    {&DeviceRecord::HTTPServ, Fact::WebServer},
    {&DeviceRecord::OpenPorts, Fact::OpenPorts},
};
constexpr Copy<std::int32_t> RenewalCopy[] = {{&DeviceRecord::TCPRenews, Fact::TCPRenewals}};
constexpr Copy<QString> ShareCopies[] = {
    {&DeviceRecord::AccessBy, Fact::AccessBy},
};
constexpr Copy<double> ShareTimeCopy[] = {{&DeviceRecord::ShrConnTime, Fact::ShareTime}};
constexpr Copy<QString> NoteCopies[] = {
    {&DeviceRecord::MiscNote, Fact::MiscNote},
    {&DeviceRecord::SpeedTest, Fact::SpeedTest},
};

// N comes from the array itself, so each table is walked whole. Every entry is written even when
// empty or zero, replacing what the row held.
template <class T, std::size_t N>
void CopyAll(const DeviceRow& d, const DeviceRecord& r, const Copy<T> (&copies)[N])
{
    for (const Copy<T>& c : copies)
        d.Browser.ShowFact(d.Row, c.Shows, Value(r.*c.Field));
}

// A text the row shows only when the record has one.
void ShowWhenGiven(const DeviceRow& d, Fact fact, const QString& text)
{
    // An empty text leaves the fact's cell as it was rather than clearing it.
    if (!text.isEmpty())
        d.Browser.ShowFact(d.Row, fact, Value(text));
}

// Steps 3 and 6-7: the asset key, the system facts, access and management facts.
void WriteSystemFacts(const DeviceRow& d, const DeviceRecord& r)
{
    CopyAll(d, r, SystemCopies);
    CopyAll(d, r, ServicePackCopy);
    CopyAll(d, r, BuildCopy);
    DeviceRowSteps::WriteOSSummary(d, r);

    CopyAll(d, r, AccessCopies);
    ShowWhenGiven(d, Fact::WMIError, r.WMIError);
    ShowWhenGiven(d, Fact::SNMPObjectId, r.SNMPObjectId);
}

// Steps 17-18: hardware, trace, clock and name facts.
void WriteHostFacts(const DeviceRow& d, const DeviceRecord& r)
{
    CopyAll(d, r, HardwareCopies);
    CopyAll(d, r, TraceFlags);
    CopyAll(d, r, TraceNumbers);
    // A zero clock skips the write, so the row keeps any clock it showed before.
    if (!r.DeviceClock.IsZero())
        d.Browser.ShowFact(d.Row, Fact::DeviceClock, Value(r.DeviceClock));
    CopyAll(d, r, ClockDiffCopy);
    CopyAll(d, r, BootDateCopy);
    CopyAll(d, r, TimeAndNameCopies);
    ShowWhenGiven(d, Fact::NetBIOSName, r.NetBIOSName);
    CopyAll(d, r, ServiceCopies);
}

// Step 20: share facts and notes.
void WriteShareFacts(const DeviceRow& d, const DeviceRecord& r)
{
    CopyAll(d, r, RenewalCopy);
    CopyAll(d, r, ShareCopies);
    CopyAll(d, r, ShareTimeCopy);
    // A total of 0 or below is written as an empty text, so the cell shows nothing rather than 0.
    d.Browser.ShowFact(d.Row, Fact::ShareGBTotal,
                              r.ShrGBTotal > 0 ? Value(r.ShrGBTotal) : Value(QString()));
    CopyAll(d, r, NoteCopies);
}

} // namespace

void RecordIntake::WSendDone(int row, const QString& target, const DeviceRecord& r, const Value& alive,
                             const QString& groupPrefix)
{
    NetBrowser& b = Link.Browser;
    // A row outside 1..RowCount is ignored before any write.
    if (row < 1 || row > b.RowCount())
        return;

    // 1. The map cell follows only while the map shows the device's /24.
    const QString prefix = IP_Addresses::IPPrefixOf(target);
    // The empty check keeps a target without a prefix from matching when the map's prefix is empty
    // as well.
    const bool onMap = !prefix.isEmpty() && prefix == Link.Host.IPMapPrefix();
    const DeviceRow d{b, Link.SourceCounts, row, target, groupPrefix, onMap ? &Link.MiniIPGrid : nullptr};

    // 2. Nothing answered: only the offline state and the finishing steps.
    const bool isAlive = alive == Value(true);
    // Computed before the branch so both paths share it; on the offline path Phantom is false, and
    // FinishDeviceRow gets false there anyway.
    const DeviceRowSteps::WorkingValues w = DeviceRowSteps::WorkingValuesOf(r, isAlive);
    if (!isAlive) {
        DeviceRowSteps::ApplyOfflineState(d);
        DeviceRowSteps::FinishDeviceRow(d, r, false, Link.Host.LocalNow());
        return;
    }

    // 3-7. Identity and system.
    ShowWhenGiven(d, Fact::AssetKey, r.UniqueKey);
    DeviceRowSteps::WriteOSLine(d, r);
    WriteSystemFacts(d, r);

    // 8-12. Presence, discovery, MAC and brand.
    DeviceRowSteps::ApplyPresenceState(d, r, w.Phantom);
    DeviceRowSteps::WriteDiscoveryMethod(d, r);
    CopyAll(d, r, DiscoveryCopies);
    DeviceRowSteps::WriteAgeHint(d, r);
    DeviceRowSteps::WriteBrand(d, r);

    // 13-16. Type, firewall, names, domain.
    DeviceRowSteps::WriteDeviceType(d, r, w);
    DeviceRowSteps::WriteFirewallMarks(d, r);
    CopyAll(d, r, NameCopies);
    DeviceRowSteps::WriteDomainOrWorkgroup(d, r);

    // 17-20. Host facts, web marks from the ports just written, shares.
    WriteHostFacts(d, r);
    // Reads the ports text that ServiceCopies inside WriteHostFacts has just written, so it must
    // stay after that call.
    DeviceRowSteps::WriteWebMarks(d);
    WriteShareFacts(d, r);

    // 21-22. The device's other addresses, and the networks they reveal.
    b.ShowFact(row, Fact::IPList, Value(DerivedValues::IPListText(r.IPs)));
    const QStringList addresses = DerivedValues::NonEmpty(r.IPs);
    if (!addresses.isEmpty())
        Link.Host.AddAutoDetectedGroups(addresses, QStringLiteral("Auto-detected from ") + target);

    // 23-24.
    b.MarkWorkerFinished(row);
    // Gets the phantom flag from the working values, so only an alive record flagged IsAPhantom
    // finishes as a phantom.
    DeviceRowSteps::FinishDeviceRow(d, r, w.Phantom, Link.Host.LocalNow());
}
