/*
 * Guesses a device's operating system, kind, brand and virtual-machine product from probe facts by
 * walking the rule tables. GuessDevice fills one Findings record: it seeds the port set, then runs
 * the readers in a fixed order (SNMP, SSH, web, Windows services, ports, MAC vendor, TTL). Each
 * reader appends system, type and brand claims tagged with their Source, plus evidence lines.
 * PickSystem and PickType then choose from those claims. Later steps can fill in a missing type,
 * promote a computer to a server, replace a system that only the TTL suggested, and mark a virtual
 * machine. The public helpers reuse the same tables.
 */
#include "scanner/DeviceGuess.h"

#include "scanner/DeviceFacts.h"
#include "scanner/DeviceGuessRules.h"
#include "scanner/PrintableText.h"

#include <QLatin1String>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace {

using namespace DeviceGuessRules;

// ---------------------------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------------------------

bool IsWordChar(QChar c)
{
    // Only letters and digits join a word, so '-', '_', '/' and blanks are boundaries: "OpenSSH"
    // is found in "OpenSSH_9.2p1".
    return c.isLetterOrNumber();
}

// Drops a single trailing '*', so "C2960*" searches for "C2960".
QLatin1String WordOf(const char* pattern)
{
    QLatin1String word(pattern);
    if (word.endsWith(QLatin1Char('*')))
        word.chop(1);
    return word;
}

// Whether `pattern` stands in `text` as a word of its own: no letter or digit right before it or
// right after it (after it only when the pattern does not end in '*'). Letter case is ignored.
bool ContainsWord(const QString& text, const char* pattern)
{
    const QLatin1String word = WordOf(pattern);
    if (word.isEmpty())
        return false;
    // A boundary is only checked on a side where the word itself has a letter or digit, and never
    // after an open-ended pattern.
    const bool openEnd = QLatin1String(pattern).endsWith(QLatin1Char('*'));
    const bool checkStart = IsWordChar(QChar(word.front()));
    const bool checkEnd = !openEnd && IsWordChar(QChar(word.back()));
    // The search resumes one character past each rejected hit, so a later occurrence can still
    // match. For "C2960*" in "XC2960 C2960X", the hit at 1 fails because 'X' precedes it, and the
    // hit at 7 passes.
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if (checkStart && at > 0 && IsWordChar(text[at - 1]))
            continue;
        if (checkEnd && end < text.size() && IsWordChar(text[end]))
            continue;
        return true;
    }
    return false;
}

// Table order decides: the first matching row wins, so "Windows Version 5.1" is tried before the
// bare "Windows". The result points into the static table.
const SystemWord* FirstSystem(std::span<const SystemWord> rows, const QString& text)
{
    for (const SystemWord& row : rows)
        if (ContainsWord(text, row.Word))
            return &row;
    return nullptr;
}

// wantType looks only at rows with a device type, otherwise only at rows with a brand, so the kind
// and the maker may come from different rows.
const KindWord* FirstKind(std::span<const KindWord> rows, const QString& text, bool wantType)
{
    for (const KindWord& row : rows)
        if (*(wantType ? row.DeviceType : row.Brand) && ContainsWord(text, row.Word))
            return &row;
    return nullptr;
}

// Shows the word as it is searched for, without the '*'.
QString Quoted(const char* pattern)
{
    return u'"' + QString(WordOf(pattern)) + u'"';
}

QString Latin(const char* text)
{
    return QString::fromLatin1(text);
}

// ---------------------------------------------------------------------------------------------
// What the sources claim
// ---------------------------------------------------------------------------------------------

// Where a claim comes from, weakest first. For each field the strongest source decides; a weaker
// one only fills in what the stronger left open, or names the same system more exactly.
enum class Source { None, Vendor, Ttl, Services, Banner, Snmp };

// A claim's empty Alias, General or LongOS gives no opinion on that field.
struct SystemClaim {
    Source From;
    QString Alias, General, LongOS;
};

struct TypeClaim {
    Source From;
    QString Type;
    // The rule's confidence, 0..100.
    int Acc;
    QString Family; // the system family the rule takes for granted ("Windows PC"), "" for none
};

