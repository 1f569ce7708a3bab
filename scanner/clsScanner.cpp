#include "scanner/clsScanner.h"

#include "core/IP_Addresses.h"
#include "core/OleDate.h"
#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/NeighbourTable.h"
#include "platform/worker/WorkerRegistry.h"
#include "scanner/EchoProbe.h"
#include "scanner/NameProbe.h"
#include "scanner/NetBiosProbe.h"
#include "scanner/OnLinkNeighbours.h"
#include "scanner/PortProbe.h"
#include "scanner/ProbeContext.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/ResultTable.h"
#include "scanner/ScannerSweep.h"
#include "scanner/SnmpProbe.h"
#include "scanner/SshProbe.h"
#include "scanner/WebProbe.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

constexpr int NetBiosAttempts = 2;
constexpr int NameTimeoutMs = 700;
// An echo to a host the sweep already asked, waits at most this long.
constexpr int SecondLookEchoMs = 1000;
constexpr int SweepPasses = 2;
// How long a probe waits for its turn at the TCP limit before it goes without the port facts.
constexpr int PortSlotWaitMs = 15000;

WorkerCallResult WrongArgs(const QString& method)
{
    return WorkerCallResult::Failed(450, QStringLiteral("clsScanner"),
                                    QStringLiteral("Wrong number of arguments or invalid property assignment (%1)").arg(method));
}

// The neighbour entry of an address on any interface: the learned one first.
const NeighbourTable::Entry* EntryOf(const std::vector<NeighbourTable::Entry>& entries, std::uint32_t address)
{
    const NeighbourTable::Entry* found = nullptr;
    for (const NeighbourTable::Entry& e : entries) {
        if (e.Address != address)
            continue;
        if (!found || (e.Type == NeighbourTable::TypeDynamic && found->Type != NeighbourTable::TypeDynamic))
            found = &e;
    }
    return found;
}

bool Learned(const NeighbourTable::Entry* entry)
{
    return entry && !entry->HardwareAddress.empty()
           && (entry->Type == NeighbourTable::TypeDynamic || entry->Type == NeighbourTable::TypeStatic);
}

} // namespace

// What one ProbeDev call is about, for its events.
struct clsScanner::ProbeCall {
    int WorkerIndex = 0;
    QString Prefix;
    QString Target;
    QString Key;
    QString MastKey;
    std::uint32_t Address = 0;
};

void clsScanner::Register()
{
    WorkerRegistry::Register(ProgID, []() -> std::unique_ptr<WorkerObject> { return std::make_unique<clsScanner>(); });
}

clsScanner::clsScanner() = default;
clsScanner::~clsScanner() = default;

WorkerCallResult clsScanner::Call(const QString& name, WorkerArgs& args)
{
    if (name == ProbeProtocol::DefineValues)
        return DefineValues(args);
    if (name == ProbeProtocol::ProbeDev)
        return ProbeDev(args);
    if (name == ProbeProtocol::AsyncPing)
        return AsyncPing(args);
    return WorkerCallResult::Failed(438, QStringLiteral("clsScanner"),
                                    QStringLiteral("Object doesn't support this property or method"));
}

WorkerCallResult clsScanner::DefineValues(WorkerArgs& args)
{
    const std::optional<ProbeProtocol::Definition> definition = ProbeProtocol::ReadDefineValues(args);
    if (!definition)
        return WrongArgs(ProbeProtocol::DefineValues);
    Record = ReadDiscoveryInput(definition->Discovery);
    Settings = ReadProbeSettings(SettingsOf(definition->Settings));
    Defined = true;
    return {};
}

IcmpService& clsScanner::Icmp()
{
    if (!IcmpPtr)
        IcmpPtr = std::make_unique<IcmpService>();
    return *IcmpPtr;
}

