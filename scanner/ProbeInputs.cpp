/*
 * Turns the loose values a probe task arrives with into plain fields. ReadProbeSettings reads a
 * settings collection, found through SettingsOf, into ProbeSettings. ReadDiscoveryInput reads an
 * optional discovery record into DiscoveryInput. A field whose source is missing or holds another
 * type keeps its default, and numbers are clamped or mapped to -1, so later code never meets an
 * absent value.
 */
#include "scanner/ProbeInputs.h"

#include "core/KeyedCollection.h"
#include "core/IP_Addresses.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/SnmpProbe.h"

#include <algorithm>

namespace Key = ProbeProtocol::SettingKey;

namespace {

// Bounds for ReadProbeSettings: a timeout of 50 reads as 100, one of 20000 as 10000, and an echo
// count of 0 reads as 1.
constexpr int MinTimeoutMs = 100;
constexpr int MaxTimeoutMs = 10000;
constexpr int MaxEchoes = 10;

std::optional<Value> Setting(const KeyedCollection& settings, const QString& key)
{
    return settings.Item(key);
}

// Gives nullopt both for a missing key and for a value TryInt32 cannot read, so either case keeps
// the caller's default.
std::optional<int> IntSetting(const KeyedCollection& settings, const QString& key)
{
    const std::optional<Value> item = Setting(settings, key);
    if (!item)
        return std::nullopt;
    const std::optional<std::int32_t> number = item->TryInt32();
    return number ? std::optional<int>(*number) : std::nullopt;
}

// False both for a missing key and for a value that is not a Boolean.
bool BoolSetting(const KeyedCollection& settings, const QString& key)
{
    const std::optional<Value> item = Setting(settings, key);
    return item && item->TryBool().value_or(false);
}

QString TextSetting(const KeyedCollection& settings, const QString& key)
{
    const std::optional<Value> item = Setting(settings, key);
    return item ? item->TryText().value_or(QString()) : QString();
}

} // namespace

const KeyedCollection* SettingsOf(const Value& value)
{
    const ObjectRef* object = value.Object();
    if (!object)
        return nullptr;
    return object->As<KeyedCollection>().get();
}

ProbeSettings ReadProbeSettings(const KeyedCollection* settings)
{
    ProbeSettings read;
    // This default list is replaced whenever the key exists, even when its value is not text,
    // since TextSetting then gives an empty string to split.
    read.Communities = SnmpProbe::SplitCommunities(QStringLiteral("public|private"));
    if (!settings)
        return read;
    read.DatabasePath = TextSetting(*settings, Key::Database);
    if (const auto timeout = IntSetting(*settings, Key::PingTimeout))
        read.PingTimeoutMs = std::clamp(*timeout, MinTimeoutMs, MaxTimeoutMs);
    if (const auto count = IntSetting(*settings, Key::PingCount))
        read.PingCount = std::clamp(*count, 1, MaxEchoes);
    if (Setting(*settings, Key::Communities))
        read.Communities = SnmpProbe::SplitCommunities(TextSetting(*settings, Key::Communities));
    read.DontConnect = BoolSetting(*settings, Key::DontConnect);
    return read;
}

DiscoveryInput ReadDiscoveryInput(const std::optional<DiscoveryRecord>& record)
{
    DiscoveryInput input;
    if (!record)
        return input;
    // Unset numeric fields read as -1, the DiscoveryInput default; for Tries, std::max then lifts
    // -1, like any negative count, to 0.
    const auto number = [](const auto& field) { return field ? int(*field) : -1; };
    // Only a well-formed address is taken: the record travels through the program's tables.
    if (const QString address = record->Address.trimmed(); IP_Addresses::ParseDottedQuad(address))
        input.Address = address;
    input.Pingable = record->Pingable;
    input.IcmpStatus = number(record->IcmpStatus);
    input.ReplyMs = number(record->ReplyMs);
    input.Ttl = number(record->ReplyTTL);
    // An unset MAC or vendor reads as an empty string, which SweepHeard and PresenceCheck treat as
    // no MAC known.
    input.Mac = record->MAC.value_or(QString()).trimmed();
    input.Found = record->Found;
    input.MacVendor = record->MACVendor.value_or(QString()).trimmed();
    input.Tries = std::max(0, number(record->Tries));
    return input;
}
