// The device record's keyed form: the scanner's own records go there and back whole, numbers
// follow the leading-number rule, the three optional keys, and records that break the contract
// read as neutral values without stopping.

#include "scanner/DeviceRecordKeys.h"

#include "scanner/DeviceRecord.h"
#include "scanner/ProbeInputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The record the scanner makes for a device that answered a ping, with one key changed.
KeyedCollection ScannerRecord()
{
    // The facts of a device that answered a ping with TTL 63, with two open ports and one extra
    // name address. Ticks are hundredths of a second, so 360000 is one hour of uptime.
    DeviceFacts f;
    f.Address = u"198.51.100.24"_qs;
    f.PingAnswered = true;
    f.PingTtl = 63;
    f.Mac = u"02-00-00-00-00-18"_qs;
    f.OpenPortTexts = {u"22-SSH"_qs, u"80-HTTP"_qs};
    f.SysUpTimeTicks = 360000;
    f.NameAddresses = {u"203.0.113.9"_qs};
    DeviceGuess g;
    g.OSAlias = u"Linux"_qs;
    g.DeviceType = u"Linux PC"_qs;
    DiscoveryInput input;
    input.Address = f.Address;
    input.Pingable = true;
    input.Found = true;
    // Judge runs with a live neighbour and no abort, so the verdict records the ping as what found
    // the device first.
    const ProbeVerdict v = Judge(input, f, true, false);
    RecordContext context;
    context.UniqueKey = u"asset-24"_qs;
    // A fixed Now gives the boot date a value to subtract the uptime from, so BootDate is never
    // zero here.
    context.Now = OleDate(45000.5);
    return DeviceRecordKeys::ToKeyed(MakeDeviceRecord(f, g, v, context));
}

// Takes the record by value and returns the changed copy, so each test's ScannerRecord() stays
// untouched.
KeyedCollection With(KeyedCollection record, const char* key, const Value& value)
{
    record.Replace(QString::fromLatin1(key), value);
    return record;
}

// A record read from its keyed form, and the keys it could not read.
struct Read {
    DeviceRecord Record;
    QStringList Unread;
};
// FromKeyed fills Unread through the pointer with the name of each key it could not read into its
// field.
Read ReadKeyed(const KeyedCollection& keyed)
{
    Read r;
    r.Record = DeviceRecordKeys::FromKeyed(keyed, &r.Unread);
    return r;
}

TEST(DeviceRecordKeys, TheScannersRecordReadsWithoutAGap)
{
    const auto [r, unread] = ReadKeyed(ScannerRecord());

    // On failure, the message names every unread key.
    EXPECT_TRUE(unread.isEmpty()) << unread.join(u", "_qs).toStdString();
    EXPECT_EQ(r.UniqueKey, u"asset-24"_qs);
    EXPECT_EQ(r.PingTTL, 63);
    EXPECT_EQ(r.DeviceType, u"Linux PC");
    EXPECT_EQ(r.FirstFoundBy, u"Ping");
    EXPECT_EQ(r.OpenPorts, u"22-SSH, 80-HTTP"_qs);
    // The keyed form ends the address list with an empty element, but the read list holds only the
    // address and the name address.
    EXPECT_EQ(r.IPs, (QStringList{u"198.51.100.24"_qs, u"203.0.113.9"_qs}));
    EXPECT_TRUE(r.SNMPObjectId.isEmpty()); // no SNMP answer, no marker
    EXPECT_FALSE(r.BootDate.IsZero());
}

