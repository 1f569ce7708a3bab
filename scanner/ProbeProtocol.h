#pragma once
// The words the scanner and the program above it share, each defined here and nowhere else: the
// scanner's methods (which also name the events they raise), the events' sub-cases and status
// codes, the keys of the ping values, the database report, and the calls' arguments as typed
// values. The calls travel through the worker as arguments by position; only this file knows the
// positions.

#include "core/Value.h"
#include "core/DiscoveryRecord.h"
#include "platform/worker/ScannerEvents.h"
#include "platform/worker/WorkerObject.h"

#include <QString>
#include <optional>

namespace ProbeProtocol {

// The scanner's methods, called by name. A probe's and a sweep's events carry the method's name
// in sSubName.
inline const QString DefineValues = QStringLiteral("DefineValues");
inline const QString ProbeDev = QStringLiteral("ProbeDev");
inline const QString AsyncPing = QStringLiteral("AsyncPing");
// The worker's two halves of a method started on its thread ("Begin_ProbeDev", "Finish_ProbeDev").
using WorkerCallName::Begin;
using WorkerCallName::Finish;

// The other senders an event may name: the end of the scanner's sweep of a /24, with the addresses
// that stayed silent, and the list of names found for a device.
inline const QString RangeDone = QStringLiteral("PSRangeDone");
inline const QString ProbeNewDev = QStringLiteral("ProbeNewDev");

// sSubCase of a WSend: the sweep begins ("Start"); the ping values of a probe or the replies of a
// sweep so far ("Ping"); a device that answers, but not to ping ("MaybeOnline"); the finished
// record ("Done"). Of a NewSend: the device's name ("DevName") or its system line ("LongOS").
namespace SubCase {
inline const QString Start = QStringLiteral("Start");
inline const QString Ping = QStringLiteral("Ping");
inline const QString MaybeOnline = QStringLiteral("MaybeOnline");
inline const QString Done = QStringLiteral("Done");
inline const QString DevName = QStringLiteral("DevName");
inline const QString LongOS = QStringLiteral("LongOS");
} // namespace SubCase

// The Index of a "ProbeDev" event; any other value carries only its sub-case. A "ProbeNewDev"
// event with NameList carries the names found for the device.
namespace Status {
inline constexpr int Started = -4;
inline constexpr int NotFound = -1;
inline constexpr int Progress = 0;
inline constexpr int Found = 1;
inline constexpr int NameList = 25;
} // namespace Status

// The keys of the ping values of a "Ping" sub-case.
namespace PingKey {
inline const QString Time = QStringLiteral("PingTime");
inline const QString Attempts = QStringLiteral("PingAttempts");
inline const QString TTL = QStringLiteral("PingTTL");
inline const QString Hops = QStringLiteral("PingHops");
} // namespace PingKey

// The task settings every probe carries, by key. The engine writes them all; the scanner reads the
// asset database, the echo parameters, the SNMP communities and the no-connect switch.
namespace SettingKey {
inline const QString LocalPCName = QStringLiteral("LocalPCName");
inline const QString LocalIP = QStringLiteral("LocalIP");
inline const QString DontConnect = QStringLiteral("DontConnect");
inline const QString Database = QStringLiteral("DBConn");
inline const QString Icmp = QStringLiteral("hIcmp");
inline const QString DeepLevel = QStringLiteral("DeepLevel");
inline const QString PingTimeout = QStringLiteral("PingTimeout");
inline const QString PingCount = QStringLiteral("PingCount");
inline const QString Communities = QStringLiteral("SNMPComStrng");
inline const QString ScanSpeed = QStringLiteral("ScanSpeed");
} // namespace SettingKey

// The fields of a data row of the scanner's sweep table (the replies of a "Ping" sub-case, the
// silent addresses of "PSRangeDone"), which are also the slots the discovery record travels in to
// the worker. Only the scanner and this protocol's own code number them; everyone else reads a
// DiscoveryRecord.
namespace SweepField {
enum Field : int {
    Address = 0,       // dotted text
    Pingable = 1,      // Boolean
    IcmpStatus = 2,    // the echo's status
    ReplyMs = 3,       // first reply time in ms
    ReplyTTL = 4,      // TTL of the reply
    MAC = 5,           // "AA-BB-CC-DD-EE-FF"
    FoundDate = 6,     // date and time found
    Found = 7,         // Boolean
    MACVendor = 8,     // vendor (brand) of the MAC
    MACVendorDate = 9,
    Tries = 10,        // number of echo tries
};
inline constexpr int Count = 11;
} // namespace SweepField

// The fields of the sweep table's summary row (its last row): of a "Ping" sub-case, the percent of
// the sweep done; of "PSRangeDone", the sweep's duration and what the neighbour table held for the
// network (entries that never learned a hardware address, and learned ones).
namespace SweepSummary {
enum Field : int {
    DurationMs = 0,
    Percent = 3,
    InvalidEntries = 4,
    LearnedEntries = 10,
};
} // namespace SweepSummary

// A "ProbeNewDev" name list: each data row names a kind of name (field Kind) and the name (field
// Name). The kind is SubCase::DevName for the device's own name or ReverseDNS for the name the
// address resolves to.
namespace NameListField {
enum Field : int {
    Kind = 4,
    Name = 5,
};
} // namespace NameListField
inline const QString ReverseDNS = QStringLiteral("rDNSName");

// A progress step whose sub-case begins with this word counts the device's open connections, and
// carries their number in sCaseName.
inline const QString FingerStep = QStringLiteral("Finger");

} // namespace ProbeProtocol

