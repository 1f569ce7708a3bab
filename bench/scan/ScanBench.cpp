// One timed whole scan in the network lab (tests/lab/lab) through the program's own code, against
// nmap's discovery and detection of the same networks:
//
//  1. ours: the program (app/Program, off screen, default settings, the real scanner) starts as it
//     does for a user (Form_Load), and both group rows of its network browser, 198.51.100.0/24 and
//     203.0.113.0/24 (the /24s of the scanner's own addresses), are opened as a user opens them.
//     Timed from opening them to
//       (a) all hosts shown: the last device row the run ends with appears in the browser;
//       (b) every row finished: the last of those rows reaches a final scan status ("Scan Complete",
//           with or without its unpingable mark, "Not Responding", "Not Found", "Offline",
//           "Aborted" or "Scan Failed");
//       (c) the run's status "Scan Complete".
//  2. nmap: "nmap -sn -R" of both /24s (its host discovery, with names), then
//     "nmap -sV -O --top-ports 100 -n" of exactly the hosts the first step reported up (their names
//     came with the first step); each timed from process start to exit, nmap's time is the two
//     together.
//
// Each tool starts from a cold neighbour table (the entries of both lab networks in the scanner
// namespace are deleted first); the program works on a fresh copy of the asset database.
//
// Facts are counted as tests/support/HostFacts.h says, as bench/probe counts them. Ours are the
// facts of the record each device's probe handed to the browser in its "Done" event (the record its
// row is written from), read off the workers' events beside the program's own handlers; nmap's come
// from the output of both its steps. Means are over the hosts
// each tool found (our device rows, the hosts nmap reported up); a host without a record counts 0.
//
//   quarvelin_bench_scan
//
// bench/scan/run builds the lab, runs this and removes the lab again. The bench enters the lab's
// scanner namespace before anything else, and refuses to run when it cannot: every packet the
// program sends, and every packet of nmap (which inherits the namespace), stays on the lab's veth;
// nmap is only ever given lab addresses.
//
// The hostile host holds nmap's version scripts for many minutes, so the comparison is also printed
// without it: our time to the last finished row of any other host, against nmap's two steps run
// again with the hostile host left out of the second ("ratio scan_vs_nmap_no_hostile"). The last
// line is "ratio scan_vs_nmap <nmap's time divided by ours to Scan Complete>".
// QV_SCAN_BENCH_SKIP_NMAP=1 runs our side alone (its ratios print "-"); QUARVELIN_BENCH_HOSTS=1 also
// prints the times and facts of every host.

#include "app/Program.h"

#include "browser/NetBrowserRows.h"
#include "core/KeyedCollection.h"
#include "engine/EngineLook.h"
#include "engine/ScanEngine.h"
#include "platform/worker/AsyncControl.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/clsScanner.h"
#include "support/HostFacts.h"
#include "support/Lab.h"
#include "support/LabBench.h"
#include "support/ProgramHome.h"
#include "support/ScriptedShell.h"
#include "support/TimedTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace LabBench;

const QString LabInterface = QStringLiteral("lab0");
const QString NetPrefix = QStringLiteral("198.51.100.");
const QString EmptyPrefix = QStringLiteral("203.0.113.");
const QStringList Networks{NetPrefix + QStringLiteral("0/24"), EmptyPrefix + QStringLiteral("0/24")};
const QString HostileAddress = NetPrefix + QString::number(Lab::HostileHost);
const QString ScanStatusColumn = QStringLiteral("NBScanStat");
// A device row whose scan status starts with one of these has finished.
const QStringList FinalStatuses{QStringLiteral("Scan Complete"), QStringLiteral("Not Responding"),
                                QStringLiteral("Not Found"),     QStringLiteral("Offline"),
                                QStringLiteral("Aborted"),       QStringLiteral("Scan Failed")};

