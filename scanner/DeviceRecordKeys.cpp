/*
 * Converts a DeviceRecord to a keyed collection and back, using one table that pairs each
 * collection key with a record member. ToKeyed walks the table in order, turning each member into
 * a Value. It skips optional texts that are empty and adds a marker key after the SNMP object id.
 * FromKeyed walks the same table and reads each key back through Take. It collects the names of
 * required keys that are missing or hold an unusable value. Address lists travel as an array with
 * a trailing empty element, which the reader drops again.
 */
#include "scanner/DeviceRecordKeys.h"

#include "core/Conversions.h"

#include <variant>

namespace DeviceRecordKeys {

namespace {

using R = DeviceRecord;
using Field = std::variant<QString R::*, std::int32_t R::*, bool R::*, double R::*, OleDate R::*, QStringList R::*>;

// One row of the key table: the collection key and the record member it maps to.
struct Key {
    const char* Name;
    Field Member;
    // Left out of the collection while empty, and no fault when missing.
    bool Optional = false;
};

// In the order the collection lists them.
const Key Keys[] = {
    {"UniqueKey", &R::UniqueKey, true},
    {"IsAPhantom", &R::IsAPhantom},
    {"Brand", &R::Brand},
    {"OSAlias", &R::OSAlias},
    {"LongOS", &R::LongOS},
    {"DeviceType", &R::DeviceType},
    {"OSEditon", &R::OSEdition},
    {"ServPack", &R::ServicePack},
    {"OSBits", &R::OSBits},
    {"DevTypeAcc", &R::DevTypeAcc},
    {"VMTypeOut", &R::VMType},
    {"IsWinPC", &R::IsWinPC},
    {"OSGeneral", &R::OSGeneral},
    {"OSString", &R::OSString},
    {"OSBuild", &R::OSBuild},
    {"Comment", &R::Comment},
    {"OSType", &R::OSType},
    {"Conn", &R::Conn},
    {"ADMIN$", &R::AdminShare},
    {"WMIError", &R::WMIError, true},
    {"SNMPoid", &R::SNMPObjectId, true},
    {"FoundMaybe", &R::FoundMaybe},
    {"coPingTTL", &R::PingTTL},
    {"1stFoundBy", &R::FirstFoundBy},
    {"ScanEase", &R::ScanEase},
    {"FoundBy", &R::FoundBy},
    {"MAC", &R::MAC},
    {"MACVendor", &R::MACVendor},
    {"MACDate", &R::MACDate},
    {"EstDateMadeAcc", &R::EstDateMadeAcc},
    {"2ndaryType", &R::SecondaryType},
    {"DeviceGenType", &R::DeviceGenType},
    {"IsFirewalled", &R::IsFirewalled},
    {"RevDNS", &R::RevDNS},
    {"NewRevDNSStat", &R::NewRevDNSStat},
    {"NBGroup", &R::NBGroup},
    {"NBIsDomain", &R::NBIsDomain},
    {"FQDN", &R::FQDN},
    {"SQLInfo", &R::SQLInfo},
    {"Mfg", &R::Mfg},
    {"Chassis", &R::Chassis},
    {"UserName", &R::UserName},
    {"Model", &R::Model},
    {"UUID", &R::UUID},
    {"Serial", &R::Serial},
    {"BehindRouter", &R::BehindRouter},
    {"FirstRouterIP", &R::FirstRouterIP},
    {"TraceRtOk", &R::TraceRtOk},
    {"TraceRtMS", &R::TraceRtMS},
    {"TraceRtRetries", &R::TraceRtRetries},
    {"Clock", &R::DeviceClock},
    {"ClockDiff", &R::ClockDiff},
    {"BootDate", &R::BootDate},
    {"Uptime", &R::Uptime},
    {"Timezone", &R::Timezone},
    {"sAssetName", &R::AssetName},
    {"AssetNameSrc", &R::AssetNameSrc},
    {"BootUUID", &R::BootUUID},
    {"NBMach", &R::NetBIOSName},
    {"NetBIOSStat", &R::NetBIOSStat},
    {"HTTPServ", &R::HTTPServ},
    {"OpenPorts", &R::OpenPorts},
    {"TCPRenews", &R::TCPRenews},
    {"AccessBy", &R::AccessBy},
    {"ShrConnTime", &R::ShrConnTime},
    {"ShrGBTotal", &R::ShrGBTotal},
    {"MiscNote", &R::MiscNote},
    {"SpeedTest", &R::SpeedTest},
    {"IPs", &R::IPs},
    {"DoneStat", &R::DoneStat},
    {"Aborted", &R::Aborted},
};

// Present with "SNMPoid": the object id is meant, not left over.
const QString ObjectIdMarker = QStringLiteral("NBSNMPOID");

// The addresses as an array that ends with one empty element.
Value AddressArray(const QStringList& addresses)
{
    // Each address goes into the slot with its own index.
    ValueArray ips = ValueArray::Sized(0, static_cast<int>(addresses.size()));
    for (qsizetype i = 0; i < addresses.size(); ++i)
        ips.Items[static_cast<std::size_t>(i)] = Value(addresses[i]);
    // Blanks the last slot to give the trailing empty element that the array format ends with.
    ips.Items.back() = Value(QString());
    return Value(std::move(ips));
}

// Picks the conversion by the member's type; only the QStringList member takes the array form.
Value ValueOf(const DeviceRecord& r, const Field& field)
{
    return std::visit(
        [&r](auto member) -> Value {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, QStringList>)
                return AddressArray(r.*member);
            else
                return Value(r.*member);
        },
        field);
}

// True only for QString members that are empty, so an optional member of any other type is never
// left out.
bool IsEmptyText(const DeviceRecord& r, const Field& field)
{
    const auto* text = std::get_if<QString R::*>(&field);
    return text && (r.**text).isEmpty();
}

// Reads `v` into the field; false when its value is of no kind the field can take.
bool Take(DeviceRecord& r, const Field& field, const Value& v)
{
    // On failure the member is set to its type's empty value and false is returned, so FromKeyed
    // reports the key.
    return std::visit(
        [&](auto member) -> bool {
            using T = std::remove_cvref_t<decltype(r.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                const std::optional<QString> text = v.TryText();
                r.*member = text.value_or(QString());
                return text.has_value();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // The text of the value by the leading-number rule, then rounded half to even.
                const std::optional<QString> text = v.TryText();
                // Text that yields no number leaves 0 and counts as a failure.
                const std::optional<std::int32_t> n = text ? Conv::ToInt32(Conv::Val(*text)) : std::nullopt;
                r.*member = n.value_or(0);
                return n.has_value();
            } else if constexpr (std::is_same_v<T, double>) {
                const std::optional<QString> text = v.TryText();
                r.*member = text ? Conv::Val(*text) : 0.0;
                return text.has_value();
            } else if constexpr (std::is_same_v<T, bool>) {
                const std::optional<bool> b = v.TryBool();
                r.*member = b.value_or(false);
                return b.has_value();
            } else if constexpr (std::is_same_v<T, OleDate>) {
                const std::optional<OleDate> d = v.TryDate();
                r.*member = d.value_or(OleDate());
                return d.has_value();
            } else {
                // Only a dimensioned array is accepted; anything else leaves the list as it was
                // and reports failure.
                const ValueArray* a = v.Array();
                if (!a || !a->Dimensioned)
                    return false;
                // Empty items are skipped, so the trailing empty element written by AddressArray
                // does not come back as an address.
                for (const Value& item : a->Items)
                    if (const QString text = item.ToText(); !text.isEmpty())
                        (r.*member) << text;
                return true;
            }
        },
        field);
}

} // namespace

