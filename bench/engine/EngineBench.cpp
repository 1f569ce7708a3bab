// One timed run of the engine under the largest load it takes: 256 groups of 254 probe tasks
// (65,024) handed to 256 workers running the scripted scanner, then reclaimed. It prints the UI
// thread's CPU per task, its stalls while the engine runs (the gaps between firings of a 1 ms
// timer: the longest, the 99th percentile and how many exceeded a 16 ms frame), the longest
// master-timer tick with the ticks over a frame (both also in the UI thread's CPU time, which a
// busy machine disturbs less), the longest handler call on the UI thread, and the
// same probes run on a bare QThreadPool in the same run, as the ratio of its CPU per task to ours.
// bench/engine/run runs it idle, pinned to a few cores, or beside a load on every core.

#include "browser/NetBrowser.h"
#include "core/ActivityLogger.h"
#include "core/ProgramState.h"
#include "engine/EngineHost.h"
#include "engine/EngineTables.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "engine/clsImplTestDLLEvents.h"
#include "platform/grid/Grid.h"
#include "platform/worker/WorkerRegistry.h"
#include "scanner/ProbeProtocol.h"
#include "support/ScriptedScanner.h"
#include "support/StallWatch.h"
#include "engine/EngineTestAccess.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr int HostsPerGroup = 254;
// QUARVELIN_BENCH_GROUPS runs a smaller load (for a quick look); the figures are for 256.
const int Groups = qEnvironmentVariableIntValue("QUARVELIN_BENCH_GROUPS") > 0
                       ? qEnvironmentVariableIntValue("QUARVELIN_BENCH_GROUPS")
                       : 256;
const int Tasks = Groups * HostsPerGroup;
constexpr int Workers = 256;

double CpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times every event the UI thread delivers: timer events of the master timer are ticks, queued
// calls are the handlers of completions and scanner events.
class TimedApplication final : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        // Worker threads deliver their own events through here too; only the UI thread's count.
        if (QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        QElapsedTimer t;
        t.start();
        const double cpu0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        const bool result = QGuiApplication::notify(receiver, event);
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const double cpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        if (ms > 8 && qEnvironmentVariableIsSet("QUARVELIN_BENCH_SLOW"))
            std::fprintf(stderr, "slow: %.1f ms, event %d to %s\n", ms, static_cast<int>(type),
                         receiver->metaObject()->className());
        if (type == QEvent::Timer && receiver == MasterTimer) {
            LongestTickMs = std::max(LongestTickMs, ms);
            TicksOverFrame += ms > StallWatch::FrameMs ? 1 : 0;
            LongestTickCpuMs = std::max(LongestTickCpuMs, cpuMs);
            TickCpuOverFrame += cpuMs > StallWatch::FrameMs ? 1 : 0;
        }
        else if (type == QEvent::MetaCall)
            LongestHandlerMs = std::max(LongestHandlerMs, ms);
        return result;
    }
    QObject* MasterTimer = nullptr;
    double LongestTickMs = 0;
    int TicksOverFrame = 0;
    // The same ticks in the UI thread's CPU time, which a busy machine disturbs less.
    double LongestTickCpuMs = 0;
    int TickCpuOverFrame = 0;
    double LongestHandlerMs = 0;
};

class QuietLog final : public ActivityLogger {
public:
    void AddListGridInfo(const QString&, bool, bool) override { ++Lines; }
    int Lines = 0;
};

class QuietHost final : public EngineHost {
public:
    void SetCommandEnabled(const QString&, bool) override {}
    void SetStatusPanelText(const QString&, const QString&) override {}
    void AutowidthNetBrowser() override {}
    void FitNetBrowserColumn(const QString&) override {}
    bool QuerySemaphoreCount(const QString&, int&, int&) override { return false; }
};

class CountingEvents final : public clsImplTestDLLEvents {
public:
    void WSend(const WSendEvent&) override { ++Events; }
    long Events = 0;
};

QString Prefix(int group)
{
    return QStringLiteral("10.%1.%2.").arg(group / 256).arg(group % 256);
}

DiscoveryRecord Record(const QString& address)
{
    DiscoveryRecord record;
    record.Address = address;
    record.Pingable = true;
    return record;
}

