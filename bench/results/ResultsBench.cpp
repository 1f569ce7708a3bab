// The scanner's events of a real scan replayed into the network browser, with the pacing of worker
// events on and off, in one run:
//
//  - The events are those of a whole scan of the lab's 198.51.100.0/24 with the real scanner, as
//    its workers raised them (WSend, NewSend, ScanStatEnv; the "Done" events carry the device
//    records), and the hosts its sweep handed over; bench/results/lab-scan-events.jsonl holds them,
//    made by the recording mode below.
//  - The program (app/Program, off screen, so its window, the browser's view among it, is laid out
//    and painted) starts as for a user. The engine's master timer is stopped, so nothing but the
//    replay runs. The rows are set up first, timed apart: the recorded hand-overs, rewritten into
//    256 networks 10.0.0.0/24 .. 10.0.255.0/24, go through the sweep's own hand-over
//    (PingSweep::AddIPAssetSurrogate, AddIP with its probe task), as in a real scan.
//  - The replay: each network gets 254 recorded events (the recording cut, or cycled when it has
//    fewer), rewritten into its addresses; 65,024 events in all. 32 workers (AsyncControl, each
//    hosting an object that raises its events as fast as it can) take 8 networks each and raise
//    their events interleaved, the first event of each of their networks, then the second, and so
//    on. They reach the program's own handlers (results/ScanEventHandlers, RecordIntake) through
//    the relays the engine uses (clsTestDLLWrapper).
//
// Figures of each replay:
//  - events/s: 65,024 over the time from the first event raised on a worker to the last one handled
//    on the UI thread;
//  - the stalls of the UI thread: the gaps between two firings of a 1 ms precise timer on the UI
//    thread while the replay runs (each gap is one pass of the event loop or more): the longest,
//    the 99th percentile, and how many exceeded 16 ms (a frame); and the same passes in the UI
//    thread's CPU time, which a busy machine disturbs less.
// The baseline is the same replay with pacing off (AsyncControl::Unlimited: every event is raised
// as it arrives); the paced run uses AsyncControl's default budget per turn of the event loop.
//
//   quarvelin_bench_results                  the replay; runs anywhere, best inside unshare --net
//   quarvelin_bench_results --record FILE    records a lab scan into FILE, through bench/results/run

#include "bench/results/RecordedEvents.h"

#include "app/Program.h"
#include "engine/ScanEngine.h"
#include "engine/clsTestDLLWrapper.h"
#include "ping/PingSweep.h"
#include "platform/worker/AsyncControl.h"
#include "platform/worker/WorkerRegistry.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/clsScanner.h"
#include "support/EventLoopWait.h"
#include "support/LabBench.h"
#include "support/ProgramHome.h"
#include "support/ScriptedShell.h"
#include "support/StallWatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using RecordedEvents::Event;
using RecordedEvents::HandOver;

const QString LabInterface = QStringLiteral("lab0");
const QString RecordedPrefix = QStringLiteral("198.51.100.");
const QString ReplayProgId = QStringLiteral("ResultsBench.clsReplay");
constexpr int Networks = 256;
constexpr int EventsPerNetwork = 254;
constexpr int Workers = 32;
constexpr int ScanLimitMs = 600000;
constexpr int ReplayLimitMs = 600000;
constexpr int CloseBoundMs = 1000;
constexpr double FrameMs = StallWatch::FrameMs;

QString NetworkPrefix(int network)
{
    return QStringLiteral("10.0.%1.").arg(network);
}

std::int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The files the build puts beside the program; the program runs on copies of them.
ProgramHome Home()
{
    QStringList files;
    for (const char* name : {"QuarvelinDetect.db", "IL16.il", "IL24.il", "IL32.il"})
        files << QStringLiteral(QUARVELIN_PROGRAM_DIR "/") + QLatin1StringView(name);
    return ProgramHome(files, QStringLiteral("QvResultsBench"));
}

std::unique_ptr<Program> StartProgram(const ProgramHome& home, QString& failure)
{
    if (!home.Failure.isEmpty()) {
        failure = home.Failure + QStringLiteral(" (build quarvelin_program_files)");
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    program->ScanEngineCalls().EndProcess = [] {};
    if (!program->Form_Load({})) {
        failure = QStringLiteral("start-up ended the program");
        return nullptr;
    }
    return program;
}

// With QUARVELIN_BENCH_SLOW set, every event the UI thread takes longer than a few milliseconds
// over is told on stderr, with its type, receiver and the UI thread's CPU time in it: where a long
// pass went.
class WatchedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!Watch || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        const std::int64_t start = NowNs();
        const std::int64_t cpuStart = ThreadCpuNs();
        ++Depth;
        const bool result = QApplication::notify(receiver, event);
        --Depth;
        const double ms = double(NowNs() - start) / 1e6;
        const double cpuMs = double(ThreadCpuNs() - cpuStart) / 1e6;
        if (ms > 8 && type == QEvent::Paint)
            std::fprintf(stderr, "slow: %.1f ms (CPU %.1f ms), depth %d, paint of %s %s in %s\n", ms, cpuMs, Depth,
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                         receiver->parent() ? receiver->parent()->metaObject()->className() : "-");
        else if (ms > 8)
            std::fprintf(stderr, "slow: %.1f ms (CPU %.1f ms), depth %d, event %d to %s in %s\n", ms, cpuMs, Depth,
                         int(type),
                         receiver->metaObject()->className(),
                         receiver->parent() ? receiver->parent()->metaObject()->className() : "-");
        return result;
    }

