/*
 * Turns what a probe learned about a host into two results: a presence verdict from Judge, and the
 * finished DeviceRecord from MakeDeviceRecord. Judge runs first. It checks the facts against the
 * Ways table to build FoundBy, then derives aliveness, scan ease, the asset name and the final
 * status. MakeDeviceRecord copies the verdict, the device guess and the facts into the record's
 * fields. The small ...Of helpers shape the texts that the asset database stores as well. Record
 * fields that no step fills keep their defaults.
 */
#include "scanner/DeviceRecord.h"

#include "scanner/PrintableText.h"
#include "scanner/WebProbe.h"

#include <array>

namespace {

// The ways a host can answer, in the order FoundBy lists them.
struct Way {
    // Refers to one of the FoundWay strings, so FoundBy holds those exact texts.
    const QString& Name;
    // Decides from the facts, or from the neighbour-table flag, whether this way answered.
    bool (*Answered)(const DeviceFacts&, bool neighbourLive);
};
// The table's order fixes FoundBy's order, and Judge uses FoundBy.front() when the sweep gave no
// way of its own.
const std::array Ways{
    Way{FoundWay::Ping, [](const DeviceFacts& f, bool) { return f.PingAnswered; }},
    Way{FoundWay::ARP, [](const DeviceFacts&, bool n) { return n; }},
    Way{FoundWay::TCP, [](const DeviceFacts& f, bool) { return f.AnyPortAnswer; }},
    Way{FoundWay::NetBIOS, [](const DeviceFacts& f, bool) { return f.NetBiosAnswered; }},
    Way{FoundWay::SNMP, [](const DeviceFacts& f, bool) { return f.SnmpAnswered; }},
    Way{FoundWay::mDNS, [](const DeviceFacts& f, bool) { return !f.MulticastName.isEmpty(); }},
};

// The text before the first dot, so "host.local" gives "host". A name with no dot comes back
// whole.
QString FirstLabel(const QString& name)
{
    return name.section(u'.', 0, 0);
}

} // namespace

