// The end of a probe: what counts as found, alive, a phantom or a presence miss, and the record the
// window reads, with every key it expects in the type it expects.

#include "scanner/DeviceRecord.h"
#include "scanner/DeviceRecordKeys.h"

#include "scanner/ProbeInputs.h"
#include "scanner/ResultTable.h"
#include "scanner/ProbeProtocol.h"

#include <gtest/gtest.h>

namespace {

namespace Field = ProbeProtocol::SweepField;
namespace Summary = ProbeProtocol::SweepSummary;

// The record in its keyed form, where every key the row reads can be looked at by name.
std::shared_ptr<KeyedCollection> Keyed(const DeviceRecord& record)
{
    // A shared pointer lets a test assign a new record to the same variable after it changes the
    // facts.
    return std::make_shared<KeyedCollection>(DeviceRecordKeys::ToKeyed(record));
}


// A host taken in from the sweep, always marked found. A pinged host gets status 0, a silent one
// the non-zero status the silent cases use.
DiscoveryInput Swept(bool pingable, const QString& mac)
{
    DiscoveryInput input;
    input.Address = QStringLiteral("198.51.100.10");
    input.Pingable = pingable;
    input.IcmpStatus = pingable ? 0 : 11010;
    input.Found = true;
    input.Mac = mac;
    return input;
}

// An address the scanner's own sweep reported silent, without a MAC: the intake marks every row it
// takes in as found, silent or not.
DiscoveryInput SilentInSweep()
{
    DiscoveryInput input;
    input.Address = QStringLiteral("198.51.100.120");
    input.IcmpStatus = 11010;
    input.Found = true;
    return input;
}

// Carries nothing but a non-zero status, with no address or MAC, as a presence check does.
DiscoveryInput PresenceCheck()
{
    DiscoveryInput input;
    input.IcmpStatus = 11010;
    return input;
}

} // namespace

// In each case the Found, Alive, Phantom and FoundMaybe flags, what found the host first and its
// done status must all match. A swept MAC host that answers only TCP is alive but only "maybe"
// found, and credited to ARP. The same host with nothing answering and no live neighbour is a
// phantom that is "Not Responding". A presence check that finds a service credits TCP. An abort
// keeps a swept host found but neither alive nor a phantom.
TEST(DeviceRecord, TheVerdictOfAProbe)
{
    DeviceFacts pinged;
    pinged.PingAnswered = true;
    DeviceFacts tcpOnly;
    tcpOnly.AnyPortAnswer = true;
    const DeviceFacts nothing;
    const struct {
        const char* Name;
        DiscoveryInput Input;
        DeviceFacts Facts;
        bool NeighbourLive;
        bool Aborted;
        bool Found, Alive, Phantom, FoundMaybe;
        const char* FirstFoundBy;
        const char* DoneStat;
    } cases[] = {
        {"answering host", Swept(true, u"02-00-00-00-00-0A"_qs), pinged, true, false, true, true, false, false, "Ping", "Scan Complete"},
        {"ARP-only host answering TCP", Swept(false, u"02-00-00-00-00-32"_qs), tcpOnly, true, false, true, true, false, true, "ARP", "Scan Complete"},
        {"swept host gone quiet", Swept(false, u"02-00-00-00-00-33"_qs), nothing, false, false, true, false, true, false, "ARP", "Not Responding"},
        {"empty address", PresenceCheck(), nothing, false, false, false, false, false, false, "", "Not Found"},
        {"silent address with a service", PresenceCheck(), tcpOnly, false, false, true, true, false, true, "TCP", "Scan Complete"},
        {"aborted before anything answered", PresenceCheck(), nothing, false, true, false, false, false, false, "", "Aborted"},
        {"silent in the sweep, silent now", SilentInSweep(), nothing, false, false, false, false, false, false, "", "Not Found"},
        {"silent in the sweep, a service now", SilentInSweep(), tcpOnly, false, false, true, true, false, true, "TCP", "Scan Complete"},
        {"aborted swept host is no phantom", Swept(true, QString()), nothing, false, true, true, false, false, false, "Ping", "Aborted"},
    };
    for (const auto& c : cases) {
        const ProbeVerdict v = Judge(c.Input, c.Facts, c.NeighbourLive, c.Aborted);
        EXPECT_EQ(v.Found, c.Found) << c.Name;
        EXPECT_EQ(v.Alive, c.Alive) << c.Name;
        EXPECT_EQ(v.Phantom, c.Phantom) << c.Name;
        EXPECT_EQ(v.FoundMaybe, c.FoundMaybe) << c.Name;
        EXPECT_EQ(v.FirstFoundBy, QString::fromLatin1(c.FirstFoundBy)) << c.Name;
        EXPECT_EQ(v.DoneStat, QString::fromLatin1(c.DoneStat)) << c.Name;
    }
}