struct BrandClaim {
    Source From;
    QString Brand;
};

// The accumulator that every reader writes to. Claims keep the order in which they were read, and
// that order breaks ties later.
struct Findings {
    QSet<std::uint16_t> Ports; // open ports, and those whose service answered
    // Set from BrandOf before any reader runs. ReadPorts filters brand-bound rules by it, and it
    // becomes the final brand when not empty.
    QString VendorBrand;
    std::vector<SystemClaim> Systems;
    std::vector<TypeClaim> Types;
    std::vector<BrandClaim> Brands;
    // Set only by ReadWindowsServices. It makes the secondary type Primary Domain Controller.
    bool DomainController = false;
    QStringList Evidence;

    void System(Source from, const char* alias, const char* general, const QString& longOs = {})
    {
        Systems.push_back({from, Latin(alias), Latin(general), longOs});
    }
    // An empty type is dropped, so brand-only rows add no type claim.
    void Type(Source from, const char* type, int acc, const char* family = "")
    {
        if (*type)
            Types.push_back({from, Latin(type), acc, Latin(family)});
    }
    // Like Type, an empty brand adds nothing.
    void Brand(Source from, const char* brand)
    {
        if (*brand)
            Brands.push_back({from, Latin(brand)});
    }
};

QString FirstLine(const QString& text)
{
    // Returns the whole text when it has no CR or LF.
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return text.left(end - text.begin());
}

// The sysDescr as an OS line: its first line, and of a Windows agent's "Hardware: ... - Software:
// Windows Version ..." only what follows "Software: ".
QString SysDescrLongOs(const QString& sysDescr)
{
    QString line = FirstLine(sysDescr);
    static const QString software = QStringLiteral("Software: ");
    const qsizetype at = line.indexOf(software);
    // The cut only happens when the line starts with "Hardware:" and also contains "Software: ".
    // Any other line is kept whole.
    if (line.startsWith(u"Hardware:") && at >= 0)
        line = line.mid(at + software.size());
    return PrintableText::Collapsed(line, LongOsMaxChars);
}

// "Linux (Debian, OpenSSH_9.2p1)": the system the banner names, its distribution unless the
// software text already says it, and the software.
QString BannerLongOs(const SystemWord& rule, const QString& software)
{
    // The distribution is added only when the software text lacks it. Software "OpenSSH_9.2p1
    // Debian-2" with the Debian row gives "Linux (OpenSSH_9.2p1 Debian-2)". Software
    // "OpenSSH_9.2p1", with Debian found only in the comments, gives "Linux (Debian,
    // OpenSSH_9.2p1)".
    const QString shownSoftware = PrintableText::Collapsed(software, BannerSoftwareMaxChars);
    QStringList details;
    if (*rule.Distro && !ContainsWord(shownSoftware, rule.Distro))
        details << Latin(rule.Distro);
    if (!shownSoftware.isEmpty())
        details << shownSoftware;
    const QString line = details.isEmpty() ? Latin(rule.OsName)
                                           : Latin(rule.OsName) + " (" + details.join(u", ") + u')';
    return PrintableText::Collapsed(line, LongOsMaxChars);
}

// The kind and maker words of one text, for type and brand.
void ReadKinds(std::span<const KindWord> rows, const QString& text, Source from, const QString& what, Findings& f)
{
    // For "HP ProCurve Switch", the ProCurve row gives both Switch and HP. The earlier firewall
    // and Catalyst rows do not match, and the later "Switch" and "HP" rows are never reached.
    const KindWord* kind = FirstKind(rows, text, true);
    if (kind) {
        f.Type(from, kind->DeviceType, kind->Acc);
        f.Evidence << what + u' ' + Quoted(kind->Word) + QStringLiteral(": ") + Latin(kind->Meaning);
    }
    const KindWord* maker = FirstKind(rows, text, false);
    if (maker) {
        f.Brand(from, maker->Brand);
        // A second evidence line is written only when the maker's brand differs from the brand of
        // the kind's row, which is what happens when the kind's row names no brand.
        if (!kind || qstrcmp(kind->Brand, maker->Brand) != 0)
            f.Evidence << what + u' ' + Quoted(maker->Word) + QStringLiteral(": made by ") + Latin(maker->Brand);
    }
}