ProbeVerdict Judge(const DiscoveryInput& input, const DeviceFacts& facts, bool neighbourLive, bool aborted)
{
    ProbeVerdict v;
    v.Aborted = aborted;
    for (const Way& way : Ways)
        if (way.Answered(facts, neighbourLive))
            v.FoundBy << way.Name;
    // Alive means at least one way answered during this probe.
    v.Alive = !v.FoundBy.isEmpty();
    // A host the sweep heard is still found, and still ends in a record, even when nothing answers
    // now.
    v.Found = v.Alive || input.SweepHeard();
    // An aborted probe is never called a phantom, because silence after an abort proves nothing.
    v.Phantom = v.Found && !v.Alive && !aborted;
    // Alive through ARP, TCP or another way, but without a ping reply.
    v.FoundMaybe = v.Alive && !facts.PingAnswered;
    // How the sweep found it comes first; a presence check is found by what answered.
    if (input.Pingable)
        v.FirstFoundBy = FoundWay::Ping;
    else if (!input.Mac.isEmpty())
        v.FirstFoundBy = FoundWay::ARP;
    else if (!v.FoundBy.isEmpty())
        v.FirstFoundBy = v.FoundBy.front();

    // How readily the host tells about itself.
    int sources = static_cast<int>(v.FoundBy.size()) + (facts.ReverseNames.isEmpty() ? 0 : 1)
                  + (facts.Http.Answered || facts.Https.Answered ? 1 : 0) + (facts.SshAnswered ? 1 : 0);
    // Counts the ways that answered plus one each for a reverse name, any web answer and SSH. For
    // example, Ping and TCP (2) plus a reverse name (1) plus HTTP (1) make 4, which gives "High".
    v.ScanEase = sources >= 6 ? QStringLiteral("Extreme")
                 : sources >= 4 ? QStringLiteral("High")
                 : sources >= 2 ? QStringLiteral("Medium")
                                : QStringLiteral("Low");

    // Takes the first name available in this order: NetBIOS, first PTR label, mDNS label, SNMP
    // sysName label, then the bare address.
    if (!facts.NetBiosName.isEmpty()) {
        v.AssetName = facts.NetBiosName;
        v.AssetNameSrc = FoundWay::NetBIOS;
    } else if (!facts.ReverseNames.isEmpty()) {
        v.AssetName = FirstLabel(facts.ReverseNames.front());
        v.AssetNameSrc = NameSource::DNS;
    } else if (!facts.MulticastName.isEmpty()) {
        v.AssetName = FirstLabel(facts.MulticastName);
        v.AssetNameSrc = FoundWay::mDNS;
    } else if (!facts.SysName.isEmpty()) {
        v.AssetName = FirstLabel(facts.SysName);
        v.AssetNameSrc = FoundWay::SNMP;
    } else {
        v.AssetName = facts.Address;
        v.AssetNameSrc = NameSource::IP;
    }

    // Aborted outranks every other status, and Phantom is checked before Alive.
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

// Ticks are hundredths of a second. For example, 27330600 ticks is 273306 s, which gives "3d
// 03:55:06".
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

// Passes the reverse name through only when it has a dot, so "printer" gives "" and "printer.lan"
// is kept.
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
    // Drops blank summaries so the join leaves no empty "; " pieces.
    web.removeAll(QString());
    // The same server answering on both HTTP and HTTPS is listed once.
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

// Fields this function never sets, such as OSEdition, MACDate and the share and trace-route
// values, keep their defaults.
DeviceRecord MakeDeviceRecord(const DeviceFacts& facts, const DeviceGuess& guess, const ProbeVerdict& verdict,
                              const RecordContext& context)
{
    DeviceRecord r;
    r.UniqueKey = context.UniqueKey;
    r.IsAPhantom = verdict.Phantom;
    r.Brand = guess.Brand;
    r.OSAlias = guess.OSAlias;
    r.LongOS = guess.LongOS;
    r.DeviceType = guess.DeviceType;
    r.DevTypeAcc = guess.DevTypeAcc;
    r.VMType = guess.VMType;
    r.IsWinPC = guess.IsWinPC;
    r.OSGeneral = guess.OSGeneral;
    // The system's own words about itself, as it said them.
    QString osString = facts.SysDescr;
    // Without an SNMP description, the SSH software and comments stand in; trimming removes the
    // space when the comments are empty.
    if (osString.isEmpty() && facts.SshAnswered)
        osString = (facts.SshSoftware + u' ' + facts.SshComments).trimmed();
    // Caps the text at 255 characters.
    r.OSString = osString.left(255);
    r.OSType = guess.OSGeneral;
    if (facts.SnmpAnswered)
        r.SNMPObjectId = SnmpObjectIdOf(facts);
    r.FoundMaybe = verdict.FoundMaybe;
    // 0 stands for no ping reply, so a stale TTL is never shown.
    r.PingTTL = facts.PingAnswered ? facts.PingTtl : 0;
    r.FirstFoundBy = verdict.FirstFoundBy;
    r.ScanEase = verdict.ScanEase;
    r.FoundBy = verdict.FoundBy.join(QStringLiteral(", "));
    r.MAC = facts.Mac;
    r.MACVendor = facts.MacVendor;
    r.EstDateMadeAcc = context.MacDateAccuracy;
    r.SecondaryType = guess.SecondaryType;
    r.DeviceGenType = guess.DeviceGenType;
    r.IsFirewalled = facts.Firewalled;
    r.RevDNS = ReverseNameOf(facts);
    r.NewRevDNSStat = r.RevDNS.isEmpty() ? QStringLiteral("No Name") : QStringLiteral("OK");
    r.NBGroup = facts.NetBiosGroup;
    r.NBIsDomain = facts.NetBiosIsDomain;
    r.FQDN = FqdnOf(facts);
    r.UserName = facts.NetBiosUser;
    // Hops can only be judged from a ping reply's TTL.
    r.BehindRouter = facts.PingAnswered && HopsOf(facts.PingTtl) > 1;
    if (facts.SysUpTimeTicks >= 0) {
        // OleDate counts days, so the uptime is turned into days and subtracted from Now. For
        // example, 8640000 ticks moves the boot date back exactly 1 day.
        r.BootDate = OleDate(context.Now.Value() - static_cast<double>(facts.SysUpTimeTicks) / 100.0 / 86400.0);
        r.Uptime = UptimeText(facts.SysUpTimeTicks);
    }
    r.AssetName = verdict.AssetName;
    r.AssetNameSrc = verdict.AssetNameSrc;
    r.NetBIOSName = facts.NetBiosName;
    r.NetBIOSStat = facts.NetBiosAnswered ? QStringLiteral("OK") : QStringLiteral("No Reply");
    r.HTTPServ = WebServersOf(facts);
    r.OpenPorts = OpenPortsOf(facts);
    QStringList access;
    if (facts.SshAnswered)
        access << QStringLiteral("SSH");
    if (facts.Http.Answered || facts.Https.Answered)
        access << QStringLiteral("Web");
    if (facts.SnmpAnswered)
        access << QStringLiteral("SNMP");
    if (facts.NetBiosAnswered)
        access << QStringLiteral("NetBIOS");
    r.AccessBy = access.join(QStringLiteral(", "));
    r.MiscNote = guess.Evidence.join(QStringLiteral("; ")).left(1024);
    // The probed address comes first and the addresses found through names follow.
    r.IPs = QStringList{facts.Address} + facts.NameAddresses;
    r.DoneStat = verdict.DoneStat;
    r.Aborted = verdict.Aborted;
    return r;
}
