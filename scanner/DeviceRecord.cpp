#include "scanner/DeviceRecord.h"

#include "scanner/PrintableText.h"
#include "scanner/WebProbe.h"

#include <array>

namespace {

// The ways a host can answer, in the order FoundBy lists them.
struct Way {
    const char* Name;
    bool (*Answered)(const DeviceFacts&, bool neighbourLive);
};
constexpr std::array Ways{
    Way{"Ping", [](const DeviceFacts& f, bool) { return f.PingAnswered; }},
    Way{"ARP", [](const DeviceFacts&, bool n) { return n; }},
    Way{"TCP", [](const DeviceFacts& f, bool) { return f.AnyPortAnswer; }},
    Way{"NetBIOS", [](const DeviceFacts& f, bool) { return f.NetBiosAnswered; }},
    Way{"SNMP", [](const DeviceFacts& f, bool) { return f.SnmpAnswered; }},
    Way{"mDNS", [](const DeviceFacts& f, bool) { return !f.MulticastName.isEmpty(); }},
};

QString FirstLabel(const QString& name)
{
    return name.section(u'.', 0, 0);
}

} // namespace

ProbeVerdict Judge(const DiscoveryInput& input, const DeviceFacts& facts, bool neighbourLive, bool aborted)
{
    ProbeVerdict v;
    v.Aborted = aborted;
    v.NeighbourAnswered = neighbourLive;
    for (const Way& way : Ways)
        if (way.Answered(facts, neighbourLive))
            v.FoundBy << QString::fromLatin1(way.Name);
    v.Alive = !v.FoundBy.isEmpty();
    v.Found = v.Alive || input.SweepHeard();
    v.Phantom = v.Found && !v.Alive && !aborted;
    v.FoundMaybe = v.Alive && !facts.PingAnswered;
    // How the sweep found it comes first; a presence check is found by what answered.
    if (input.Pingable)
        v.FirstFoundBy = QStringLiteral("Ping");
    else if (!input.Mac.isEmpty())
        v.FirstFoundBy = QStringLiteral("ARP");
    else if (!v.FoundBy.isEmpty())
        v.FirstFoundBy = v.FoundBy.front();

    // How readily the host tells about itself.
    int sources = static_cast<int>(v.FoundBy.size()) + (facts.ReverseNames.isEmpty() ? 0 : 1)
                  + (facts.Http.Answered || facts.Https.Answered ? 1 : 0) + (facts.SshAnswered ? 1 : 0);
    v.ScanEase = sources >= 6 ? QStringLiteral("Extreme")
                 : sources >= 4 ? QStringLiteral("High")
                 : sources >= 2 ? QStringLiteral("Medium")
                                : QStringLiteral("Low");

    if (!facts.NetBiosName.isEmpty()) {
        v.AssetName = facts.NetBiosName;
        v.AssetNameSrc = QStringLiteral("NetBIOS");
    } else if (!facts.ReverseNames.isEmpty()) {
        v.AssetName = FirstLabel(facts.ReverseNames.front());
        v.AssetNameSrc = QStringLiteral("DNS");
    } else if (!facts.MulticastName.isEmpty()) {
        v.AssetName = FirstLabel(facts.MulticastName);
        v.AssetNameSrc = QStringLiteral("mDNS");
    } else if (!facts.SysName.isEmpty()) {
        v.AssetName = FirstLabel(facts.SysName);
        v.AssetNameSrc = QStringLiteral("SNMP");
    } else {
        v.AssetName = facts.Address;
        v.AssetNameSrc = QStringLiteral("IP");
    }

    if (aborted)
        v.DoneStat = QStringLiteral("Aborted");
    else if (v.Phantom)
        v.DoneStat = QStringLiteral("Not Responding");
    else if (v.Alive)
        v.DoneStat = QStringLiteral("Scan Complete");
    else
        v.DoneStat = QStringLiteral("Not Found");
    return v;
}