// The longest matching prefix wins, whatever the table order. On equal length the earlier row
// stays.
const EnterpriseRule* EnterpriseOf(QString oid)
{
    oid = oid.trimmed();
    if (oid.startsWith(u'.'))
        oid.remove(0, 1);
    const EnterpriseRule* best = nullptr;
    for (const EnterpriseRule& rule : EnterpriseRules) {
        const QLatin1String prefix(rule.Prefix);
        // A prefix must end at a dot or at the end of the OID, so "1.3.6.1.4.1.9" does not fit
        // "1.3.6.1.4.1.99.1".
        const bool under = oid.startsWith(prefix) && (oid.size() == prefix.size() || oid[prefix.size()] == u'.');
        if (under && (!best || qstrlen(best->Prefix) < qstrlen(rule.Prefix)))
            best = &rule;
    }
    return best;
}

// 1. SNMP: the agent's own object identifier and description.
void ReadSnmp(const DeviceFacts& facts, Findings& f)
{
    if (const EnterpriseRule* rule = EnterpriseOf(facts.SysObjectId)) {
        if (*rule->Alias || *rule->General)
            f.System(Source::Snmp, rule->Alias, rule->General);
        // The type claim carries the rule's family, so a Windows-only type loses its say when
        // another family is chosen. An empty type is dropped by Findings::Type.
        f.Type(Source::Snmp, rule->DeviceType, rule->Acc, rule->General);
        f.Brand(Source::Snmp, rule->Brand);
        QString line = "SNMP sysObjectID under " + Latin(rule->Prefix) + " (" + Latin(rule->Maker) + u')';
        if (*rule->DeviceType)
            line += ": " + Latin(rule->DeviceType);
        f.Evidence << line;
    }
    if (facts.SysDescr.trimmed().isEmpty())
        return;
    const QString longOs = SysDescrLongOs(facts.SysDescr);
    // The system word is searched in the whole description, while LongOS comes from its first line
    // only.
    const SystemWord* system = FirstSystem(SysDescrSystems, facts.SysDescr);
    // A description is the device's own OS line even when it names no system we know.
    f.Systems.push_back({Source::Snmp, system ? Latin(system->Alias) : QString(),
                         system ? Latin(system->General) : QString(), longOs});
    if (system)
        f.Evidence << "SNMP sysDescr " + Quoted(system->Word) + ": " + Latin(system->Meaning);
    ReadKinds(SysDescrKinds, facts.SysDescr, Source::Snmp, QStringLiteral("SNMP sysDescr"), f);
}

// 2. The SSH server's identification line.
void ReadSsh(const DeviceFacts& facts, Findings& f)
{
    if (facts.SshSoftware.isEmpty())
        return;
    // Words may come from the version or the comments. BannerLongOs below sees only the version.
    const QString text = facts.SshSoftware + u' ' + facts.SshComments;
    if (const SystemWord* system = FirstSystem(SshSystems, text)) {
        f.System(Source::Banner, system->Alias, system->General, BannerLongOs(*system, facts.SshSoftware));
        f.Evidence << "SSH banner " + Quoted(system->Word) + ": " + Latin(system->Meaning);
    }
    ReadKinds(SshKinds, text, Source::Banner, QStringLiteral("SSH banner"), f);
}

// 3. The web servers' heads and pages, plain and secure together.
void ReadWeb(const DeviceFacts& facts, Findings& f)
{
    // The Server, Title and Realm fields of the plain and the secure server, with empty ones
    // skipped.
    QStringList fields;
    for (const WebFacts* web : {&facts.Http, &facts.Https})
        for (const QString* field : {&web->Server, &web->Title, &web->Realm})
            if (!field->isEmpty())
                fields << *field;
    if (fields.isEmpty())
        return;
    // Kept apart so no word runs from one field into the next.
    const QString text = fields.join(QStringLiteral(" | "));
    // The plain server's header is preferred for LongOS, and the secure one is used when the plain
    // one is empty.
    const QString& server = !facts.Http.Server.isEmpty() ? facts.Http.Server : facts.Https.Server;
    if (const SystemWord* system = FirstSystem(HttpSystems, text)) {
        f.System(Source::Banner, system->Alias, system->General, BannerLongOs(*system, server));
        f.Evidence << "HTTP " + Quoted(system->Word) + ": " + Latin(system->Meaning);
    }
    ReadKinds(HttpKinds, text, Source::Banner, QStringLiteral("HTTP"), f);
}