// A ScanStatEnv whose lPercent is DatabaseReport::Percent reports on the asset database instead of
// a device's progress: sMsgShort says what happened, one of the texts below, and sMsgLong says it
// in a sentence for the activity log.
namespace DatabaseReport {
inline constexpr int Percent = -666;
// Another program holds the database locked; the worker waits and stores the record once it lets go.
inline const QString Locked = QStringLiteral("Asset database locked");
inline const QString ReadOnly = QStringLiteral("Asset database read-only");
inline const QString DiskFull = QStringLiteral("Asset database disk full");
inline const QString Failure = QStringLiteral("Asset database failure");
} // namespace DatabaseReport

// One task for the scanner, as the engine queues it: the probe of one address ("ProbeDev") or the
// scanner's sweep of a /24 ("AsyncPing").
struct ProbeRequest {
    QString Kind = ProbeProtocol::ProbeDev;
    QString Group;         // the /24 prefix with its trailing dot
    QString Target;        // the address
    QString BrowserRowKey; // the device's row in the network browser
    QString AssetKey;      // "" for a device not known yet
    std::optional<DiscoveryRecord> Discovery; // the sweep's record of the host, when there is one
};

namespace ProbeProtocol {

// What a probe gets besides its request when a worker takes it.
struct ProbeStart {
    int WorkerIndex = 0;
    bool Loaded = false;  // the worker's object was made for this task
    QString LocalIPList;  // the machine's own addresses, each followed by ","
    Value Settings;       // the task's settings collection
    bool FirstProbe = false;
};

// The engine's side: the arguments of each call. DefineValues runs right before ProbeDev, on the
// same thread, and hands over the discovery record and the settings.
WorkerArgs DefineValuesArgs(const ProbeRequest& request, const ProbeStart& start);
WorkerArgs ProbeDevArgs(const ProbeRequest& request, const ProbeStart& start);
WorkerArgs AsyncPingArgs(const ProbeRequest& request, const Value& settings);

// The scanner's side: what a call carries; nullopt when it has the wrong number of arguments.
struct Definition {
    std::optional<DiscoveryRecord> Discovery;
    Value Settings;
    bool FirstProbe = false;
};
std::optional<Definition> ReadDefineValues(const WorkerArgs& args);
struct ProbeCall {
    ProbeRequest Request; // its AssetKey is the device row's key when that row exists, else ""
    int WorkerIndex = 0;
    Value Settings;
};
std::optional<ProbeCall> ReadProbeDev(const WorkerArgs& args);
std::optional<ProbeCall> ReadAsyncPing(const WorkerArgs& args);

// What a probe writes back into its arguments, which "Finish_ProbeDev" hands back.
struct ProbeOutcome {
    QString Group;
    QString Target;
    QString AssetKey;
    bool Found = false;
    // The device's record is in the asset database.
    bool Stored = false;
};
void WriteOutcome(WorkerArgs& args, const ProbeOutcome& outcome);
// nullopt when the arguments carry no outcome.
std::optional<ProbeOutcome> ReadOutcome(const WorkerArgs& args);

// The host a data row of the scanner's sweep table reports (row 0 to DataRows - 1), its fields
// read as the discovery record's; unset where the table holds nothing of the field's type.
DiscoveryRecord SweepRecord(const Value& sweepTable, int row);

} // namespace ProbeProtocol
