/*
 * Writes a device's scan results into its row of the browser grid and reads a few of those cells
 * back. Each Show function sets cell values, icons by key from the 16-pixel or 9 x 17 list, and
 * foreground colours for one row. The readers (IsUnpingable, HasOSLine and the text getters) read
 * back what these writers stored, with missing cells read as empty. Generic facts reach their
 * columns through the FactColumns table, indexed by Fact and checked at compile time.
 */
#include "browser/DeviceRecordRow.h"

#include "browser/DeviceTypeIcons.h"
#include "browser/GridStyle.h"
#include "browser/IPCellIcons.h"
#include "browser/NetBrowserColumns.h"
#include "core/Conversions.h"
#include "platform/grid/Grid.h"

#include <iterator>

namespace DeviceRecordRow {
namespace {

namespace Key = NetBrowserColumns::Key;
using GridStyle::IconSlot;
using GridStyle::SetIconByKey;
using StatusIcons::NBOnState;

// Columns only a finished record writes, beyond those the browser names for everyone.
const QString OSOkCol = QStringLiteral("NBOSOk");
// Columns that only the functions below write, looked up by key on each call.
const QString OSCol = QStringLiteral("NBOS");
const QString OSAliasCol = QStringLiteral("OSAliasNB");
const QString OSBitsCol = QStringLiteral("NBOSBits");
const QString DiscoveryShortCol = QStringLiteral("NBDiscShortMeth");
const QString DeviceTypeCol = QStringLiteral("NBDevType");
const QString Firewalled = QStringLiteral("NBIsFWed");
const QString GroupNameCol = QStringLiteral("NBGroupName");

// The 9 x 17 picture of an address cell without web marks.
const QString Blank17 = QStringLiteral("Blank17");

// Pairs a fact with the column that shows it. DeviceName and AssetName share MachineNameNB, so the
// later of the two writes wins.
struct FactColumn {
    Fact Of;
    const char* Column;
};
// In the order of Fact.
constexpr FactColumn FactColumns[] = {
    {Fact::DeviceName, "MachineNameNB"},
    {Fact::AssetKey, "NBAssetKey"},
    {Fact::OSGeneral, "OSGeneralNB"},
    {Fact::OSString, "NBOSString"},
    {Fact::OSEdition, "NBOSEdition"},
    {Fact::ServicePack, "NBServPack"},
    {Fact::OSBuild, "NBOSBuild"},
    {Fact::OSCombined, "NBOSNew"},
    {Fact::Comment, "NBComment"},
    {Fact::OSType, "NBOSType"},
    {Fact::UserAccess, "NBUserAcc"},
    {Fact::AdminShare, "NBAdmin$"},
    {Fact::WMIError, "NBWMIErr"},
    {Fact::SNMPObjectId, "NBSNMPOID"},
    {Fact::ScanEase, "NBScanEase"},
    {Fact::DiscoveryMethods, "NBDiscMeth"},
    {Fact::MAC, "NBMac"},
    {Fact::MACVendor, "NBMacVend"},
    {Fact::ReverseDNS, "NBRevDNS"},
    {Fact::ReverseDNSStatus, "NBNewRevDNSStat"},
    {Fact::FQDN, "NBFQDN"},
    {Fact::SQLServerInfo, "NBSQLServInfo"},
    {Fact::Manufacturer, "NBSysMfg"},
    {Fact::Chassis, "NBChassis"},
    {Fact::UserName, "NBUser"},
    {Fact::Model, "NBModel"},
    {Fact::UUID, "NBUUID"},
    {Fact::Serial, "NBSerial"},
    {Fact::FirstRouter, "NBFirstRouter"},
    {Fact::BehindRouter, "NBTraceBehindRtr"},
    {Fact::TraceOk, "NBTraceRtOk"},
    {Fact::TraceMs, "NBTraceRtMS"},
    {Fact::TraceRetries, "NBTraceRetries"},
    {Fact::DeviceClock, "NBClock"},
    {Fact::ClockDiff, "NBClockDiff"},
    {Fact::BootDate, "NBBootDate"},
    {Fact::Uptime, "NBUptime"},
    {Fact::Timezone, "NBTimezone"},
    {Fact::AssetName, "MachineNameNB"},
    {Fact::AssetNameSource, "NBAssetNameSrc"},
    {Fact::BootUUID, "NBBootUUID"},
    {Fact::NetBIOSName, "NBNetBIOSName"},
    {Fact::NetBIOSStatus, "NBNetBIOSStat"},
    {Fact::WebServer, "NBWebDetect"},
    {Fact::OpenPorts, "NBPorts"},
    {Fact::TCPRenewals, "NBTCPRenewals"},
    {Fact::AccessBy, "NBAccessBy"},
    {Fact::ShareTime, "NBShrTime"},
    {Fact::ShareGBTotal, "NBGBTotal"},
    {Fact::MiscNote, "NBMiscNote"},
    {Fact::SpeedTest, "NBSpeedTest"},
    {Fact::IPList, "NBIPList"},
    {Fact::PingTime, "NBPingMS"},
    {Fact::PingAttempts, "NBPingAttempts"},
    {Fact::PingTTL, "NBPingTTL"},
    {Fact::EstimatedHops, "NBEstHops"},
};

// Holds only when entry i is fact i and the table reaches EstimatedHops. Any gap, reordering or
// missing fact then stops compilation, which is what lets ColumnOf index without searching.
constexpr bool InFactOrder()
{
    for (std::size_t i = 0; i < std::size(FactColumns); ++i)
        if (static_cast<std::size_t>(FactColumns[i].Of) != i)
            return false;
    return std::size(FactColumns) == static_cast<std::size_t>(Fact::EstimatedHops) + 1;
}
static_assert(InFactOrder(), "every fact has its column, in the order of Fact");

QString ColumnOf(Fact fact)
{
    // Indexes directly by the enumerator's value, so the fact must be one the table covers.
    return QString::fromLatin1(FactColumns[static_cast<std::size_t>(fact)].Column);
}

QString CellText(const Grid& grid, int row, const QString& col)
{
    // A cell the grid cannot give reads as empty text.
    return grid.CellText(row, col).value_or(QString());
}

Value PresenceValue(NBOnState state)
{
    // Each state is stored as a differently typed or valued Value: false, true, the texts "1" and
    // "2", and the 16-bit numbers 3 and 4. IsUnpingable reads it back through
    // StatusIcons::ClassifyNBOn.
    switch (state) {
    case NBOnState::Offline:
        return Value(false);
    case NBOnState::Online:
        return Value(true);
    case NBOnState::PresenceFound:
        return Value(QStringLiteral("1"));
    case NBOnState::PresenceFoundNoTTL:
        return Value(QStringLiteral("2"));
    case NBOnState::Aborted:
        return Value(std::int16_t{3});
    case NBOnState::Phantom:
        return Value(std::int16_t{4});
    case NBOnState::Checking:
        // Checking breaks out of the switch and stores empty text, as any unlisted state would.
        break;
    }
    return Value(QString());
}

// A picture of the 9 x 17 list as the extra icon of the address cell.
void SetAddressMark(Grid& grid, int row, const QString& key)
{
    grid.SetCellExtraIconList(row, Key::IP, GridStyle::IconList9x17);
    grid.SetCellExtraIcon(row, Key::IP, key);
}

} // namespace

bool ShowFact(Grid& grid, int row, Fact fact, const Value& value)
{
    // Returns whatever SetCellValue reports for the fact's column.
    return grid.SetCellValue(row, ColumnOf(fact), value);
}

void ShowCertainty(Grid& grid, int row, Fact fact, bool certain)
{
    // A certain fact resets the colour to an invalid QColor, as the other colour resets in this
    // file do; an uncertain one gets ProvisionalNameColour.
    grid.SetCellForeColor(row, ColumnOf(fact), certain ? QColor() : ProvisionalNameColour);
}

bool IsUnpingable(const Grid& grid, int row)
{
    // A missing presence cell is classified as an empty Value.
    const NBOnState state = StatusIcons::ClassifyNBOn(grid.CellValue(row, Key::Presence).value_or(Value()));
    return state == NBOnState::PresenceFound || state == NBOnState::PresenceFoundNoTTL;
}

QString PingTimeText(const Grid& grid, int row)
{
    return CellText(grid, row, Key::PingMS);
}

QString OpenPortsText(const Grid& grid, int row)
{
    return CellText(grid, row, ColumnOf(Fact::OpenPorts));
}

QString ScanStatusText(const Grid& grid, int row)
{
    return CellText(grid, row, Key::ScanStatus);
}

bool HasOSLine(const Grid& grid, int row)
{
    // Only a value equal to Value(true), as ShowOSLine writes it, counts.
    return grid.CellValue(row, OSOkCol).value_or(Value()) == Value(true);
}

void ShowPresence(Grid& grid, int row, NBOnState state)
{
    grid.SetCellValue(row, Key::Presence, PresenceValue(state));
}

void ShowUnanswered(Grid& grid, int row)
{
    // An unanswered device is shown offline, with its address centred in the offline colour.
    ShowPresence(grid, row, NBOnState::Offline);
    grid.SetCellAlignH(row, Key::IP, GridAlignH::Center);
    grid.SetCellForeColor(row, Key::IP, OfflineAddressColour);
}

void ShowOSLine(Grid& grid, int row, const QString& longOS, const QString& alias)
{
    // Sets the flag HasOSLine reads. The long OS text and the alias column both take their icon
    // from the alias.
    grid.SetCellValue(row, OSOkCol, Value(true));
    grid.SetCellValue(row, OSCol, Value(longOS));
    SetIconByKey(grid, row, OSCol, IconSlot::Icon, alias);
    grid.SetCellValue(row, OSAliasCol, Value(alias));
    SetIconByKey(grid, row, OSAliasCol, IconSlot::Icon, alias);
}

void ShowOSSummary(Grid& grid, int row, const QString& alias, std::int32_t bits, const QString& combined)
{
    SetIconByKey(grid, row, Key::DeviceName, IconSlot::ExtraIcon, alias);
    // A bit count of 0 or less leaves the previous bits cell as it was.
    if (bits > 0)
        grid.SetCellValue(row, OSBitsCol, Value(bits));
    grid.SetCellValue(row, Key::OSCombined, Value(combined));
    SetIconByKey(grid, row, Key::OSCombined, IconSlot::Icon, alias);
}

void ShowDiscoveryMethod(Grid& grid, int row, const QString& text, const QString& iconKey)
{
    grid.SetCellValue(row, DiscoveryShortCol, Value(text));
    SetIconByKey(grid, row, DiscoveryShortCol, IconSlot::ExtraIcon, iconKey);
}

void ShowAgeHint(Grid& grid, int row, const QString& iconKey, const std::optional<QString>& accuracy,
                 const Value& macDate)
{
    SetIconByKey(grid, row, Key::MacDate, IconSlot::ExtraIcon, iconKey);
    // Without an accuracy the previous accuracy cell stays, while the date is always written.
    if (accuracy)
        grid.SetCellValue(row, Key::MacDateAccuracy, Value(*accuracy));
    grid.SetCellValue(row, Key::MacDate, macDate);
}

void ShowBrand(Grid& grid, int row, const QString& brand)
{
    grid.SetCellValue(row, Key::Brand, Value(brand));
    SetIconByKey(grid, row, Key::Brand, IconSlot::Icon, brand);
    // If the brand names no picture in the list, the icon stays below 1 and the faded line is
    // shown instead; an empty brand, for example, ends there.
    if (grid.CellIcon(row, Key::Brand) < 1)
        SetIconByKey(grid, row, Key::Brand, IconSlot::Icon, QStringLiteral("FadedHorzLine16"));
}

void ShowDeviceType(Grid& grid, int row, const DeviceTypeFacts& facts)
{
    // The icon the type names; 0 (no icon) when the list lacks it.
    const GridImageList* icons = grid.ImageList(GridStyle::IconList16);
    // Position 0 means no icon: there is no 16-pixel list, the list has no lookup, or the key is
    // unknown.
    const auto position = [icons](const QString& key) { return icons && icons->Position ? icons->Position(key) : 0; };
    // The predicate lets DevTypeIconKey settle on a key the list actually holds.
    const QString iconKey = DeviceTypeIcons::DevTypeIconKey(facts.Type, true, facts.SecondaryType,
                                                            [&](const QString& key) { return position(key) > 0; });
    // The device name and the type hint get the same list and the same picture.
    for (const QString* col : {&Key::DeviceName, &Key::DeviceTypeHint}) {
        grid.SetCellIconList(row, *col, GridStyle::IconList16);
        grid.SetCellIcon(row, *col, position(iconKey));
    }

    grid.SetCellValue(row, DeviceTypeCol, Value(facts.Type));
    grid.SetCellValue(row, Key::DeviceTypeHint, Value(facts.Display));
    grid.SetCellValue(row, QStringLiteral("NBDevGenType"), Value(facts.GeneralType));
    grid.SetCellValue(row, QStringLiteral("NBDevSubType"), Value(facts.SecondaryType));
    grid.SetCellValue(row, QStringLiteral("NBDevTypeAcc"), Value(facts.Accuracy));
    grid.SetCellValue(row, QStringLiteral("NBVMType"), Value(facts.VMType));
    grid.SetCellValue(row, QStringLiteral("NBIsWinPC"), Value(facts.IsWinPC));
}

void ShowFirewalled(Grid& grid, int row)
{
    const QString firewall = QStringLiteral("Firewall16");
    // The firewall mark appears as the extra icon of its own column and as the icon of the short
    // discovery column.
    grid.SetCellValue(row, Firewalled, Value(true));
    SetIconByKey(grid, row, Firewalled, IconSlot::ExtraIcon, firewall);
    SetIconByKey(grid, row, DiscoveryShortCol, IconSlot::Icon, firewall);
}

void ShowDomainOrWorkgroup(Grid& grid, int row, const QString& name, bool isDomain)
{
    grid.SetCellValue(row, GroupNameCol, Value(name));
    SetIconByKey(grid, row, GroupNameCol, IconSlot::ExtraIcon,
                 isDomain ? QStringLiteral("Domain16") : QStringLiteral("Workgroup16"));
}

void ShowWebMarks(Grid& grid, int row, bool mentionsHttp, const QString& iconKey)
{
    // With no HTTP mention, the address gets the blank mark and the default colour, and the group
    // is left untouched.
    if (!mentionsHttp) {
        SetAddressMark(grid, row, Blank17);
        grid.SetCellForeColor(row, Key::IP, QColor());
        return;
    }
    // Until this row's address uses the 9 x 17 list, the group's address icons are cleared first.
    // Those are rows group+1 through group+childCount, so a group at row 10 with 3 devices clears
    // rows 11 to 13. A row without a parent (0) skips this step.
    if (grid.CellExtraIconList(row, Key::IP) != GridStyle::IconList9x17) {
        const int group = grid.RowParent(row);
        if (group > 0)
            IPCellIcons::ClearIPCellIcons(grid, group + 1, group + grid.RowChildCount(group));
    }
    // An empty icon key leaves the address mark and colour as they were, after any clearing.
    if (iconKey.isEmpty())
        return;
    SetAddressMark(grid, row, iconKey);
    grid.SetCellForeColor(row, Key::IP, WebAddressColour);
}

void MarkWorkerFinished(Grid& grid, int row)
{
    const QString thread = CellText(grid, row, Key::ThreadID);
    // Prefixes a dash to the thread ID, so "17" becomes "-17" and an empty cell becomes "-". Each
    // further call adds one more dash.
    grid.SetCellValue(row, Key::ThreadID, Value(u'-' + thread));
}

void ShowRecordDone(Grid& grid, int row, const QString& status, OleDate now)
{
    SetIconByKey(grid, row, Key::ScanStatus, IconSlot::Icon, QStringLiteral("PBar100Fade"));
    grid.SetCellValue(row, Key::ScanStatus, Value(status));
    grid.SetCellForeColor(row, Key::ScanStatus, FinishedStatusColour);

    // Stamps the refresh time and sets the pending flag to the 16-bit value 0.
    grid.SetCellValue(row, Key::RefreshTime, Value(now));
    grid.SetCellValue(row, Key::ResultPending, Value(std::int16_t{0}));
    // Resets the name colour, which undoes the provisional colour set by ShowCertainty.
    grid.SetCellForeColor(row, Key::DeviceName, QColor());
}

void ShowAborted(Grid& grid, int row)
{
    // Colours the status first, then stores the aborted presence value.
    grid.SetCellForeColor(row, Key::ScanStatus, AbortedStatusColour);
    ShowPresence(grid, row, NBOnState::Aborted);
}

void ShowPhantom(Grid& grid, int row)
{
    ShowPresence(grid, row, NBOnState::Phantom);
    // A phantom overwrites both the type-hint icon and its text.
    SetIconByKey(grid, row, Key::DeviceTypeHint, IconSlot::Icon, QStringLiteral("Phantom16"));
    grid.SetCellValue(row, Key::DeviceTypeHint, Value(QStringLiteral("Phantom?")));
}

void ClearConnectionMark(Grid& grid, int row)
{
    // Clears the mark only when its text reads as a number above 0: "2" is cleared, while "0" or
    // non-numeric text stays.
    if (Conv::Val(grid.CellValue(row, Key::ConnectionMark).value_or(Value()).ToText()) > 0)
        grid.SetCellValue(row, Key::ConnectionMark, Value(QString()));
}

int CountUnpingable(const Grid& grid, int groupRow)
{
    const int devices = grid.RowChildCount(groupRow);
    int unpingable = 0;
    // Children are numbered from 1 to RowChildCount, and each one is tested through IsUnpingable.
    for (int i = 1; i <= devices; ++i)
        if (IsUnpingable(grid, grid.RowChild(groupRow, i)))
            ++unpingable;
    return unpingable;
}

} // namespace DeviceRecordRow