// 4. NetBIOS and the Windows services: Windows unless the TTL says another system answers them.
void ReadWindowsServices(const DeviceFacts& facts, Findings& f)
{
    // The domain controller claim has no family, so it fits whatever system is chosen. It is
    // recorded even when the TTL vetoes Windows below.
    if (facts.NetBiosIsDomainController) {
        f.DomainController = true;
        f.Type(Source::Services, "Server", DomainControllerAcc);
        f.Evidence << QStringLiteral("NetBIOS domain master browser: primary domain controller");
    }
    QStringList signs;
    bool strong = false;
    if (facts.NetBiosAnswered)
        signs << QStringLiteral("NetBIOS");
    for (const WindowsSign& sign : WindowsSigns)
        if (f.Ports.contains(sign.Port)) {
            signs << QStringLiteral("port %1 (%2)").arg(sign.Port).arg(Latin(sign.Service));
            strong = strong || sign.Strong;
        }
    if (signs.isEmpty())
        return;
    const QString seen = signs.join(u", ");
    const int initial = InitialTTLOf(facts.PingTtl);
    // An initial TTL of 64 or 255 vetoes Windows; only the evidence line is kept.
    if (initial == 64 || initial == 255) {
        f.Evidence << seen + QStringLiteral(" with TTL %1: Samba or another system, not Windows").arg(facts.PingTtl);
        return;
    }
    const bool ttlAgrees = initial == 128;
    // Without an agreeing TTL, and with no strong sign, two signs are needed. No ping (initial -1)
    // and TTL 32 both count as not agreeing.
    if (!ttlAgrees && !strong && signs.size() < 2)
        return;
    // TTL 128 with NetBIOS, 135 and 445 gives 70 + 3×5 = 85. Ports 139 and 445 without a ping give
    // 50 + 2×5 = 60. The cap is 90.
    const int acc = std::min<int>((ttlAgrees ? WindowsAccWithTtl : WindowsAccWithoutTtl)
                                      + WindowsAccPerSign * static_cast<int>(signs.size()),
                                  WindowsAccMax);
    // At Services strength, this bare "Windows" line loses to any LongOS from a banner or SNMP,
    // because PickSystem takes the strongest LongOS first.
    f.System(Source::Services, "Windows", "Windows", QStringLiteral("Windows"));
    f.Type(Source::Services, "Windows PC", acc, "Windows");
    f.Evidence << seen + (ttlAgrees ? QStringLiteral(" and TTL %1").arg(facts.PingTtl) : QString()) + ": Windows";
}

bool IsComputerFamily(const QString& general)
{
    // "Embedded" and "Network OS" do not count as computers.
    return general == u"Windows" || general == u"Linux" || general == u"Unix" || general == u"Apple";
}

// 5. Ports that name a kind of device.
void ReadPorts(Findings& f)
{
    // Only claims from Services or stronger count, so this must run after the first four readers.
    const bool computerSpoke = std::any_of(f.Systems.begin(), f.Systems.end(), [](const SystemClaim& c) {
        return c.From >= Source::Services && IsComputerFamily(c.General);
    });
    // One row per port: the first that applies fires. Port 62078 gives iPhone/iPad at 85 when the
    // MAC vendor brand is Apple, otherwise at 70 from the next row.
    std::set<std::uint16_t> fired;
    for (const PortRule& rule : PortRules) {
        // Rows that computers also serve are skipped once a computer system has spoken. A Windows
        // box with 9100 open is not called a Printer.
        if (!f.Ports.contains(rule.Port) || fired.count(rule.Port) || (rule.AlsoOnComputers && computerSpoke))
            continue;
        const bool forBrand = *rule.Brand;
        if (forBrand && f.VendorBrand != QLatin1String(rule.Brand))
            continue;
        fired.insert(rule.Port);
        f.Type(Source::Services, rule.DeviceType, rule.Acc, rule.General);
        if (*rule.Alias || *rule.General)
            f.System(Source::Services, rule.Alias, rule.General);
        f.Evidence << QStringLiteral("port %1 open").arg(rule.Port)
                          + (forBrand ? " on an " + Latin(rule.Brand) + " device" : QString()) + ": "
                          + Latin(rule.Meaning);
    }
}

