/*
 * Builds the engine's parts and wires them together: the worker pool, the run control and the
 * dispatcher share the links, peers, group table and task queue. Inert sweep, intake and event
 * receivers are bound until the program binds its own, so the peers never point at nothing. The
 * pool's worker signals are relayed to the dispatcher, and the run control's start and end of a
 * run are passed out as the engine's own signals. Start-up creates the grids and the worker pool
 * before the master timer runs, and shutdown stops that timer before the workers are closed.
 */
#include "engine/ScanEngine.h"

#include "core/ActivityLogger.h"
#include "core/Shell.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/PingSweepLink.h"
#include "engine/clsImplTestDLLEvents.h"
#include "platform/grid/GridRoutines.h"
#include "platform/worker/WorkerRegistry.h"

// Run is declared before Dispatcher, so it receives a reference to a dispatcher that is not yet
// constructed.
ScanEngine::ScanEngine(Links links, QObject* parent)
    : QObject(parent), Link(links), Pool(links.Log, links.Program),
      Run({Link, Peers, Pool, GroupTable, Tasks}, Dispatcher, this),
      Dispatcher({Link, Peers, Pool, GroupTable, Tasks}, links.Sources, Run)
{
    OwnInertSweep = std::make_unique<InertPingSweep>(GroupTable);
    Peers.Sweep = OwnInertSweep.get();
    OwnInertEvents = std::make_unique<clsImplTestDLLEvents>();
    OwnInertIntake = std::make_unique<InertDiscoveryIntake>();
    Peers.Intake = OwnInertIntake.get();
    Events = OwnInertEvents.get();
    // The pool is given the receiver before any worker is created, so the workers' relays have
    // somewhere to hand events.
    Pool.BindEvents(Events);
    // Each connection uses this engine as its context, so it is dropped along with the engine.
    connect(&Pool, &WorkerPool::Finished, this, [this](int index, const QString& name, std::uint64_t callId) {
        Dispatcher.Worker_OnFinish(index, name, callId);
    });
    connect(&Pool, &WorkerPool::Failed, this,
            [this](int index, const QString& name, int errorCode, const QString& errorSource,
                   const QString& errorDescription, std::uint64_t callId) {
                Dispatcher.Worker_OnError(index, name, errorCode, errorSource, errorDescription, callId);
            });
    connect(&Pool, &WorkerPool::DiscoveryFinished, this,
            [this](std::uint64_t callId) { Dispatcher.DWorker_OnFinish(callId); });
    connect(&Pool, &WorkerPool::LateFinished, this,
            [this](int index, const QString& name, std::uint64_t callId, const WorkerArgs& args) {
                Dispatcher.LeftBehind_OnFinish(index, name, callId, args);
            });
    connect(&Run, &RunControl::RunStarted, this, &ScanEngine::RunStarted);
    connect(&Run, &RunControl::RunEnded, this, &ScanEngine::RunEnded);
}

ScanEngine::~ScanEngine()
{
    // The timer stops first so no tick dispatches new work while the pool closes each worker
    // within CloseBoundMs.
    Run.Timer().stop();
    Pool.Shutdown(CloseBoundMs);
}

void ScanEngine::BindSweep(PingSweepLink* sweep)
{
    // Passing null rebinds the inert sweep instead of leaving no sweep.
    Peers.Sweep = sweep ? sweep : OwnInertSweep.get();
}

void ScanEngine::BindEvents(clsImplTestDLLEvents* receiver)
{
    Events = receiver ? receiver : OwnInertEvents.get();
    // The pool is rebound as well, so the relays hand events to the new receiver.
    Pool.BindEvents(Events);
}

void ScanEngine::BindIntake(DiscoveryIntakeLink* intake)
{
    Peers.Intake = intake ? intake : OwnInertIntake.get();
}

void ScanEngine::CreateGrids()
{
    GroupTable.Init();
    Tasks.CreateTables(Link.Program.DeveloperMode);
    // The run control sizes its tables from the running table's row count, so the task tables must
    // exist first.
    Run.CreateTables(Tasks.Running().RowCount());
}

void ScanEngine::SweepStarted()
{
    Run.DecideRefreshCommands();
}

void ScanEngine::DiscoveryEnded(const QString& group)
{
    Run.DecideRefreshCommands();
    // The refresh commands are decided before the group may complete.
    Dispatcher.CompleteGroupIfDone(group);
}

// ---- Workers ----

bool ScanEngine::CreateWorkerPool()
{
    // A program built without a scanner has no workers: its runs sweep and end without probes.
    if (!WorkerRegistry::IsRegistered(ScannerProgID))
        return true;
    EngineStrip& strip = Run.Strip();
    const QString caption = strip.LegendLabel(EngineLook::EngineCaption).Caption;
    // The current caption is saved in the tag and restored once the pool exists; after a failure
    // "Initializing..." stays shown.
    strip.SetTag(EngineLook::EngineCaption, caption);
    strip.SetCaption(EngineLook::EngineCaption, QStringLiteral("Initializing..."));
    // The scanner is linked into the program, so there is nothing to register or load: a class
    // that cannot be created stays so, and the program goes on without scans.
    if (!Pool.Create()) {
        Shell::Current().ShowMessage(QStringLiteral("ERROR: Can't create the scanner."), MessageIcon::Error,
                                     MessageButtons::Ok);
        return false;
    }
    strip.SetCaption(EngineLook::EngineCaption, strip.LegendLabel(EngineLook::EngineCaption).Tag);
    return true;
}

void ScanEngine::CloseWorkers()
{
    Pool.CloseIdle([this](int index) {
        Link.Host.SetStatusPanelText(QStringLiteral("TestSB3"), QStringLiteral("Close: %1").arg(index));
    });
}

void ScanEngine::StopAllWorkers(int boundMs)
{
    Run.Timer().stop();
    Pool.StopAll(boundMs);
}

void ScanEngine::EraseQ()
{
    // The statistics are refreshed at once so the strip shows the emptied queues.
    Dispatcher.EraseQueues();
    Run.UpdateEngineStats();
}

void ScanEngine::AutowidthEngineGrids()
{
    for (Grid* grid : {&Tasks.Running(), &Tasks.Waiting(), &GroupTable.Table()})
        GridRoutines::AutowidthGrid(*grid, true, false, false);
}
