// Reading the scanner's record into its typed form: the scanner's own records read whole, numbers
// follow the leading-number rule, the three optional keys, and records that break the contract
// read as neutral values without stopping.

#include "results/DeviceRecord.h"

#include "scanner/DeviceRecord.h"
#include "scanner/ProbeInputs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The record the scanner makes for a device that answered a ping, with one key changed.
KeyedCollection ScannerRecord()
{
    // A pinged Linux host with TTL 63, two open ports and one extra name address; these show up
    // below as joined port text and as the address list.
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
    // The verdict comes from the scanner's own Judge, so the record is one a real scan could make.
    const ProbeVerdict v = Judge(input, f, true, false);
    RecordContext context;
    context.UniqueKey = u"asset-24"_qs;
    context.Now = OleDate(45000.5);
    // Dereferenced unchecked: these inputs are expected to always yield a record.
    return *MakeDeviceRecord(f, g, v, context);
}

// Takes the record by value, so every call returns a changed copy and the shared scanner record
// stays intact. Chained calls such as b = With(b, ...) stack several changes.
KeyedCollection With(KeyedCollection record, const char* key, const Value& value)
{
    record.Replace(QString::fromLatin1(key), value);
    return record;
}

TEST(DeviceRecordRead, TheScannersRecordReadsWithoutAGap)
{
    // Unread lists every key that was missing or could not be read as its type.
    const DeviceRecord r = DeviceRecord::Read(ScannerRecord());

    EXPECT_TRUE(r.Unread.isEmpty()) << r.Unread.join(u", "_qs).toStdString();
    EXPECT_EQ(r.UniqueKey, u"asset-24"_qs);
    EXPECT_EQ(r.coPingTTL, 63);
    EXPECT_EQ(r.DeviceType, u"Linux PC");
    EXPECT_EQ(r.FirstFoundBy, u"Ping");
    EXPECT_EQ(r.OpenPorts, Value(u"22-SSH, 80-HTTP"_qs));
    // The read address list keeps the trailing empty element the scanner writes after its
    // addresses.
    EXPECT_EQ(r.IPs, (QStringList{u"198.51.100.24"_qs, u"203.0.113.9"_qs, QString()}));
    EXPECT_FALSE(r.SNMPoid.has_value()); // no SNMP answer, no marker
    // BootDate stays a Value of the delivered type, here a date, rather than being converted.
    EXPECT_EQ(r.BootDate.GetType(), Value::Type::Date);
}

TEST(DeviceRecordRead, NumbersFollowTheLeadingNumberRule)
{
    struct Case {
        const char* Name;
        Value Given;
        std::int32_t Expected;
        bool Unread;
    };
    // The leading number of a text is taken ("12 ms" gives 12), and halves round to even (2.5
    // gives 2, 3.5 gives 4). True and text with no number read 0 without being listed. A value
    // past the 32-bit range, such as "1e12", or an array reads 0 and names the key in Unread.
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
        // Only coPingTTL changes from the scanner record, so any Unread entry can only come from
        // that key.
        const DeviceRecord r = DeviceRecord::Read(With(ScannerRecord(), "coPingTTL", c.Given));
        EXPECT_EQ(r.coPingTTL, c.Expected) << c.Name;
        EXPECT_EQ(r.Unread.contains(u"coPingTTL"_qs), c.Unread) << c.Name;
    }
}

TEST(DeviceRecordRead, OnlyThePresenceTestedKeysMayBeAbsent)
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
        // Removing UniqueKey first lets every case start with none of the optional keys.
        b.Remove(u"UniqueKey"_qs);
        if (c.UniqueKey)
            b.Add(Value(u"asset-7"_qs), u"UniqueKey"_qs);
        if (c.WMIError)
            b.Add(Value(std::int32_t{5}), u"WMIError"_qs);
        if (c.SNMPoid)
            b.Add(Value(u"1.3.6.1.4.1.8072.3.2.10"_qs), u"SNMPoid"_qs);
        if (c.Marker)
            b.Add(Value(true), u"NBSNMPOID"_qs);
        const DeviceRecord r = DeviceRecord::Read(b);
        EXPECT_TRUE(r.Unread.isEmpty()) << c.Name;
        EXPECT_EQ(r.UniqueKey.has_value(), c.UniqueKey) << c.Name;
        EXPECT_EQ(r.WMIError.has_value(), c.WMIError) << c.Name;
        // SNMPoid is read only when the NBSNMPOID marker is also present; an id without the marker
        // reads as absent but is not listed as unread.
        EXPECT_EQ(r.SNMPoid.has_value(), c.SNMPoid && c.Marker) << c.Name;
    }
    const DeviceRecord r = DeviceRecord::Read(With(ScannerRecord(), "WMIError", Value(std::int32_t{5})));
    // The error keeps its delivered 32-bit integer type, not a converted one.
    EXPECT_EQ(r.WMIError, Value(std::int32_t{5})); // as delivered, type kept
}