// 6. The maker of the network card.
void ReadVendor(const DeviceFacts& facts, Findings& f)
{
    if (facts.MacVendor.isEmpty())
        return;
    // The brand line is written even when no rule below matches.
    if (!f.VendorBrand.isEmpty())
        f.Evidence << "MAC vendor: brand " + f.VendorBrand;
    for (const VendorRule& rule : VendorRules) {
        if (!ContainsWord(facts.MacVendor, rule.Word))
            continue;
        f.Type(Source::Vendor, rule.DeviceType, rule.Acc, rule.General);
        if (*rule.Alias || *rule.General)
            f.System(Source::Vendor, rule.Alias, rule.General);
        f.Evidence << "MAC vendor " + Quoted(rule.Word) + ": " + Latin(rule.Meaning);
        // Only the first matching rule counts.
        return;
    }
}

// 7. The TTL of the ping reply.
void ReadTtl(const DeviceFacts& facts, Findings& f)
{
    // A TTL of 0 or less, or above 255, gives -1 and matches no row. A row with empty Alias and
    // General still leaves evidence.
    const int initial = InitialTTLOf(facts.PingTtl);
    for (const TTLStart& family : TTLStarts) {
        if (family.Initial != initial)
            continue;
        if (*family.Alias || *family.General)
            f.System(Source::Ttl, family.Alias, family.General, Latin(family.LongOS));
        // TTL 117 reads "TTL 117 (from 128)".
        const QString ttl = facts.PingTtl == initial ? QStringLiteral("TTL %1").arg(initial)
                                                     : QStringLiteral("TTL %1 (from %2)").arg(facts.PingTtl).arg(initial);
        f.Evidence << ttl + ": " + Latin(family.Meaning);
    }
}

// ---------------------------------------------------------------------------------------------
// Deciding
// ---------------------------------------------------------------------------------------------

// How exactly an alias names a system: a guess, a family, a product.
int AliasLevel(const QString& alias)
{
    // A higher level means a more exact name. A weaker claim may replace a lower level.
    if (alias.isEmpty())
        return 0;
    if (alias == u"Windows?")
        return 1;
    if (alias == u"Windows" || alias == u"Linux")
        return 2;
    return 3;
}

int GeneralLevel(const QString& general)
{
    // "Unix" ranks below the other families, so a later "Linux" or "Apple" claim can refine it.
    return general.isEmpty() ? 0 : general == u"Unix" ? 1 : 2;
}

// Whether two family words can describe the same system ("Unix" covers Linux and Apple).
bool SameFamily(const QString& a, const QString& b)
{
    // An empty family fits anything. "Linux" and "Apple" never fit each other.
    if (a.isEmpty() || b.isEmpty() || a == b)
        return true;
    const auto underUnix = [](const QString& g) { return g == u"Linux" || g == u"Apple"; };
    return (a == u"Unix" && underUnix(b)) || (b == u"Unix" && underUnix(a));
}

struct SystemPick {
    QString Alias, General, LongOS;
    // Which source set each field. Later steps replace only fields that come from the TTL or
    // weaker.
    Source AliasFrom = Source::None, GeneralFrom = Source::None, LongOsFrom = Source::None;
};

