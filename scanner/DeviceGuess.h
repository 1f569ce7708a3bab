#pragma once
// What the scanner makes of a device from the facts its probe learned: the operating system, the
// kind of device, its brand and whether it is a virtual machine. Every decision is a row of a rule
// table; each row that fires leaves one line of evidence, so a wrong guess can be traced to the
// rule that made it. The words written here are the ones the browser's icons know.

#include <QString>
#include <QStringList>

struct DeviceFacts;

// The longest LongOS text: devices put whole paragraphs into sysDescr and banners.
inline constexpr qsizetype LongOsMaxChars = 200;

struct DeviceGuess {
    QString OSAlias;       // an OS icon key ("Windows", "Windows?", "Win2K3", "Linux", "Ubuntu", "OSX", "iOS", ...), "" when unknown
    QString LongOS;        // a readable OS line ("Linux (Debian, OpenSSH_9.2p1)"); exactly "Windows" for a
                           // generic Windows guess, which never replaces a better line shown before
    QString OSGeneral;     // "Windows", "Linux", "Unix", "Apple", "Network OS", "Embedded" or ""
    QString DeviceType;    // a device-type word the icons know ("Windows PC", "Printer", "Switch", ...), "" when unknown
    int DevTypeAcc = 0;    // confidence 0..100 of DeviceType, 0 when it is empty
    QString SecondaryType; // record key 2ndaryType: "Primary Domain Controller", "Web Server", "SSH Server", ... or ""
    QString DeviceGenType; // "Computer", "Network Device", "Printer", "Mobile", "Media", "Virtual Machine" or ""
    bool IsWinPC = false;  // a computer running Windows, by more than its TTL alone
    QString VMType;        // "VMware", "VirtualBox", "Hyper-V", "QEMU/KVM", "Xen", "Parallels" or ""
    QString Brand;         // a brand icon key ("Apple", "Cisco", "HP", "TP-Link", "VMWare", ...) or ""
    QStringList Evidence;  // one short line per rule that fired, in the order the sources were read
};

DeviceGuess GuessDevice(const DeviceFacts& facts);

// The brand key that a MAC vendor's registry text names ("Hewlett Packard" -> "HP"), matched as whole
// words in any letter case; "" when it names none of the brands with an icon.
QString BrandOf(const QString& macVendor);

// The virtual-machine product whose reserved prefix starts the MAC address ("00-50-56-..." ->
// "VMware"); blanks, colons or dashes between the bytes and either letter case are fine. "" otherwise.
QString VMTypeOf(const QString& mac);

// The TTL a reply most likely started with: the smallest of 32, 64, 128 and 255 not below `ttl`;
// -1 for a TTL of 0 or less or above 255.
int InitialTTLOf(int ttl);

// The links between us and a host whose reply arrived with `ttl`, its own link counted: the
// initial TTL minus the TTL that arrived, plus one (1 on our own segment); -1 where InitialTTLOf is.
int HopsOf(int ttl);

// The broad kind of a device type ("Printer" -> "Printer", "Switch" -> "Network Device"); "" for a
// type the rules never write.
QString DeviceGenTypeOf(const QString& deviceType);

// Every word the rule tables can write into each field, so they can be checked against the keys of
// the icon lists.
struct DeviceGuessVocabulary {
    QStringList OSAliases, OSGenerals, DeviceTypes, SecondaryTypes, DeviceGenTypes, VMTypes, Brands;
};
DeviceGuessVocabulary GuessVocabulary();