// Each source is added while the earlier ones stay set, so the order shows the precedence:
// address, SNMP system name, multicast name, reverse DNS, and then NetBIOS. The domain part is
// dropped, so "lab-snmp-24.lab.test" gives "lab-snmp-24".
TEST(DeviceRecord, TheAssetNameComesFromTheBestSource)
{
    DeviceFacts f;
    f.Address = QStringLiteral("198.51.100.23");
    EXPECT_EQ(Judge(PresenceCheck(), f, false, false).AssetNameSrc, u"IP");
    f.SysName = QStringLiteral("lab-snmp-24.lab.test");
    EXPECT_EQ(Judge(PresenceCheck(), f, false, false).AssetName, u"lab-snmp-24");
    f.MulticastName = QStringLiteral("printer.local");
    EXPECT_EQ(Judge(PresenceCheck(), f, false, false).AssetName, u"printer");
    f.ReverseNames = {QStringLiteral("h23.lab.test")};
    EXPECT_EQ(Judge(PresenceCheck(), f, false, false).AssetNameSrc, u"DNS");
    f.NetBiosName = QStringLiteral("LABNMBD23");
    const ProbeVerdict v = Judge(PresenceCheck(), f, false, false);
    EXPECT_EQ(v.AssetName, u"LABNMBD23");
    EXPECT_EQ(v.AssetNameSrc, u"NetBIOS");
}