// The strongest claim decides; weaker claims of the same family only sharpen it.
SystemPick PickSystem(std::vector<SystemClaim> claims)
{
    // The claims are a copy, sorted strongest first. The sort is stable, so equal sources keep
    // their read order.
    std::stable_sort(claims.begin(), claims.end(),
                     [](const SystemClaim& a, const SystemClaim& b) { return a.From > b.From; });
    SystemPick pick;
    for (const SystemClaim& claim : claims) {
        // The first claim always passes because the pick is still empty. Later claims must fit the
        // family chosen so far.
        if (!SameFamily(pick.General, claim.General))
            continue;
        if (AliasLevel(claim.Alias) > AliasLevel(pick.Alias)) {
            pick.Alias = claim.Alias;
            pick.AliasFrom = claim.From;
        }
        // Trace: a Banner claim of Unix, then a Ttl claim of Unix, then a Vendor claim of Apple.
        // General becomes Unix, and then Apple (level 2 > 1) from Vendor. A Ttl claim of Windows
        // would be skipped.
        if (GeneralLevel(claim.General) > GeneralLevel(pick.General)) {
            pick.General = claim.General;
            pick.GeneralFrom = claim.From;
        }
        // The first non-empty LongOS comes from the strongest fitting source and is never
        // replaced.
        if (pick.LongOS.isEmpty() && !claim.LongOS.isEmpty()) {
            pick.LongOS = claim.LongOS;
            pick.LongOsFrom = claim.From;
        }
    }
    return pick;
}

struct TypePick {
    QString Type;
    int Acc = 0;
};

// The strongest source decides, the surer rule among equals; rules agreeing with it add to its
// confidence. A rule that takes another system for granted than the one chosen has no say.
TypePick PickType(const std::vector<TypeClaim>& claims, const QString& general)
{
    // A stronger source beats a higher Acc. Within one source the higher Acc wins, and on a tie
    // the first claim read stays.
    const TypeClaim* best = nullptr;
    for (const TypeClaim& claim : claims)
        if (SameFamily(claim.Family, general)
            && (!best || claim.From > best->From || (claim.From == best->From && claim.Acc > best->Acc)))
            best = &claim;
    if (!best)
        return {};
    const auto agreeing = std::count_if(claims.begin(), claims.end(),
                                        [&](const TypeClaim& c) {
                                            return &c != best && c.Type == best->Type && SameFamily(c.Family, general);
                                        });
    const int bonus = AgreementBonus * static_cast<int>(agreeing);
    // Printer at 85 with two agreeing claims gives min(95, 95) = 95. At 90 with three, it gives
    // min(105, 95) = 95. The max keeps an Acc above the cap from falling.
    return {best->Type, std::max(best->Acc, std::min(best->Acc + bonus, AgreedAccMax))};
}

const TypeKind* KindOf(const QString& type)
{
    for (const TypeKind& kind : TypeKinds)
        if (type == QLatin1String(kind.DeviceType))
            return &kind;
    return nullptr;
}

const SystemType* SystemTypeOf(const SystemPick& system)
{
    for (const SystemType& row : SystemTypes)
        if (*row.Alias ? system.Alias == QLatin1String(row.Alias) : system.General == QLatin1String(row.General))
            return &row;
    return nullptr;
}

// The first three bytes of a MAC address as six upper-case hex digits, "" when it has fewer.
QString NormalisedPrefix(const QString& mac)
{
    QString hex;
    for (QChar c : mac) {
        // Separators anywhere are skipped. "0050.56ab" and "00:50:56:AB" both give "005056".
        // Characters after the sixth digit are never read.
        if (c == u'-' || c == u':' || c == u'.' || c == u' ')
            continue;
        const QChar upper = c.toUpper();
        if (!((upper >= u'0' && upper <= u'9') || (upper >= u'A' && upper <= u'F')))
            return {};
        hex += upper;
        if (hex.size() == 6)
            return hex;
    }
    return {};
}

const VmPrefix* VmPrefixOf(const QString& mac)
{
    const QString prefix = NormalisedPrefix(mac);
    if (prefix.isEmpty())
        return nullptr;
    for (const VmPrefix& row : VmPrefixes)
        if (prefix == NormalisedPrefix(Latin(row.Prefix)))
            return &row;
    return nullptr;
}

} // namespace

QString BrandOf(const QString& macVendor)
{
    // The first matching row decides, so "Hewlett Packard Enterprise" gives HP through the
    // "Hewlett Packard" row.
    for (const BrandWord& row : BrandWords)
        if (ContainsWord(macVendor, row.Word))
            return Latin(row.Brand);
    return {};
}

QString VMTypeOf(const QString& mac)
{
    const VmPrefix* row = VmPrefixOf(mac);
    return row ? Latin(row->VMType) : QString();
}

