// One timed run in the network lab (tests/lab/lab): our local sweep of 198.51.100.0/24 against
// nmap's host discovery and arp-scan over the same network, each tool starting from a cold
// neighbour table (the entries of 198.51.100.0/24 in the scanner namespace are deleted first).
//
//   quarvelin_bench_sweep [repetitions]        (default 3)
//
// bench/sweep/run builds the lab, runs this and removes the lab again. The bench enters the lab's
// scanner namespace before anything else, and refuses to run when it cannot: every packet it sends,
// and every packet of the tools it starts (they inherit the namespace), stays on the lab's veth.
//
// Our sweep is the program's own: PingSweep on a raw ICMP socket, the kernel's neighbour table and
// the MAC vendor table, with the engine it hands hosts to. It is timed from StartPingSweep to the
// hand-over of the last answering host (also without the scanner's own address, which has no
// neighbour entry), of the last ARP-only host, and to SweepFinished. nmap and arp-scan are timed
// from process start to exit. Recall is found / expected over the lab's answering and ARP-only
// hosts. Figures are medians over the repetitions; the last lines are
// "ratio <name> <peer's time divided by ours>". QUARVELIN_BENCH_HANDOVERS=1 also prints every
// hand-over of our sweep with its time.

#include "engine/ScanEngine.h"
#include "ping/PingSweep.h"
#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/NeighbourTable.h"
#include "support/EventLoopWait.h"
#include "support/LabSweepRig.h"
#include "support/Lab.h"
#include "support/LabBench.h"
#include "support/TimedTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <net/if.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace {

const QString LabPrefix = QStringLiteral("198.51.100.");
const QString LabNetwork = QStringLiteral("198.51.100.0/24");
const QString LabInterface = QStringLiteral("lab0");
const QString ScannerAddress = QStringLiteral("198.51.100.1");
constexpr int DefaultRepetitions = 3;
// Only bounds a run that went wrong; no tool here needs more than a few seconds.
constexpr int SweepLimitMs = 120000;
constexpr int ToolLimitMs = 120000;
// Between two tools, off the clock: the previous tool's stragglers die out.
constexpr int QuietGapMs = 300;

constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

// QUARVELIN_BENCH_HANDOVERS=1 prints every hand-over of our sweep with its time.
const bool ShowHandOvers = qEnvironmentVariableIntValue("QUARVELIN_BENCH_HANDOVERS") > 0;

// Host numbers of 198.51.100.0/24 that answer ping (the scanner's own .1 included) and those that
// answer ARP only.
std::set<int> ExpectedAnswering()
{
    std::set<int> hosts{1, 253, 254};
    for (int n = Lab::FirstAnswering; n <= Lab::LastAnswering; ++n)
        hosts.insert(n);
    return hosts;
}

std::set<int> ExpectedArpOnly()
{
    std::set<int> hosts;
    for (int n = Lab::FirstSilent; n <= Lab::LastSilent; ++n)
        hosts.insert(n);
    return hosts;
}

const std::set<int> Answering = ExpectedAnswering();
const std::set<int> ArpOnly = ExpectedArpOnly();

// The host number of a lab address, or 0 for anything else.
int HostNumber(const QString& address)
{
    if (!address.startsWith(LabPrefix))
        return 0;
    bool ok = false;
    const int n = address.mid(LabPrefix.size()).toInt(&ok);
    return ok && n >= 1 && n <= 254 ? n : 0;
}

struct Found {
    std::set<int> AnsweringHosts;
    std::set<int> ArpOnlyHosts;
    QStringList Others; // found but in neither set, or found the wrong way

    // Sorts an address seen by a tool that cannot tell the two kinds apart.
    void Add(const QString& address)
    {
        const int n = HostNumber(address);
        if (Answering.count(n))
            AnsweringHosts.insert(n);
        else if (ArpOnly.count(n))
            ArpOnlyHosts.insert(n);
        else if (!Others.contains(address))
            Others << address;
    }
};

struct SweepRun {
    double LastAnsweringSeconds = NotMeasured;
    double LastArpOnlySeconds = NotMeasured;
    double LastRemoteAnsweringSeconds = NotMeasured; // the scanner's own address left out
    double FinishedSeconds = NotMeasured;
    QString LastAnsweringHost;
    QString LastArpOnlyHost;
    bool Aborted = false;
    long Echoes = 0;
    Found Hosts;
};

struct ToolRun {
    double Seconds = NotMeasured;
    int HostsUp = -1; // nmap's own count
    Found Hosts;
    QString Failure;
};