// Keys come out in table order, and the marker directly follows "SNMPoid".
KeyedCollection ToKeyed(const DeviceRecord& record)
{
    KeyedCollection keyed;
    for (const Key& k : Keys) {
        // An empty optional text is left out rather than written as "".
        if (k.Optional && IsEmptyText(record, k.Member))
            continue;
        keyed.Add(ValueOf(record, k.Member), QString::fromLatin1(k.Name));
        // The marker is written only when "SNMPoid" itself was written, which is only when the
        // object id is non-empty.
        if (k.Member == Field(&R::SNMPObjectId))
            keyed.Add(Value(true), ObjectIdMarker);
    }
    return keyed;
}

// The names of keys that were missed go to `unread` when it is given; a null `unread` discards
// them.
DeviceRecord FromKeyed(const KeyedCollection& keyed, QStringList* unread)
{
    DeviceRecord record;
    QStringList missed;
    for (const Key& k : Keys) {
        const QString name = QString::fromLatin1(k.Name);
        const std::optional<Value> v = keyed.Item(name);
        if (!v) {
            // A missing optional key is not reported.
            if (!k.Optional)
                missed << name;
            continue;
        }
        // Without the marker, "SNMPoid" is ignored and neither read nor reported, so SNMPObjectId
        // stays "".
        if (k.Member == Field(&R::SNMPObjectId) && !keyed.Item(ObjectIdMarker))
            continue;
        // A present key whose value the member cannot take still counts as missed.
        if (!Take(record, k.Member, *v))
            missed << name;
    }
    if (unread)
        *unread = missed;
    return record;
}

} // namespace DeviceRecordKeys
