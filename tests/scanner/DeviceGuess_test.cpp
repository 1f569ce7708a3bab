// What the scanner guesses a device is, from the facts of one probe: operating system, kind of
// device, brand and virtual machine, and the words it may write for the icons.

#include "scanner/DeviceFacts.h"
#include "scanner/DeviceGuess.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace {

// Facts as a probe would leave them, built up step by step.
struct Facts {
    // F is the facts being built; each setter returns *this so calls chain, and a case ends with
    // .F to copy the finished facts into its Scenario.
    DeviceFacts F;

    // A TTL comes only with a ping reply, so setting one also marks the ping answered.
    Facts& Ttl(int ttl)
    {
        F.PingAnswered = true;
        F.PingTtl = ttl;
        return *this;
    }
    // Replaces the port list rather than adding to it, and marks that some port answered; a second
    // call keeps only its own ports.
    Facts& Ports(std::initializer_list<std::uint16_t> ports)
    {
        F.OpenPorts.assign(ports);
        F.AnyPortAnswer = true;
        return *this;
    }
    // Name and group are always the same; only the domain-controller flag varies between cases.
    Facts& NetBios(bool domainController = false)
    {
        F.NetBiosAnswered = true;
        F.NetBiosName = QStringLiteral("LAB-PC");
        F.NetBiosGroup = QStringLiteral("LAB");
        F.NetBiosIsDomainController = domainController;
        return *this;
    }
    // Software and comments are the two halves of an SSH banner; the comments carry the
    // distribution word, as in "Debian-2+deb12u3".
    Facts& Ssh(const char* software, const char* comments = "")
    {
        F.SshAnswered = true;
        F.SshSoftware = QString::fromLatin1(software);
        F.SshComments = QString::fromLatin1(comments);
        return *this;
    }
    // The OID defaults to empty, so cases can test a description alone.
    Facts& Snmp(const char* sysDescr, const char* sysObjectId = "")
    {
        F.SnmpAnswered = true;
        F.SysDescr = QString::fromLatin1(sysDescr);
        F.SysObjectId = QString::fromLatin1(sysObjectId);
        return *this;
    }
    // Sets only the address and vendor text and marks no probe answered.
    Facts& Mac(const char* mac, const char* vendor)
    {
        F.Mac = QString::fromLatin1(mac);
        F.MacVendor = QString::fromLatin1(vendor);
        return *this;
    }
    // Every web answer here has status 200; server and title are the only parts the cases vary.
    Facts& Web(const char* server, const char* title = "")
    {
        F.Http.Answered = true;
        F.Http.StatusCode = 200;
        F.Http.Server = QString::fromLatin1(server);
        F.Http.Title = QString::fromLatin1(title);
        return *this;
    }
};

// What a case pins; a field left unset is not checked.
struct Expect {
    // nullptr leaves a field unchecked, while "" pins it to empty, which many cases use to show
    // that a rule did not fire.
    const char* OSAlias = nullptr;
    const char* OSGeneral = nullptr;
    const char* DeviceType = nullptr;
    const char* DeviceGenType = nullptr;
    const char* Brand = nullptr;
    const char* VMType = nullptr;
    const char* SecondaryType = nullptr;
    // Left unset, IsWinPC is not checked.
    std::optional<bool> IsWinPC{};
    const char* LongOS = nullptr;
    // A lower bound on DevTypeAcc; -1 leaves it unchecked, so cases assert confidence only where
    // it matters.
    int MinAcc = -1;
};

// One named case: the facts go to GuessDevice and Want says which fields of the result to pin.
struct Scenario {
    const char* What;
    DeviceFacts Facts;
    Expect Want;
};

// Lists every field of the guess and then its evidence, one line each, for failure messages. Each
// arg call fills the lowest-numbered markers left, so the calls run from %1 to %11 in order.
std::string Describe(const DeviceGuess& g)
{
    return QStringLiteral("alias=%1 general=%2 type=%3 (%4) gen=%5 brand=%6 vm=%7 sub=%8 win=%9 os=[%10]\n  %11")
        .arg(g.OSAlias, g.OSGeneral, g.DeviceType)
        .arg(g.DevTypeAcc)
        .arg(g.DeviceGenType, g.Brand, g.VMType, g.SecondaryType)
        .arg(g.IsWinPC)
        .arg(g.LongOS, g.Evidence.join(QStringLiteral("\n  ")))
        .toStdString();
}

