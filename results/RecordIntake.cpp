#include "results/RecordIntake.h"

#include "core/ActivityLogger.h"
#include "core/IP_Addresses.h"
#include "platform/grid/Grid.h"
#include "results/DerivedValues.h"
#include "results/DeviceRowSteps.h"
#include "results/ResultColumns.h"
#include "results/ResultsHost.h"

#include <span>

namespace {

namespace Col = ResultColumns;
using DeviceRowSteps::DeviceRow;

// A text of the record the row shows as it is.
struct Copy {
    QString DeviceRecord::*Field;
    const char* Column;
};
// A fact of the record the row shows with its type (a number, a flag, a date), which sorting and
// the export rely on.
template <class T>
struct TypedCopy {
    T DeviceRecord::*Field;
    const char* Column;
};

constexpr Copy SystemCopies[] = {
    {&DeviceRecord::OSGeneral, "OSGeneralNB"},
    {&DeviceRecord::OSString, "NBOSString"},
};
constexpr Copy AccessCopies[] = {
    {&DeviceRecord::Comment, "NBComment"},
    {&DeviceRecord::OSType, "NBOSType"},
    {&DeviceRecord::Conn, "NBUserAcc"},
    {&DeviceRecord::AdminShare, "NBAdmin$"},
};
constexpr Copy DiscoveryCopies[] = {
    {&DeviceRecord::ScanEase, "NBScanEase"},
    {&DeviceRecord::FoundBy, "NBDiscMeth"},
    {&DeviceRecord::MAC, "NBMac"},
    {&DeviceRecord::MACVendor, "NBMacVend"},
};
constexpr Copy NameCopies[] = {
    {&DeviceRecord::RevDNS, "NBRevDNS"},
    {&DeviceRecord::NewRevDNSStat, "NBNewRevDNSStat"},
    {&DeviceRecord::Comment, "NBComment"},
};
constexpr Copy HardwareCopies[] = {
    {&DeviceRecord::FQDN, "NBFQDN"},
    {&DeviceRecord::SQLInfo, "NBSQLServInfo"},
    {&DeviceRecord::Mfg, "NBSysMfg"},
    {&DeviceRecord::Chassis, "NBChassis"},
    {&DeviceRecord::UserName, "NBUser"},
    {&DeviceRecord::Model, "NBModel"},
    {&DeviceRecord::UUID, "NBUUID"},
    {&DeviceRecord::Serial, "NBSerial"},
    {&DeviceRecord::FirstRouterIP, "NBFirstRouter"},
};
constexpr TypedCopy<bool> TraceFlags[] = {
    {&DeviceRecord::BehindRouter, "NBTraceBehindRtr"},
    {&DeviceRecord::TraceRtOk, "NBTraceRtOk"},
};
constexpr TypedCopy<std::int32_t> TraceNumbers[] = {
    {&DeviceRecord::TraceRtMS, "NBTraceRtMS"},
    {&DeviceRecord::TraceRtRetries, "NBTraceRetries"},
};
// After the device's clock, which is written only when known.
constexpr TypedCopy<std::int32_t> ClockDiffCopy[] = {{&DeviceRecord::ClockDiff, "NBClockDiff"}};
constexpr TypedCopy<OleDate> BootDateCopy[] = {{&DeviceRecord::BootDate, "NBBootDate"}};
constexpr Copy TimeAndNameCopies[] = {
    {&DeviceRecord::Uptime, "NBUptime"},
    {&DeviceRecord::Timezone, "NBTimezone"},
    {&DeviceRecord::AssetName, "MachineNameNB"},
    {&DeviceRecord::AssetNameSrc, "NBAssetNameSrc"},
    {&DeviceRecord::BootUUID, "NBBootUUID"},
};
constexpr Copy ServiceCopies[] = {
    {&DeviceRecord::NetBIOSStat, "NBNetBIOSStat"},
    {&DeviceRecord::HTTPServ, "NBWebDetect"},
    {&DeviceRecord::OpenPorts, "NBPorts"},
};
constexpr TypedCopy<std::int32_t> RenewalCopy[] = {{&DeviceRecord::TCPRenews, "NBTCPRenewals"}};
constexpr Copy ShareCopies[] = {
    {&DeviceRecord::AccessBy, "NBAccessBy"},
};
constexpr Copy NoteCopies[] = {
    {&DeviceRecord::MiscNote, "NBMiscNote"},
    {&DeviceRecord::SpeedTest, "NBSpeedTest"},
};

template <class C>
void CopyAll(Grid& grid, int row, const DeviceRecord& r, std::span<const C> copies)
{
    for (const C& c : copies)
        grid.SetCellValue(row, QString::fromLatin1(c.Column), Value(r.*c.Field));
}
template <class C, std::size_t N>
void CopyAll(Grid& grid, int row, const DeviceRecord& r, const C (&copies)[N])
{
    CopyAll(grid, row, r, std::span<const C>(copies));
}

// Steps 3 and 6-7: the asset key, the system facts, access and management facts.
void WriteSystemFacts(const DeviceRow& d, const DeviceRecord& r)
{
    Grid& b = d.Browser;
    CopyAll(b, d.Row, r, SystemCopies);
    b.SetCellValue(d.Row, Col::OSEdition, Value(r.OSEdition));
    b.SetCellValue(d.Row, Col::ServicePack, Value(r.ServicePack));
    b.SetCellValue(d.Row, QStringLiteral("NBOSBuild"), Value(r.OSBuild));
    DeviceRowSteps::WriteOSSummary(d, r);

    CopyAll(b, d.Row, r, AccessCopies);
    if (!r.WMIError.isEmpty())
        b.SetCellValue(d.Row, Col::WMIError, Value(r.WMIError));
    if (!r.SNMPObjectId.isEmpty())
        b.SetCellValue(d.Row, Col::SNMPOid, Value(r.SNMPObjectId));
}

// Steps 17-18: hardware, trace, clock and name facts.
void WriteHostFacts(const DeviceRow& d, const DeviceRecord& r)
{
    Grid& b = d.Browser;
    CopyAll(b, d.Row, r, HardwareCopies);
    CopyAll(b, d.Row, r, TraceFlags);
    CopyAll(b, d.Row, r, TraceNumbers);
    if (!r.DeviceClock.IsZero())
        b.SetCellValue(d.Row, Col::Clock, Value(r.DeviceClock));
    CopyAll(b, d.Row, r, ClockDiffCopy);
    CopyAll(b, d.Row, r, BootDateCopy);
    CopyAll(b, d.Row, r, TimeAndNameCopies);
    if (!r.NetBIOSName.isEmpty())
        b.SetCellValue(d.Row, Col::NetBIOSName, Value(r.NetBIOSName));
    CopyAll(b, d.Row, r, ServiceCopies);
}

// Step 20: share facts and notes.
void WriteShareFacts(const DeviceRow& d, const DeviceRecord& r)
{
    Grid& b = d.Browser;
    CopyAll(b, d.Row, r, RenewalCopy);
    CopyAll(b, d.Row, r, ShareCopies);
    b.SetCellValue(d.Row, Col::ShareTime, Value(r.ShrConnTime));
    b.SetCellValue(d.Row, Col::ShareGBTotal, r.ShrGBTotal > 0 ? Value(r.ShrGBTotal) : Value(QString()));
    CopyAll(b, d.Row, r, NoteCopies);
}

// Step 23: a finished probe's thread cell starts with "-".
void MarkThreadFinished(const DeviceRow& d)
{
    const QString thread = d.Browser.CellText(d.Row, Col::ThreadID).value_or(QString());
    d.Browser.SetCellValue(d.Row, Col::ThreadID, Value(u'-' + thread));
}

} // namespace

