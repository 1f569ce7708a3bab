#include "engine/TaskSettings.h"

namespace TaskSettings {

void SetIPDiscSettings(KeyedCollection& settings, const Source& source, bool dontConnect)
{
    settings.Replace(QStringLiteral("LocalPCName"), Value(source.LocalPCName));
    settings.Replace(QStringLiteral("LocalIP"), Value(source.LocalIP));
    settings.Replace(QStringLiteral("DontConnect"), Value(dontConnect));
    for (const char* key : {"DBConn", "hIcmp", "PingTimeout", "PingCount", "DeepLevel", "SNMPComStrng", "ScanSpeed"})
        settings.Remove(QString::fromLatin1(key));
    settings.Add(Value(source.AssetDatabasePath), QStringLiteral("DBConn"));
    settings.Add(Value(std::int32_t{source.IcmpAvailable ? 1 : 0}), QStringLiteral("hIcmp"));
    settings.Add(Value(std::int16_t{0}), QStringLiteral("DeepLevel"));
    settings.Add(Value(DefaultPingTimeout), QStringLiteral("PingTimeout"));
    settings.Add(Value(DefaultPingCount), QStringLiteral("PingCount"));
    settings.Add(Value(DefaultCommunities), QStringLiteral("SNMPComStrng"));
    settings.Add(Value(std::int32_t{DefaultScanSpeed}), QStringLiteral("ScanSpeed"));
}

void SetTaskSetting(KeyedCollection& settings, const QString& key, const Value& value)
{
    settings.Replace(key, value);
}

std::shared_ptr<KeyedCollection> Snapshot(const KeyedCollection& settings)
{
    return std::make_shared<KeyedCollection>(settings);
}

} // namespace TaskSettings