namespace {

WSendEvent ProbeEvent(const QString& prefix, const QString& target, const QString& key, const QString& mastKey,
                      int workerIndex, int index, const QString& subCase, const Value& vOut)
{
    WSendEvent e;
    e.Index = index;
    e.sSubName = ProbeProtocol::ProbeDev;
    e.sCaseName = prefix;
    e.sSubCase = subCase;
    e.sTarget = target;
    e.sKey = key;
    e.sMastKey = mastKey;
    e.vOut = vOut;
    e.iThrdInd = workerIndex;
    return e;
}

} // namespace

void clsScanner::SendProbe(const ProbeCall& call, int index, const QString& subCase, const Value& vOut,
                           std::shared_ptr<const KeyedCollection> cOut, std::shared_ptr<const DeviceRecord> record)
{
    WSendEvent e = ProbeEvent(call.Prefix, call.Target, call.Key, call.MastKey, call.WorkerIndex, index, subCase, vOut);
    e.cOut = std::move(cOut);
    e.Record = std::move(record);
    emit WSend(e);
}

void clsScanner::SendName(const ProbeCall& call, const QString& subCase, const QString& value, int confidence)
{
    WSendEvent e = ProbeEvent(call.Prefix, call.Target, call.Key, call.MastKey, call.WorkerIndex,
                              ProbeProtocol::Status::Found, subCase, Value(value));
    e.lTest = confidence;
    emit NewSend(e);
}

void clsScanner::Progress(const ProbeCall& call, int percent, const QString& text)
{
    // The progress icons come in these steps.
    const int step = percent >= 100 ? 100 : percent >= 10 ? percent / 10 * 10 : percent >= 5 ? 5 : percent >= 1 ? 1 : 0;
    SendProbe(call, ProbeProtocol::Status::Progress, text, Value(step == 100 ? QStringLiteral("100") : QStringLiteral("%1").arg(step, 2, 10, QLatin1Char('0'))));
    ScanStatEnvEvent s;
    s.ThrIndex = call.WorkerIndex;
    s.sNBKey = call.Key;
    s.sMastKey = call.MastKey;
    s.lPercent = percent;
    s.sCurrItem = text;
    emit ScanStatEnv(s);
}

void clsScanner::ReportDatabase(const ProbeCall& call, const DatabaseTrouble::Report& report)
{
    // Each record that has to wait for a lock says so; a failure is told once per worker.
    if (report.Short != DatabaseReport::Locked) {
        if (DatabaseFailureReported)
            return;
        DatabaseFailureReported = true;
    }
    ScanStatEnvEvent s;
    s.ThrIndex = call.WorkerIndex;
    s.sNBKey = call.Key;
    s.sMastKey = call.MastKey;
    s.lPercent = DatabaseReport::Percent;
    s.sMsgShort = report.Short;
    s.sMsgLong = report.Long;
    emit ScanStatEnv(s);
}

void clsScanner::EchoStep(const ProbeCall& call, const ProbeContext& context, DeviceFacts& facts)
{
    // The sweep's answer a moment ago is this probe's answer too.
    if (Record.Address == call.Target && Record.Pingable && Record.IcmpStatus == 0 && Record.ReplyMs >= 0) {
        facts.PingAnswered = true;
        facts.PingMs = Record.ReplyMs;
        facts.PingTtl = Record.Ttl;
        facts.PingAttempts = std::max(1, Record.Tries);
        return;
    }
    // An address the sweep asked already gets one more echo; any other the echoes the settings ask.
    const bool askedBefore = Record.PresenceCheck() || Record.Tries > 0 || Record.Found;
    const int count = askedBefore ? 1 : Settings.PingCount;
    const int timeout = askedBefore ? std::min(Settings.PingTimeoutMs, SecondLookEchoMs) : Settings.PingTimeoutMs;
    const EchoOutcome echo = PingHost(Icmp(), call.Address, count, timeout, context);
    facts.PingAttempts = echo.Attempts;
    if (echo.Answered) {
        facts.PingAnswered = true;
        facts.PingMs = echo.RoundTripMs;
        facts.PingTtl = echo.Ttl;
    }
}