TEST(DeviceRecord, HopsFromTheTtlThatArrived)
{
    // The host's own link counts: a neighbour is one hop away, as the browser's column shows.
    const struct {
        int Ttl, Hops;
    } cases[] = {{64, 1}, {63, 2}, {128, 1}, {120, 9}, {255, 1}, {250, 6}, {30, 3}, {0, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HopsOf(c.Ttl), c.Hops) << c.Ttl;
}

TEST(DeviceRecord, EveryKeyTheWindowReadsIsThereInItsType)
{
    DeviceFacts f;
    f.Address = QStringLiteral("198.51.100.24");
    f.PingAnswered = true;
    f.PingTtl = 64;
    f.Mac = QStringLiteral("02-00-00-00-00-18");
    f.OpenPortTexts = {QStringLiteral("22-SSH"), QStringLiteral("80-HTTP")};
    // At 100 ticks a second, 8640000 ticks is a day and 360000 is an hour, which Uptime shows as
    // "1d 01:00:00".
    f.SysUpTimeTicks = 8640000 + 360000; // one day and an hour
    DeviceGuess g;
    g.OSAlias = QStringLiteral("Linux");
    const ProbeVerdict v = Judge(Swept(true, f.Mac), f, true, false);
    RecordContext context;
    context.Now = OleDate(45000.5);
    auto record = Keyed(MakeDeviceRecord(f, g, v, context));

    // Every key, with the Value type the window expects, so a key that is renamed or retyped fails
    // here by name.
    const std::pair<const char*, Value::Type> keys[] = {
        {"IsAPhantom", Value::Type::Boolean}, {"Brand", Value::Type::Text}, {"OSAlias", Value::Type::Text},
        {"LongOS", Value::Type::Text}, {"DeviceType", Value::Type::Text}, {"OSEditon", Value::Type::Text},
        {"ServPack", Value::Type::Int32}, {"OSBits", Value::Type::Int32}, {"DevTypeAcc", Value::Type::Int32},
        {"VMTypeOut", Value::Type::Text}, {"IsWinPC", Value::Type::Boolean}, {"OSGeneral", Value::Type::Text},
        {"OSString", Value::Type::Text}, {"OSBuild", Value::Type::Text}, {"Comment", Value::Type::Text},
        {"OSType", Value::Type::Text}, {"Conn", Value::Type::Text}, {"ADMIN$", Value::Type::Text},
        {"FoundMaybe", Value::Type::Boolean}, {"coPingTTL", Value::Type::Int32}, {"1stFoundBy", Value::Type::Text},
        {"ScanEase", Value::Type::Text}, {"FoundBy", Value::Type::Text}, {"MAC", Value::Type::Text},
        {"MACVendor", Value::Type::Text}, {"MACDate", Value::Type::Date}, {"EstDateMadeAcc", Value::Type::Text},
        {"2ndaryType", Value::Type::Text}, {"DeviceGenType", Value::Type::Text}, {"IsFirewalled", Value::Type::Boolean},
        {"RevDNS", Value::Type::Text}, {"NewRevDNSStat", Value::Type::Text}, {"NBGroup", Value::Type::Text},
        {"NBIsDomain", Value::Type::Boolean}, {"FQDN", Value::Type::Text}, {"SQLInfo", Value::Type::Text},
        {"Mfg", Value::Type::Text}, {"Chassis", Value::Type::Text}, {"UserName", Value::Type::Text},
        {"Model", Value::Type::Text}, {"UUID", Value::Type::Text}, {"Serial", Value::Type::Text},
        {"BehindRouter", Value::Type::Boolean}, {"FirstRouterIP", Value::Type::Text}, {"TraceRtOk", Value::Type::Boolean},
        {"TraceRtMS", Value::Type::Int32}, {"TraceRtRetries", Value::Type::Int32}, {"Clock", Value::Type::Date},
        {"ClockDiff", Value::Type::Int32}, {"BootDate", Value::Type::Date}, {"Uptime", Value::Type::Text},
        {"Timezone", Value::Type::Text}, {"sAssetName", Value::Type::Text}, {"AssetNameSrc", Value::Type::Text},
        {"BootUUID", Value::Type::Text}, {"NBMach", Value::Type::Text}, {"NetBIOSStat", Value::Type::Text},
        {"HTTPServ", Value::Type::Text}, {"OpenPorts", Value::Type::Text}, {"TCPRenews", Value::Type::Int32},
        {"AccessBy", Value::Type::Text}, {"ShrConnTime", Value::Type::Double}, {"ShrGBTotal", Value::Type::Double},
        {"MiscNote", Value::Type::Text}, {"SpeedTest", Value::Type::Text}, {"IPs", Value::Type::Array},
        {"DoneStat", Value::Type::Text}, {"Aborted", Value::Type::Boolean},
    };
    for (const auto& [key, type] : keys) {
        const auto item = record->Item(QString::fromLatin1(key));
        // ASSERT stops the test before a missing item is dereferenced for its type.
        ASSERT_TRUE(item) << key;
        EXPECT_EQ(item->GetType(), type) << key;
    }
    // Keys the window tests for presence appear only when there is something to say.
    EXPECT_FALSE(record->Exists(u"UniqueKey"_qs));
    EXPECT_FALSE(record->Exists(u"SNMPoid"_qs));
    EXPECT_FALSE(record->Exists(u"WMIError"_qs));

    EXPECT_EQ(record->Item(u"OpenPorts"_qs)->ToText(), u"22-SSH, 80-HTTP");
    EXPECT_EQ(record->Item(u"coPingTTL"_qs)->TryInt32(), 64);
    EXPECT_EQ(record->Item(u"BehindRouter"_qs)->ToText(), u"False") << "a TTL of 64 is our own segment";
    EXPECT_EQ(record->Item(u"Uptime"_qs)->ToText(), u"1d 01:00:00");
    // OleDate counts days, so the boot date is Now minus one day and one hour.
    EXPECT_DOUBLE_EQ(record->Item(u"BootDate"_qs)->TryDate()->Value(), 45000.5 - 1.0 - 1.0 / 24.0);
    // The address list ends with one empty element.
    const ValueArray* ips = record->Item(u"IPs"_qs)->Array();
    ASSERT_TRUE(ips);
    // Only the address and the empty element that ends the list.
    ASSERT_EQ(ips->Items.size(), 2u);
    EXPECT_EQ(ips->Items[0].ToText(), u"198.51.100.24");
    EXPECT_EQ(ips->Items[1].ToText(), u"");

    // A name address goes after the device address and before the empty element at the end.
    f.NameAddresses = {u"192.168.7.24"_qs};
    record = Keyed(MakeDeviceRecord(f, g, v, context));
    ips = record->Item(u"IPs"_qs)->Array();
    ASSERT_EQ(ips->Items.size(), 3u);
    EXPECT_EQ(ips->Items[1].ToText(), u"192.168.7.24");
    EXPECT_EQ(ips->Items[2].ToText(), u"");

    // Once SNMP answers, both SNMPoid and its NBSNMPOID marker appear. UniqueKey appears as soon
    // as the context carries one.
    f.SnmpAnswered = true;
    f.SysObjectId = QStringLiteral("1.3.6.1.4.1.8072.3.2.10");
    context.UniqueKey = QStringLiteral("MAC:02-00-00-00-00-18");
    record = Keyed(MakeDeviceRecord(f, g, v, context));
    EXPECT_EQ(record->Item(u"SNMPoid"_qs)->ToText(), f.SysObjectId);
    EXPECT_TRUE(record->Exists(u"NBSNMPOID"_qs));
    EXPECT_EQ(record->Item(u"UniqueKey"_qs)->ToText(), context.UniqueKey);
}

// A device chooses how long its server banner, page title and object id are; a cell and its
// clipped-text tip show a line, so the record and the asset database get at most that much.
TEST(DeviceRecord, TextsTheDeviceChoosesAreCutToWhatACellShows)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x96\xA8"); // one character, two UTF-16 units
    const QString accent = QString::fromUtf8("e\xCC\x81");      // e and a combining acute accent
    // Over the limit, a text keeps limit minus one characters and ends with an ellipsis, so its
    // length still equals the limit.
    const qsizetype web = MaxWebServerChars;
    const qsizetype oid = MaxObjectIdChars;
    struct Case {
        const char* What;
        QString Server;
        QString ObjectId;
        QString WebExpected;
        QString OidExpected;
    } const cases[] = {
        {"short texts stay whole", u"lighttpd/1.4.69"_qs, u"1.3.6.1.4.1.8072.3.2.10"_qs, u"lighttpd/1.4.69"_qs,
         u"1.3.6.1.4.1.8072.3.2.10"_qs},
        {"exactly the limit stays whole", QString(web, u'a'), QString(oid, u'1'), QString(web, u'a'),
         QString(oid, u'1')},
        {"a banner of thousands of characters", QString(2309, u'b'), u"1."_qs.repeated(558) + u'1',
         QString(web - 1, u'b') + u'\u2026', (u"1."_qs.repeated(558) + u'1').left(oid - 1) + u'\u2026'},
        {"a character of two units is not split", QString(web - 2, u'c') + emoji + u"tail"_qs, QString(),
         QString(web - 2, u'c') + u'\u2026', QString()},
        {"an accent stays with its letter", QString(web - 2, u'd') + accent + u"tail"_qs, QString(),
         QString(web - 2, u'd') + u'\u2026', QString()},
    };
    for (const Case& c : cases) {
        DeviceFacts f;
        f.Address = QStringLiteral("198.51.100.25");
        f.Http.Answered = true;
        f.Http.Server = c.Server;
        f.SnmpAnswered = !c.ObjectId.isEmpty();
        f.SysObjectId = c.ObjectId;
        const ProbeVerdict v = Judge(Swept(true, QString()), f, true, false);
        const auto record = Keyed(MakeDeviceRecord(f, DeviceGuess{}, v, RecordContext{}));
        EXPECT_EQ(record->Item(u"HTTPServ"_qs)->ToText(), c.WebExpected) << c.What;
        // The helpers give the same clipped texts the record stores, so the record and the asset
        // database agree.
        EXPECT_EQ(WebServersOf(f), c.WebExpected) << c.What;
        EXPECT_EQ(SnmpObjectIdOf(f), c.OidExpected) << c.What;
        // SNMPoid exists only when SNMP answered, so the key is checked only then.
        if (f.SnmpAnswered) {
            EXPECT_EQ(record->Item(u"SNMPoid"_qs)->ToText(), c.OidExpected) << c.What;
        }
    }
}