void RecordIntake::WSendDone(int row, const QString& target, const DeviceRecord& r, const Value& alive,
                             const QString& groupPrefix)
{
    Grid& b = Link.NetBrowserGrid;
    if (row < 1 || row > b.RowCount())
        return;

    // 1. The map cell follows only while the map shows the device's /24.
    const QString prefix = IP_Addresses::IPPrefixOf(target);
    const bool onMap = !prefix.isEmpty() && prefix == Link.Host.IPMapPrefix();
    const DeviceRow d{b, Link.SourcesGrid, row, target, groupPrefix, onMap ? &Link.MiniIPGrid : nullptr};

    // 2. Nothing answered: only the offline state and the finishing steps.
    const bool isAlive = alive == Value(true);
    const DeviceRowSteps::WorkingValues w = DeviceRowSteps::WorkingValuesOf(r, isAlive);
    if (!isAlive) {
        DeviceRowSteps::ApplyOfflineState(d);
        DeviceRowSteps::FinishDeviceRow(d, r, false, Link.Host.LocalNow());
        return;
    }

    // 3-7. Identity and system.
    if (!r.UniqueKey.isEmpty())
        b.SetCellValue(row, Col::AssetKey, Value(r.UniqueKey));
    DeviceRowSteps::WriteOSLine(d, r);
    WriteSystemFacts(d, r);

    // 8-12. Presence, discovery, MAC and brand.
    DeviceRowSteps::ApplyPresenceState(d, r, w.Phantom);
    DeviceRowSteps::WriteDiscoveryMethod(d, r);
    CopyAll(b, row, r, DiscoveryCopies);
    DeviceRowSteps::WriteAgeHint(d, r);
    DeviceRowSteps::WriteBrand(d, r);

    // 13-16. Type, firewall, names, domain.
    DeviceRowSteps::WriteDeviceType(d, r, w);
    DeviceRowSteps::WriteFirewallMarks(d, r);
    CopyAll(b, row, r, NameCopies);
    DeviceRowSteps::WriteDomainOrWorkgroup(d, r);

    // 17-20. Host facts, web marks from the ports just written, shares.
    WriteHostFacts(d, r);
    DeviceRowSteps::WriteWebMarks(d);
    WriteShareFacts(d, r);

    // 21-22. The device's other addresses, and the networks they reveal.
    b.SetCellValue(row, Col::IPList, Value(DerivedValues::IPListText(r.IPs)));
    const QStringList addresses = DerivedValues::NonEmpty(r.IPs);
    if (!addresses.isEmpty())
        Link.Host.AddAutoDetectedGroups(addresses, QStringLiteral("Auto-detected from ") + target);

    // 23-24.
    MarkThreadFinished(d);
    DeviceRowSteps::FinishDeviceRow(d, r, w.Phantom, Link.Host.LocalNow());
}