private:
    const bool Watch = qEnvironmentVariableIsSet("QUARVELIN_BENCH_SLOW");
    int Depth = 0;
};

// ---- Recording a lab scan

// The lines of the recording, from the workers' threads and the UI thread.
class Recording {
public:
    void Add(QByteArray line)
    {
        std::lock_guard lock(Mutex);
        Lines.push_back(std::move(line));
    }
    // Raised on the scanner's own thread, in the order it raised them.
    void Tap(WorkerObject& scanner)
    {
        const auto send = [this](Event::Kind kind) {
            return [this, kind](const WSendEvent& e) { Add(RecordedEvents::Line(Event{kind, e, {}})); };
        };
        QObject::connect(&scanner, &WorkerObject::WSend, send(Event::Kind::WSend));
        QObject::connect(&scanner, &WorkerObject::NewSend, send(Event::Kind::NewSend));
        QObject::connect(&scanner, &WorkerObject::ScanStatEnv, [this](const ScanStatEnvEvent& e) {
            Add(RecordedEvents::Line(Event{Event::Kind::ScanStatEnv, {}, e}));
        });
    }
    bool Write(const QString& path)
    {
        std::lock_guard lock(Mutex);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (const QByteArray& line : Lines)
            file.write(line + '\n');
        return file.commit();
    }
    std::size_t Count()
    {
        std::lock_guard lock(Mutex);
        return Lines.size();
    }

private:
    std::mutex Mutex;
    std::vector<QByteArray> Lines;
};

