#pragma once
// The settings every probe task carries (`SettingsColPrv`): who and where this computer is, the
// asset database, ping and SNMP parameters and a few switches. The UI thread owns the collection
// and changes it key by key; a task gets its own copy when it starts, so a worker never reads a
// collection the UI is changing, and a change made while a task waited still reaches it.

#include "core/KeyedCollection.h"

#include <QString>
#include <memory>

namespace TaskSettings {

struct Source {
    QString LocalPCName;
    QString LocalIP;
    // Each scanner opens the asset database for itself: a connection never crosses threads, so
    // "DBConn" names the file.
    QString AssetDatabasePath;
    // Whether this computer may send ICMP echo ("hIcmp" 1) or not (0); each scanner opens its own
    // socket.
    bool IcmpAvailable = false;
};

inline constexpr std::int16_t DefaultPingTimeout = 2300;
inline constexpr std::int16_t DefaultPingCount = 4;
inline constexpr int DefaultScanSpeed = 16;
inline const QString DefaultCommunities = QStringLiteral("public|private");

// (Re)writes the ten keys from "LocalPCName" to "ScanSpeed", in that order, behind any others.
void SetIPDiscSettings(KeyedCollection& settings, const Source& source, bool dontConnect);
// Replaces one key (remove, then add: the key moves to the end).
void SetTaskSetting(KeyedCollection& settings, const QString& key, const Value& value);
// A copy for one task, shared read-only with the worker that runs it.
std::shared_ptr<KeyedCollection> Snapshot(const KeyedCollection& settings);

} // namespace TaskSettings