// Only bound a run that went wrong: a probe is stopped after three minutes and left ten seconds
// later, and the sweep takes seconds.
constexpr int ScanLimitMs = 600000;
// nmap's version scripts wait on the hostile host's endless and silent services for many minutes.
constexpr int ToolLimitMs = 3600000;
constexpr int QuietGapMs = 300;
// The watch looks at the browser at most this often: it shares the UI thread with the program.
constexpr qint64 LookEveryNs = 2'000'000;

const bool SkipNmap = qEnvironmentVariableIntValue("QV_SCAN_BENCH_SKIP_NMAP") > 0;
const bool ShowHosts = qEnvironmentVariableIntValue("QUARVELIN_BENCH_HOSTS") > 0;

bool IsLabAddress(const QString& address)
{
    return address.startsWith(NetPrefix) || address.startsWith(EmptyPrefix);
}

bool IsFinal(const QString& status)
{
    for (const QString& end : FinalStatuses)
        if (status.startsWith(end))
            return true;
    return false;
}

double MeanOf(int facts, int hosts)
{
    return hosts > 0 ? double(facts) / double(hosts) : NotMeasured;
}

// ---- 1. ours

// What the watch saw of one device row, on the run's clock (seconds from opening the groups).
struct HostSeen {
    double ShownAt = NotMeasured;
    double FinishedAt = NotMeasured; // while the row's status is final
    QString Status;
    bool Present = false; // has a row at the last look
    std::shared_ptr<const DeviceRecord> Record;
};

// Looks at the program while it scans: the device rows of both groups, their statuses, and the
// record of every probe's "Done" event on the workers the engine has made so far.
class ScanWatch {
public:
    ScanWatch(Program& program, const QElapsedTimer& clock) : P(program), Clock(clock) {}

    // `force` looks even when the last look was just now.
    void Look(bool force = false)
    {
        const qint64 at = Clock.nsecsElapsed();
        if (!force && at - LastLook < LookEveryNs)
            return;
        LastLook = at;
        TapNewWorkers();
        for (auto& [address, host] : Hosts)
            host.Present = false;
        Grid& browser = P.Browser.ViewModel();
        for (const QString& prefix : {NetPrefix, EmptyPrefix}) {
            const int group = browser.RowIndex(prefix);
            if (group <= 0)
                continue;
            const int rows = browser.RowChildCount(group);
            for (int i = 1; i <= rows; ++i) {
                const int row = browser.RowChild(group, i);
                const QString key = browser.RowKey(row);
                if (!NetBrowserRows::IsDeviceRowKey(key))
                    continue;
                HostSeen& host = Hosts[key.mid(1)];
                host.Present = true;
                if (std::isnan(host.ShownAt))
                    host.ShownAt = double(at) / 1e9;
                const QString status = browser.CellText(row, ScanStatusColumn).value_or(QString());
                if (status != host.Status) {
                    host.Status = status;
                    host.FinishedAt = IsFinal(status) ? double(at) / 1e9 : NotMeasured;
                }
            }
        }
    }

    std::map<QString, HostSeen> Hosts; // by address

private:
    // The engine makes its workers as it needs them; a record is read from each worker's events
    // before the probe that raises it can have ended.
    void TapNewWorkers()
    {
        const ScanEngine& engine = P.Engine();
        for (int i = 0; i <= engine.HighestWorkerIndex(); ++i) {
            AsyncControl* worker = engine.Worker(i);
            if (!worker || Tapped.contains(worker))
                continue;
            Tapped.insert(worker);
            QObject::connect(worker, &QObject::destroyed, &Context, [this, worker] { Tapped.erase(worker); });
            QObject::connect(worker, &AsyncControl::WSend, &Context, [this](const WSendEvent& e) {
                if (e.Index == ProbeProtocol::Status::Found && e.sSubCase == ProbeProtocol::SubCase::Done && e.Record)
                    Hosts[e.sTarget].Record = e.Record;
            });
        }
    }

