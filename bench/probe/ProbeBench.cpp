// One timed run in the network lab (tests/lab/lab) of the scanner's probe, with default settings:
//
//  1. one probe of each kind of lab host (answering, ARP-only, NetBIOS, HTTP, HTTPS, SNMP, SSH, an
//     empty address as a presence check, the hostile host) on one worker, each timed from
//     Begin_ProbeDev to OnFinish, with the facts its record holds;
//  2. a probe of every lab host (.10-.39 and .50-.54: each address of 198.51.100.0/24 that answers
//     ping or ARP but the scanner and the two routers) by 32 workers, a probe started on each idle
//     worker until the list is done, timed from the first Begin to the last OnFinish; against
//     "nmap -sV -O --top-ports 100 -n" of the same hosts, timed from process start to exit.
//
// Every measured part starts from a cold neighbour table (the entries of 198.51.100.0/24 and
// 203.0.113.0/24 in the scanner namespace are deleted first), and each part works on a fresh copy of
// the asset database.
//
//   quarvelin_bench_probe
//
// bench/probe/run builds the lab, runs this and removes the lab again. The bench enters the lab's
// scanner namespace before anything else, and refuses to run when it cannot: every packet it sends,
// and every packet of nmap (which inherits the namespace), stays on the lab's veth; nmap is only
// ever given lab addresses.
//
// Facts are counted as tests/support/HostFacts.h says, for our record and nmap's output alike. Means
// are over every expected host, a host not found counting 0.
//
// The hostile host holds nmap's version scripts for many minutes, so the same comparison is also
// printed without it: our time to the last finish of any other host, against a second nmap run
// that leaves it out ("ratio probe_vs_nmap_no_hostile"). The last line is
// "ratio probe_vs_nmap <nmap's time divided by ours>", every lab host included.
// QUARVELIN_BENCH_HOSTS=1 also prints the facts of every host from both.

#include "scanner/clsScanner.h"

#include "core/KeyedCollection.h"
#include "platform/worker/AsyncControl.h"
#include "scanner/ProbeProtocol.h"
#include "support/HostFacts.h"
#include "support/Lab.h"
#include "support/LabBench.h"
#include "support/TimedTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace LabBench;

const QString LabPrefix = QStringLiteral("198.51.100.");
const QString LabInterface = QStringLiteral("lab0");
const QString ScannerAddress = QStringLiteral("198.51.100.1");
constexpr int Workers = 32;
// Only bound a run that went wrong: one probe never takes longer than its budget.
constexpr int ProbeLimitMs = int(clsScanner::ProbeBudgetMs) + 15000;
constexpr int AllHostsLimitMs = 600000;
// nmap's version scripts wait on the hostile host's endless and silent services for many minutes.
constexpr int ToolLimitMs = 3600000;
// Between two measured parts, off the clock: the previous part's stragglers die out.
constexpr int QuietGapMs = 300;

// QUARVELIN_BENCH_HOSTS=1 prints the facts of every host of the all-hosts run.
const bool ShowHosts = qEnvironmentVariableIntValue("QUARVELIN_BENCH_HOSTS") > 0;