int InitialTTLOf(int ttl)
{
    if (ttl <= 0)
        return -1;
    // This relies on TTLStarts rising. 117 gives 128, 64 stays 64, 200 gives 255, and 300 falls
    // through to -1.
    for (const TTLStart& family : TTLStarts)
        if (ttl <= family.Initial)
            return family.Initial;
    return -1;
}

int HopsOf(int ttl)
{
    const int initial = InitialTTLOf(ttl);
    // TTL 117 gives 128 - 117 + 1 = 12. TTL 64 gives 1.
    return initial < 0 ? -1 : initial - ttl + 1;
}

QString DeviceGenTypeOf(const QString& deviceType)
{
    const TypeKind* kind = KindOf(deviceType);
    return kind ? Latin(kind->GenType) : QString();
}

DeviceGuess GuessDevice(const DeviceFacts& facts)
{
    Findings f;
    // A service that answered counts as an open port, so the port, role and Windows-sign rules see
    // it even if the port scan missed it.
    for (std::uint16_t port : facts.OpenPorts)
        f.Ports.insert(port);
    if (!facts.SshSoftware.isEmpty())
        f.Ports.insert(22);
    if (facts.Http.Answered)
        f.Ports.insert(80);
    if (facts.Https.Answered)
        f.Ports.insert(443);
    // This must precede ReadPorts, which filters brand-bound rows by it.
    f.VendorBrand = BrandOf(facts.MacVendor);

    // The sources, strongest first, so the evidence reads in the order of trust.
    ReadSnmp(facts, f);
    ReadSsh(facts, f);
    ReadWeb(facts, f);
    ReadWindowsServices(facts, f);
    ReadPorts(f);
    ReadVendor(facts, f);
    ReadTtl(facts, f);

    DeviceGuess guess;
    SystemPick system = PickSystem(f.Systems);
    TypePick type = PickType(f.Types, system.General);

    // A computer whose system spoke for itself but which no rule named a kind for.
    if (type.Type.isEmpty() && system.GeneralFrom >= Source::Services)
        if (const SystemType* row = SystemTypeOf(system)) {
            type = {Latin(row->DeviceType), row->Acc};
            f.Evidence << system.General + " computer: " + type.Type;
        }

    // The services a computer offers.
    if (DeviceGenTypeOf(type.Type) == u"Computer") {
        // Every matching port adds evidence, and the first in table order sets SecondaryType. A
        // Linux PC with 22 and 80 gets Web Server and becomes Server. Once the type is Server,
        // later ports do not change it.
        for (const RoleRule& role : RoleRules) {
            if (!f.Ports.contains(role.Port))
                continue;
            f.Evidence << QStringLiteral("port %1 open: %2").arg(role.Port).arg(Latin(role.SecondaryType));
            if (guess.SecondaryType.isEmpty())
                guess.SecondaryType = Latin(role.SecondaryType);
            if (role.MakesServer && (type.Type == u"Windows PC" || type.Type == u"Linux PC")) {
                f.Evidence << type.Type + " serving others: Server";
                type.Type = QStringLiteral("Server");
            }
        }
    }
    // This overrides any role set above.
    if (f.DomainController)
        guess.SecondaryType = Latin(PrimaryDomainController);

    // A device that is no computer runs its own system, whatever its TTL resembles.
    if (const TypeKind* kind = KindOf(type.Type); kind && *kind->OwnSystem && system.GeneralFrom <= Source::Ttl) {
        system.General = Latin(kind->OwnSystem);
        if (system.AliasFrom <= Source::Ttl)
            system.Alias.clear();
        if (system.LongOsFrom <= Source::Ttl)
            system.LongOS.clear();
        f.Evidence << type.Type + ": no system named, so " + system.General;
    }

    guess.OSAlias = system.Alias;
    guess.OSGeneral = system.General;
    guess.LongOS = system.LongOS;
    guess.DeviceType = type.Type;
    guess.DevTypeAcc = type.Type.isEmpty() ? 0 : type.Acc;

    guess.DeviceGenType = DeviceGenTypeOf(type.Type);
    // A network system that spoke for itself with no known type still gets a broad kind.
    if (guess.DeviceGenType.isEmpty() && system.General == u"Network OS" && system.GeneralFrom >= Source::Services)
        guess.DeviceGenType = QStringLiteral("Network Device");
    // The TTL alone never sets this, and neither does a non-computer type.
    guess.IsWinPC = system.General == u"Windows" && system.GeneralFrom >= Source::Services
        && (type.Type.isEmpty() || guess.DeviceGenType == u"Computer");

    // A VM prefix overrides the broad kind set above.
    if (const VmPrefix* vm = VmPrefixOf(facts.Mac)) {
        guess.VMType = Latin(vm->VMType);
        guess.DeviceGenType = Latin(VirtualMachine);
        f.Evidence << QStringLiteral("MAC prefix %1: %2 virtual machine").arg(Latin(vm->Prefix), guess.VMType);
    }

    // The card's maker is the box's maker; the other sources only when the card says nothing.
    guess.Brand = f.VendorBrand;
    if (guess.Brand.isEmpty()) {
        // The first claim of the strongest source wins ties, which is the earliest read.
        const auto strongest = std::max_element(f.Brands.begin(), f.Brands.end(), [](const BrandClaim& a, const BrandClaim& b) {
            return a.From < b.From;
        });
        if (strongest != f.Brands.end())
            guess.Brand = strongest->Brand;
    }

    guess.Evidence = f.Evidence;
    return guess;
}