struct EngineFigures {
    double WallMs = 0;
    double UiCpuMs = 0;
    double ProcessCpuMs = 0;
    double LongestTickMs = 0;
    int TicksOverFrame = 0;
    double LongestTickCpuMs = 0;
    int TickCpuOverFrame = 0;
    double LongestHandlerMs = 0;
    double LongestStallMs = 0;
    double Stall99Ms = 0;
    int StallsOverFrame = 0;
    StallWatch::Gaps CpuStalls;
    int Done = 0;
    int Failed = 0;
};

EngineFigures RunEngine(TimedApplication& app)
{
    ScannerScript script;
    script.Register(ScanEngine::ScannerProgID);
    script.SetDefault(ScannerScript::Behaviour::Found);

    NetBrowser browser;
    ScanSources sources{browser};
    sources.InitGrid();
    for (const char* col : {"MachineNameNB", "NBScanStat", "NBIP", "NBOn", "NBThrdID", "NBStartTime", "NBRefreshTime"})
        browser.ViewModel().AddCol(QString::fromLatin1(col));
    ProgramState state;
    state.GlobalThreadLimit = Workers;
    state.LiveScanLimit = Workers;
    state.PresenceScanLimit = 100;
    state.PresenceScansOn = true;
    state.LocalAddresses = {QStringLiteral("10.255.255.1")};
    QuietLog log;
    QuietHost host;
    CountingEvents events;

    ScanEngine engine(ScanEngine::Links{sources, browser, state, log, host});
    engine.CreateGrids();
    engine.CreateWorkerPool();
    engine.BindEvents(&events);
    for (int g = 0; g < Groups; ++g) {
        const QString prefix = Prefix(g);
        sources.AddScanSource(prefix + QStringLiteral("1"), QStringLiteral("Bench"));
        engine.QueueScanGroup(prefix);
        // Swept already: the run is all probes.
        EngineTestAccess::ScanGroups(engine).SetMark(prefix, ScanGroupTable::Mark::PingQueued, false);
        for (int n = 1; n <= HostsPerGroup; ++n) {
            const QString address = prefix + QString::number(n);
            engine.AddTask({EngineTables::ProbeDev, prefix, address, QStringLiteral("*") + address, QString(),
                            Record(address)},
                           TaskSettingsUse::Program, ScanQueue::LiveScans);
        }
    }

    EngineFigures figures;
    bool ended = false;
    QObject::connect(&engine, &ScanEngine::RunEnded, &app, [&] {
        ended = true;
        app.quit();
    });
    app.MasterTimer = &engine.MasterTmr();
    app.LongestTickMs = app.LongestHandlerMs = 0;
    app.TicksOverFrame = app.TickCpuOverFrame = 0;
    app.LongestTickCpuMs = 0;
    StallWatch stalls("engine");
    stalls.Start();
    const double ui0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double proc0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    engine.StartMasterTimer();
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, &app, [&] {
        const EngineState& v = EngineTestAccess::State(engine);
        std::fprintf(stderr, "%6.1f s: probed %d, queued %d, running %d, interval %d, free %d, highest %d\n",
                     static_cast<double>(wall.elapsed()) / 1000.0, script.ProbeCount(), v.QueuedTotal, v.RunningTotal,
                     v.MasterInterval, EngineTestAccess::cTFGridColRep(engine).Count(), engine.HighestWorkerIndex());
    });
    progress.start(5000);
    // A bound keeps a broken engine from hanging the bench.
    QTimer::singleShot(30 * 60 * 1000, &app, &QCoreApplication::quit);
    app.exec();
    stalls.Stop();
    figures.WallMs = static_cast<double>(wall.elapsed());
    figures.UiCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - ui0;
    figures.ProcessCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - proc0;
    figures.LongestTickMs = app.LongestTickMs;
    figures.LongestHandlerMs = app.LongestHandlerMs;
    figures.TicksOverFrame = app.TicksOverFrame;
    figures.LongestTickCpuMs = app.LongestTickCpuMs;
    figures.TickCpuOverFrame = app.TickCpuOverFrame;
    figures.CpuStalls = stalls.CpuTime();
    figures.LongestStallMs = stalls.Longest();
    figures.Stall99Ms = stalls.Percentile(99);
    figures.StallsOverFrame = stalls.OverFrame();
    figures.Done = script.ProbeCount();
    figures.Failed = ended ? 0 : -1;
    engine.StopAllWorkers(2000);
    return figures;
}