// Values outside their bounds are pulled back inside them: a 20 ms timeout becomes 100 and 99
// pings become 10. Communities are split on "|", and the empty parts are dropped. With no settings
// at all, the defaults apply.
TEST(ProbeInputs, SettingsAreReadWithinBounds)
{
    KeyedCollection settings;
    settings.Add(Value(u"/tmp/assets.db"_qs), u"dbconn"_qs); // keys ignore case
    settings.Add(Value(std::int16_t{20}), ProbeProtocol::SettingKey::PingTimeout);
    settings.Add(Value(std::int16_t{99}), ProbeProtocol::SettingKey::PingCount);
    settings.Add(Value(u"public||labcommunity|"_qs), ProbeProtocol::SettingKey::Communities);
    const ProbeSettings read = ReadProbeSettings(&settings);
    EXPECT_EQ(read.DatabasePath, u"/tmp/assets.db");
    EXPECT_EQ(read.PingTimeoutMs, 100);
    EXPECT_EQ(read.PingCount, 10);
    EXPECT_EQ(read.Communities, (QStringList{u"public"_qs, u"labcommunity"_qs}));

    const ProbeSettings defaults = ReadProbeSettings(nullptr);
    EXPECT_EQ(defaults.PingTimeoutMs, 2300);
    EXPECT_EQ(defaults.PingCount, 4);
    EXPECT_EQ(defaults.Communities, (QStringList{u"public"_qs, u"private"_qs}));
}