// The sweep and everything it needs, as the program wires them, built afresh for each run so no
// state of a previous run carries over.
struct OurSweep : LabSweepRig {
    OurSweep()
        : LabSweepRig(IcmpService::Preference::RawOnly, QUARVELIN_ASSET_DB, {ScannerAddress, QStringLiteral("203.0.113.1")})
    {
    }
};

void ColdNeighbourTable()
{
    NeighbourTable::DeleteNetwork(Lab::Net(0));
}

void Quiet(int ms)
{
    QElapsedTimer t;
    t.start();
    RunEventsUntil([&t, ms] { return t.elapsed() >= ms; }, ms + 100);
}

SweepRun RunOurSweep()
{
    SweepRun run;
    OurSweep our;
    QElapsedTimer clock;
    bool finished = false;
    QObject::connect(&our.Sweep, &PingSweep::HostHandedOver, [&](const QString& address, bool pingable) {
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (ShowHandOvers)
            std::printf("        %7.3f s  %s handed over%s\n", seconds, qPrintable(address),
                        pingable ? "" : " (ARP only)");
        const int n = HostNumber(address);
        if (pingable && Answering.count(n)) {
            run.Hosts.AnsweringHosts.insert(n);
            run.LastAnsweringSeconds = seconds;
            run.LastAnsweringHost = address;
            if (n != HostNumber(ScannerAddress))
                run.LastRemoteAnsweringSeconds = seconds;
        } else if (!pingable && ArpOnly.count(n)) {
            run.Hosts.ArpOnlyHosts.insert(n);
            run.LastArpOnlySeconds = seconds;
            run.LastArpOnlyHost = address;
        } else {
            run.Hosts.Others << address + (pingable ? QStringLiteral(" (pingable)") : QStringLiteral(" (ARP only)"));
        }
    });
    QObject::connect(&our.Sweep, &PingSweep::SweepFinished, [&](const QString&, bool aborted) {
        run.FinishedSeconds = double(clock.nsecsElapsed()) / 1e9;
        run.Aborted = aborted;
        finished = true;
    });

    // The group is queued as the window queues it, so the sweep's hand-overs become probe tasks.
    our.SourceTree.AddScanSource(LabPrefix + u'1', QStringLiteral("Queued"));
    our.Engine.QueueScanGroup(LabPrefix);
    clock.start();
    our.Sweep.StartPingSweep(LabPrefix);
    if (!RunEventsUntil([&finished] { return finished; }, SweepLimitMs)) {
        our.Sweep.AbortBtn_Click();
        RunEventsUntil([&finished] { return finished; }, 10000);
        run.Aborted = true;
    }
    run.Echoes = our.Sweep.State().SendsTotal;
    return run;
}

// Runs a tool to its exit; the time includes its start-up, as a user running it would see.
ToolRun RunTool(const QString& program, const QStringList& arguments,
                const std::function<void(const QString& output, ToolRun& run)>& read)
{
    ToolRun run;
    const TimedToolRun timed = RunTimedTool(program, arguments, ToolLimitMs);
    run.Failure = timed.Failure;
    if (timed.Seconds < 0)
        return run;
    run.Seconds = timed.Seconds;
    read(timed.Output, run);
    return run;
}

ToolRun RunNmap(const QString& nmap)
{
    return RunTool(nmap, {QStringLiteral("-sn"), QStringLiteral("-n"), LabNetwork}, [](const QString& output, ToolRun& run) {
        static const QRegularExpression report(QStringLiteral(R"(^Nmap scan report for (\S+)\s*$)"),
                                               QRegularExpression::MultilineOption);
        static const QRegularExpression summary(QStringLiteral(R"(\((\d+) hosts? up\))"));
        for (auto m = report.globalMatch(output); m.hasNext();)
            run.Hosts.Add(m.next().captured(1));
        if (const auto m = summary.match(output); m.hasMatch())
            run.HostsUp = m.captured(1).toInt();
    });
}

ToolRun RunArpScan(const QString& arpScan)
{
    return RunTool(arpScan, {QStringLiteral("-q"), QStringLiteral("-I"), LabInterface, LabNetwork},
                   [](const QString& output, ToolRun& run) {
                       // One line per answer: "198.51.100.10<tab>00:00:0c:51:00:0a" (duplicates marked).
                       static const QRegularExpression line(
                           QStringLiteral(R"(^(\d+\.\d+\.\d+\.\d+)\s+[0-9a-fA-F]{2}(:[0-9a-fA-F]{2}){5}\b)"),
                           QRegularExpression::MultilineOption);
                       for (auto m = line.globalMatch(output); m.hasNext();)
                           run.Hosts.Add(m.next().captured(1));
                   });
}

