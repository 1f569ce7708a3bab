#pragma once
// The rule tables of the device guess (DeviceGuess.cpp walks them). Words are matched as whole
// words in any letter case; a word ending in '*' may run on into letters or digits ("C2960*" also
// finds "C2960X"). Where two rows of a table can match the same text, the first wins, so the
// narrower row comes first.

#include <QtGlobal>

#include <cstdint>

namespace DeviceGuessRules {

// What the start value of a reply's TTL says. In rising order: InitialTTLOf walks them.
struct TTLStart {
    int Initial;
    const char* Alias;
    const char* General;
    const char* LongOS;
    const char* Meaning;
};
constexpr TTLStart TTLStarts[] = {
    {32, "", "", "", "old Windows or an embedded stack"},
    {64, "", "Unix", "", "Linux, Unix or Apple family"},
    // Only a guess ("Windows?"), and the bare "Windows" line never replaces a better one.
    {128, "Windows?", "Windows", "Windows", "Windows family"},
    {255, "", "Network OS", "", "network device or Unix"},
};

// A word that names the system in a text the device sends about itself.
struct SystemWord {
    const char* Word;
    const char* Alias;
    const char* General;
    const char* OsName;  // how LongOS starts when it is made from a banner
    const char* Distro;  // named in LongOS unless the banner names it itself
    const char* Meaning; // for the evidence line
};

// A word that names the kind of device or its maker.
struct KindWord {
    const char* Word;
    const char* Brand;
    const char* DeviceType;
    int Acc;
    const char* Meaning;
};

constexpr SystemWord SysDescrSystems[] = {
    // Windows agents give the kernel version, which names one product only for these.
    {"Windows 2000 Version 5.0", "Win2000", "Windows", "", "", "Windows 2000"},
    {"Windows NT Version 4.0", "WinNT4", "Windows", "", "", "Windows NT 4"},
    {"Windows Version 5.1", "WinXP", "Windows", "", "", "Windows XP"},
    {"Windows Version 5.2", "Win2K3", "Windows", "", "", "Windows Server 2003"},
    {"Windows", "Windows", "Windows", "", "", "Windows"},
    // Network systems before Linux: some of them also name the kernel underneath.
    {"Cisco IOS", "", "Network OS", "", "", "Cisco IOS"},
    {"Cisco NX-OS", "", "Network OS", "", "", "Cisco NX-OS"},
    {"Cisco Adaptive Security Appliance", "", "Network OS", "", "", "Cisco ASA"},
    {"JUNOS", "", "Network OS", "", "", "Junos"},
    {"RouterOS", "", "Network OS", "", "", "RouterOS"},
    {"ProCurve", "", "Network OS", "", "", "ProCurve"},
    {"EdgeOS", "", "Network OS", "", "", "EdgeOS"},
    {"Android", "Android", "Linux", "", "", "Android"},
    {"Ubuntu", "Ubuntu", "Linux", "", "", "Ubuntu"},
    {"Linux", "Linux", "Linux", "", "", "Linux"},
    {"Darwin", "OSX", "Apple", "", "", "macOS"},
    {"FreeBSD", "", "Unix", "", "", "FreeBSD"},
    {"OpenBSD", "", "Unix", "", "", "OpenBSD"},
    {"NetBSD", "", "Unix", "", "", "NetBSD"},
    {"SunOS", "", "Unix", "", "", "Solaris"},
    {"AIX", "", "Unix", "", "", "AIX"},
    {"HP-UX", "", "Unix", "", "", "HP-UX"},
};

constexpr KindWord SysDescrKinds[] = {
    // Firewalls, switches and routers in this order: a firewall may also switch and route.
    {"Adaptive Security Appliance", "Cisco", "Firewall", 90, "Cisco firewall"},
    {"Firepower", "Cisco", "Firewall", 85, "Cisco firewall"},
    {"FortiGate*", "", "Firewall", 90, "firewall"},
    {"pfSense", "", "Firewall", 85, "firewall"},
    {"OPNsense", "", "Firewall", 85, "firewall"},
    {"SonicOS", "", "Firewall", 85, "firewall"},
    {"Firewall", "", "Firewall", 80, "firewall"},
    {"Catalyst", "Cisco", "Switch", 90, "Cisco switch"},
    {"C2960*", "Cisco", "Switch", 90, "Cisco switch"},
    {"C3560*", "Cisco", "Switch", 90, "Cisco switch"},
    {"C3650*", "Cisco", "Switch", 90, "Cisco switch"},
    {"C3750*", "Cisco", "Switch", 90, "Cisco switch"},
    {"C3850*", "Cisco", "Switch", 90, "Cisco switch"},
    {"C9200*", "Cisco", "Switch", 90, "Cisco switch"},
    {"C9300*", "Cisco", "Switch", 90, "Cisco switch"},
    {"CAT3K*", "Cisco", "Switch", 90, "Cisco switch"},
    {"CAT9K*", "Cisco", "Switch", 90, "Cisco switch"},
    {"Nexus", "Cisco", "Switch", 85, "Cisco switch"},
    {"ProCurve", "HP", "Switch", 85, "HP switch"},
    {"PowerConnect", "Dell", "Switch", 85, "Dell switch"},
    {"DGS", "D-Link", "Switch", 80, "D-Link switch"},
    {"Switch", "", "Switch", 80, "switch"},
    {"ISR*", "Cisco", "Router", 85, "Cisco router"},
    {"C1900*", "Cisco", "Router", 85, "Cisco router"},
    {"C2900*", "Cisco", "Router", 85, "Cisco router"},
    {"C3900*", "Cisco", "Router", 85, "Cisco router"},
    {"RouterOS", "", "Router", 85, "router"},
    {"EdgeOS", "", "Router", 80, "router"},
    {"Router", "", "Router", 80, "router"},
    {"JETDIRECT", "HP", "Printer", 90, "HP printer"},
    {"LaserJet", "HP", "Printer", 90, "HP printer"},
    {"OfficeJet", "HP", "Printer", 90, "HP printer"},
    {"Printer", "", "Printer", 80, "printer"},
    {"Brother", "", "Printer", 80, "Brother printer"},
    {"Lexmark", "", "Printer", 80, "Lexmark printer"},
    {"Xerox", "", "Printer", 80, "Xerox printer"},
    {"RICOH", "", "Printer", 80, "Ricoh printer"},
    {"KYOCERA", "", "Printer", 80, "Kyocera printer"},
    {"Smart-UPS", "APC", "UPS", 90, "APC UPS"},
    {"UPS", "", "UPS", 80, "UPS"},
    {"DiskStation", "", "NAS", 90, "Synology NAS"},
    {"ReadyNAS", "Netgear", "NAS", 90, "Netgear NAS"},
    {"TrueNAS", "", "NAS", 85, "NAS"},
    {"NAS", "", "NAS", 75, "NAS"},
    {"Network Camera", "", "IP Camera", 85, "IP camera"},
    {"IP Camera", "", "IP Camera", 85, "IP camera"},
    {"IP Phone", "", "VoIP", 85, "IP phone"},
    {"VoIP", "", "VoIP", 75, "VoIP device"},
    {"Integrated Lights-Out", "HP", "iLO (HP)", 90, "HP management board"},
    {"iLO", "HP", "iLO (HP)", 85, "HP management board"},
    {"VMware ESXi", "", "Server", 85, "VMware ESXi host"},
    // Makers named in the text, for the brand alone.
    {"Cisco", "Cisco", "", 0, "Cisco"},
    {"Hewlett-Packard", "HP", "", 0, "HP"},
    {"HP", "HP", "", 0, "HP"},
    {"Dell", "Dell", "", 0, "Dell"},
    {"NETGEAR", "Netgear", "", 0, "Netgear"},
    {"TP-LINK", "TP-Link", "", 0, "TP-Link"},
    {"D-Link", "D-Link", "", 0, "D-Link"},
    {"3Com", "3Com", "", 0, "3Com"},
    {"APC", "APC", "", 0, "APC"},
};

// Matched against the software version and the comments of the identification line.
constexpr SystemWord SshSystems[] = {
    {"OpenSSH_for_Windows", "Windows", "Windows", "Windows", "", "Windows"},
    {"Ubuntu", "Ubuntu", "Linux", "Linux", "Ubuntu", "Ubuntu"},
    {"Raspbian", "Linux", "Linux", "Linux", "Raspbian", "Linux"},
    {"Debian", "Linux", "Linux", "Linux", "Debian", "Linux"},
    {"FreeBSD", "", "Unix", "FreeBSD", "", "FreeBSD"},
    {"NetBSD", "", "Unix", "NetBSD", "", "NetBSD"},
    {"Cisco", "", "Network OS", "Cisco", "", "Cisco network system"},
    {"ROSSSH", "", "Network OS", "RouterOS", "", "RouterOS"},
    {"dropbear", "", "Embedded", "Embedded Linux", "", "embedded Linux"},
    // Most systems send OpenSSH without a word about themselves.
    {"OpenSSH", "", "Unix", "Unix", "", "Unix family"},
};

constexpr KindWord SshKinds[] = {
    {"ROSSSH", "", "Router", 75, "router"},
    {"Cisco", "Cisco", "", 0, "Cisco"},
};

// Matched against the Server header, the page title and the login realm together.
constexpr SystemWord HttpSystems[] = {
    {"Microsoft-IIS/5.0", "Win2000", "Windows", "Windows", "", "Windows 2000"},
    {"Microsoft-IIS/5.1", "WinXP", "Windows", "Windows", "", "Windows XP"},
    {"Microsoft-IIS/6.0", "Win2K3", "Windows", "Windows", "", "Windows Server 2003"},
    {"Microsoft-IIS", "Windows", "Windows", "Windows", "", "Windows"},
    {"Microsoft-HTTPAPI", "Windows", "Windows", "Windows", "", "Windows"},
    {"Win64", "Windows", "Windows", "Windows", "", "Windows"},
    {"Win32", "Windows", "Windows", "Windows", "", "Windows"},
    {"Ubuntu", "Ubuntu", "Linux", "Linux", "Ubuntu", "Ubuntu"},
    {"Raspbian", "Linux", "Linux", "Linux", "Raspbian", "Linux"},
    {"Debian", "Linux", "Linux", "Linux", "Debian", "Linux"},
    {"CentOS", "Linux", "Linux", "Linux", "CentOS", "Linux"},
    {"Red Hat", "Linux", "Linux", "Linux", "Red Hat", "Linux"},
    {"Fedora", "Linux", "Linux", "Linux", "Fedora", "Linux"},
    {"FreeBSD", "", "Unix", "FreeBSD", "", "FreeBSD"},
    {"Unix", "", "Unix", "Unix", "", "Unix family"},
    {"GoAhead-Webs", "", "Embedded", "Embedded", "", "embedded web server"},
    {"RomPager", "", "Embedded", "Embedded", "", "embedded web server"},
    {"Boa", "", "Embedded", "Embedded", "", "embedded web server"},
    {"mini_httpd", "", "Embedded", "Embedded", "", "embedded web server"},
    {"lwIP", "", "Embedded", "Embedded", "", "embedded web server"},
};

constexpr KindWord HttpKinds[] = {
    {"HP HTTP Server", "HP", "Printer", 85, "HP printer"},
    {"HP-ChaiSOE*", "HP", "Printer", 85, "HP printer"},
    {"LaserJet", "HP", "Printer", 85, "HP printer"},
    {"OfficeJet", "HP", "Printer", 85, "HP printer"},
    {"Integrated Lights-Out", "HP", "iLO (HP)", 90, "HP management board"},
    {"iLO", "HP", "iLO (HP)", 80, "HP management board"},
    {"DiskStation", "", "NAS", 80, "Synology NAS"},
    {"ReadyNAS", "Netgear", "NAS", 80, "Netgear NAS"},
    {"TrueNAS", "", "NAS", 80, "NAS"},
    {"QNAP", "", "NAS", 75, "QNAP NAS"},
    {"pfSense", "", "Firewall", 80, "firewall"},
    {"OPNsense", "", "Firewall", 80, "firewall"},
    {"FortiGate*", "", "Firewall", 80, "firewall"},
    {"RouterOS", "", "Router", 80, "router"},
    {"Network Camera", "", "IP Camera", 75, "IP camera"},
    {"IP Camera", "", "IP Camera", 75, "IP camera"},
    {"Smart-UPS", "APC", "UPS", 80, "APC UPS"},
    {"Printer", "", "Printer", 60, "printer"},
};

// SNMP sysObjectID prefixes; the longest prefix that fits wins. Brands only for makers of the box
// itself: the numbers of system makers (Microsoft, net-snmp, VMware) say nothing of the hardware.
struct EnterpriseRule {
    const char* Prefix;
    const char* Maker; // for the evidence line
    const char* Brand;
    const char* DeviceType;
    int Acc;
    const char* Alias;
    const char* General;
};
constexpr EnterpriseRule EnterpriseRules[] = {
    {"1.3.6.1.4.1.9", "Cisco", "Cisco", "", 0, "", "Network OS"},
    {"1.3.6.1.4.1.11", "HP", "HP", "", 0, "", ""},
    {"1.3.6.1.4.1.11.2.3.9", "HP printer", "HP", "Printer", 90, "", ""},
    {"1.3.6.1.4.1.11.2.3.7.11", "HP switch", "HP", "Switch", 85, "", "Network OS"},
    {"1.3.6.1.4.1.43", "3Com", "3Com", "Switch", 60, "", "Network OS"},
    {"1.3.6.1.4.1.63", "Apple", "Apple", "", 0, "", "Apple"},
    {"1.3.6.1.4.1.171", "D-Link", "D-Link", "", 0, "", ""},
    {"1.3.6.1.4.1.253", "Xerox", "", "Printer", 90, "", ""},
    {"1.3.6.1.4.1.311", "Microsoft", "", "", 0, "Windows", "Windows"},
    {"1.3.6.1.4.1.311.1.1.3.1.1", "Windows workstation", "", "Windows PC", 80, "Windows", "Windows"},
    {"1.3.6.1.4.1.311.1.1.3.1.2", "Windows server", "", "Server", 85, "Windows", "Windows"},
    {"1.3.6.1.4.1.311.1.1.3.1.3", "Windows domain controller", "", "Server", 90, "Windows", "Windows"},
    {"1.3.6.1.4.1.318", "APC", "APC", "UPS", 85, "", "Embedded"},
    {"1.3.6.1.4.1.367", "Ricoh", "", "Printer", 90, "", ""},
    {"1.3.6.1.4.1.368", "Axis", "", "IP Camera", 85, "", ""},
    {"1.3.6.1.4.1.534", "Eaton", "", "UPS", 85, "", "Embedded"},
    {"1.3.6.1.4.1.641", "Lexmark", "", "Printer", 90, "", ""},
    {"1.3.6.1.4.1.674", "Dell", "Dell", "", 0, "", ""},
    {"1.3.6.1.4.1.1248", "Epson", "", "Printer", 80, "", ""},
    {"1.3.6.1.4.1.1347", "Kyocera", "", "Printer", 90, "", ""},
    {"1.3.6.1.4.1.1602", "Canon", "", "Printer", 85, "", ""},
    {"1.3.6.1.4.1.2435", "Brother", "", "Printer", 90, "", ""},
    {"1.3.6.1.4.1.2636", "Juniper", "", "Router", 60, "", "Network OS"},
    {"1.3.6.1.4.1.4526", "Netgear", "Netgear", "", 0, "", ""},
    {"1.3.6.1.4.1.6574", "Synology", "", "NAS", 90, "", "Linux"},
    {"1.3.6.1.4.1.6876", "VMware", "", "Server", 80, "", ""},
    {"1.3.6.1.4.1.8072", "net-snmp", "", "", 0, "", "Unix"},
    {"1.3.6.1.4.1.8072.3.2.10", "net-snmp on Linux", "", "", 0, "Linux", "Linux"},
    {"1.3.6.1.4.1.8072.3.2.16", "net-snmp on macOS", "", "", 0, "OSX", "Apple"},
    {"1.3.6.1.4.1.8741", "SonicWall", "", "Firewall", 90, "", "Network OS"},
    {"1.3.6.1.4.1.11863", "TP-Link", "TP-Link", "", 0, "", ""},
    {"1.3.6.1.4.1.12356", "Fortinet", "", "Firewall", 90, "", "Network OS"},
    {"1.3.6.1.4.1.14988", "MikroTik", "", "Router", 85, "", "Network OS"},
    {"1.3.6.1.4.1.24681", "QNAP", "", "NAS", 90, "", "Linux"},
    {"1.3.6.1.4.1.25461", "Palo Alto Networks", "", "Firewall", 90, "", "Network OS"},
};

// Open ports that name a kind of device. For each port the first row that applies fires.
struct PortRule {
    std::uint16_t Port;
    const char* Brand; // only on a device of this brand (from its MAC vendor); "" on any
    // A service computers offer as well (print sharing, media streaming): it names the device
    // only while no computer system has made itself known.
    bool AlsoOnComputers;
    const char* DeviceType;
    int Acc;
    const char* Alias;
    const char* General;
    const char* Meaning;
};
constexpr PortRule PortRules[] = {
    {62078, "Apple", false, "iPhone/iPad", 85, "iOS", "Apple", "iPhone or iPad"},
    // The sync service answers even when the phone hides behind a random hardware address.
    {62078, "", false, "iPhone/iPad", 70, "iOS", "Apple", "iPhone or iPad"},
    {548, "Apple", false, "Mac", 75, "OSX", "Apple", "Mac file sharing"},
    {5900, "Apple", false, "Mac", 65, "OSX", "Apple", "Mac screen sharing"},
    {22, "Apple", false, "Mac", 65, "OSX", "Apple", "Mac remote login"},
    {9100, "", true, "Printer", 85, "", "", "printer"},
    {515, "", true, "Printer", 70, "", "", "printer"},
    {631, "", true, "Printer", 55, "", "", "printer"},
    {5060, "", true, "VoIP", 60, "", "", "VoIP phone or exchange"},
    {554, "", true, "IP Camera", 45, "", "", "camera stream"},
};

// Services of Windows file sharing and remote access. Samba serves the weak ones as well.
struct WindowsSign {
    std::uint16_t Port;
    const char* Service;
    bool Strong; // rarely served by anything but Windows
};
constexpr WindowsSign WindowsSigns[] = {
    {135, "RPC", true},
    {139, "NetBIOS session", false},
    {445, "SMB", false},
    {3389, "RDP", true},
};
constexpr int WindowsAccWithTtl = 70;    // the TTL agrees
constexpr int WindowsAccWithoutTtl = 50; // no ping reply to go by (Windows' firewall drops pings)
constexpr int WindowsAccPerSign = 5;
constexpr int WindowsAccMax = 90;
constexpr int DomainControllerAcc = 90;

// Services a computer offers to others; some make it a server.
struct RoleRule {
    std::uint16_t Port;
    const char* SecondaryType;
    bool MakesServer;
};
constexpr RoleRule RoleRules[] = {
    {53, "DNS Server", true},  {25, "Mail Server", true}, {80, "Web Server", true}, {443, "Web Server", true},
    {21, "FTP Server", true},  {8080, "Web Server", false}, {22, "SSH Server", false},
};
constexpr const char* PrimaryDomainController = "Primary Domain Controller";

// Words of the MAC vendor's registry text that name a kind of device or its system.
struct VendorRule {
    const char* Word;
    const char* DeviceType;
    int Acc;
    const char* Alias;
    const char* General;
    const char* Meaning;
};
constexpr VendorRule VendorRules[] = {
    {"Apple", "", 0, "", "Apple", "Apple system family"},
    {"Raspberry Pi", "Raspberry Pi", 60, "Linux", "Linux", "Raspberry Pi board"},
    {"TiVo", "TiVo", 80, "", "Embedded", "TiVo recorder"},
    {"American Power Conversion", "UPS", 70, "", "Embedded", "UPS"},
    {"Research In Motion", "BlackBerry", 75, "", "", "BlackBerry"},
    {"BlackBerry", "BlackBerry", 75, "", "", "BlackBerry"},
    {"Hikvision", "IP Camera", 70, "", "", "IP camera"},
    {"Axis Communications", "IP Camera", 70, "", "", "IP camera"},
    {"Dahua", "IP Camera", 65, "", "", "IP camera"},
    {"Synology", "NAS", 75, "", "Linux", "NAS"},
    {"QNAP", "NAS", 75, "", "Linux", "NAS"},
    {"Polycom", "VoIP", 70, "", "", "IP phone"},
    {"Yealink", "VoIP", 75, "", "", "IP phone"},
    {"Grandstream", "VoIP", 65, "", "", "IP phone"},
    {"Snom", "VoIP", 70, "", "", "IP phone"},
    {"Roku", "Media Player", 75, "", "", "media player"},
    {"Sonos", "Media Player", 75, "", "", "media player"},
    {"Brother", "Printer", 60, "", "", "printer maker"},
    {"Lexmark", "Printer", 70, "", "", "printer maker"},
    {"Xerox", "Printer", 70, "", "", "printer maker"},
    {"Kyocera", "Printer", 70, "", "", "printer maker"},
    {"Seiko Epson", "Printer", 50, "", "", "printer maker"},
    {"Fortinet", "Firewall", 70, "", "Network OS", "firewall maker"},
    {"Palo Alto Networks", "Firewall", 70, "", "Network OS", "firewall maker"},
    {"SonicWall", "Firewall", 70, "", "Network OS", "firewall maker"},
};

// Words of a MAC vendor's registry text and the brand icon key they stand for.
struct BrandWord {
    const char* Word;
    const char* Brand;
};
constexpr BrandWord BrandWords[] = {
    {"Apple", "Apple"},
    {"American Power Conversion", "APC"},
    {"APC", "APC"},
    {"ASUSTek", "Asus"},
    {"Asus", "Asus"},
    {"Cisco", "Cisco"},
    {"D-Link", "D-Link"},
    {"Dell", "Dell"},
    {"Hewlett Packard", "HP"},
    {"Hewlett-Packard", "HP"},
    {"HP", "HP"},
    {"HPE", "HP"},
    {"Compaq", "HP"},
    {"3Com", "3Com"},
    {"Research In Motion", "RIM"},
    {"BlackBerry", "RIM"},
    {"Microsoft", "Microsoft"},
    {"Netgear", "Netgear"},
    {"Oracle", "Oracle"},
    {"Sun Microsystems", "Oracle"},
    {"Raspberry Pi", "Raspberry Pi"},
    {"TiVo", "TiVo"},
    {"TP-Link", "TP-Link"},
    {"VMware", "VMWare"},
};

// Prefixes that virtual-machine products reserve for the network cards of their guests.
struct VmPrefix {
    const char* Prefix;
    const char* VMType;
};
constexpr VmPrefix VmPrefixes[] = {
    {"00-50-56", "VMware"},     {"00-0C-29", "VMware"},   {"00-05-69", "VMware"},   {"00-1C-14", "VMware"},
    {"08-00-27", "VirtualBox"}, {"00-15-5D", "Hyper-V"},  {"52-54-00", "QEMU/KVM"}, {"00-16-3E", "Xen"},
    {"00-1C-42", "Parallels"},
};

// Every device type the rules write, its broad kind, and the system family it has when nothing
// but a TTL spoke of its system (a printer answering with TTL 64 is not a Unix machine).
struct TypeKind {
    const char* DeviceType;
    const char* GenType;
    const char* OwnSystem;
};
constexpr TypeKind TypeKinds[] = {
    {"Windows PC", "Computer", ""},        {"Linux PC", "Computer", ""},
    {"Desktop", "Computer", ""},           {"Laptop", "Computer", ""},
    {"Server", "Computer", ""},            {"Mac", "Computer", ""},
    {"Raspberry Pi", "Computer", ""},      {"iPhone/iPad", "Mobile", ""},
    {"iPhone", "Mobile", ""},              {"iPad", "Mobile", ""},
    {"Android", "Mobile", ""},             {"BlackBerry", "Mobile", ""},
    {"PlayBook", "Mobile", ""},            {"Printer", "Printer", "Embedded"},
    {"Switch", "Network Device", "Network OS"}, {"Router", "Network Device", "Network OS"},
    {"Firewall", "Network Device", "Network OS"}, {"Gateway", "Network Device", "Network OS"},
    {"NAS", "Network Device", ""},         {"UPS", "Network Device", "Embedded"},
    {"VoIP", "Network Device", "Embedded"}, {"IP Camera", "Network Device", "Embedded"},
    {"iLO (HP)", "Network Device", "Embedded"}, {"Media Player", "Media", "Embedded"},
    {"TiVo", "Media", "Embedded"},
};
constexpr const char* VirtualMachine = "Virtual Machine";

// A computer whose system is known and nothing else about it: the first row whose alias fits, or
// with an empty alias, whose family fits.
struct SystemType {
    const char* Alias;
    const char* General;
    const char* DeviceType;
    int Acc;
};
constexpr SystemType SystemTypes[] = {
    {"iOS", "", "iPhone/iPad", 60}, {"OSX", "", "Mac", 60},      {"Android", "", "Android", 60},
    {"", "Windows", "Windows PC", 60}, {"", "Linux", "Linux PC", 50}, {"", "Unix", "Server", 40},
};

// Each further rule naming the same type adds to the confidence, up to the cap: independent
// sources agreeing make a guess surer but never certain.
constexpr int AgreementBonus = 5;
constexpr int AgreedAccMax = 95;
// Software versions inside a LongOS made from a banner.
constexpr qsizetype BannerSoftwareMaxChars = 150;

} // namespace DeviceGuessRules