bool clsScanner::NeighbourStep(const ProbeCall& call, DeviceFacts& facts)
{
    std::vector<NeighbourTable::Entry> entries;
    const NeighbourTable::Entry* entry = OnLinkNeighbours::Read(entries) ? EntryOf(entries, call.Address) : nullptr;
    const bool live = Learned(entry) && entry->Type == NeighbourTable::TypeDynamic;
    if (Learned(entry)) {
        facts.Mac = entry->HardwareAddressText();
    } else if (facts.Mac.isEmpty() && Record.Address == call.Target) {
        facts.Mac = Record.Mac;
    }
    if (!facts.Mac.isEmpty()) {
        if (Record.Address == call.Target && !Record.MacVendor.isEmpty() && Record.Mac == facts.Mac) {
            facts.MacVendor = Record.MacVendor;
        } else if (!Settings.DatabasePath.isEmpty() && Store.Open(Settings.DatabasePath)) {
            facts.MacVendor = Store.VendorOf(facts.Mac).Brand;
        }
    }
    return live;
}

void clsScanner::NameStep(bool hostAnswers, const ProbeContext& context, DeviceFacts& facts)
{
    const std::uint32_t address = *IP_Addresses::ParseDottedQuad(facts.Address);
    const NameProbe::Lookup dns = NameProbe::ReverseDns(address, NameProbe::SystemNameServers(), NameTimeoutMs, context);
    facts.ReverseNames = dns.Names.Names;
    // The host's own names come only from a host that answers.
    if (!hostAnswers || context.Stopped() || Settings.DontConnect)
        return;
    NetBiosProbe::Run(address, NetBiosAttempts, NameTimeoutMs, context, facts);
    if (context.Stopped() || !facts.ReverseNames.isEmpty() || facts.NetBiosAnswered)
        return;
    const NameProbe::Lookup mdns = NameProbe::MulticastName(address, NameTimeoutMs, context);
    if (!mdns.Names.Names.isEmpty())
        facts.MulticastName = mdns.Names.Names.front();
    for (const QString& other : mdns.Names.Addresses)
        if (other != facts.Address && IP_Addresses::ParseDottedQuad(other))
            facts.NameAddresses << other;
}

void clsScanner::PortStep(const ProbeContext& context, DeviceFacts& facts)
{
    const std::uint32_t address = *IP_Addresses::ParseDottedQuad(facts.Address);
    std::vector<std::uint16_t> ports;
    for (const PortProbe::ServicePort& p : PortProbe::ServicePorts())
        ports.push_back(p.Port);
    // One count of the program's TCP limit covers the host's batch of connects.
    const SemaphoreSlot slot(QStringLiteral("TCPSema"), context, PortSlotWaitMs);
    if (!slot.MayProceed())
        return;
    const std::vector<PortProbe::PortResult> results = PortProbe::ConnectPorts(address, ports, ServiceTimeoutMs, context);
    const PortProbe::PortSummary summary = PortProbe::Summarise(results);
    for (const PortProbe::PortResult& r : results)
        if (r.State == PortProbe::PortState::Open)
            facts.OpenPorts.push_back(r.Port);
    facts.OpenPortTexts = summary.Open;
    facts.AnyPortAnswer = summary.AnyAnswer;
    facts.Firewalled = summary.Firewalled;
}

void clsScanner::ServiceStep(const ProbeContext& context, DeviceFacts& facts)
{
    const std::uint32_t address = *IP_Addresses::ParseDottedQuad(facts.Address);
    const auto open = [&](std::uint16_t port) {
        return std::find(facts.OpenPorts.begin(), facts.OpenPorts.end(), port) != facts.OpenPorts.end();
    };
    for (std::uint16_t port : {std::uint16_t{80}, std::uint16_t{8080}})
        if (!facts.Http.Answered && open(port) && !context.Stopped())
            facts.Http = WebProbe::Run(address, port, HttpHead::Scheme::Http, ServiceTimeoutMs, context);
    for (std::uint16_t port : {std::uint16_t{443}, std::uint16_t{8443}})
        if (!facts.Https.Answered && open(port) && !context.Stopped())
            facts.Https = WebProbe::Run(address, port, HttpHead::Scheme::Https, ServiceTimeoutMs, context);
    if (open(22) && !context.Stopped())
        SshProbe::Run(address, 22, ServiceTimeoutMs, context, facts);
    if (!Settings.Communities.isEmpty() && !context.Stopped())
        SnmpProbe::Run(address, Settings.Communities, ServiceTimeoutMs, context, facts);
}

