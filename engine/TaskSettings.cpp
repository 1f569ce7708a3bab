/*
 * Writes the settings collection that probe tasks carry, changes single keys in it, and makes a
 * separate copy of it for one task.
 */
#include "engine/TaskSettings.h"

#include "scanner/ProbeProtocol.h"

namespace TaskSettings {

void SetIPDiscSettings(KeyedCollection& settings, const Source& source, bool dontConnect)
{
    namespace Key = ProbeProtocol::SettingKey;
    settings.Replace(Key::LocalPCName, Value(source.LocalPCName));
    settings.Replace(Key::LocalIP, Value(source.LocalIP));
    settings.Replace(Key::DontConnect, Value(dontConnect));
    // The seven keys are removed first and then added in the fixed order below, so they land
    // behind every other key whatever they held before.
    for (const QString& key : {Key::Database, Key::Icmp, Key::PingTimeout, Key::PingCount, Key::DeepLevel,
                               Key::Communities, Key::ScanSpeed})
        settings.Remove(key);
    settings.Add(Value(source.AssetDatabasePath), Key::Database);
    // The ICMP switch is stored as a 32-bit 1 or 0, the scan speed as a 32-bit number and the
    // depth as a 16-bit zero.
    settings.Add(Value(std::int32_t{source.IcmpAvailable ? 1 : 0}), Key::Icmp);
    settings.Add(Value(std::int16_t{0}), Key::DeepLevel);
    settings.Add(Value(DefaultPingTimeout), Key::PingTimeout);
    settings.Add(Value(DefaultPingCount), Key::PingCount);
    settings.Add(Value(DefaultCommunities), Key::Communities);
    settings.Add(Value(std::int32_t{DefaultScanSpeed}), Key::ScanSpeed);
}

void SetTaskSetting(KeyedCollection& settings, const QString& key, const Value& value)
{
    settings.Replace(key, value);
}

std::shared_ptr<KeyedCollection> Snapshot(const KeyedCollection& settings)
{
    // Copy-constructs a new collection owned by the shared pointer, apart from the one the caller
    // keeps editing.
    return std::make_shared<KeyedCollection>(settings);
}

} // namespace TaskSettings