QString Ipv4(std::uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

// How the sweep handed the host over, which decides the record the probe starts from.
enum class Discovery { Answering, ArpOnly, PresenceCheck };

// The sweep's record of a host: answering (pingable) or found through ARP only; a presence check
// carries only the silent status.
DiscoveryRecord RecordOf(std::uint32_t address, Discovery how)
{
    if (how == Discovery::PresenceCheck)
        return DiscoveryRecord::ForPresenceCheck();
    const bool pingable = how == Discovery::Answering;
    DiscoveryRecord record;
    record.Address = Ipv4(address);
    record.Pingable = pingable;
    record.IcmpStatus = pingable ? DiscoveryRecord::StatusSuccess : DiscoveryRecord::StatusTimedOut;
    record.ReplyMs = pingable ? 1 : -1;
    record.ReplyTTL = pingable ? 64 : 0;
    record.Found = true;
    record.Tries = std::int16_t{1};
    return record;
}


// A fresh copy of the asset database and the settings a task hands the scanner: the database, the
// lab's SNMP community after "public", and the defaults for everything else.
struct BenchSettings {
    QTemporaryDir Dir;
    QString DbPath;
    std::shared_ptr<KeyedCollection> Settings = std::make_shared<KeyedCollection>();
    bool Ready = false;

    BenchSettings()
    {
        DbPath = Dir.filePath(QStringLiteral("QuarvelinDetect.db"));
        Ready = Dir.isValid() && QFile::copy(QStringLiteral(QUARVELIN_ASSET_DB), DbPath);
        QFile::setPermissions(DbPath, QFile::ReadOwner | QFile::WriteOwner);
        Settings->Add(Value(DbPath), ProbeProtocol::SettingKey::Database);
        Settings->Add(Value(QStringLiteral("public|") + QString::fromLatin1(Lab::SnmpCommunity)),
                      ProbeProtocol::SettingKey::Communities);
    }
};

struct ProbeResult {
    QString Address;
    double Seconds = NotMeasured;
    double FinishedAt = NotMeasured; // on the run's clock
    bool Ended = false;
    bool Found = false; // the result slot Finish_ProbeDev hands back
    bool NotFound = false; // the probe ended in Index -1
    std::shared_ptr<const DeviceRecord> Record;
    QString Failure;
};

// One worker hosting a scanner, as the engine drives it: DefineValues before Begin_ProbeDev, the
// record from the "Done" event, Finish_ProbeDev after OnFinish.
class ProbeWorker {
public:
    ProbeWorker(int index, const BenchSettings& settings, const QElapsedTimer& clock)
        : Index(index), Settings(settings), Clock(clock)
    {
        QObject::connect(&Control, &AsyncControl::WSend, [this](const WSendEvent& e) {
            if (!Current)
                return;
            if (e.Index == ProbeProtocol::Status::Found && e.sSubCase == ProbeProtocol::SubCase::Done)
                Current->Record = e.Record;
            else if (e.Index == ProbeProtocol::Status::NotFound)
                Current->NotFound = true;
        });
        QObject::connect(&Control, &AsyncControl::ScanStatEnv, [this](const ScanStatEnvEvent& e) {
            if (e.lPercent == DatabaseReport::Percent) {
                ++DatabaseFailures;
                DatabaseFailure = e.sMsgLong;
            }
        });
        QObject::connect(&Control, &AsyncControl::OnFinish, [this](const QString&, std::uint64_t) {
            if (!Current)
                return;
            End();
            WorkerArgs out;
            if (Control.AsyncCall(ProbeProtocol::Finish(ProbeProtocol::ProbeDev), out).Ok)
                Current->Found = ProbeProtocol::ReadOutcome(out).value_or(ProbeProtocol::ProbeOutcome{}).Found;
            Current = nullptr;
        });
        QObject::connect(&Control, &AsyncControl::OnError,
                         [this](const QString&, int code, const QString&, const QString& description, std::uint64_t) {
                             if (!Current)
                                 return;
                             End();
                             Current->Failure = QStringLiteral("error %1: %2").arg(code).arg(description);
                             Current = nullptr;
                         });
        Created = Control.CreateWorker(clsScanner::ProgID).Ok;
    }

    bool Idle() const { return !Current && Control.Status() == AsyncControl::asStatusIdle; }

    // Starts a probe of address, as the engine starts one; false when the worker did not take it.
    bool Start(ProbeResult& result, std::uint32_t address, Discovery how)
    {
        const QString target = Ipv4(address);
        const QString prefix = target.left(target.lastIndexOf(u'.') + 1);
        const Value settings(ObjectRef::Of(Settings.Settings));
        // A probe of the host, called on the scanner directly.
        const ProbeRequest request{.Group = prefix, .Target = target, .BrowserRowKey = u'*' + target,
                                   .AssetKey = u'*' + target, .Discovery = RecordOf(address, how)};
        const ProbeProtocol::ProbeStart start{Index, true, ScannerAddress + u',', settings, true};
        const AsyncControl::PreparedCall define{ProbeProtocol::DefineValues,
                                                ProbeProtocol::DefineValuesArgs(request, start)};
        WorkerArgs args = ProbeProtocol::ProbeDevArgs(request, start);
        result = ProbeResult{};
        result.Address = target;
        Current = &result;
        StartedAt = Clock.nsecsElapsed();
        const WorkerCallResult started = Control.AsyncCall(ProbeProtocol::Begin(ProbeProtocol::ProbeDev), args, nullptr, &define);
        if (!started.Ok) {
            result.Failure = QStringLiteral("did not start: ") + started.Description;
            result.Ended = true;
            Current = nullptr;
        }
        return started.Ok;
    }

    AsyncControl Control;
    bool Created = false;
    int DatabaseFailures = 0;
    QString DatabaseFailure;

private:
    void End()
    {
        const qint64 now = Clock.nsecsElapsed();
        Current->Seconds = double(now - StartedAt) / 1e9;
        Current->FinishedAt = double(now) / 1e9;
        Current->Ended = true;
    }

    int Index;
    const BenchSettings& Settings;
    const QElapsedTimer& Clock;
    ProbeResult* Current = nullptr;
    qint64 StartedAt = 0;
};


// ---- 1. one probe of each kind of host

struct HostKind {
    const char* Name;
    std::uint32_t Address;
    Discovery How;
};

void ProbeEachKind(const BenchSettings& settings)
{
    const HostKind kinds[] = {
        {"answering host", Lab::Net(Lab::FirstAnswering), Discovery::Answering},
        {"ARP-only host", Lab::Net(Lab::FirstSilent), Discovery::ArpOnly},
        {"NetBIOS (nmbd)", Lab::Net(Lab::NmbdHost), Discovery::Answering},
        {"HTTP", Lab::Net(Lab::WebHost), Discovery::Answering},
        {"HTTPS", Lab::Net(Lab::TlsWebHost), Discovery::Answering},
        {"SNMP", Lab::Net(Lab::SnmpHost), Discovery::Answering},
        {"SSH", Lab::Net(Lab::SshHost), Discovery::Answering},
        {"empty address", Lab::Empty(5), Discovery::PresenceCheck},
        {"hostile host", Lab::Net(Lab::HostileHost), Discovery::Answering},
    };
    QElapsedTimer clock;
    clock.start();
    ProbeWorker worker(1, settings, clock);
    if (!worker.Created) {
        Print(QStringLiteral("the scanner could not be created on a worker"));
        return;
    }
    Print(QStringLiteral("one probe per kind of host (one worker; neighbour table emptied before each)"));
    Print(QStringLiteral("  kind            address          time (s)  facts"));
    for (const HostKind& kind : kinds) {
        ColdNeighbourTable();
        Quiet(QuietGapMs);
        ProbeResult result;
        if (worker.Start(result, kind.Address, kind.How))
            WaitUntil([&result] { return result.Ended; }, ProbeLimitMs);
        QString outcome;
        if (!result.Failure.isEmpty())
            outcome = result.Failure;
        else if (!result.Ended)
            outcome = QStringLiteral("still running after %1 s").arg(ProbeLimitMs / 1000);
        else if (result.NotFound || !result.Record)
            outcome = QStringLiteral(" 0  not found");
        else {
            const QStringList facts = HostFacts::OfRecord(result.Record);
            outcome = QStringLiteral("%1  %2").arg(facts.size(), 2).arg(facts.join(u' '));
        }
        Print(QStringLiteral("  %1  %2  %3    %4")
                  .arg(QString::fromLatin1(kind.Name).leftJustified(14), Ipv4(kind.Address).leftJustified(15),
                       Seconds(result.Seconds), outcome));
        // A probe still running holds the worker; the kinds after it cannot be measured.
        if (!result.Ended)
            break;
    }
    if (worker.DatabaseFailures > 0)
        Print(QStringLiteral("  asset database failures: %1 (%2)")
                  .arg(worker.DatabaseFailures)
                  .arg(worker.DatabaseFailure));
}

// ---- 2. every lab host: ours against nmap

struct LabHost {
    std::uint32_t Address;
    Discovery How;
};

// Every address of 198.51.100.0/24 that answers ping or ARP, but the scanner and the routers.
std::vector<LabHost> LabHosts()
{
    std::vector<LabHost> hosts;
    for (int n = Lab::FirstAnswering; n <= Lab::LastAnswering; ++n)
        hosts.push_back({Lab::Net(n), Discovery::Answering});
    for (int n = Lab::FirstSilent; n <= Lab::LastSilent; ++n)
        hosts.push_back({Lab::Net(n), Discovery::ArpOnly});
    return hosts;
}

struct AllHostsRun {
    double Seconds = NotMeasured;
    double SecondsWithoutHostile = NotMeasured; // to the last finish of a host but the hostile one
    std::vector<ProbeResult> Results;
    int Found = 0;
    double MeanFacts = NotMeasured;
    int DatabaseFailures = 0;
    QString DatabaseFailure;
    QString Failure;
};

AllHostsRun ProbeAllHosts(const BenchSettings& settings, const std::vector<LabHost>& hosts)
{
    AllHostsRun run;
    run.Results.resize(hosts.size());
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<ProbeWorker>> workers;
    for (int i = 1; i <= Workers; ++i) {
        workers.push_back(std::make_unique<ProbeWorker>(i, settings, clock));
        if (!workers.back()->Created) {
            run.Failure = QStringLiteral("worker %1: the scanner could not be created").arg(i);
            return run;
        }
    }
    ColdNeighbourTable();
    Quiet(QuietGapMs);

    std::size_t next = 0;
    double firstBegin = NotMeasured;
    const auto dispatch = [&] {
        for (auto& w : workers) {
            if (next >= hosts.size())
                return;
            if (!w->Idle())
                continue;
            if (std::isnan(firstBegin))
                firstBegin = double(clock.nsecsElapsed()) / 1e9;
            w->Start(run.Results[next], hosts[next].Address, hosts[next].How);
            ++next;
        }
    };
    const auto allEnded = [&] {
        return next >= hosts.size()
               && std::all_of(run.Results.begin(), run.Results.end(), [](const ProbeResult& r) { return r.Ended; });
    };
    if (!WaitUntil([&] { dispatch(); return allEnded(); }, AllHostsLimitMs))
        run.Failure = QStringLiteral("still running after %1 s").arg(AllHostsLimitMs / 1000);

    double lastFinish = NotMeasured;
    double lastTameFinish = NotMeasured;
    const QString hostile = Ipv4(Lab::Net(Lab::HostileHost));
    int facts = 0;
    for (const ProbeResult& r : run.Results) {
        if (!std::isnan(r.FinishedAt) && (std::isnan(lastFinish) || r.FinishedAt > lastFinish))
            lastFinish = r.FinishedAt;
        if (r.Address != hostile && !std::isnan(r.FinishedAt)
            && (std::isnan(lastTameFinish) || r.FinishedAt > lastTameFinish))
            lastTameFinish = r.FinishedAt;
        if (r.Record && !r.NotFound)
            ++run.Found;
        facts += int(HostFacts::OfRecord(r.Record).size());
        if (!r.Failure.isEmpty() && run.Failure.isEmpty())
            run.Failure = r.Address + u' ' + r.Failure;
    }
    if (run.Failure.isEmpty()) {
        run.Seconds = lastFinish - firstBegin;
        run.SecondsWithoutHostile = lastTameFinish - firstBegin;
    }
    run.MeanFacts = hosts.empty() ? NotMeasured : double(facts) / double(hosts.size());
    for (const auto& w : workers) {
        run.DatabaseFailures += w->DatabaseFailures;
        if (!w->DatabaseFailure.isEmpty())
            run.DatabaseFailure = w->DatabaseFailure;
    }
    return run;
}

struct NmapRun {
    double Seconds = NotMeasured;
    HostFacts::NmapReport Report;
    double MeanFacts = NotMeasured;
    QString Failure;
};


NmapRun RunNmap(const QString& nmap, const std::vector<LabHost>& hosts)
{
    NmapRun run;
    QStringList arguments{QStringLiteral("-sV"), QStringLiteral("-O"), QStringLiteral("--top-ports"),
                          QStringLiteral("100"), QStringLiteral("-n")};
    for (const LabHost& h : hosts) {
        const QString address = Ipv4(h.Address);
        // Lab addresses only, whatever the list says.
        if (!address.startsWith(LabPrefix)) {
            run.Failure = QStringLiteral("not a lab address: ") + address;
            return run;
        }
        arguments << address;
    }
    ColdNeighbourTable();
    Quiet(QuietGapMs);

    const TimedToolRun timed = RunTimedTool(nmap, arguments, ToolLimitMs);
    run.Failure = timed.Failure;
    if (timed.Seconds < 0)
        return run;
    run.Seconds = timed.Seconds;
    HostFacts::ReadNmapOutput(timed.Output, run.Report);
    int facts = 0;
    for (const LabHost& h : hosts)
        if (const auto found = run.Report.Facts.find(Ipv4(h.Address)); found != run.Report.Facts.end())
            facts += int(found->second.size());
    run.MeanFacts = hosts.empty() ? NotMeasured : double(facts) / double(hosts.size());
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int refused = EnterLabForBenchmark(LabInterface))
        return refused;
    QApplication app(argc, argv);

    if (const int refused = RequireRawIcmp())
        return refused;
    if (const int missing = RequireAssetDatabase(QUARVELIN_ASSET_DB))
        return missing;
    clsScanner::Register();
    const QString nmap = QStandardPaths::findExecutable(QStringLiteral("nmap"));

    Print(QStringLiteral("Probes in the lab (namespace %1, interface %2), default settings, SNMP communities "
                         "public|%3; each part on a fresh copy of the asset database")
              .arg(QString::fromLatin1(Lab::ScannerNamespace), LabInterface, QString::fromLatin1(Lab::SnmpCommunity)));
    PrintMissingServices();
    Print(QString());

    {
        const BenchSettings settings;
        if (!settings.Ready) {
            std::fprintf(stderr, "could not copy %s to a temporary folder\n", QUARVELIN_ASSET_DB);
            return 1;
        }
        ProbeEachKind(settings);
    }
    Print(QString());

    const std::vector<LabHost> hosts = LabHosts();
    Print(QStringLiteral("every lab host: %1 (.%2-.%3 answering, .%4-.%5 ARP only); neighbour table emptied before each")
              .arg(hosts.size())
              .arg(Lab::FirstAnswering)
              .arg(Lab::LastAnswering)
              .arg(Lab::FirstSilent)
              .arg(Lab::LastSilent));
    AllHostsRun ours;
    {
        const BenchSettings settings;
        if (!settings.Ready) {
            std::fprintf(stderr, "could not copy %s to a temporary folder\n", QUARVELIN_ASSET_DB);
            return 1;
        }
        ours = ProbeAllHosts(settings, hosts);
    }
    const QString hostile = Ipv4(Lab::Net(Lab::HostileHost));
    double tameFacts = 0;
    for (const ProbeResult& r : ours.Results)
        if (r.Address != hostile)
            tameFacts += double(HostFacts::OfRecord(r.Record).size());
    PrintFigures(QStringLiteral("ours, %1 workers").arg(Workers), ours.Seconds, ours.MeanFacts,
                 {QStringLiteral("found %1/%2").arg(ours.Found).arg(hosts.size()), ours.Failure});
    PrintFigures(QStringLiteral("ours, the same, hostile host aside"), ours.SecondsWithoutHostile,
                 hosts.size() > 1 ? tameFacts / double(hosts.size() - 1) : NotMeasured);
    if (ours.DatabaseFailures > 0)
        Print(QStringLiteral("  asset database failures: %1 (%2)").arg(ours.DatabaseFailures).arg(ours.DatabaseFailure));

    NmapRun peer;
    NmapRun tamePeer;
    if (nmap.isEmpty()) {
        Print(QStringLiteral("nmap not found"));
    } else {
        std::vector<LabHost> tame;
        for (const LabHost& h : hosts)
            if (h.Address != Lab::Net(Lab::HostileHost))
                tame.push_back(h);
        std::fprintf(stderr, "nmap is running (%zu hosts; the hostile host keeps it busy for many minutes)\n",
                     hosts.size());
        peer = RunNmap(nmap, hosts);
        PrintFigures(QStringLiteral("nmap -sV -O --top-ports 100 -n"), peer.Seconds, peer.MeanFacts,
                     {QStringLiteral("up %1/%2").arg(peer.Report.HostsUp).arg(hosts.size()), peer.Failure});
        tamePeer = RunNmap(nmap, tame);
        PrintFigures(QStringLiteral("nmap, the same, hostile host aside"), tamePeer.Seconds, tamePeer.MeanFacts,
                     {QStringLiteral("up %1/%2").arg(tamePeer.Report.HostsUp).arg(tame.size()), tamePeer.Failure});
    }
    ColdNeighbourTable();

    if (ShowHosts) {
        Print(QString());
        Print(QStringLiteral("facts per host (ours | nmap)"));
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            const QString address = Ipv4(hosts[i].Address);
            const ProbeResult& r = ours.Results.size() > i ? ours.Results[i] : ProbeResult{};
            const QStringList our = HostFacts::OfRecord(r.Record);
            const auto theirs = peer.Report.Facts.find(address);
            const QStringList their = theirs == peer.Report.Facts.end() ? QStringList() : theirs->second;
            Print(QStringLiteral("  %1 %2 s %3 %4 | %5 %6")
                      .arg(address.leftJustified(15), Seconds(r.Seconds))
                      .arg(our.size(), 2)
                      .arg(our.join(u' '))
                      .arg(their.size(), 2)
                      .arg(their.join(QStringLiteral(", "))));
        }
    }

    Print(QString());
    if (!nmap.isEmpty())
        PrintRatio("probe_vs_nmap_no_hostile", tamePeer.Seconds, ours.SecondsWithoutHostile);
    PrintRatio("probe_vs_nmap", nmap.isEmpty() ? NotMeasured : peer.Seconds, ours.Seconds);
    return 0;
}