bool clsScanner::StoreRecord(const ProbeCall& call, const DeviceRecord& record)
{
    if (Settings.DatabasePath.isEmpty()) {
        ReportDatabase(call, {DatabaseReport::Failure, QStringLiteral("The program has no asset database.")});
        return false;
    }
    const auto lockWait = [&](const QString& reason) {
        ReportDatabase(call, DatabaseTrouble::Waiting(call.WorkerIndex, call.Target, reason));
    };
    if (QString error; !Store.Keep(Settings.DatabasePath, AssetStore::RowOf(record), lockWait, &error)) {
        ReportDatabase(call, DatabaseTrouble::NotStored(Store.LastTrouble(), Settings.DatabasePath, call.Target, error));
        return false;
    }
    return true;
}

WorkerCallResult clsScanner::ProbeDev(WorkerArgs& args)
{
    const std::optional<ProbeProtocol::ProbeCall> request = ProbeProtocol::ReadProbeDev(args);
    if (!request)
        return WrongArgs(ProbeProtocol::ProbeDev);
    ProbeCall call;
    call.WorkerIndex = request->WorkerIndex;
    call.Prefix = request->Request.Group;
    call.Target = request->Request.Target.trimmed();
    call.Key = request->Request.BrowserRowKey;
    call.MastKey = request->Request.AssetKey;
    if (!Defined)
        Settings = ReadProbeSettings(SettingsOf(request->Settings));
    const auto finish = [&](bool found, bool stored = false) {
        ProbeProtocol::WriteOutcome(args, {call.Prefix, call.Target, call.MastKey, found, stored});
        Defined = false;
        return WorkerCallResult{};
    };
    // A presence check carries no address of its own: the target is the address.
    const std::optional<std::uint32_t> address = IP_Addresses::ParseDottedQuad(call.Target);
    if (!address) {
        SendProbe(call, ProbeProtocol::Status::NotFound, QStringLiteral("Not a host address"),
                  Value(Record.PresenceCheck()));
        return finish(false);
    }
    call.Address = *address;

    ProbeContext context(this, ProbeBudgetMs);
    SendProbe(call, ProbeProtocol::Status::Started, QStringLiteral("Starting..."));
    DeviceFacts facts;
    facts.Address = call.Target;

    const auto step = [&](int percent, const QString& text) {
        if (context.Stopped())
            return false;
        Progress(call, percent, text);
        return WaitWhilePaused(context);
    };
    bool neighbourLive = false;
    if (step(1, QStringLiteral("Pinging")))
        EchoStep(call, context, facts);
    if (step(10, QStringLiteral("Checking ports")) && !Settings.DontConnect)
        PortStep(context, facts);
    if (!context.Stopped())
        neighbourLive = NeighbourStep(call, facts);
    // An address where nothing answered echo, connects or ARP holds no host: asking it for names
    // and services would only wait out their time-outs. A host the sweep heard still gets its name.
    const bool sweptHere = Record.Address == call.Target && Record.SweepHeard();
    const bool answered = facts.PingAnswered || facts.AnyPortAnswer || neighbourLive;
    if ((answered || sweptHere) && step(30, QStringLiteral("Looking up names")))
        NameStep(answered, context, facts);
    if (answered && step(60, QStringLiteral("Asking services")) && !Settings.DontConnect)
        ServiceStep(context, facts);
    const bool aborted = AbortRequested();
    const ProbeVerdict verdict = Judge(Record.Address == call.Target ? Record : DiscoveryInput{}, facts, neighbourLive, aborted);

    if (!verdict.Found) {
        // A presence check: the sweep never heard from the address.
        SendProbe(call, ProbeProtocol::Status::NotFound, aborted ? QStringLiteral("Aborted") : QStringLiteral("Not Found"), Value(!sweptHere));
    } else {
        Progress(call, 90, QStringLiteral("Finishing"));
        const DeviceGuess guess = GuessDevice(facts);
        if (facts.PingAnswered) {
            auto ping = std::make_shared<KeyedCollection>();
            ping->Add(Value(std::int32_t{facts.PingMs}), ProbeProtocol::PingKey::Time);
            ping->Add(Value(std::int32_t{facts.PingAttempts}), ProbeProtocol::PingKey::Attempts);
            ping->Add(Value(std::int32_t{facts.PingTtl}), ProbeProtocol::PingKey::TTL);
            ping->Add(Value(std::int32_t{std::max(0, HopsOf(facts.PingTtl))}), ProbeProtocol::PingKey::Hops);
            SendProbe(call, ProbeProtocol::Status::Found, ProbeProtocol::SubCase::Ping, {}, std::move(ping));
        }
        if (verdict.AssetNameSrc != NameSource::IP)
            SendName(call, ProbeProtocol::SubCase::DevName, verdict.AssetName, verdict.AssetNameSrc == FoundWay::NetBIOS ? 100 : 50);
        if (!guess.LongOS.isEmpty())
            SendName(call, ProbeProtocol::SubCase::LongOS, guess.LongOS, guess.DevTypeAcc);
        if (verdict.FoundMaybe)
            SendProbe(call, ProbeProtocol::Status::Found, ProbeProtocol::SubCase::MaybeOnline);
        RecordContext recordContext;
        recordContext.UniqueKey = AssetStore::UniqueKeyFor(facts.Mac, facts.Address);
        recordContext.Now = OleDate::Now();
        auto record = std::make_shared<const DeviceRecord>(MakeDeviceRecord(facts, guess, verdict, recordContext));
        // The record reaches the window first: storing it may wait for another program's lock.
        // A phantom, heard by the sweep and gone now, is shown through the record's alive path,
        // where its state is written; the offline path would only call it offline.
        SendProbe(call, ProbeProtocol::Status::Found, ProbeProtocol::SubCase::Done, Value(verdict.Alive || verdict.Phantom),
                  {}, record);
        // A worker left behind by an abort may get here long after: what it says of the store
        // is all its row will hear of it.
        if (!aborted)
            return finish(true, StoreRecord(call, *record));
    }
    return finish(verdict.Found);
}

