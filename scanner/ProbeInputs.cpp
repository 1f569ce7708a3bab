#include "scanner/ProbeInputs.h"

#include "core/KeyedCollection.h"
#include "core/IP_Addresses.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/SnmpProbe.h"

#include <algorithm>

namespace Key = ProbeProtocol::SettingKey;
namespace Field = ProbeProtocol::SweepField;

namespace {

constexpr int MinTimeoutMs = 100;
constexpr int MaxTimeoutMs = 10000;
constexpr int MaxEchoes = 10;

std::optional<Value> Setting(const KeyedCollection& settings, const QString& key)
{
    return settings.Item(key);
}

std::optional<int> IntSetting(const KeyedCollection& settings, const QString& key)
{
    const std::optional<Value> item = Setting(settings, key);
    if (!item)
        return std::nullopt;
    const std::optional<std::int32_t> number = item->TryInt32();
    return number ? std::optional<int>(*number) : std::nullopt;
}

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

const Value* Slot(const ValueArray& array, int slot)
{
    const int index = slot - array.LowerBound;
    if (index < 0 || index >= static_cast<int>(array.Items.size()))
        return nullptr;
    return &array.Items[static_cast<std::size_t>(index)];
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

DiscoveryInput ReadDiscoveryInput(const Value& record)
{
    DiscoveryInput input;
    const ValueArray* array = record.Array();
    if (!array)
        return input;
    const auto text = [&](int slot) {
        const Value* v = Slot(*array, slot);
        return v ? v->TryText().value_or(QString()).trimmed() : QString();
    };
    const auto number = [&](int slot) {
        const Value* v = Slot(*array, slot);
        return v && !v->IsEmpty() ? v->TryInt32().value_or(-1) : -1;
    };
    const auto flag = [&](int slot) {
        const Value* v = Slot(*array, slot);
        return v && v->TryBool().value_or(false);
    };
    // Only a well-formed address is taken: the record travels through the program's tables.
    if (const QString address = text(Field::Address); IP_Addresses::ParseDottedQuad(address))
        input.Address = address;
    input.Pingable = flag(Field::Pingable);
    input.IcmpStatus = number(Field::IcmpStatus);
    input.ReplyMs = number(Field::ReplyMs);
    input.Ttl = number(Field::ReplyTTL);
    input.Mac = text(Field::MAC);
    input.Found = flag(Field::Found);
    input.MacVendor = text(Field::MACVendor);
    input.Tries = std::max(0, number(Field::Tries));
    return input;
}
