#pragma once
// What a task hands the scanner before a probe: the settings the engine copied for it and the
// discovery record of the sweep that found the host. Both arrive as loose values from the UI
// thread; they are read once, here, into plain fields with sane bounds.

#include "core/Value.h"
#include "core/DiscoveryRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class KeyedCollection;

struct ProbeSettings {
    // Each from the setting of ProbeProtocol::SettingKey of the same name.
    QString DatabasePath;     // the asset database, "" when the program has none
    int PingTimeoutMs = 2300; // per echo
    int PingCount = 4;        // echoes at most
    QStringList Communities;  // tried in order; secrets, never shown
    bool DontConnect = false; // no service is connected to
};

// Reads the settings; a missing or unreadable key keeps its default. Time-outs are kept within
// 100 ms .. 10 s and the echo count within 1 .. 10.
ProbeSettings ReadProbeSettings(const KeyedCollection* settings);
// The settings collection a call carries as a value (nullptr when it carries none).
const KeyedCollection* SettingsOf(const Value& value);

// The sweep's record of the host, as the probe reads it. A presence check of an address that
// stayed silent carries only its status; a task without record reads as one.
struct DiscoveryInput {
    QString Address;
    bool Pingable = false;
    int IcmpStatus = -1; // -1 when not given
    int ReplyMs = -1;
    int Ttl = -1;
    QString Mac;
    bool Found = false;
    QString MacVendor;
    int Tries = 0;
    // Nothing but the status is known: the sweep never heard from the address.
    bool PresenceCheck() const { return Address.isEmpty() && !Pingable && !Found && Mac.isEmpty(); }
    // The sweep heard from the host: it answered an echo, or the neighbour table knew its MAC. The
    // found flag tells nothing of that: an address the scanner's sweep reported silent carries it
    // too.
    bool SweepHeard() const { return Pingable || !Mac.isEmpty(); }
};
DiscoveryInput ReadDiscoveryInput(const std::optional<DiscoveryRecord>& record);