// Runs the guess once, compares only the fields the case pins, then checks rules that must hold
// for any facts.
void Check(const Scenario& c)
{
    const DeviceGuess g = GuessDevice(c.Facts);
    const Expect& w = c.Want;
    const std::string where = std::string(c.What) + "\n  " + Describe(g);
    // Compares through QString, so "" matches only an empty result.
    const auto same = [&](const char* want, const QString& got, const char* field) {
        if (want) {
            EXPECT_EQ(got, QString::fromLatin1(want)) << field << ": " << where;
        }
    };
    same(w.OSAlias, g.OSAlias, "OSAlias");
    same(w.OSGeneral, g.OSGeneral, "OSGeneral");
    same(w.DeviceType, g.DeviceType, "DeviceType");
    same(w.DeviceGenType, g.DeviceGenType, "DeviceGenType");
    same(w.Brand, g.Brand, "Brand");
    same(w.VMType, g.VMType, "VMType");
    same(w.SecondaryType, g.SecondaryType, "SecondaryType");
    same(w.LongOS, g.LongOS, "LongOS");
    if (w.IsWinPC) {
        EXPECT_EQ(g.IsWinPC, *w.IsWinPC) << where;
    }
    if (w.MinAcc >= 0) {
        EXPECT_GE(g.DevTypeAcc, w.MinAcc) << where;
    }
    // Whatever else: a confidence only with a type, and never beyond certain.
    EXPECT_EQ(g.DeviceType.isEmpty(), g.DevTypeAcc == 0) << where;
    EXPECT_LE(g.DevTypeAcc, 100) << where;
    // LongOS comes partly from device text of any length, so its cap is checked in every case.
    EXPECT_LE(g.LongOS.size(), LongOsMaxChars) << where;
}

// Used both as input and as expected LongOS: a one-line description within the cap passes through
// whole.
constexpr const char* DebianSysDescr =
    "Linux lab-snmp-24 6.1.0-13-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29) x86_64";
constexpr const char* CiscoSwitchSysDescr =
    "Cisco IOS Software, C2960 Software (C2960-LANBASEK9-M), Version 15.0(2)SE11, RELEASE SOFTWARE (fc3)";

// In these cases the services name Windows only when the TTL, if there is one, fits: 127 is 128
// after one hop, while the same SMB ports with TTL 64 read as Samba on Unix and with 255 as a
// network OS. With no ping reply, RPC plus SMB suffice, but NetBIOS alone does not. TTL 128 alone
// gives the doubtful alias "Windows?" and no type. IIS 6 names a version (Win2K3), IIS 10 only the
// family.
TEST(DeviceGuess, WindowsFromNetBiosAndItsServices)
{
    const Scenario cases[] = {
        {"NetBIOS, SMB and RDP with TTL 128", Facts().Ttl(128).NetBios().Ports({135, 139, 445, 3389}).F,
         {.OSAlias = "Windows", .OSGeneral = "Windows", .DeviceType = "Windows PC", .DeviceGenType = "Computer",
          .IsWinPC = true, .LongOS = "Windows", .MinAcc = 80}},
        {"a hop away", Facts().Ttl(127).NetBios().Ports({445, 3389}).F,
         {.OSAlias = "Windows", .DeviceType = "Windows PC", .IsWinPC = true}},
        {"no ping reply, RPC and SMB", Facts().Ports({135, 445}).F,
         {.OSAlias = "Windows", .DeviceType = "Windows PC", .IsWinPC = true}},
        {"no ping reply and only NetBIOS: too little", Facts().NetBios().F,
         {.OSAlias = "", .DeviceType = "", .IsWinPC = false}},
        {"Samba: the same services with TTL 64", Facts().Ttl(64).NetBios().Ports({139, 445}).F,
         {.OSAlias = "", .OSGeneral = "Unix", .DeviceType = "", .IsWinPC = false}},
        {"a router's TTL 255 with SMB", Facts().Ttl(255).Ports({445}).F, {.OSGeneral = "Network OS", .IsWinPC = false}},
        {"domain master browser", Facts().Ttl(128).NetBios(true).Ports({53, 135, 389, 445}).F,
         {.OSAlias = "Windows", .DeviceType = "Server", .SecondaryType = "Primary Domain Controller", .IsWinPC = true}},
        {"serving web pages makes it a server", Facts().Ttl(128).NetBios().Ports({80, 445}).F,
         {.DeviceType = "Server", .SecondaryType = "Web Server", .IsWinPC = true}},
        {"TTL 128 alone is only a guess", Facts().Ttl(128).F,
         {.OSAlias = "Windows?", .OSGeneral = "Windows", .DeviceType = "", .DeviceGenType = "", .IsWinPC = false,
          .LongOS = "Windows"}},
        {"IIS 6 names the version", Facts().Ttl(128).NetBios().Ports({80, 445}).Web("Microsoft-IIS/6.0").F,
         {.OSAlias = "Win2K3", .OSGeneral = "Windows", .IsWinPC = true, .LongOS = "Windows (Microsoft-IIS/6.0)"}},
        {"IIS 10 names only the family, and serves pages", Facts().Web("Microsoft-IIS/10.0").F,
         {.OSAlias = "Windows", .DeviceType = "Server", .SecondaryType = "Web Server", .IsWinPC = true,
          .LongOS = "Windows (Microsoft-IIS/10.0)"}},
        {"SSH for Windows", Facts().Ttl(128).Ssh("OpenSSH_for_Windows_8.1").F,
         {.OSAlias = "Windows", .OSGeneral = "Windows", .IsWinPC = true, .LongOS = "Windows (OpenSSH_for_Windows_8.1)"}},
        {"SNMP: Windows server, the hardware left out of the OS line",
         Facts()
             .Snmp("Hardware: Intel64 Family 6 Model 85 Stepping 7 AT/AT COMPATIBLE - Software: Windows Version 6.3 "
                   "(Build 17763 Multiprocessor Free)",
                   "1.3.6.1.4.1.311.1.1.3.1.2")
             .F,
         {.OSAlias = "Windows", .DeviceType = "Server", .IsWinPC = true,
          .LongOS = "Windows Version 6.3 (Build 17763 Multiprocessor Free)"}},
        {"SNMP: Windows XP", Facts().Snmp("Hardware: x86 Family 6 Model 15 - Software: Windows Version 5.1 (Build 2600 "
                                          "Uniprocessor Free)").F,
         {.OSAlias = "WinXP"}},
    };
    // Check uses EXPECT rather than ASSERT, so each failing case reports under its What text and
    // one failure does not hide the rest.
    for (const Scenario& c : cases)
        Check(c);
}

