#pragma once
// What a scan learned of each host, counted the same way by every benchmark that sets us against
// nmap, each fact once.
//
// A fact of ours is one of RecordKeys that our device record holds with a value (not empty, not 0
// and not False), and the asset name when it came from multicast DNS or SNMP. The record's other
// names repeat one of those: its FQDN is the reverse name when that has a dot, its asset name a
// NetBIOS or DNS name counted already, or the bare address. A fact of nmap's is one of: DNS name (a
// name in its report line, with -R), open ports, service versions, MAC address, MAC vendor, device
// type, OS family ("Running"), OS guess ("OS details" or "Aggressive OS guesses"), service info,
// uptime, network distance (ours is the reply's TTL); each counts once per host.

#include "core/KeyedCollection.h"
#include "scanner/DeviceRecord.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace HostFacts {

// The record keys that say something about the device, each a fact of its own.
inline constexpr const char* RecordKeys[] = {
    "RevDNS", "MAC", "MACVendor", "NBMach", "NBGroup", "OSAlias", "LongOS", "OSString", "DeviceType", "OpenPorts",
    "HTTPServ", "SNMPoid", "UserName", "Uptime", "Brand", "VMTypeOut", "IsFirewalled", "coPingTTL",
};

// The keys of the facts the record holds (sAssetName for the asset name); none for no record.
QStringList OfRecord(const std::shared_ptr<const KeyedCollection>& record);
QStringList OfRecord(const std::shared_ptr<const DeviceRecord>& record);

// nmap's normal output, read host by host.
struct NmapReport {
    // Per address, the facts of every host nmap reported (up), in the order first met; a host
    // reported with nothing more has an empty list.
    std::map<QString, QStringList> Facts;
    // nmap's own count of the hosts up, from its last line; -1 without that line.
    int HostsUp = -1;
};

// Adds what one run's output says to `report`: facts of a host it knows already join the ones it
// has, so the report of two runs over the same hosts holds each fact once.
void ReadNmapOutput(const QString& output, NmapReport& report);

} // namespace HostFacts