    Program& P;
    const QElapsedTimer& Clock;
    qint64 LastLook = -LookEveryNs;
    std::set<const AsyncControl*> Tapped;
    // Ends the taps with the watch.
    QObject Context;
};

struct OurScan {
    double Shown = NotMeasured;            // (a)
    double Finished = NotMeasured;         // (b)
    double Complete = NotMeasured;         // (c)
    double FinishedTame = NotMeasured;     // (b) of every host but the hostile one
    QString RunStatus;
    int Hosts = 0;
    int RecordsMissing = 0; // rows finished "Scan Complete" whose record the watch did not see
    double MeanFacts = NotMeasured;
    double MeanFactsTame = NotMeasured;
    std::map<QString, HostSeen> Seen;
    QStringList Messages; // what the program showed the user
    QString Failure;
};

OurScan RunOurScan()
{
    OurScan scan;
    // A fresh program folder with a copy of the asset database, and named objects of its own.
    const ProgramHome home({QStringLiteral(QUARVELIN_ASSET_DB)}, QStringLiteral("QvScanBench"));
    if (!home.Failure.isEmpty()) {
        scan.Failure = home.Failure;
        return scan;
    }
    ScriptedShell shell;
    Program program;
    program.ScanEngineCalls().EndProcess = [] {};
    const auto messages = [&shell, &scan] {
        for (const ScriptedShell::Message& m : shell.Messages)
            scan.Messages << m.Text;
    };
    if (!program.Form_Load({})) {
        messages();
        scan.Failure = QStringLiteral("start-up ended the program");
        return scan;
    }
    Grid& browser = program.Browser.ViewModel();
    for (const QString& prefix : {NetPrefix, EmptyPrefix})
        if (browser.RowIndex(prefix) <= 0) {
            scan.Failure = QStringLiteral("the browser has no group %1 (is this the lab?)").arg(prefix);
            return scan;
        }
    ColdNeighbourTable();
    Quiet(QuietGapMs);

    QElapsedTimer clock;
    ScanWatch watch(program, clock);
    bool ended = false;
    const QMetaObject::Connection runEnded =
        QObject::connect(&program.Engine(), &ScanEngine::RunEnded, [&](const QString& status) {
            scan.Complete = double(clock.nsecsElapsed()) / 1e9;
            scan.RunStatus = status;
            ended = true;
        });
    clock.start();
    // The user opens both groups.
    for (const QString& prefix : {NetPrefix, EmptyPrefix}) {
        bool doDefault = true;
        emit browser.BeforeRowCollapseExpand(browser.RowIndex(prefix), false, &doDefault);
    }
    if (!WaitUntil([&] { watch.Look(); return ended; }, ScanLimitMs))
        scan.Failure = QStringLiteral("still running after %1 s; status %2")
                           .arg(ScanLimitMs / 1000)
                           .arg(program.Engine().Strip().LegendLabel(EngineLook::RunStatus).Caption);
    QObject::disconnect(runEnded);
    watch.Look(true);
    messages();
    if (ended && scan.RunStatus != u"Scan Complete") {
        scan.Failure = QStringLiteral("the run ended \"%1\"").arg(scan.RunStatus);
        scan.Complete = NotMeasured;
    }

    int facts = 0;
    int tameFacts = 0;
    bool allFinished = true;
    const auto later = [](double& latest, double at) {
        if (std::isnan(latest) || at > latest)
            latest = at;
    };
    for (const auto& [address, host] : watch.Hosts) {
        if (!host.Present)
            continue;
        ++scan.Hosts;
        later(scan.Shown, host.ShownAt);
        if (std::isnan(host.FinishedAt))
            allFinished = false;
        else {
            later(scan.Finished, host.FinishedAt);
            if (address != HostileAddress)
                later(scan.FinishedTame, host.FinishedAt);
        }
        if (host.Status.startsWith(u"Scan Complete") && !host.Record)
            ++scan.RecordsMissing;
        const int n = int(HostFacts::OfRecord(host.Record).size());
        facts += n;
        if (address != HostileAddress)
            tameFacts += n;
    }
    if (!allFinished) {
        scan.Finished = NotMeasured;
        scan.FinishedTame = NotMeasured;
        if (scan.Failure.isEmpty())
            scan.Failure = QStringLiteral("a device row has not finished");
    }
    const bool hostileFound = watch.Hosts.contains(HostileAddress) && watch.Hosts.at(HostileAddress).Present;
    scan.MeanFacts = MeanOf(facts, scan.Hosts);
    scan.MeanFactsTame = MeanOf(tameFacts, scan.Hosts - (hostileFound ? 1 : 0));
    scan.Seen = watch.Hosts;
    return scan;
}