double Median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    if (values.empty())
        return NotMeasured;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QString Seconds(double seconds)
{
    return std::isnan(seconds) ? QStringLiteral("     -") : QString::asprintf("%6.3f", seconds);
}

QString Recall(std::size_t found, std::size_t expected)
{
    return QString::asprintf("%zu/%zu", found, expected);
}

QString Others(const QStringList& others)
{
    return others.isEmpty() ? QString() : QStringLiteral("  also: ") + others.join(QStringLiteral(", "));
}

void Print(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The median of a count over the repetitions, rounded down.
std::size_t MedianCount(const std::vector<std::size_t>& counts)
{
    std::vector<double> values(counts.begin(), counts.end());
    const double m = Median(values);
    return std::isnan(m) ? 0 : std::size_t(m);
}

} // namespace

int main(int argc, char** argv)
{
    if (const int refused = EnterLabForBenchmark(LabInterface))
        return refused;
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : DefaultRepetitions;

    if (const int refused = RequireRawIcmp())
        return refused;
    const QString nmap = QStandardPaths::findExecutable(QStringLiteral("nmap"));
    const QString arpScan = QStandardPaths::findExecutable(QStringLiteral("arp-scan"),
                                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                            QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin")});
    {
        sqlite3* db = nullptr;
        const bool vendors = sqlite3_open_v2(QUARVELIN_ASSET_DB, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        Print(QStringLiteral("Sweep of %1 in the lab (namespace %2, interface %3), %4 repetition(s)")
                  .arg(LabNetwork, QString::fromLatin1(Lab::ScannerNamespace), LabInterface)
                  .arg(repetitions));
        Print(QStringLiteral("expected: %1 hosts answer ping (.1 = the scanner, .10-.39, routers .253 .254), "
                             "%2 answer ARP only (.50-.54)")
                  .arg(Answering.size())
                  .arg(ArpOnly.size()));
        Print(QStringLiteral("ours: PingSweep on a raw ICMP socket%1, timed from StartPingSweep; "
                             "peers: process start to exit; neighbour table of the /24 emptied before each")
                  .arg(vendors ? QStringLiteral(" with the vendor table") : QStringLiteral(" (no vendor table built)")));
        if (nmap.isEmpty())
            Print(QStringLiteral("nmap not found (scripts/install-deps installs it): not measured"));
        if (arpScan.isEmpty())
            Print(QStringLiteral("arp-scan not found (scripts/install-deps installs it): not measured"));
        Print(QString());
    }

    std::vector<SweepRun> ours;
    std::vector<ToolRun> nmaps;
    std::vector<ToolRun> arpScans;
    for (int rep = 1; rep <= repetitions; ++rep) {
        ColdNeighbourTable();
        Quiet(QuietGapMs);
        ours.push_back(RunOurSweep());
        const SweepRun& s = ours.back();
        Print(QStringLiteral("run %1  ours      last answering %2 s (%3, %4)  last ARP-only %5 s (%6, %7)  "
                             "finished %8 s, %9 echoes")
                  .arg(rep)
                  .arg(Seconds(s.LastAnsweringSeconds), Recall(s.Hosts.AnsweringHosts.size(), Answering.size()),
                       s.LastAnsweringHost, Seconds(s.LastArpOnlySeconds),
                       Recall(s.Hosts.ArpOnlyHosts.size(), ArpOnly.size()), s.LastArpOnlyHost,
                       Seconds(s.FinishedSeconds))
                  .arg(s.Echoes)
              + (s.Aborted ? QStringLiteral(" (aborted)") : QString()) + Others(s.Hosts.Others));

        if (!nmap.isEmpty()) {
            ColdNeighbourTable();
            Quiet(QuietGapMs);
            nmaps.push_back(RunNmap(nmap));
            const ToolRun& t = nmaps.back();
            Print(QStringLiteral("run %1  nmap      %2 s  answering %3  ARP-only %4  (%5 hosts up)%6%7")
                      .arg(rep)
                      .arg(Seconds(t.Seconds), Recall(t.Hosts.AnsweringHosts.size(), Answering.size()),
                           Recall(t.Hosts.ArpOnlyHosts.size(), ArpOnly.size()))
                      .arg(t.HostsUp)
                      .arg(Others(t.Hosts.Others), t.Failure.isEmpty() ? QString() : QStringLiteral("  ") + t.Failure));
        }
        if (!arpScan.isEmpty()) {
            ColdNeighbourTable();
            Quiet(QuietGapMs);
            arpScans.push_back(RunArpScan(arpScan));
            const ToolRun& t = arpScans.back();
            Print(QStringLiteral("run %1  arp-scan  %2 s  answering %3  ARP-only %4%5%6")
                      .arg(rep)
                      .arg(Seconds(t.Seconds), Recall(t.Hosts.AnsweringHosts.size(), Answering.size()),
                           Recall(t.Hosts.ArpOnlyHosts.size(), ArpOnly.size()), Others(t.Hosts.Others),
                           t.Failure.isEmpty() ? QString() : QStringLiteral("  ") + t.Failure));
        }
    }
    ColdNeighbourTable();

    auto collect = [](const auto& runs, auto field) {
        std::vector<double> values;
        for (const auto& r : runs)
            values.push_back(field(r));
        return values;
    };
    auto counts = [](const auto& runs, auto field) {
        std::vector<std::size_t> values;
        for (const auto& r : runs)
            values.push_back(field(r));
        return values;
    };
    const double ourAnswering = Median(collect(ours, [](const SweepRun& r) { return r.LastAnsweringSeconds; }));
    const double ourRemoteAnswering =
        Median(collect(ours, [](const SweepRun& r) { return r.LastRemoteAnsweringSeconds; }));
    const double ourArpOnly = Median(collect(ours, [](const SweepRun& r) { return r.LastArpOnlySeconds; }));
    const double ourFinished = Median(collect(ours, [](const SweepRun& r) { return r.FinishedSeconds; }));
    const std::size_t ourRemoteAnsweringFound = MedianCount(counts(ours, [](const SweepRun& r) {
        return r.Hosts.AnsweringHosts.size() - r.Hosts.AnsweringHosts.count(HostNumber(ScannerAddress));
    }));
    const std::size_t ourAnsweringFound =
        MedianCount(counts(ours, [](const SweepRun& r) { return r.Hosts.AnsweringHosts.size(); }));
    const std::size_t ourArpOnlyFound =
        MedianCount(counts(ours, [](const SweepRun& r) { return r.Hosts.ArpOnlyHosts.size(); }));
    const auto toolSeconds = [&](const std::vector<ToolRun>& runs) {
        return Median(collect(runs, [](const ToolRun& r) { return r.Seconds; }));
    };
    const auto toolAnswering = [&](const std::vector<ToolRun>& runs) {
        return MedianCount(counts(runs, [](const ToolRun& r) { return r.Hosts.AnsweringHosts.size(); }));
    };
    const auto toolArpOnly = [&](const std::vector<ToolRun>& runs) {
        return MedianCount(counts(runs, [](const ToolRun& r) { return r.Hosts.ArpOnlyHosts.size(); }));
    };
    const double nmapSeconds = toolSeconds(nmaps);
    const double arpScanSeconds = toolSeconds(arpScans);

    Print(QString());
    Print(QStringLiteral("medians of %1 run(s)             time (s)  answering  ARP-only").arg(repetitions));
    Print(QStringLiteral("ours, last answering host handed  %1    %2")
              .arg(Seconds(ourAnswering), Recall(ourAnsweringFound, Answering.size())));
    Print(QStringLiteral("ours, the same, scanner left out  %1    %2")
              .arg(Seconds(ourRemoteAnswering), Recall(ourRemoteAnsweringFound, Answering.size() - 1)));
    Print(QStringLiteral("ours, last ARP-only host handed   %1    %2  %3")
              .arg(Seconds(ourArpOnly), QString(9, u' '), Recall(ourArpOnlyFound, ArpOnly.size())));
    Print(QStringLiteral("ours, sweep finished              %1").arg(Seconds(ourFinished)));
    if (!nmaps.empty())
        Print(QStringLiteral("nmap -sn -n                       %1    %2  %3")
                  .arg(Seconds(nmapSeconds), Recall(toolAnswering(nmaps), Answering.size()).leftJustified(9),
                       Recall(toolArpOnly(nmaps), ArpOnly.size())));
    if (!arpScans.empty())
        Print(QStringLiteral("arp-scan -q -I lab0               %1    %2  %3  (never lists the scanner itself)")
                  .arg(Seconds(arpScanSeconds), Recall(toolAnswering(arpScans), Answering.size()).leftJustified(9),
                       Recall(toolArpOnly(arpScans), ArpOnly.size())));
    Print(QString());
    if (!nmaps.empty()) {
        PrintRatio("sweep_answering_vs_nmap", nmapSeconds, ourAnswering);
        PrintRatio("sweep_all_vs_nmap", nmapSeconds, ourArpOnly);
    }
    if (!arpScans.empty())
        PrintRatio("sweep_answering_vs_arpscan", arpScanSeconds, ourAnswering);
    return 0;
}