// An SNMP description becomes LongOS as written; without one, an SSH banner gives "Linux
// (distribution, software)". SNMP and SSH both outrank the Windows services and TTL 128. The
// net-snmp Linux OID works with or without a leading dot. An open web port makes a Linux host a
// server, while open 631 does not make it a printer.
TEST(DeviceGuess, UnixSystemsFromSnmpAndBanners)
{
    const Scenario cases[] = {
        {"Debian with SSH and SNMP",
         Facts().Ttl(64).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").Snmp(DebianSysDescr, "1.3.6.1.4.1.8072.3.2.10").F,
         {.OSAlias = "Linux", .OSGeneral = "Linux", .DeviceType = "Linux PC", .DeviceGenType = "Computer",
          .SecondaryType = "SSH Server", .IsWinPC = false, .LongOS = DebianSysDescr}},
        {"Debian by SSH alone", Facts().Ttl(64).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").F,
         {.OSAlias = "Linux", .OSGeneral = "Linux", .LongOS = "Linux (Debian, OpenSSH_9.2p1)"}},
        {"Ubuntu by SSH", Facts().Ttl(64).Ssh("OpenSSH_8.9p1", "Ubuntu-3ubuntu0.6").F,
         {.OSAlias = "Ubuntu", .OSGeneral = "Linux", .LongOS = "Linux (Ubuntu, OpenSSH_8.9p1)"}},
        {"SNMP says Linux, SSH says which",
         Facts().Ssh("OpenSSH_8.9p1", "Ubuntu-3ubuntu0.6").Snmp("Linux web-01 5.15.0-91-generic x86_64").F,
         {.OSAlias = "Ubuntu", .OSGeneral = "Linux", .LongOS = "Linux web-01 5.15.0-91-generic x86_64"}},
        {"Ubuntu named in the kernel version", Facts().Snmp("Linux web-01 5.15.0-91-generic #101-Ubuntu SMP x86_64").F,
         {.OSAlias = "Ubuntu"}},
        {"net-snmp's Linux number alone", Facts().Snmp("", "1.3.6.1.4.1.8072.3.2.10").F,
         {.OSAlias = "Linux", .OSGeneral = "Linux"}},
        {"the OID written with a leading dot", Facts().Snmp("", ".1.3.6.1.4.1.8072.3.2.10").F, {.OSAlias = "Linux"}},
        {"Apache on Ubuntu", Facts().Ttl(64).Web("Apache/2.4.52 (Ubuntu)").F,
         {.OSAlias = "Ubuntu", .DeviceType = "Server", .SecondaryType = "Web Server",
          .LongOS = "Linux (Apache/2.4.52 (Ubuntu))"}},
        {"a web server on a Linux host is a server", Facts().Ttl(64).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").Ports({22, 80}).F,
         {.DeviceType = "Server", .SecondaryType = "Web Server"}},
        {"print sharing does not make a Linux host a printer",
         Facts().Ttl(64).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").Ports({22, 631}).F,
         {.OSAlias = "Linux", .DeviceType = "Linux PC"}},
        {"plain OpenSSH: some Unix", Facts().Ttl(64).Ssh("OpenSSH_9.6").F,
         {.OSAlias = "", .OSGeneral = "Unix", .LongOS = "Unix (OpenSSH_9.6)"}},
        {"FreeBSD", Facts().Ssh("OpenSSH_9.3", "FreeBSD-20230316").F, {.OSGeneral = "Unix", .LongOS = "FreeBSD (OpenSSH_9.3)"}},
        {"TTL 64 alone", Facts().Ttl(64).F, {.OSAlias = "", .OSGeneral = "Unix", .DeviceType = "", .LongOS = ""}},
        {"SNMP outranks the Windows services",
         Facts().Ttl(128).NetBios().Ports({445}).Snmp(DebianSysDescr).F,
         {.OSAlias = "Linux", .OSGeneral = "Linux", .DeviceType = "Linux PC", .IsWinPC = false}},
        {"a banner outranks the Windows services",
         Facts().Ttl(128).NetBios().Ports({139, 445}).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").F,
         {.OSAlias = "Linux", .DeviceType = "Linux PC", .IsWinPC = false}},
    };
    for (const Scenario& c : cases)
        Check(c);
}