WorkerCallResult clsScanner::AsyncPing(WorkerArgs& args)
{
    namespace Field = ProbeProtocol::SweepField;
    namespace Summary = ProbeProtocol::SweepSummary;
    const std::optional<ProbeProtocol::ProbeCall> request = ProbeProtocol::ReadAsyncPing(args);
    if (!request)
        return WrongArgs(ProbeProtocol::AsyncPing);
    const QString group = request->Request.Group;
    const ProbeSettings settings = ReadProbeSettings(SettingsOf(request->Settings));
    const std::optional<std::uint32_t> base = IP_Addresses::ParseDottedQuad(group + u'1');
    if (!base)
        return WorkerCallResult::Failed(5, QStringLiteral("clsScanner"), QStringLiteral("Not a /24 network: ") + group);

    WSendEvent start;
    start.sSubName = ProbeProtocol::AsyncPing;
    start.sSubCase = ProbeProtocol::SubCase::Start;
    start.sCaseName = group;
    start.sTarget = request->Request.Target;
    start.sMastKey = group;
    emit WSend(start);

    if (!settings.DatabasePath.isEmpty())
        Store.Open(settings.DatabasePath);
    const auto vendorOf = [&](const QString& mac) {
        return mac.isEmpty() || !Store.IsOpen() ? QString() : Store.VendorOf(mac).Brand;
    };
    std::vector<NeighbourTable::Entry> entries;
    const auto macOf = [&](std::uint32_t address) {
        const NeighbourTable::Entry* entry = EntryOf(entries, address);
        return Learned(entry) ? entry->HardwareAddressText() : QString();
    };

    ProbeContext context(this, ProbeBudgetMs);
    const ScannerSweep::Outcome outcome = ScannerSweep::Sweep(
        Icmp(), *base, std::min(settings.PingTimeoutMs, SecondLookEchoMs), SweepPasses, context,
        [&](const std::vector<ScannerSweep::Reply>& replies, int percent) {
            OnLinkNeighbours::Read(entries);
            const Value now(OleDate::Now());
            std::vector<ResultTable::Row> rows;
            for (const ScannerSweep::Reply& r : replies) {
                ResultTable::Row row;
                const QString mac = macOf(r.Address);
                row[Field::Address] = Value(NeighbourTable::Ipv4Text(r.Address));
                row[Field::Pingable] = Value(true);
                row[Field::IcmpStatus] = Value(std::int32_t{r.Status});
                row[Field::ReplyMs] = Value(std::int32_t{r.RoundTripMs});
                row[Field::ReplyTTL] = Value(std::int32_t{r.Ttl});
                row[Field::MAC] = Value(mac);
                row[Field::FoundDate] = now;
                row[Field::Found] = Value(true);
                row[Field::MACVendor] = Value(vendorOf(mac));
                row[Field::Tries] = Value(std::int32_t{r.Tries});
                rows.push_back(std::move(row));
            }
            ResultTable::Row summary;
            summary[Summary::Percent] = Value(std::int32_t{percent});
            WSendEvent ping;
            ping.sSubName = ProbeProtocol::AsyncPing;
            ping.sSubCase = ProbeProtocol::SubCase::Ping;
            ping.sCaseName = group;
            ping.sMastKey = group;
            ping.vOut = ResultTable::Make(rows, summary);
            emit WSend(ping);
        });

    // What stayed silent, with what the neighbour table knows of it: a host that drops pings
    // still answered ARP. Only entries the sweep's packets pass count: ones left from when the
    // network was reached directly would make it look like one whose silent addresses need no check.
    OnLinkNeighbours::Read(entries);
    int arpCount = 0;
    int invalidCount = 0;
    for (const NeighbourTable::Entry& e : entries) {
        if ((e.Address & 0xFFFFFF00u) != (*base & 0xFFFFFF00u))
            continue;
        if (Learned(&e))
            ++arpCount;
        else if (e.Type == NeighbourTable::TypeInvalid)
            ++invalidCount;
    }
    const Value now(OleDate::Now());
    std::vector<ResultTable::Row> silent;
    // A sweep cut short names no address silent: it did not ask them all.
    for (std::uint32_t address : outcome.Stopped ? std::vector<std::uint32_t>{} : outcome.Silent) {
        ResultTable::Row row;
        const QString mac = macOf(address);
        row[Field::Address] = Value(NeighbourTable::Ipv4Text(address));
        row[Field::MAC] = Value(mac);
        row[Field::FoundDate] = now;
        row[Field::MACVendor] = Value(vendorOf(mac));
        silent.push_back(std::move(row));
    }
    ResultTable::Row summary;
    summary[Summary::DurationMs] = Value(static_cast<std::int32_t>(outcome.DurationMs));
    summary[Summary::InvalidEntries] = Value(std::int32_t{invalidCount});
    summary[Summary::LearnedEntries] = Value(std::int32_t{arpCount});
    WSendEvent done;
    done.sSubName = ProbeProtocol::RangeDone;
    done.sCaseName = group;
    done.sMastKey = group;
    done.vOut = ResultTable::Make(silent, summary);
    emit WSend(done);
    return {};
}