TEST(DeviceRecordRead, MistypedKeysReadNeutralAndAreNamed)
{
    // Each change puts a value of the wrong kind under a key: text for a Boolean, an array for
    // text, text for a date, one text for a list, an empty array for a number.
    KeyedCollection b = ScannerRecord();
    b = With(b, "Aborted", Value(u"maybe"_qs));
    b = With(b, "Brand", Value(ValueArray::Sized(0, 2)));
    b = With(b, "MACDate", Value(u"soon"_qs));
    b = With(b, "IPs", Value(u"10.0.0.5"_qs));
    b = With(b, "ShrGBTotal", Value(ValueArray::Sized(0, 0)));
    b = With(b, "IsFirewalled", Value(std::int32_t{1})); // a number is a Boolean by its value
    b = With(b, "LongOS", Value(std::int32_t{7}));       // a number has a text
    const DeviceRecord r = DeviceRecord::Read(b);
    EXPECT_FALSE(r.Aborted);
    EXPECT_EQ(r.Brand, QString());
    EXPECT_TRUE(r.MACDate.IsZero());
    EXPECT_TRUE(r.IPs.isEmpty());
    EXPECT_EQ(r.ShrGBTotal, 0.0);
    EXPECT_TRUE(r.IsFirewalled);
    EXPECT_EQ(r.LongOS, u"7");
    // The order is the reader's own key order, not the order of the changes above, since Aborted
    // was changed first but is listed last. IsFirewalled and LongOS are absent because their
    // values convert.
    EXPECT_EQ(r.Unread, (QStringList{u"Brand"_qs, u"MACDate"_qs, u"ShrGBTotal"_qs, u"IPs"_qs, u"Aborted"_qs}));
}

TEST(DeviceRecordRead, AnEmptyRecordReadsAsNeutralValues)
{
    const DeviceRecord r = DeviceRecord::Read(KeyedCollection());
    EXPECT_FALSE(r.UniqueKey || r.WMIError || r.SNMPoid);
    EXPECT_FALSE(r.IsAPhantom || r.FoundMaybe || r.Aborted || r.IsWinPC);
    EXPECT_EQ(r.coPingTTL, 0);
    EXPECT_TRUE(r.DoneStat.IsEmpty());
    EXPECT_TRUE(r.DeviceClock.IsZero());
    // Every key but the three optional ones is missed, each once.
    EXPECT_EQ(r.Unread.size(), 68);
    // removeDuplicates returns how many it removed, so zero means no key is named twice.
    QStringList distinct = r.Unread;
    EXPECT_EQ(distinct.removeDuplicates(), 0);
    for (const char* optional : {"UniqueKey", "WMIError", "SNMPoid", "NBSNMPOID"})
        EXPECT_FALSE(r.Unread.contains(QString::fromLatin1(optional))) << optional;
}

TEST(DeviceRecordRead, DeliveredValuesKeepTheirType)
{
    // The four keys are stored as Values, so the date, negative integer, Boolean and double come
    // back with their types.
    const OleDate boot(45000.25);
    KeyedCollection b = With(ScannerRecord(), "BootDate", Value(boot));
    b = With(b, "ClockDiff", Value(std::int32_t{-3}));
    b = With(b, "BehindRouter", Value(true));
    b = With(b, "TraceRtMS", Value(1.5));
    const DeviceRecord r = DeviceRecord::Read(b);
    EXPECT_EQ(r.BootDate, Value(boot));
    EXPECT_EQ(r.ClockDiff, Value(std::int32_t{-3}));
    EXPECT_EQ(r.BehindRouter, Value(true));
    EXPECT_EQ(r.TraceRtMS, Value(1.5));
}

} // namespace