DeviceGuessVocabulary GuessVocabulary()
{
    DeviceGuessVocabulary v;
    // Skips empty words and duplicates, keeping the order of first appearance.
    const auto add = [](QStringList& list, const char* word) {
        if (*word && !list.contains(Latin(word)))
            list << Latin(word);
    };
    const auto addSystems = [&](std::span<const SystemWord> rows) {
        for (const SystemWord& row : rows) {
            add(v.OSAliases, row.Alias);
            add(v.OSGenerals, row.General);
        }
    };
    const auto addKinds = [&](std::span<const KindWord> rows) {
        for (const KindWord& row : rows) {
            add(v.DeviceTypes, row.DeviceType);
            add(v.Brands, row.Brand);
        }
    };
    for (const TTLStart& row : TTLStarts) {
        add(v.OSAliases, row.Alias);
        add(v.OSGenerals, row.General);
    }
    addSystems(SysDescrSystems);
    addSystems(SshSystems);
    addSystems(HttpSystems);
    addKinds(SysDescrKinds);
    addKinds(SshKinds);
    addKinds(HttpKinds);
    for (const EnterpriseRule& row : EnterpriseRules) {
        add(v.OSAliases, row.Alias);
        add(v.OSGenerals, row.General);
        add(v.DeviceTypes, row.DeviceType);
        add(v.Brands, row.Brand);
    }
    for (const PortRule& row : PortRules) {
        add(v.OSAliases, row.Alias);
        add(v.OSGenerals, row.General);
        add(v.DeviceTypes, row.DeviceType);
        add(v.Brands, row.Brand);
    }
    for (const VendorRule& row : VendorRules) {
        add(v.OSAliases, row.Alias);
        add(v.OSGenerals, row.General);
        add(v.DeviceTypes, row.DeviceType);
    }
    for (const TypeKind& row : TypeKinds) {
        add(v.DeviceTypes, row.DeviceType);
        add(v.DeviceGenTypes, row.GenType);
        add(v.OSGenerals, row.OwnSystem);
    }
    for (const SystemType& row : SystemTypes)
        add(v.DeviceTypes, row.DeviceType);
    // These words are written by the code rather than by any table row.
    add(v.DeviceTypes, "Server");
    add(v.DeviceGenTypes, "Network Device");
    add(v.DeviceGenTypes, VirtualMachine);
    for (const RoleRule& row : RoleRules)
        add(v.SecondaryTypes, row.SecondaryType);
    add(v.SecondaryTypes, PrimaryDomainController);
    for (const BrandWord& row : BrandWords)
        add(v.Brands, row.Brand);
    for (const VmPrefix& row : VmPrefixes)
        add(v.VMTypes, row.VMType);
    return v;
}
