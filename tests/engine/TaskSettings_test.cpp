/*
 * Tests of TaskSettings. SetIPDiscSettings writes ten discovery keys in a fixed order, mixing the
 * values it is given with fixed defaults. SetTaskSetting matches a key regardless of case and
 * moves it to the end. Snapshot gives a copy that later changes do not reach.
 */
#include "engine/TaskSettings.h"

#include <gtest/gtest.h>

namespace {

// Lists the keys by position from 1 to Count, so the tests check order as well as content.
QStringList Keys(const KeyedCollection& c)
{
    QStringList keys;
    for (int n = 1; n <= c.Count(); ++n)
        keys << c.KeyAt(n).value_or(QString());
    return keys;
}

QString Text(const KeyedCollection& c, const char* key)
{
    return c.Item(QString::fromLatin1(key)).value_or(Value(u"<none>"_qs)).ToText();
}

} // namespace

TEST(TaskSettings, TheDiscoverySettingsInTheirOrder)
{
    const QStringList ten{u"LocalPCName"_qs, u"LocalIP"_qs,     u"DontConnect"_qs, u"DBConn"_qs,
                          u"hIcmp"_qs,       u"DeepLevel"_qs,   u"PingTimeout"_qs, u"PingCount"_qs,
                          u"SNMPComStrng"_qs, u"ScanSpeed"_qs};
    for (const bool icmp : {true, false}) {
        SCOPED_TRACE(icmp);
        KeyedCollection s;
        // hIcmp follows the flag as 1 or 0; the other values are either the given name, address
        // and path, or fixed defaults.
        TaskSettings::SetIPDiscSettings(s, {u"WORKBENCH"_qs, u"192.168.1.10"_qs, u"/home/u/assets.db"_qs, icmp}, false);
        EXPECT_EQ(Keys(s), ten);
        const std::pair<const char*, QString> values[] = {
            {"LocalPCName", u"WORKBENCH"_qs}, {"LocalIP", u"192.168.1.10"_qs}, {"DontConnect", u"False"_qs},
            {"DBConn", u"/home/u/assets.db"_qs}, {"hIcmp", icmp ? u"1"_qs : u"0"_qs}, {"DeepLevel", u"0"_qs},
            {"PingTimeout", u"2300"_qs}, {"PingCount", u"4"_qs}, {"SNMPComStrng", u"public|private"_qs},
            {"ScanSpeed", u"16"_qs}};
        for (const auto& [key, value] : values)
            EXPECT_EQ(Text(s, key), value) << key;

        // A second call leaves the same ten behind a key added in between.
        s.Add(Value(std::int16_t{0}), u"TraceRTSet"_qs);
        TaskSettings::SetIPDiscSettings(s, {u"WORKBENCH"_qs, u"192.168.1.10"_qs, u"/home/u/assets.db"_qs, icmp}, false);
        // Matching the full list also shows that none of the ten keys appears twice.
        EXPECT_EQ(Keys(s), QStringList{u"TraceRTSet"_qs} + ten);
    }
}

TEST(TaskSettings, SettingAKeyAddsOrMovesItToTheEnd)
{
    KeyedCollection s;
    TaskSettings::SetTaskSetting(s, u"SetDetProg"_qs, Value(true));
    TaskSettings::SetTaskSetting(s, u"ScanSpeed"_qs, Value(std::int32_t{16}));
    // The lower-case key replaces SetDetProg: the old entry goes, the new spelling is kept at the
    // end, and a lookup by the old spelling still finds it.
    TaskSettings::SetTaskSetting(s, u"setdetprog"_qs, Value(false));
    EXPECT_EQ(Keys(s), (QStringList{u"ScanSpeed"_qs, u"setdetprog"_qs}));
    EXPECT_EQ(Text(s, "SetDetProg"), u"False");

    // A snapshot does not follow later changes.
    const auto snapshot = TaskSettings::Snapshot(s);
    TaskSettings::SetTaskSetting(s, u"ScanSpeed"_qs, Value(std::int32_t{70}));
    EXPECT_EQ(Text(*snapshot, "ScanSpeed"), u"16");
}