// Cisco descriptions pick the kind from their text: C2960 a switch, C2900 a router, the security
// appliance a firewall. An OID prefix must end at a dot, so 1.3.6.1.4.1.93 gives no brand and no
// OS. Printer ports decide even with port 80 open, and SecondaryType stays empty. A vendor without
// a brand, Intel here, leaves the brand taken from SNMP in place.
TEST(DeviceGuess, NetworkDevicesPrintersAndAppliances)
{
    const Scenario cases[] = {
        {"Cisco switch", Facts().Ttl(255).Snmp(CiscoSwitchSysDescr, "1.3.6.1.4.1.9.1.1208").F,
         {.OSAlias = "", .OSGeneral = "Network OS", .DeviceType = "Switch", .DeviceGenType = "Network Device",
          .Brand = "Cisco", .IsWinPC = false, .LongOS = CiscoSwitchSysDescr, .MinAcc = 85}},
        {"Cisco switch, description only",
         Facts().Snmp("Cisco IOS Software, C2960X Software (C2960X-UNIVERSALK9-M), Version 15.2(7)E2").F,
         {.DeviceType = "Switch", .Brand = "Cisco"}},
        {"Cisco router", Facts().Snmp("Cisco IOS Software, C2900 Software (C2900-UNIVERSALK9-M), Version 15.7(3)M5").F,
         {.DeviceType = "Router", .Brand = "Cisco"}},
        {"Cisco firewall", Facts().Snmp("Cisco Adaptive Security Appliance Version 9.8(4)").F,
         {.OSGeneral = "Network OS", .DeviceType = "Firewall", .Brand = "Cisco"}},
        {"the card's maker wins over the agent's", Facts().Mac("00-1B-21-00-00-01", "Intel Corporate").Snmp(CiscoSwitchSysDescr, "1.3.6.1.4.1.9.1.1208").F,
         {.Brand = "Cisco"}},
        {"printer ports", Facts().Ttl(64).Ports({80, 515, 631, 9100}).F,
         {.OSAlias = "", .OSGeneral = "Embedded", .DeviceType = "Printer", .DeviceGenType = "Printer",
          .SecondaryType = "", .LongOS = "", .MinAcc = 90}},
        {"port 9100 alone", Facts().Ports({9100}).F, {.OSGeneral = "Embedded", .DeviceType = "Printer"}},
        {"printer maker's OID", Facts().Ttl(64).Snmp("Brother NC-8300w, Firmware Ver.1.10", "1.3.6.1.4.1.2435.2.3.9.1").F,
         {.OSGeneral = "Embedded", .DeviceType = "Printer", .LongOS = "Brother NC-8300w, Firmware Ver.1.10"}},
        {"an HP printer's OID, under HP's", Facts().Snmp("", "1.3.6.1.4.1.11.2.3.9.1").F,
         {.DeviceType = "Printer", .Brand = "HP"}},
        {"HP's own number names no kind", Facts().Snmp("", "1.3.6.1.4.1.11.5.7.5.7").F, {.DeviceType = "", .Brand = "HP"}},
        {"a prefix must end at a dot", Facts().Snmp("", "1.3.6.1.4.1.93").F, {.OSGeneral = "", .Brand = ""}},
        {"HP printer's web server", Facts().Web("HP HTTP Server; HP Officejet Pro 8600 - CM749A").F,
         {.DeviceType = "Printer", .Brand = "HP"}},
        {"APC UPS", Facts().Ttl(64).Snmp("APC Web/SNMP Management Card (MB:v4.1.0 PF:v6.5.6)", "1.3.6.1.4.1.318.1.3.27").F,
         {.OSGeneral = "Embedded", .DeviceType = "UPS", .DeviceGenType = "Network Device", .Brand = "APC"}},
        {"MikroTik by its SSH server", Facts().Ttl(64).Ssh("ROSSSH").F,
         {.OSGeneral = "Network OS", .DeviceType = "Router", .LongOS = "RouterOS (ROSSSH)"}},
        {"Synology NAS serving SMB", Facts().Ttl(64).NetBios().Ports({139, 445, 5000}).Mac("00-11-32-AA-BB-CC", "Synology Incorporated").F,
         {.OSAlias = "", .OSGeneral = "Linux", .DeviceType = "NAS", .IsWinPC = false}},
        {"HP management board", Facts().Web("", "iLO 5").F, {.DeviceType = "iLO (HP)", .Brand = "HP"}},
    };
    for (const Scenario& c : cases)
        Check(c);
}

