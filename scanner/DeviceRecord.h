#pragma once
// The end of a probe: what the facts say of the host's presence (the verdict) and the finished
// record of the device, which the scanner hands over with the sub-case "Done" and the program
// writes into the device's row. Facts a scan without credentials cannot learn (remote management,
// shares) are delivered empty or 0.

#include "core/OleDate.h"
#include "scanner/DeviceFacts.h"
#include "scanner/DeviceGuess.h"
#include "scanner/ProbeInputs.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The ways a host is found, as FoundBy and FirstFoundBy name them.
namespace FoundWay {
inline const QString Ping = QStringLiteral("Ping");
inline const QString ARP = QStringLiteral("ARP");
inline const QString TCP = QStringLiteral("TCP");
inline const QString NetBIOS = QStringLiteral("NetBIOS");
inline const QString SNMP = QStringLiteral("SNMP");
inline const QString mDNS = QStringLiteral("mDNS");
} // namespace FoundWay

// Where AssetName came from: a found way, a reverse name ("DNS") or the bare address ("IP").
namespace NameSource {
inline const QString DNS = QStringLiteral("DNS");
inline const QString IP = QStringLiteral("IP");
} // namespace NameSource

struct DeviceRecord {
    // ---- Identity and operating system ----
    QString UniqueKey;      // the device's key in the asset database; "" when it has none
    bool IsAPhantom = false;
    QString Brand;
    QString OSAlias;        // the key of an operating-system icon
    QString LongOS;
    QString DeviceType;
    QString OSEdition;
    std::int32_t ServicePack = 0;
    std::int32_t OSBits = 0;
    std::int32_t DevTypeAcc = 0; // percent
    QString VMType;         // empty unless the device is a virtual machine
    bool IsWinPC = false;
    QString OSGeneral;
    QString OSString;       // the system's own words about itself
    QString OSBuild;
    QString Comment;
    QString OSType;
    QString Conn;
    QString AdminShare;
    QString WMIError;       // "" when the device reported none
    QString SNMPObjectId;   // "" when SNMP told none

    // ---- Presence and discovery ----
    bool FoundMaybe = false;
    std::int32_t PingTTL = 0; // 0 or less: no ping reply
    QString FirstFoundBy;     // a FoundWay
    QString ScanEase;
    QString FoundBy;
    QString MAC;
    QString MACVendor;
    OleDate MACDate;
    QString EstDateMadeAcc;   // "OK", "Probably", "Maybe", "Made after", "Unknown"

    // ---- Type, marks and names ----
    QString SecondaryType;
    QString DeviceGenType;
    bool IsFirewalled = false;
    QString RevDNS;
    QString NewRevDNSStat;
    QString NBGroup;          // domain or workgroup
    bool NBIsDomain = false;
    QString FQDN;
    QString SQLInfo;
    QString Mfg;
    QString Chassis;
    QString UserName;
    QString Model;
    QString UUID;
    QString Serial;
    bool BehindRouter = false;
    QString FirstRouterIP;
    bool TraceRtOk = false;
    std::int32_t TraceRtMS = 0;
    std::int32_t TraceRtRetries = 0;
    OleDate DeviceClock;      // the zero date when unknown
    std::int32_t ClockDiff = 0;
    OleDate BootDate;         // the zero date when unknown
    QString Uptime;
    QString Timezone;
    QString AssetName;
    QString AssetNameSrc;
    QString BootUUID;
    QString NetBIOSName;
    QString NetBIOSStat;
    QString HTTPServ;
    QString OpenPorts;        // "80-HTTP, 443-HTTPS, ..."
    std::int32_t TCPRenews = 0;
    QString AccessBy;
    double ShrConnTime = 0;
    double ShrGBTotal = 0;
    QString MiscNote;
    QString SpeedTest;
    QStringList IPs;          // every address of the device, the probed one first
    QString DoneStat;
    bool Aborted = false;
};

struct ProbeVerdict {
    bool Found = false;      // the host is there, or the sweep saw it: the probe ends in a record
    bool Alive = false;      // something answered during this probe
    bool Phantom = false;    // found by the sweep, but nothing answers now
    bool FoundMaybe = false; // alive, but not through ping
    bool Aborted = false;
    QString FirstFoundBy;    // a FoundWay
    QStringList FoundBy;     // every way it answered, in a fixed order
    QString ScanEase;        // "Extreme", "High", "Medium", "Low"
    QString AssetName;
    QString AssetNameSrc;    // FoundWay::NetBIOS, mDNS or SNMP, or a NameSource
    QString DoneStat;        // the final status text
};

// `neighbourLive`: the neighbour table holds a learned (dynamic, not failed) entry for the host.
ProbeVerdict Judge(const DiscoveryInput& input, const DeviceFacts& facts, bool neighbourLive, bool aborted);

struct RecordContext {
    QString UniqueKey;
    OleDate Now;
    QString MacDateAccuracy = QStringLiteral("Unknown");
};

DeviceRecord MakeDeviceRecord(const DeviceFacts& facts, const DeviceGuess& guess, const ProbeVerdict& verdict,
                              const RecordContext& context);

// The longest web server summary and SNMP object id the record carries, in characters. The device
// picks their length; a grid cell (and the tip that shows a clipped cell whole) shows one line.
inline constexpr qsizetype MaxWebServerChars = 160;
inline constexpr qsizetype MaxObjectIdChars = 64;

// The texts of the record that the asset database keeps too: the first PTR name, the name when it
// is a full domain name, the web servers' summaries, the SNMP object id and the open ports.
QString ReverseNameOf(const DeviceFacts& facts);
QString FqdnOf(const DeviceFacts& facts);
QString WebServersOf(const DeviceFacts& facts);
QString SnmpObjectIdOf(const DeviceFacts& facts);
QString OpenPortsOf(const DeviceFacts& facts);

// "3d 04:05:06" from hundredths of a second; "" for a negative value.
QString UptimeText(std::int64_t ticks);