TEST(ProbeInputs, TheSweepsRecordOfAHost)
{
    DiscoveryRecord cells;
    cells.Address = u"198.51.100.10"_qs;
    cells.Pingable = true;
    cells.IcmpStatus = std::int16_t{0};
    cells.ReplyMs = 3;
    cells.ReplyTTL = 64;
    cells.MAC = u"02-00-00-00-00-0A"_qs;
    cells.Found = true;
    cells.Tries = std::int16_t{2};
    // The cells convert into the input's own types, so the two 16-bit tries come back as the int
    // 2.
    const DiscoveryInput swept = ReadDiscoveryInput(cells);
    EXPECT_EQ(swept.Address, u"198.51.100.10");
    EXPECT_TRUE(swept.Pingable);
    EXPECT_EQ(swept.ReplyMs, 3);
    EXPECT_EQ(swept.Ttl, 64);
    EXPECT_EQ(swept.Tries, 2);
    EXPECT_FALSE(swept.PresenceCheck());

    // A presence check carries nothing but the status; a malformed address is not taken.
    DiscoveryRecord presence = DiscoveryRecord::ForPresenceCheck();
    EXPECT_TRUE(ReadDiscoveryInput(presence).PresenceCheck());
    presence.Address = u"198.51.100.10; rm -rf /"_qs;
    // An address followed by other text is rejected as a whole, leaving the presence check without
    // an address.
    EXPECT_TRUE(ReadDiscoveryInput(presence).Address.isEmpty());
    // No record at all also reads as a presence check.
    EXPECT_TRUE(ReadDiscoveryInput(std::nullopt).PresenceCheck());
}

TEST(ResultTable, FieldsByRowsWithASummaryRow)
{
    ResultTable::Row a, b, summary;
    a[Field::Address] = Value(u"198.51.100.10"_qs);
    b[Field::Address] = Value(u"198.51.100.11"_qs);
    b[Field::ReplyTTL] = Value(std::int32_t{64});
    summary[Summary::Percent] = Value(std::int32_t{50});
    // Cell takes a field and a zero-based row. The summary row follows the data rows, so here it
    // sits at row 2, and DataRows does not count it.
    const Value table = ResultTable::Make({a, b}, summary);
    EXPECT_EQ(ResultTable::DataRows(table), 2);
    EXPECT_EQ(ResultTable::Cell(table, Field::Address, 1).ToText(), u"198.51.100.11");
    EXPECT_EQ(ResultTable::Cell(table, Field::ReplyTTL, 1).TryInt32(), 64);
    EXPECT_EQ(ResultTable::Cell(table, Summary::Percent, 2).TryInt32(), 50);
    // A field never set on a row reads empty, and so does a row past the summary.
    EXPECT_TRUE(ResultTable::Cell(table, Field::Count, 0).IsEmpty());
    EXPECT_TRUE(ResultTable::Cell(table, Field::Address, 3).IsEmpty());
    EXPECT_EQ(ResultTable::DataRows(ResultTable::Make({}, summary)), 0);
    // A value that is not a table gives -1, which sets it apart from a table with no data rows.
    EXPECT_EQ(ResultTable::DataRows(Value(u"not a table"_qs)), -1);
}