// Port 62078 with TTL 64 is enough for iPhone/iPad even when the MAC vendor is empty; the brand
// then stays empty. On Apple hardware with Windows services, the OS follows the services and only
// the brand follows the MAC. Apple hardware with TTL 64 alone sets the OS family but no alias or
// type.
TEST(DeviceGuess, AppleDevicesAndBoards)
{
    const Scenario cases[] = {
        {"iPhone", Facts().Ttl(64).Ports({62078}).Mac("F0-18-98-12-34-56", "Apple, Inc.").F,
         {.OSAlias = "iOS", .OSGeneral = "Apple", .DeviceType = "iPhone/iPad", .DeviceGenType = "Mobile", .Brand = "Apple",
          .IsWinPC = false, .MinAcc = 85}},
        {"iPhone behind a private address", Facts().Ttl(64).Ports({62078}).Mac("6A-1F-00-12-34-56", "").F,
         {.OSAlias = "iOS", .DeviceType = "iPhone/iPad", .Brand = ""}},
        {"Mac", Facts().Ttl(64).Ssh("OpenSSH_9.0").Ports({22, 5900}).Mac("3C-22-FB-00-00-01", "Apple, Inc.").F,
         {.OSAlias = "OSX", .OSGeneral = "Apple", .DeviceType = "Mac", .DeviceGenType = "Computer", .Brand = "Apple"}},
        {"Mac by SNMP", Facts().Snmp("Darwin mac-mini 23.1.0 Darwin Kernel Version 23.1.0").F, {.OSAlias = "OSX", .OSGeneral = "Apple"}},
        {"Apple hardware and TTL 64", Facts().Ttl(64).Mac("3C-22-FB-00-00-01", "Apple, Inc.").F,
         {.OSAlias = "", .OSGeneral = "Apple", .DeviceType = "", .Brand = "Apple"}},
        {"Windows on Apple hardware", Facts().Ttl(128).NetBios().Ports({445}).Mac("3C-22-FB-00-00-01", "Apple, Inc.").F,
         {.OSAlias = "Windows", .DeviceType = "Windows PC", .Brand = "Apple", .IsWinPC = true}},
        {"Raspberry Pi", Facts().Ttl(64).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").Mac("B8-27-EB-00-00-01", "Raspberry Pi Foundation").F,
         {.OSAlias = "Linux", .OSGeneral = "Linux", .DeviceType = "Raspberry Pi", .Brand = "Raspberry Pi"}},
    };
    for (const Scenario& c : cases)
        Check(c);
}