// ---- 2. nmap

struct NmapScan {
    double DiscoverySeconds = NotMeasured;
    double DetectionSeconds = NotMeasured;
    QStringList Hosts; // the hosts the first step reported up
    int Detected = 0;  // the hosts the second step was given
    HostFacts::NmapReport Report; // both steps
    double MeanFacts = NotMeasured;
    QString Failure;

    double Seconds() const { return DiscoverySeconds + DetectionSeconds; }
};

// nmap's two steps, from a cold neighbour table; the second leaves `leaveOut` aside.
NmapScan RunNmap(const QString& nmap, const QString& leaveOut = QString())
{
    NmapScan scan;
    ColdNeighbourTable();
    Quiet(QuietGapMs);

    const TimedToolRun discovery =
        RunTimedTool(nmap, QStringList{QStringLiteral("-sn"), QStringLiteral("-R")} + Networks, ToolLimitMs);
    // A step that failed or was stopped is not measured.
    scan.Failure = discovery.Failure;
    if (!scan.Failure.isEmpty())
        return scan;
    scan.DiscoverySeconds = discovery.Seconds;
    HostFacts::ReadNmapOutput(discovery.Output, scan.Report);

    QStringList arguments{QStringLiteral("-sV"), QStringLiteral("-O"), QStringLiteral("--top-ports"),
                          QStringLiteral("100"), QStringLiteral("-n")};
    for (const auto& [address, facts] : scan.Report.Facts) {
        // Lab addresses only, whatever nmap said.
        if (!IsLabAddress(address)) {
            scan.Failure = QStringLiteral("nmap reported a host outside the lab: ") + address;
            return scan;
        }
        scan.Hosts << address;
        if (address != leaveOut)
            arguments << address;
    }
    scan.Detected = int(arguments.size()) - 5;
    if (scan.Detected == 0) {
        scan.Failure = QStringLiteral("nmap found no host");
        return scan;
    }
    const TimedToolRun detection = RunTimedTool(nmap, arguments, ToolLimitMs);
    scan.Failure = detection.Failure;
    if (!scan.Failure.isEmpty())
        return scan;
    scan.DetectionSeconds = detection.Seconds;
    HostFacts::ReadNmapOutput(detection.Output, scan.Report);

    int facts = 0;
    int counted = 0;
    for (const QString& address : scan.Hosts)
        if (address != leaveOut) {
            facts += int(scan.Report.Facts[address].size());
            ++counted;
        }
    scan.MeanFacts = MeanOf(facts, counted);
    return scan;
}