// Fields that MakeDeviceRecord leaves at their defaults are set by hand, so the round trip covers
// texts, numbers, doubles, dates and Booleans.
TEST(DeviceRecordKeys, EveryFieldGoesThereAndBack)
{
    DeviceFacts f;
    f.Address = u"198.51.100.24"_qs;
    f.SnmpAnswered = true;
    f.SysObjectId = u"1.3.6.1.4.1.8072.3.2.10"_qs;
    DeviceRecord r = MakeDeviceRecord(f, DeviceGuess{}, ProbeVerdict{}, RecordContext{});
    r.WMIError = u"access denied"_qs;
    r.ServicePack = 2;
    r.ShrGBTotal = 1.5;
    r.DeviceClock = OleDate(45000.75);
    r.TraceRtOk = true;
    const KeyedCollection keyed = DeviceRecordKeys::ToKeyed(r);
    // The key is spelled "OSEditon" as the keyed form writes it, and it is written even when its
    // text is empty.
    EXPECT_EQ(keyed.Item(u"OSEditon"_qs), Value(QString())) << "the keyed form keeps its keys";
    // The marker is written as true because SNMP answered.
    EXPECT_EQ(keyed.Item(u"NBSNMPOID"_qs), Value(true));
    EXPECT_EQ(keyed.Item(u"IPs"_qs)->Array()->Items.back(), Value(QString())) << "ends with an empty element";
    const auto [back, unread] = ReadKeyed(keyed);
    EXPECT_TRUE(unread.isEmpty()) << unread.join(u", "_qs).toStdString();
    EXPECT_EQ(DeviceRecordKeys::ToKeyed(back).Count(), keyed.Count());
    // Items are compared by position, from 1 to Count, so the keys must also come back in the same
    // order.
    for (int i = 1; i <= keyed.Count(); ++i)
        EXPECT_EQ(DeviceRecordKeys::ToKeyed(back).ItemAt(i), keyed.ItemAt(i)) << keyed.KeyAt(i)->toStdString();
}

// Text reads as its leading number, so "12 ms" gives 12. Halves round to even, so 2.5 gives 2 and
// 3.5 gives 4. A Boolean or text with no number quietly reads 0. Only a value too large for 32
// bits, or an array, reads 0 and is named unread.
TEST(DeviceRecordKeys, NumbersFollowTheLeadingNumberRule)
{
    struct Case {
        const char* Name;
        Value Given;
        std::int32_t Expected;
        bool Unread;
    };
    const std::vector<Case> cases{
        {"whole number", Value(std::int32_t{128}), 128, false},
        {"number text with a unit", Value(u"12 ms"_qs), 12, false},
        {"half rounds to even", Value(2.5), 2, false},
        {"half rounds up to even", Value(3.5), 4, false},
        {"text half", Value(u"2.5"_qs), 2, false},
        {"a Boolean's text", Value(true), 0, false},
        {"no number at all", Value(u"n/a"_qs), 0, false},
        {"too large", Value(u"1e12"_qs), 0, true},
        {"an array", Value(ValueArray::Sized(0, 1)), 0, true},
    };
    for (const Case& c : cases) {
        const auto [r, unread] = ReadKeyed(With(ScannerRecord(), "coPingTTL", c.Given));
        EXPECT_EQ(r.PingTTL, c.Expected) << c.Name;
        EXPECT_EQ(unread.contains(u"coPingTTL"_qs), c.Unread) << c.Name;
    }
}

// UniqueKey, WMIError and SNMPoid may be missing without being named unread. SNMPoid is read only
// when the NBSNMPOID marker is also present.
TEST(DeviceRecordKeys, OnlyThePresenceTestedKeysMayBeAbsent)
{
    struct Case {
        const char* Name;
        bool UniqueKey, WMIError, SNMPoid, Marker;
    };
    const std::vector<Case> cases{
        {"none of them", false, false, false, false},
        {"asset key only", true, false, false, false},
        {"management error only", false, true, false, false},
        {"SNMP id without the marker", false, false, true, false},
        {"SNMP id with the marker", false, false, true, true},
    };
    for (const Case& c : cases) {
        KeyedCollection b = ScannerRecord();
        // The scanner's record carries "asset-24", so it is removed first to let each case decide
        // the key.
        b.Remove(u"UniqueKey"_qs);
        if (c.UniqueKey)
            b.Add(Value(u"asset-7"_qs), u"UniqueKey"_qs);
        if (c.WMIError)
            b.Add(Value(std::int32_t{5}), u"WMIError"_qs);
        if (c.SNMPoid)
            b.Add(Value(u"1.3.6.1.4.1.8072.3.2.10"_qs), u"SNMPoid"_qs);
        if (c.Marker)
            b.Add(Value(true), u"NBSNMPOID"_qs);
        const auto [r, unread] = ReadKeyed(b);
        EXPECT_TRUE(unread.isEmpty()) << c.Name;
        EXPECT_EQ(!r.UniqueKey.isEmpty(), c.UniqueKey) << c.Name;
        EXPECT_EQ(!r.WMIError.isEmpty(), c.WMIError) << c.Name;
        EXPECT_EQ(!r.SNMPObjectId.isEmpty(), c.SNMPoid && c.Marker) << c.Name;
    }
    // A number under WMIError is not unread: it reads as its text.
    const auto [r, unread] = ReadKeyed(With(ScannerRecord(), "WMIError", Value(std::int32_t{5})));
    EXPECT_EQ(r.WMIError, u"5"_qs);
}