// The VM kind comes from the MAC prefix and makes DeviceGenType "Virtual Machine" even over a
// known type such as Windows PC. Brand and VMType are looked up separately, so the vendor text
// gives "VMWare" and the prefix gives "VMware"; the KVM case has no vendor and so no brand is
// pinned.
TEST(DeviceGuess, VirtualMachines)
{
    const Scenario cases[] = {
        {"VMware guest", Facts().Ttl(64).Mac("00-50-56-9A-01-02", "VMware, Inc.").F,
         {.DeviceGenType = "Virtual Machine", .Brand = "VMWare", .VMType = "VMware"}},
        {"Windows on Hyper-V", Facts().Ttl(128).NetBios().Ports({445, 3389}).Mac("00-15-5D-01-02-03", "Microsoft Corporation").F,
         {.OSAlias = "Windows", .DeviceType = "Windows PC", .DeviceGenType = "Virtual Machine", .Brand = "Microsoft",
          .VMType = "Hyper-V", .IsWinPC = true}},
        {"Debian on KVM", Facts().Ttl(64).Ssh("OpenSSH_9.2p1", "Debian-2+deb12u3").Mac("52-54-00-12-34-56", "").F,
         {.OSAlias = "Linux", .DeviceType = "Linux PC", .DeviceGenType = "Virtual Machine", .VMType = "QEMU/KVM"}},
    };
    for (const Scenario& c : cases)
        Check(c);
}

// Address, MAC and a vendor that maps to no brand, with no probe answered: no rule fires, so every
// field stays empty and no evidence is written.
TEST(DeviceGuess, NothingKnownGuessesNothing)
{
    DeviceFacts facts;
    facts.Address = QStringLiteral("192.0.2.7");
    facts.MacVendor = QStringLiteral("Intel Corporate"); // a maker without an icon, of every kind of device
    facts.Mac = QStringLiteral("00-1B-21-00-00-01");
    const DeviceGuess g = GuessDevice(facts);
    EXPECT_EQ(g.OSAlias, QString());
    EXPECT_EQ(g.LongOS, QString());
    EXPECT_EQ(g.OSGeneral, QString());
    EXPECT_EQ(g.DeviceType, QString());
    EXPECT_EQ(g.DevTypeAcc, 0);
    EXPECT_EQ(g.SecondaryType, QString());
    EXPECT_EQ(g.DeviceGenType, QString());
    EXPECT_FALSE(g.IsWinPC);
    EXPECT_EQ(g.VMType, QString());
    EXPECT_EQ(g.Brand, QString());
    EXPECT_TRUE(g.Evidence.isEmpty()) << g.Evidence.join(u'\n').toStdString();
}

// Evidence lines are fixed texts per rule; the Windows case must hold exactly two lines containing
// ": Windows", one from the services and one from the TTL.
TEST(DeviceGuess, EachRuleThatFiresLeavesEvidence)
{
    const DeviceGuess windows = GuessDevice(Facts().Ttl(128).NetBios().Ports({445, 3389}).F);
    EXPECT_TRUE(windows.Evidence.contains(QStringLiteral("TTL 128: Windows family"))) << windows.Evidence.join(u'\n').toStdString();
    EXPECT_EQ(windows.Evidence.filter(QStringLiteral(": Windows")).size(), 2) // the services and the TTL
        << windows.Evidence.join(u'\n').toStdString();

    const DeviceGuess printer = GuessDevice(Facts().Ports({9100}).F);
    EXPECT_TRUE(printer.Evidence.contains(QStringLiteral("port 9100 open: printer"))) << printer.Evidence.join(u'\n').toStdString();

    const DeviceGuess vm = GuessDevice(Facts().Mac("00-50-56-9A-01-02", "VMware, Inc.").F);
    // The VMware prefix appears in exactly one line, so the MAC rule is not reported twice.
    EXPECT_TRUE(vm.Evidence.filter(QStringLiteral("00-50-56")).size() == 1) << vm.Evidence.join(u'\n').toStdString();

    // More rules agreeing make a surer guess.
    EXPECT_GT(GuessDevice(Facts().Ports({515, 631, 9100}).F).DevTypeAcc, printer.DevTypeAcc);
}