QString UptimeText(std::int64_t ticks)
{
    if (ticks < 0)
        return {};
    const std::int64_t seconds = ticks / 100;
    return QStringLiteral("%1d %2:%3:%4")
        .arg(seconds / 86400)
        .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ReverseNameOf(const DeviceFacts& facts)
{
    return facts.ReverseNames.isEmpty() ? QString() : facts.ReverseNames.front();
}

QString FqdnOf(const DeviceFacts& facts)
{
    const QString name = ReverseNameOf(facts);
    return name.contains(u'.') ? name : QString();
}

QString WebServersOf(const DeviceFacts& facts)
{
    QStringList web;
    for (const WebFacts* w : {&facts.Http, &facts.Https})
        if (w->Answered)
            web << WebProbe::Summary(*w);
    web.removeAll(QString());
    web.removeDuplicates();
    return PrintableText::Shortened(web.join(QStringLiteral("; ")), MaxWebServerChars);
}

QString SnmpObjectIdOf(const DeviceFacts& facts)
{
    return PrintableText::Shortened(facts.SysObjectId, MaxObjectIdChars);
}

QString OpenPortsOf(const DeviceFacts& facts)
{
    return facts.OpenPortTexts.join(QStringLiteral(", "));
}

std::shared_ptr<KeyedCollection> MakeDeviceRecord(const DeviceFacts& facts, const DeviceGuess& guess,
                                                  const ProbeVerdict& verdict, const RecordContext& context)
{
    auto record = std::make_shared<KeyedCollection>();
    const auto text = [&](const char* key, const QString& value) { record->Add(Value(value), QString::fromLatin1(key)); };
    const auto flag = [&](const char* key, bool value) { record->Add(Value(value), QString::fromLatin1(key)); };
    const auto number = [&](const char* key, std::int32_t value) { record->Add(Value(value), QString::fromLatin1(key)); };
    const auto real = [&](const char* key, double value) { record->Add(Value(value), QString::fromLatin1(key)); };
    const auto date = [&](const char* key, OleDate value) { record->Add(Value(value), QString::fromLatin1(key)); };

    if (!context.UniqueKey.isEmpty())
        text("UniqueKey", context.UniqueKey);
    flag("IsAPhantom", verdict.Phantom);
    text("Brand", guess.Brand);
    text("OSAlias", guess.OSAlias);
    text("LongOS", guess.LongOS);
    text("DeviceType", guess.DeviceType);
    text("OSEditon", QString());
    number("ServPack", 0);
    number("OSBits", 0);
    number("DevTypeAcc", guess.DevTypeAcc);
    text("VMTypeOut", guess.VMType);
    flag("IsWinPC", guess.IsWinPC);
    text("OSGeneral", guess.OSGeneral);
    // The system's own words about itself, as it said them.
    QString osString = facts.SysDescr;
    if (osString.isEmpty() && facts.SshAnswered)
        osString = (facts.SshSoftware + u' ' + facts.SshComments).trimmed();
    text("OSString", osString.left(255));
    text("OSBuild", QString());
    text("Comment", QString());
    text("OSType", guess.OSGeneral);
    text("Conn", QString());
    text("ADMIN$", QString());
    if (facts.SnmpAnswered && !facts.SysObjectId.isEmpty()) {
        text("SNMPoid", SnmpObjectIdOf(facts));
        flag("NBSNMPOID", true);
    }
    flag("FoundMaybe", verdict.FoundMaybe);
    number("coPingTTL", facts.PingAnswered ? facts.PingTtl : 0);
    text("1stFoundBy", verdict.FirstFoundBy);
    text("ScanEase", verdict.ScanEase);
    text("FoundBy", verdict.FoundBy.join(QStringLiteral(", ")));
    text("MAC", facts.Mac);
    text("MACVendor", facts.MacVendor);
    date("MACDate", OleDate());
    text("EstDateMadeAcc", context.MacDateAccuracy);
    text("2ndaryType", guess.SecondaryType);
    text("DeviceGenType", guess.DeviceGenType);
    flag("IsFirewalled", facts.Firewalled);
    const QString revDns = ReverseNameOf(facts);
    text("RevDNS", revDns);
    text("NewRevDNSStat", revDns.isEmpty() ? QStringLiteral("No Name") : QStringLiteral("OK"));
    text("NBGroup", facts.NetBiosGroup);
    flag("NBIsDomain", facts.NetBiosIsDomain);
    text("FQDN", FqdnOf(facts));
    text("SQLInfo", QString());
    text("Mfg", QString());
    text("Chassis", QString());
    text("UserName", facts.NetBiosUser);
    text("Model", QString());
    text("UUID", QString());
    text("Serial", QString());
    const int hops = facts.PingAnswered ? HopsOf(facts.PingTtl) : -1;
    flag("BehindRouter", hops > 1);
    text("FirstRouterIP", QString());
    flag("TraceRtOk", false);
    number("TraceRtMS", 0);
    number("TraceRtRetries", 0);
    date("Clock", OleDate());
    number("ClockDiff", 0);
    if (facts.SysUpTimeTicks >= 0) {
        date("BootDate", OleDate(context.Now.Value() - static_cast<double>(facts.SysUpTimeTicks) / 100.0 / 86400.0));
        text("Uptime", UptimeText(facts.SysUpTimeTicks));
    } else {
        date("BootDate", OleDate());
        text("Uptime", QString());
    }
    text("Timezone", QString());
    text("sAssetName", verdict.AssetName);
    text("AssetNameSrc", verdict.AssetNameSrc);
    text("BootUUID", QString());
    text("NBMach", facts.NetBiosName);
    text("NetBIOSStat", facts.NetBiosAnswered ? QStringLiteral("OK") : QStringLiteral("No Reply"));
    text("HTTPServ", WebServersOf(facts));
    text("OpenPorts", OpenPortsOf(facts));
    number("TCPRenews", 0);
    QStringList access;
    if (facts.SshAnswered)
        access << QStringLiteral("SSH");
    if (facts.Http.Answered || facts.Https.Answered)
        access << QStringLiteral("Web");
    if (facts.SnmpAnswered)
        access << QStringLiteral("SNMP");
    if (facts.NetBiosAnswered)
        access << QStringLiteral("NetBIOS");
    text("AccessBy", access.join(QStringLiteral(", ")));
    real("ShrConnTime", 0.0);
    real("ShrGBTotal", 0.0);
    text("MiscNote", guess.Evidence.join(QStringLiteral("; ")).left(1024));
    text("SpeedTest", QString());
    // Every address of the device, ending with one empty element.
    const QStringList addresses = QStringList{facts.Address} + facts.NameAddresses;
    ValueArray ips = ValueArray::Sized(0, static_cast<int>(addresses.size()));
    for (qsizetype i = 0; i < addresses.size(); ++i)
        ips.Items[static_cast<std::size_t>(i)] = Value(addresses[i]);
    ips.Items.back() = Value(QString());
    record->Add(Value(std::move(ips)), QStringLiteral("IPs"));
    text("DoneStat", verdict.DoneStat);
    flag("Aborted", verdict.Aborted);
    return record;
}
