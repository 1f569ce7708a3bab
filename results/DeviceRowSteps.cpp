#include "results/DeviceRowSteps.h"

#include "browser/DeviceRows.h"
#include "browser/DeviceTypeIcons.h"
#include "browser/GridStyle.h"
#include "browser/IPCellIcons.h"
#include "browser/NetBrowserSort.h"
#include "browser/StatusIcons.h"
#include "core/Conversions.h"
#include "core/IP_Addresses.h"
#include "engine/ScanSources.h"
#include "ping/IPMap.h"
#include "platform/grid/Grid.h"
#include "results/DerivedValues.h"
#include "results/ResultColumns.h"

namespace DeviceRowSteps {
namespace {

namespace Col = ResultColumns;
using GridStyle::IconSlot;
using GridStyle::SetIconByKey;

const QString UnknownType = QStringLiteral("Unknown");

void PaintMap(const DeviceRow& d, const QColor& colour)
{
    if (d.Map)
        IPMap::PaintIPMapHost(*d.Map, IP_Addresses::LastOctetOf(d.Target), colour);
}

QString CellText(const Grid& grid, int row, const QString& col)
{
    return grid.CellText(row, col).value_or(QString());
}

double LeadingNumber(const Grid& grid, const GridRef& row, const GridRef& col)
{
    return Conv::Val(grid.CellValue(row, col).value_or(Value()).ToText());
}

// A picture of the 9 x 17 list as the extra icon of the address cell.
void SetAddressMark(const DeviceRow& d, const QString& key)
{
    d.Browser.SetCellExtraIconList(d.Row, Col::IP, GridStyle::IconList9x17);
    d.Browser.SetCellExtraIcon(d.Row, Col::IP, key);
}

bool IsUnpingableState(const Value& nbOn)
{
    const StatusIcons::NBOnState state = StatusIcons::ClassifyNBOn(nbOn);
    return state == StatusIcons::NBOnState::PresenceFound || state == StatusIcons::NBOnState::PresenceFoundNoTTL;
}

// A device found alive without answering pings: "1" from a presence check, "2" without a TTL.
void MarkAliveWithoutPing(const DeviceRow& d, const QString& state)
{
    d.Browser.SetCellValue(d.Row, Col::Presence, Value(state));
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
    d.Browser.SetCellValue(d.Row, Col::Presence, Value(false));
    d.Browser.SetCellAlignH(d.Row, Col::IP, GridAlignH::Center);
    d.Browser.SetCellForeColor(d.Row, Col::IP, OfflineAddressColour);
}

void WriteOSLine(const DeviceRow& d, const DeviceRecord& r)
{
    const bool hasLine = d.Browser.CellValue(d.Row, Col::OSOk).value_or(Value()) == Value(true);
    if (hasLine && DerivedValues::IsGenericWindows(r.LongOS))
        return;
    d.Browser.SetCellValue(d.Row, Col::OSOk, Value(true));
    d.Browser.SetCellValue(d.Row, Col::OS, Value(r.LongOS));
    SetIconByKey(d.Browser, d.Row, Col::OS, IconSlot::Icon, r.OSAlias);
    d.Browser.SetCellValue(d.Row, Col::OSAlias, Value(r.OSAlias));
    SetIconByKey(d.Browser, d.Row, Col::OSAlias, IconSlot::Icon, r.OSAlias);
}

void WriteOSSummary(const DeviceRow& d, const DeviceRecord& r)
{
    SetIconByKey(d.Browser, d.Row, Col::DeviceName, IconSlot::ExtraIcon, r.OSAlias);
    if (r.OSBits > 0)
        d.Browser.SetCellValue(d.Row, Col::OSBits, Value(r.OSBits));
    d.Browser.SetCellValue(d.Row, Col::OSCombined,
                           Value(DerivedValues::OSCombinedText(r.LongOS, r.OSEdition, r.ServicePack, r.OSBits)));
    SetIconByKey(d.Browser, d.Row, Col::OSCombined, IconSlot::Icon, r.OSAlias);
}

void ApplyPresenceState(const DeviceRow& d, const DeviceRecord& r, bool phantom)
{
    if (phantom) {
        d.Browser.SetCellValue(d.Row, Col::Presence, Value(std::int16_t{4}));
        return;
    }
    if (r.FoundMaybe) {
        MarkAliveWithoutPing(d, QStringLiteral("1"));
        return;
    }
    if (r.PingTTL > 0) {
        PaintMap(d, IPMap::Online);
        d.Browser.SetCellValue(d.Row, Col::Presence, Value(true));
        if (const std::optional<std::int32_t> hops = DerivedValues::EstimatedHops(r.PingTTL))
            d.Browser.SetCellValue(d.Row, Col::EstimatedHops, Value(*hops));
        return;
    }
    MarkAliveWithoutPing(d, QStringLiteral("2"));
}

void WriteDiscoveryMethod(const DeviceRow& d, const DeviceRecord& r)
{
    const QString pingMs = CellText(d.Browser, d.Row, Col::PingMS);
    d.Browser.SetCellValue(d.Row, Col::DiscoveryShort, Value(DerivedValues::DiscoveryMethodText(r.FirstFoundBy, pingMs)));
    SetIconByKey(d.Browser, d.Row, Col::DiscoveryShort, IconSlot::ExtraIcon,
                 DerivedValues::DiscoveryMethodIconKey(r.FirstFoundBy));
}

void WriteAgeHint(const DeviceRow& d, const DeviceRecord& r)
{
    const DerivedValues::AgeHint hint = DerivedValues::AgeHintOf(r.MACDate, r.EstDateMadeAcc);
    SetIconByKey(d.Browser, d.Row, Col::MacDate, IconSlot::ExtraIcon, hint.IconKey);
    if (hint.Accuracy)
        d.Browser.SetCellValue(d.Row, Col::MacDateAccuracy, Value(*hint.Accuracy));
    d.Browser.SetCellValue(d.Row, Col::MacDate, hint.MacDate);
}

void WriteBrand(const DeviceRow& d, const DeviceRecord& r)
{
    d.Browser.SetCellValue(d.Row, Col::Brand, Value(r.Brand));
    SetIconByKey(d.Browser, d.Row, Col::Brand, IconSlot::Icon, r.Brand);
    if (d.Browser.CellIcon(d.Row, Col::Brand) < 1)
        SetIconByKey(d.Browser, d.Row, Col::Brand, IconSlot::Icon, QStringLiteral("FadedHorzLine16"));
}

void WriteDeviceType(const DeviceRow& d, const DeviceRecord& r, const WorkingValues& w)
{
    const QString type = DerivedValues::RefinedDeviceType(w.DeviceType, r.VMType, r.LongOS, r.IsWinPC);

    // The icon the type names; 0 (no icon) when the list lacks it.
    const GridImageList* icons = d.Browser.ImageList(GridStyle::IconList16);
    const auto position = [icons](const QString& key) { return icons && icons->Position ? icons->Position(key) : 0; };
    const QString iconKey = DeviceTypeIcons::DevTypeIconKey(type, true, r.SecondaryType,
                                                            [&](const QString& key) { return position(key) > 0; });
    for (const QString* col : {&Col::DeviceName, &Col::DeviceTypeHint}) {
        d.Browser.SetCellIconList(d.Row, *col, GridStyle::IconList16);
        d.Browser.SetCellIcon(d.Row, *col, position(iconKey));
    }

    d.Browser.SetCellValue(d.Row, Col::DeviceType, Value(type));
    d.Browser.SetCellValue(d.Row, Col::DeviceTypeHint,
                           Value(DerivedValues::DeviceTypeDisplay(type, w.Accuracy, r.VMType)));
    d.Browser.SetCellValue(d.Row, QStringLiteral("NBDevGenType"), Value(r.DeviceGenType));
    d.Browser.SetCellValue(d.Row, Col::DeviceSubType, Value(r.SecondaryType));
    d.Browser.SetCellValue(d.Row, Col::DeviceTypeAccuracy, Value(w.Accuracy));
    d.Browser.SetCellValue(d.Row, Col::VMType, Value(r.VMType));
    d.Browser.SetCellValue(d.Row, Col::IsWinPC, Value(r.IsWinPC));
}

void WriteFirewallMarks(const DeviceRow& d, const DeviceRecord& r)
{
    if (!r.IsFirewalled)
        return;
    const QString firewall = QStringLiteral("Firewall16");
    d.Browser.SetCellValue(d.Row, Col::Firewalled, Value(true));
    SetIconByKey(d.Browser, d.Row, Col::Firewalled, IconSlot::ExtraIcon, firewall);
    SetIconByKey(d.Browser, d.Row, Col::DiscoveryShort, IconSlot::Icon, firewall);
}

void WriteDomainOrWorkgroup(const DeviceRow& d, const DeviceRecord& r)
{
    if (r.NBGroup.isEmpty())
        return;
    d.Browser.SetCellValue(d.Row, Col::GroupName, Value(r.NBGroup));
    SetIconByKey(d.Browser, d.Row, Col::GroupName, IconSlot::ExtraIcon,
                 r.NBIsDomain ? QStringLiteral("Domain16") : QStringLiteral("Workgroup16"));
}

void WriteWebMarks(const DeviceRow& d)
{
    const DerivedValues::WebMarks marks = DerivedValues::WebMarksOf(CellText(d.Browser, d.Row, Col::Ports));
    if (!marks.MentionsHttp) {
        SetAddressMark(d, Col::Blank17);
        d.Browser.SetCellForeColor(d.Row, Col::IP, QColor());
        return;
    }
    if (d.Browser.CellExtraIconList(d.Row, Col::IP) != GridStyle::IconList9x17) {
        const int group = d.Browser.RowParent(d.Row);
        if (group > 0)
            IPCellIcons::ClearIPCellIcons(d.Browser, group + 1, group + d.Browser.RowChildCount(group));
    }
    const QString icon = DerivedValues::WebIconKey(marks);
    if (icon.isEmpty())
        return;
    SetAddressMark(d, icon);
    d.Browser.SetCellForeColor(d.Row, Col::IP, WebAddressColour);
}

void FinishDeviceRow(const DeviceRow& d, const DeviceRecord& r, bool phantom, OleDate now)
{
    Grid& b = d.Browser;
    SetIconByKey(b, d.Row, Col::ScanStatus, IconSlot::Icon, QStringLiteral("PBar100Fade"));
    b.SetCellValue(d.Row, Col::ScanStatus, Value(r.DoneStat));
    b.SetCellForeColor(d.Row, Col::ScanStatus, FinishedStatusColour);

    b.SetCellValue(d.Row, Col::RefreshTime, Value(now));
    b.SetCellValue(d.Row, Col::ResultPending, Value(std::int16_t{0}));
    b.SetCellForeColor(d.Row, Col::DeviceName, QColor());

    if (r.Aborted) {
        b.SetCellForeColor(d.Row, Col::ScanStatus, AbortedStatusColour);
        b.SetCellValue(d.Row, Col::Presence, Value(std::int16_t{3}));
    }

    if (LeadingNumber(b, d.Row, Col::ConnectionMark) > 0)
        b.SetCellValue(d.Row, Col::ConnectionMark, Value(QString()));

    if (phantom) {
        b.SetCellValue(d.Row, Col::Presence, Value(std::int16_t{4}));
        SetIconByKey(b, d.Row, Col::DeviceTypeHint, IconSlot::Icon, QStringLiteral("Phantom16"));
        b.SetCellValue(d.Row, Col::DeviceTypeHint, Value(QStringLiteral("Phantom?")));
        PaintMap(d, IPMap::Phantom);
    } else if (!r.Aborted) {
        const bool unpingable = IsUnpingableState(b.CellValue(d.Row, Col::Presence).value_or(Value()));
        const QString status = CellText(b, d.Row, Col::ScanStatus);
        const QString marked = DerivedValues::WithUnpingableMark(status, unpingable);
        if (marked != status)
            b.SetCellValue(d.Row, Col::ScanStatus, Value(marked));
    }

    const int group = b.RowParent(d.Row);
    if (group > 0) {
        RecountGroup(b, group, d.Sources, d.Group);
        ResortGroup(b, group);
    }
}

void RecountGroup(Grid& browser, int groupRow, Grid& sources, const QString& group)
{
    const int devices = browser.RowChildCount(groupRow);
    std::int32_t unpingable = 0;
    for (int i = 1; i <= devices; ++i)
        if (IsUnpingableState(browser.CellValue(browser.RowChild(groupRow, i), Col::Presence).value_or(Value())))
            ++unpingable;

    // Devices that do not answer pings are what the tree calls hidden.
    const QString hiddenRow = group + ScanSources::SGStealthCnt;
    if (LeadingNumber(sources, hiddenRow, ScanSources::Column2SG) != unpingable)
        sources.SetCellValue(hiddenRow, ScanSources::Column2SG,
                             Value(QString::number(unpingable) + QStringLiteral(" found")));

    DeviceRows::ShowGroupUnpingable(browser, groupRow, unpingable);
}

void ResortGroup(Grid& browser, int groupRow)
{
    const QString groupKey = browser.RowKey(groupRow);
    browser.SortRowChildNodes(groupRow);
    NetBrowserSort::IPPipes(browser, groupKey, true);
}

} // namespace DeviceRowSteps