void PrintHosts(const OurScan& ours, const NmapScan& peer)
{
    std::set<QString> addresses;
    for (const auto& [address, host] : ours.Seen)
        if (host.Present)
            addresses.insert(address);
    for (const QString& address : peer.Hosts)
        addresses.insert(address);
    Print(QString());
    Print(QStringLiteral("every host: ours shown at, finished at (s), status, facts | nmap's facts"));
    for (const QString& address : addresses) {
        const auto seen = ours.Seen.find(address);
        const bool present = seen != ours.Seen.end() && seen->second.Present;
        const HostSeen host = present ? seen->second : HostSeen{};
        const QStringList our = HostFacts::OfRecord(host.Record);
        const auto theirs = peer.Report.Facts.find(address);
        const QStringList their = theirs == peer.Report.Facts.end() ? QStringList() : theirs->second;
        Print(QStringLiteral("  %1 %2 %3 %4 %5 %6 | %7 %8")
                  .arg(address.leftJustified(15), Seconds(host.ShownAt), Seconds(host.FinishedAt),
                       (present ? host.Status : QStringLiteral("(no row)")).leftJustified(26))
                  .arg(our.size(), 2)
                  .arg(our.join(u' '))
                  .arg(their.size(), 2)
                  .arg(their.join(QStringLiteral(", "))));
    }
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
    const QString nmap = SkipNmap ? QString() : QStandardPaths::findExecutable(QStringLiteral("nmap"));

    Print(QStringLiteral("Whole scan in the lab (namespace %1, interface %2) of %3: the program's code, default "
                         "settings, a fresh asset database; neighbour table emptied before each tool")
              .arg(QString::fromLatin1(Lab::ScannerNamespace), LabInterface, Networks.join(QStringLiteral(" and "))));
    PrintMissingServices();
    Print(QString());

    const OurScan ours = RunOurScan();
    Print(QStringLiteral("ours, from opening both groups to"));
    PrintFigures(QStringLiteral("all hosts shown"), ours.Shown, NotMeasured,
                 {QStringLiteral("hosts %1").arg(ours.Hosts)});
    PrintFigures(QStringLiteral("every device row finished"), ours.Finished, NotMeasured);
    PrintFigures(QStringLiteral("run status \"Scan Complete\""), ours.Complete, ours.MeanFacts,
                 {QStringLiteral("hosts %1").arg(ours.Hosts), ours.Failure});
    PrintFigures(QStringLiteral("every row but the hostile host's done"), ours.FinishedTame, ours.MeanFactsTame);
    if (ours.RecordsMissing > 0)
        Print(QStringLiteral("  note: %1 finished rows whose record was not seen count 0 facts").arg(ours.RecordsMissing));
    for (const QString& message : ours.Messages)
        Print(QStringLiteral("  the program said: ") + message.simplified());

    NmapScan peer;
    NmapScan tamePeer;
    if (SkipNmap) {
        Print(QStringLiteral("nmap left out (QV_SCAN_BENCH_SKIP_NMAP)"));
    } else if (nmap.isEmpty()) {
        Print(QStringLiteral("nmap not found"));
    } else {
        const auto print = [](const QString& label, const NmapScan& scan) {
            PrintFigures(label, scan.Seconds(), scan.MeanFacts,
                         {QStringLiteral("hosts %1 (-sn %2 s, -sV -O of %3: %4 s)")
                              .arg(scan.Hosts.size())
                              .arg(Seconds(scan.DiscoverySeconds).trimmed())
                              .arg(scan.Detected)
                              .arg(Seconds(scan.DetectionSeconds).trimmed()),
                          scan.Failure});
        };
        Print(QStringLiteral("nmap -sn -R of both /24s, then -sV -O --top-ports 100 -n of the hosts up"));
        tamePeer = RunNmap(nmap, HostileAddress);
        print(QStringLiteral("both steps, hostile host aside"), tamePeer);
        std::fprintf(stderr, "nmap is running again with the hostile host, which keeps it busy for many minutes\n");
        peer = RunNmap(nmap);
        print(QStringLiteral("both steps"), peer);
    }
    ColdNeighbourTable();

    if (ShowHosts)
        PrintHosts(ours, peer);

    Print(QString());
    PrintRatio("scan_vs_nmap_no_hostile", nmap.isEmpty() ? NotMeasured : tamePeer.Seconds(), ours.FinishedTame);
    PrintRatio("scan_vs_nmap", nmap.isEmpty() ? NotMeasured : peer.Seconds(), ours.Complete);
    return 0;
}