TEST(DeviceRecordKeys, MistypedKeysReadNeutralAndAreNamed)
{
    KeyedCollection b = ScannerRecord();
    b = With(b, "Aborted", Value(u"maybe"_qs));
    b = With(b, "Brand", Value(ValueArray::Sized(0, 2)));
    b = With(b, "MACDate", Value(u"soon"_qs));
    // A single text is not an array, so IPs reads empty and is named unread.
    b = With(b, "IPs", Value(u"10.0.0.5"_qs));
    b = With(b, "ShrGBTotal", Value(ValueArray::Sized(0, 0)));
    b = With(b, "IsFirewalled", Value(std::int32_t{1})); // a number is a Boolean by its value
    b = With(b, "LongOS", Value(std::int32_t{7}));       // a number has a text
    const auto [r, unread] = ReadKeyed(b);
    EXPECT_FALSE(r.Aborted);
    EXPECT_EQ(r.Brand, QString());
    EXPECT_TRUE(r.MACDate.IsZero());
    EXPECT_TRUE(r.IPs.isEmpty());
    EXPECT_EQ(r.ShrGBTotal, 0.0);
    EXPECT_TRUE(r.IsFirewalled);
    EXPECT_EQ(r.LongOS, u"7");
    // The unread names follow the reader's own key order, not the order in which the keys were
    // spoiled above.
    EXPECT_EQ(unread, (QStringList{u"Brand"_qs, u"MACDate"_qs, u"ShrGBTotal"_qs, u"IPs"_qs, u"Aborted"_qs}));
}

TEST(DeviceRecordKeys, AnEmptyRecordReadsAsNeutralValues)
{
    const auto [r, unread] = ReadKeyed(KeyedCollection());
    EXPECT_TRUE(r.UniqueKey.isEmpty() && r.WMIError.isEmpty() && r.SNMPObjectId.isEmpty());
    EXPECT_FALSE(r.IsAPhantom || r.FoundMaybe || r.Aborted || r.IsWinPC);
    EXPECT_EQ(r.PingTTL, 0);
    EXPECT_TRUE(r.DoneStat.isEmpty());
    EXPECT_TRUE(r.DeviceClock.IsZero());
    // Every key but the three optional ones is missed, each once.
    EXPECT_EQ(unread.size(), 68);
    QStringList distinct = unread;
    // removeDuplicates returns how many copies it dropped, so 0 means no key was named twice.
    EXPECT_EQ(distinct.removeDuplicates(), 0);
    // The three optional keys and the marker that goes with SNMPoid.
    for (const char* optional : {"UniqueKey", "WMIError", "SNMPoid", "NBSNMPOID"})
        EXPECT_FALSE(unread.contains(QString::fromLatin1(optional))) << optional;
}

TEST(DeviceRecordKeys, KeysReadIntoTheTypeOfTheirField)
{
    const OleDate boot(45000.25);
    KeyedCollection b = With(ScannerRecord(), "BootDate", Value(boot));
    b = With(b, "ClockDiff", Value(std::int32_t{-3}));
    b = With(b, "BehindRouter", Value(true));
    // 1.5 lies halfway between 1 and 2 and rounds to the even 2.
    b = With(b, "TraceRtMS", Value(1.5));
    const auto [r, unread] = ReadKeyed(b);
    EXPECT_TRUE(unread.isEmpty());
    EXPECT_EQ(r.BootDate, boot);
    EXPECT_EQ(r.ClockDiff, -3);
    EXPECT_TRUE(r.BehindRouter);
    EXPECT_EQ(r.TraceRtMS, 2); // half to even
}

} // namespace