int Record(const QString& path)
{
    if (const int refused = RequireRawIcmp())
        return refused;
    Recording recording;
    WorkerRegistry::Register(ScanEngine::ScannerProgID, [&recording]() -> std::unique_ptr<WorkerObject> {
        auto scanner = std::make_unique<clsScanner>();
        recording.Tap(*scanner);
        return scanner;
    });
    const ProgramHome home = Home();
    ScriptedShell shell;
    QString failure;
    const std::unique_ptr<Program> program = StartProgram(home, failure);
    if (!program) {
        std::fprintf(stderr, "record: %s\n", qPrintable(failure));
        return 1;
    }
    Grid& browser = program->Browser.ViewModel();
    QObject::connect(&program->Sweep(), &PingSweep::HostHandedOver, [&](const QString& address, bool pingable) {
        const QString mac = browser.CellText(u'*' + address, QStringLiteral("NBMac")).value_or(QString());
        recording.Add(RecordedEvents::Line(HandOver{address, mac, pingable}));
    });
    QString status;
    QObject::connect(&program->Engine(), &ScanEngine::RunEnded, [&](const QString& s) { status = s; });
    const int group = browser.RowIndex(RecordedPrefix);
    if (group <= 0) {
        std::fprintf(stderr, "record: the browser has no group %s (is this the lab?)\n", qPrintable(RecordedPrefix));
        return 1;
    }
    // The user opens the group.
    bool doDefault = true;
    emit browser.BeforeRowCollapseExpand(group, false, &doDefault);
    if (!RunEventsUntil([&] { return !status.isEmpty(); }, ScanLimitMs) || status != u"Scan Complete") {
        std::fprintf(stderr, "record: the scan did not complete (%s)\n", qPrintable(status));
        return 1;
    }
    if (!recording.Write(path)) {
        std::fprintf(stderr, "record: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("recorded %zu lines of a scan of %s0/24 into %s\n", recording.Count(), qPrintable(RecordedPrefix),
                qPrintable(path));
    return 0;
}

// ---- The replay

// What each worker raises, and the rows to set up first.
struct Plan {
    std::vector<std::vector<Event>> PerWorker;
    std::vector<HandOver> HandOvers;
    std::size_t Total = 0;
};

Plan MakePlan(const RecordedEvents::Scan& scan)
{
    Plan plan;
    plan.PerWorker.resize(Workers);
    for (int network = 0; network < Networks; ++network)
        for (const HandOver& host : scan.HandOvers)
            plan.HandOvers.push_back(RecordedEvents::Rewritten(host, RecordedPrefix, NetworkPrefix(network)));
    for (int worker = 0; worker < Workers; ++worker) {
        std::vector<Event>& events = plan.PerWorker[std::size_t(worker)];
        for (int i = 0; i < EventsPerNetwork; ++i)
            for (int network = worker; network < Networks; network += Workers)
                events.push_back(RecordedEvents::Rewritten(scan.Events[std::size_t(i) % scan.Events.size()],
                                                           RecordedPrefix, NetworkPrefix(network)));
        plan.Total += events.size();
    }
    return plan;
}

// Raises its worker's share of the plan as fast as it can; notes when the first event of the
// replay was raised.
class ReplayWorker final : public WorkerObject {
public:
    ReplayWorker(std::shared_ptr<const Plan> plan, std::atomic<std::int64_t>& firstRaisedNs)
        : Events(std::move(plan)), FirstRaisedNs(firstRaisedNs)
    {
    }

    WorkerCallResult Call(const QString& name, WorkerArgs& args) override
    {
        if (name != u"Replay" || args.empty())
            return WorkerCallResult::Failed(438, QStringLiteral("ReplayWorker"), QStringLiteral("no such method"));
        std::int64_t none = 0;
        FirstRaisedNs.compare_exchange_strong(none, NowNs());
        for (const Event& e : Events->PerWorker[std::size_t(args[0].TryInt32().value_or(0))]) {
            switch (e.Type) {
            case Event::Kind::WSend:
                emit WSend(e.Send);
                break;
            case Event::Kind::NewSend:
                emit NewSend(e.Send);
                break;
            case Event::Kind::ScanStatEnv:
                emit ScanStatEnv(e.StatusEnv);
                break;
            }
        }
        return {};
    }

private:
    std::shared_ptr<const Plan> Events;
    std::atomic<std::int64_t>& FirstRaisedNs;
};

struct Figures {
    QString Failure;
    std::size_t Rows = 0;
    double SetupSeconds = 0;
    double Seconds = 0;
    std::size_t Handled = 0;
    double LongestStallMs = 0;
    double Stall99Ms = 0;
    int StallsOverFrame = 0;
    StallWatch::Gaps CpuStalls;
};

Figures Replay(const std::shared_ptr<const Plan>& plan, std::int64_t budgetMs)
{
    Figures f;
    AsyncControl::SetTurnBudgetMs(budgetMs);
    std::atomic<std::int64_t> firstRaisedNs = 0;
    WorkerRegistry::Register(ReplayProgId,
                             [plan, &firstRaisedNs] { return std::make_unique<ReplayWorker>(plan, firstRaisedNs); });
    const ProgramHome home = Home();
    ScriptedShell shell;
    const std::unique_ptr<Program> program = StartProgram(home, f.Failure);
    if (!program)
        return f;
    ScanEngine& engine = program->Engine();
    // The probe tasks the hand-overs queue stay queued: the replay plays what their probes raised.
    engine.StopMasterTimer();

    QElapsedTimer setup;
    setup.start();
    for (const HandOver& host : plan->HandOvers)
        program->Sweep().AddIPAssetSurrogate(host.Address, host.MAC, host.Pingable);
    QCoreApplication::processEvents();
    f.SetupSeconds = double(setup.nsecsElapsed()) / 1e9;
    f.Rows = std::size_t(program->Browser.ViewModel().RowCount());

    std::vector<std::unique_ptr<AsyncControl>> workers;
    std::vector<std::unique_ptr<clsTestDLLWrapper>> relays;
    std::int64_t lastHandledNs = 0;
    int ended = 0;
    const auto handled = [&] {
        if (++f.Handled == plan->Total)
            lastHandledNs = NowNs();
    };
    for (int i = 0; i < Workers; ++i) {
        auto& control = *workers.emplace_back(std::make_unique<AsyncControl>());
        if (!control.CreateWorker(ReplayProgId).Ok) {
            f.Failure = QStringLiteral("the replay worker could not be created");
            return f;
        }
        auto& relay = *relays.emplace_back(std::make_unique<clsTestDLLWrapper>());
        relay.SetMyEvent(&control);
        relay.SetCallback(&engine.EventReceiver());
        // After the relay's: counted once the handler is done with it.
        QObject::connect(&control, &AsyncControl::WSend, handled);
        QObject::connect(&control, &AsyncControl::NewSend, handled);
        QObject::connect(&control, &AsyncControl::ScanStatEnv, handled);
        QObject::connect(&control, &AsyncControl::OnFinish, [&ended] { ++ended; });
        QObject::connect(&control, &AsyncControl::OnError,
                         [&f](const QString&, int, const QString&, const QString& why) { f.Failure = why; });
    }

    StallWatch stalls(budgetMs == AsyncControl::Unlimited ? "unpaced" : "paced");
    stalls.Start();
    for (int i = 0; i < Workers; ++i) {
        WorkerArgs args{Value(std::int32_t(i))};
        workers[std::size_t(i)]->AsyncCall(QStringLiteral("Begin_Replay"), args);
    }
    const bool done = RunEventsUntil([&] { return ended == Workers || !f.Failure.isEmpty(); }, ReplayLimitMs);
    stalls.Stop();
    if (!done && f.Failure.isEmpty())
        f.Failure = QStringLiteral("the replay did not end within %1 s").arg(ReplayLimitMs / 1000);
    if (f.Handled != plan->Total && f.Failure.isEmpty())
        f.Failure = QStringLiteral("%1 of %2 events handled").arg(f.Handled).arg(plan->Total);
    f.Seconds = double(lastHandledNs - firstRaisedNs.load()) / 1e9;
    f.LongestStallMs = stalls.Longest();
    f.Stall99Ms = stalls.Percentile(99);
    f.StallsOverFrame = stalls.OverFrame();
    f.CpuStalls = stalls.CpuTime();
    for (auto& relay : relays)
        relay->SetMyEvent(nullptr);
    for (auto& control : workers)
        control->CloseWorker(CloseBoundMs);
    WorkerRegistry::Register(ReplayProgId, {});
    return f;
}

void PrintFigures(const char* label, const Figures& f)
{
    if (!f.Failure.isEmpty()) {
        std::printf("  %-24s failed: %s\n", label, qPrintable(f.Failure));
        return;
    }
    std::printf("  %-24s %6.0f events/s (%zu in %.3f s)  stall: longest %7.1f ms, 99th percentile %5.1f ms, %d over "
                "%.0f ms\n",
                label, double(f.Handled) / f.Seconds, f.Handled, f.Seconds, f.LongestStallMs, f.Stall99Ms,
                f.StallsOverFrame, FrameMs);
    std::printf("  %-24s %6s the same passes in UI thread CPU time: longest %7.1f ms, 99th percentile %5.1f ms, %d over "
                "%.0f ms\n",
                "", "", f.CpuStalls.Longest(), f.CpuStalls.Percentile(99), f.CpuStalls.OverFrame(), FrameMs);
}

int ReplayAll(const QString& path)
{
    QString error;
    const std::optional<RecordedEvents::Scan> scan = RecordedEvents::Read(path, &error);
    if (!scan || scan->Events.empty()) {
        std::fprintf(stderr, "replay: %s\n", scan ? "the recording holds no events" : qPrintable(error));
        return 1;
    }
    const auto plan = std::make_shared<const Plan>(MakePlan(*scan));
    int dones = 0;
    for (int i = 0; i < EventsPerNetwork; ++i)
        dones += scan->Events[std::size_t(i) % scan->Events.size()].Send.sSubCase == ProbeProtocol::SubCase::Done ? 1 : 0;
    std::printf("Replay of %zu recorded events (%zu hosts handed over) of a lab scan of %s0/24 into %d networks, %d "
                "events each (%d of them \"Done\"): %zu events from %d workers\n",
                scan->Events.size(), scan->HandOvers.size(), qPrintable(RecordedPrefix), Networks, EventsPerNetwork,
                dones, plan->Total, Workers);
    std::fflush(stdout);

    const Figures baseline = Replay(plan, AsyncControl::Unlimited);
    std::printf("  rows set up through the sweep's hand-over: %zu in %.3f s\n", baseline.Rows, baseline.SetupSeconds);
    PrintFigures("pacing off (baseline)", baseline);
    std::fflush(stdout);
    const Figures paced = Replay(plan, AsyncControl::DefaultTurnBudgetMs);
    PrintFigures(qPrintable(QStringLiteral("paced, %1 ms per turn").arg(AsyncControl::DefaultTurnBudgetMs)), paced);
    if (baseline.Failure.isEmpty() && paced.Failure.isEmpty())
        std::printf("ratio stall_baseline_vs_paced %.2f\n", baseline.LongestStallMs / paced.LongestStallMs);
    return baseline.Failure.isEmpty() && paced.Failure.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool record = argc == 3 && qstrcmp(argv[1], "--record") == 0;
    if (record) {
        if (const int refused = EnterLabForBenchmark(LabInterface))
            return refused;
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    WatchedApplication app(argc, argv);
    if (record)
        return Record(QString::fromLocal8Bit(argv[2]));
    return ReplayAll(argc == 2 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUARVELIN_RECORDED_SCAN));
}