// MARKER is planted in every device text the guess reads; LongOS must stay within LongOsMaxChars,
// and no evidence line may contain the marker in any letter case.
TEST(DeviceGuess, DeviceTextStaysBoundedAndOutOfTheEvidence)
{
    const QString marker = QStringLiteral("MARKER");
    Facts huge;
    huge.Ttl(64).Snmp("");
    huge.F.SysDescr = "Linux " + QString(5000, u'x') + u' ' + marker;
    huge.F.SshSoftware = "OpenSSH_9.2p1" + QString(240, u'y');
    huge.F.SshComments = "Debian " + marker;
    huge.F.Http.Server = "Apache (Ubuntu) " + marker + QString(3000, u'z');
    huge.F.Http.Title = marker;

    const DeviceGuess g = GuessDevice(huge.F);
    // The description says only Linux; the "(Ubuntu)" in the web server text raises the alias to
    // Ubuntu.
    EXPECT_EQ(g.OSAlias, QStringLiteral("Ubuntu")); // the web server's word sharpens the description's
    EXPECT_LE(g.LongOS.size(), LongOsMaxChars);
    for (const QString& line : g.Evidence)
        EXPECT_FALSE(line.contains(marker, Qt::CaseInsensitive)) << line.toStdString();

    // A banner's OS line is cut inside the software, so it still reads as a whole.
    const DeviceGuess ssh = GuessDevice(Facts().Ssh("", "Debian-2").F);
    // SshAnswered is left false; the banner text alone is expected to produce the OS line.
    DeviceFacts longSsh;
    longSsh.SshSoftware = "OpenSSH_9.2p1" + QString(240, u'y');
    longSsh.SshComments = QStringLiteral("Debian-2+deb12u3");
    const DeviceGuess cut = GuessDevice(longSsh);
    EXPECT_LE(cut.LongOS.size(), LongOsMaxChars);
    // The 253-character software (13 + 240) is cut so the line keeps its prefix and still closes
    // with ")".
    EXPECT_TRUE(cut.LongOS.startsWith(QStringLiteral("Linux (Debian, OpenSSH_9.2p1"))) << cut.LongOS.toStdString();
    EXPECT_TRUE(cut.LongOS.endsWith(u')')) << cut.LongOS.toStdString();
    EXPECT_EQ(ssh.LongOS, QString()); // no software, no banner

    // Only the first line of a description, and no control character from it.
    const DeviceGuess lines = GuessDevice(Facts().Snmp("Linux lab 6.1.0\r\nsecond line\x1b[2J").F);
    EXPECT_EQ(lines.LongOS, QStringLiteral("Linux lab 6.1.0"));
    const DeviceGuess controls = GuessDevice(Facts().Snmp("Linux\tlab\x1b[2J\x07 6.1").F);
    // Tab, ESC and BEL are in the input; none may reach LongOS, checked by Unicode category.
    for (QChar c : controls.LongOS)
        EXPECT_NE(c.category(), QChar::Other_Control) << controls.LongOS.toStdString();
}

