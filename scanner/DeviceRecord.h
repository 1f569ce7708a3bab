#pragma once
// The end of a probe: what the facts say of the host's presence (the verdict) and the device
// record the window reads, with every key it expects, typed as it expects. Keys a scan without
// credentials cannot learn (the remote management and share keys) are delivered empty or 0.

#include "core/KeyedCollection.h"
#include "core/OleDate.h"
#include "scanner/DeviceFacts.h"
#include "scanner/DeviceGuess.h"
#include "scanner/ProbeInputs.h"

#include <QString>
#include <QStringList>
#include <memory>

struct ProbeVerdict {
    bool Found = false;      // the host is there, or the sweep saw it: the probe ends in a record
    bool Alive = false;      // something answered during this probe
    bool Phantom = false;    // found by the sweep, but nothing answers now
    bool FoundMaybe = false; // alive, but not through ping
    bool Aborted = false;
    bool NeighbourAnswered = false; // the neighbour table holds a live entry for it
    QString FirstFoundBy;    // "Ping", "ARP", "TCP", "NetBIOS", "SNMP", "mDNS"
    QStringList FoundBy;     // every way it answered, in a fixed order
    QString ScanEase;        // "Extreme", "High", "Medium", "Low"
    QString AssetName;
    QString AssetNameSrc;    // "NetBIOS", "DNS", "mDNS", "SNMP", "IP"
    QString DoneStat;        // the final status text
};

// `neighbourLive`: the neighbour table holds a learned (dynamic, not failed) entry for the host.
ProbeVerdict Judge(const DiscoveryInput& input, const DeviceFacts& facts, bool neighbourLive, bool aborted);

struct RecordContext {
    QString UniqueKey;
    OleDate Now;
    QString MacDateAccuracy = QStringLiteral("Unknown");
};

std::shared_ptr<KeyedCollection> MakeDeviceRecord(const DeviceFacts& facts, const DeviceGuess& guess,
                                                  const ProbeVerdict& verdict, const RecordContext& context);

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