// The same probes on a bare pool: one scanner per pool thread, no engine.
double RunPool(double& wallMs)
{
    ScannerScript script;
    script.Register(QStringLiteral("Bench.PoolScanner"));
    script.SetDefault(ScannerScript::Behaviour::Found);
    QThreadPool pool;
    pool.setMaxThreadCount(Workers);
    const auto settings = Value(ObjectRef::Of(std::make_shared<KeyedCollection>()));
    const double proc0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    for (int task = 0; task < Tasks; ++task) {
        const QString prefix = Prefix(task / HostsPerGroup);
        const QString address = prefix + QString::number(task % HostsPerGroup + 1);
        pool.start([&script, prefix, address, settings, task] {
            thread_local std::unique_ptr<WorkerObject> scanner;
            if (!scanner)
                scanner = WorkerRegistry::Create(QStringLiteral("Bench.PoolScanner"));
            // A probe of the host, called on the scanner directly.
            const ProbeRequest request{.Group = prefix, .Target = address,
                                       .BrowserRowKey = QStringLiteral("*") + address, .AssetKey = QString(),
                                       .Discovery = Record(address)};
            const ProbeProtocol::ProbeStart start{task % Workers + 1, false, QString(), settings, false};
            WorkerArgs define = ProbeProtocol::DefineValuesArgs(request, start);
            scanner->Call(ProbeProtocol::DefineValues, define);
            WorkerArgs args = ProbeProtocol::ProbeDevArgs(request, start);
            scanner->Call(request.Kind, args);
        });
    }
    pool.waitForDone();
    wallMs = static_cast<double>(wall.elapsed());
    return CpuMs(CLOCK_PROCESS_CPUTIME_ID) - proc0;
}

} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    const EngineFigures ours = RunEngine(app);
    double poolWallMs = 0;
    const double poolCpuMs = RunPool(poolWallMs);

    const double oursUiPerTask = ours.UiCpuMs / Tasks * 1000.0;
    const double oursPerTask = ours.ProcessCpuMs / Tasks * 1000.0;
    const double poolPerTask = poolCpuMs / Tasks * 1000.0;
    std::printf("engine: %d of %d tasks probed in %.1f s%s; UI thread CPU %.0f ms, process CPU %.0f ms\n", ours.Done,
                Tasks, ours.WallMs / 1000.0, ours.Failed < 0 ? " (the run did not end)" : "", ours.UiCpuMs,
                ours.ProcessCpuMs);
    std::printf("thread pool: %d tasks in %.1f s; process CPU %.0f ms\n", Tasks, poolWallMs / 1000.0, poolCpuMs);
    std::printf("ui_cpu_per_task_us %.1f\n", oursUiPerTask);
    std::printf("process_cpu_per_task_us %.1f (thread pool %.1f)\n", oursPerTask, poolPerTask);
    std::printf("stall: longest %.1f ms, 99th percentile %.1f ms, %d over %.0f ms\n", ours.LongestStallMs,
                ours.Stall99Ms, ours.StallsOverFrame, StallWatch::FrameMs);
    std::printf("longest_tick_ms %.2f (%d ticks over %.0f ms)\n", ours.LongestTickMs, ours.TicksOverFrame,
                StallWatch::FrameMs);
    std::printf("in UI thread CPU time: stall longest %.1f ms, 99th percentile %.1f ms, %d over %.0f ms; longest tick "
                "%.2f ms (%d over %.0f ms)\n",
                ours.CpuStalls.Longest(), ours.CpuStalls.Percentile(99), ours.CpuStalls.OverFrame(), StallWatch::FrameMs,
                ours.LongestTickCpuMs, ours.TickCpuOverFrame, StallWatch::FrameMs);
    std::printf("longest_handler_ms %.2f\n", ours.LongestHandlerMs);
    std::printf("ratio engine_vs_threadpool %.3f\n", poolPerTask / oursPerTask);
    return ours.Failed < 0 || ours.Done != Tasks ? 1 : 0;
}