// Vendor text is matched case-insensitively on whole words: Dellwood, CHPower and Pineapple hold a
// brand only inside a longer word and give none. Some brands are spelled unlike the vendor, as
// Hewlett Packard gives HP and American Power Conversion gives APC.
TEST(DeviceGuess, BrandOfVendorText)
{
    struct Case {
        const char* Vendor;
        const char* Brand;
    } const cases[] = {
        {"Cisco Systems, Inc", "Cisco"},
        {"Hewlett Packard", "HP"},
        {"Hewlett Packard Enterprise", "HP"},
        {"HP Inc.", "HP"},
        {"Raspberry Pi Trading Ltd", "Raspberry Pi"},
        {"TP-LINK TECHNOLOGIES CO.,LTD.", "TP-Link"},
        {"tp-link technologies co.,ltd.", "TP-Link"},
        {"Apple, Inc.", "Apple"},
        {"ASUSTek COMPUTER INC.", "Asus"},
        {"D-Link International", "D-Link"},
        {"Dell Inc.", "Dell"},
        {"NETGEAR", "Netgear"},
        {"VMware, Inc.", "VMWare"},
        {"Microsoft Corporation", "Microsoft"},
        {"American Power Conversion Corp", "APC"},
        {"3Com Europe Ltd", "3Com"},
        {"Research In Motion Limited", "RIM"},
        {"Oracle Corporation", "Oracle"},
        {"TiVo", "TiVo"},
        // Whole words only.
        {"Shanghai PHicomm Communication Co.,Ltd.", ""},
        {"CHPower Co", ""},
        {"Dellwood Systems", ""},
        {"Pineapple Devices", ""},
        {"Intel Corporate", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrandOf(QString::fromLatin1(c.Vendor)), QString::fromLatin1(c.Brand)) << c.Vendor;
}

// Only the first three octets count, and neither hex letter case nor the separator (dash or colon)
// matters; a prefix one digit off, cut short or holding non-hex characters gives no VM type.
TEST(DeviceGuess, VMTypeOfMacPrefix)
{
    struct Case {
        const char* Mac;
        const char* VMType;
    } const cases[] = {
        {"00-50-56-9A-01-02", "VMware"},
        {"00-0C-29-01-02-03", "VMware"},
        {"00-05-69-01-02-03", "VMware"},
        {"08-00-27-01-02-03", "VirtualBox"},
        {"00-15-5D-01-02-03", "Hyper-V"},
        {"52-54-00-12-34-56", "QEMU/KVM"},
        {"00-16-3E-01-02-03", "Xen"},
        {"00-1C-42-01-02-03", "Parallels"},
        {"00:0c:29:01:02:03", "VMware"},
        {"00-15-5d-01-02-03", "Hyper-V"},
        {"00-50-57-9A-01-02", ""},
        {"10-50-56-9A-01-02", ""},
        {"00-50-5", ""},
        {"xx-50-56-9A-01-02", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMTypeOf(QString::fromLatin1(c.Mac)), QString::fromLatin1(c.VMType)) << c.Mac;
}

// A reply's TTL is rounded up to the nearest starting value of 32, 64, 128 or 255: 33 gives 64,
// 129 gives 255. Values outside 1 to 255 give -1.
TEST(DeviceGuess, InitialTtlOfAReply)
{
    struct Case {
        int Ttl, Initial;
    } const cases[] = {
        {-1, -1}, {0, -1},  {1, 32},    {32, 32},   {33, 64},   {64, 64},  {65, 128},
        {128, 128}, {129, 255}, {255, 255}, {256, -1}, {1000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitialTTLOf(c.Ttl), c.Initial) << c.Ttl;
}

// The words the icons know: an alias, brand or type they do not know shows no picture.
TEST(DeviceGuess, TablesWriteOnlyWordsTheIconsKnow)
{
    const QStringList osKeys{"Windows", "Windows?", "WinNT4", "Win9x",   "Win2000", "WinXP", "XP x64",
                             "Win2K3",  "WinVista", "Win2008", "Win7",  "Win8",    "Win8.1", "Win10",
                             "Win2012", "Win2016",  "Linux",  "Ubuntu", "Android", "OSX",   "iOS"};
    const QStringList brandKeys{"Apple",     "APC",     "Asus",    "Cisco",  "D-Link",       "Dell",
                                "HP",        "3Com",    "BBOS",    "RIM",    "Microsoft",    "Netgear",
                                "Oracle",    "Raspberry Pi", "TiVo", "TP-Link", "VMWare"};
    // Types the device-type icon picks by name, and those whose own key + "16" is a picture.
    const QStringList typeWords{"Unknown", "Android", "Desktop", "Linux PC", "Server", "Laptop", "Switch",
                                "Printer", "UPS", "iPhone/iPad", "iPhone", "iPad", "BlackBerry", "PlayBook",
                                "Mac", "VoIP", "Firewall", "IP Camera", "iLO (HP)", "TiVo", "Media Player",
                                "Router", "Gateway", "NAS", "Web Server", "Print Server", "Mobile Phone",
                                "Xbox", "Wii", "Raspberry Pi", "EnviroSensor", "Honeypot"};
    const QStringList generals{"Windows", "Linux", "Unix", "Apple", "Network OS", "Embedded"};
    const QStringList genTypes{"Computer", "Network Device", "Printer", "Mobile", "Media", "Virtual Machine"};
    const QStringList vmTypes{"VMware", "VirtualBox", "Hyper-V", "QEMU/KVM", "Xen", "Parallels"};

    // GuessVocabulary gives the words the guess tables can write, so these loops cover table
    // entries that no case above reaches.
    const DeviceGuessVocabulary v = GuessVocabulary();
    for (const QString& alias : v.OSAliases)
        EXPECT_TRUE(osKeys.contains(alias)) << alias.toStdString();
    for (const QString& brand : v.Brands)
        EXPECT_TRUE(brandKeys.contains(brand)) << brand.toStdString();
    for (const QString& type : v.DeviceTypes) {
        // Windows and Linux device types come in several names, so any type containing either word
        // passes.
        EXPECT_TRUE(typeWords.contains(type) || type.contains(u"Windows") || type.contains(u"Linux")) << type.toStdString();
        // Each device type must also map to a general type.
        EXPECT_FALSE(DeviceGenTypeOf(type).isEmpty()) << type.toStdString();
    }
    for (const QString& general : v.OSGenerals)
        EXPECT_TRUE(generals.contains(general)) << general.toStdString();
    for (const QString& genType : v.DeviceGenTypes)
        EXPECT_TRUE(genTypes.contains(genType)) << genType.toStdString();
    for (const QString& vmType : v.VMTypes)
        EXPECT_TRUE(vmTypes.contains(vmType)) << vmType.toStdString();
    // Secondary types are checked only for the domain-controller name the Windows cases expect.
    EXPECT_TRUE(v.SecondaryTypes.contains(QStringLiteral("Primary Domain Controller")));
    // A floor on the count, so an emptied vocabulary cannot pass the loops without checking
    // anything.
    EXPECT_GE(v.DeviceTypes.size(), 15);
}

} // namespace
