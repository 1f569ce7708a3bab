#include "engine/ScanEngine.h"

#include "core/ActivityLogger.h"
#include "core/Shell.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/clsImplTestDLLEvents.h"
#include "platform/worker/WorkerRegistry.h"

using namespace EngineTables;

ScanEngine::ScanEngine(Links links, QObject* parent)
    : QObject(parent), Link(links), Pool(links.Log, links.Program), SourceTallies(links.SourcesGrid)
{
    DarkBarStatsGrid.setObjectName(QStringLiteral("DarkBarStatsGrid"));
    OwnInertSweep = std::make_unique<InertPingSweep>(GroupTable);
    Sweep = OwnInertSweep.get();
    OwnInertEvents = std::make_unique<clsImplTestDLLEvents>();
    OwnInertIntake = std::make_unique<InertDiscoveryIntake>();
    Intake = OwnInertIntake.get();
    Events = OwnInertEvents.get();
    Pool.BindEvents(Events);
    connect(&Pool, &WorkerPool::Finished, this, &ScanEngine::Worker_OnFinish);
    connect(&Pool, &WorkerPool::Failed, this, &ScanEngine::Worker_OnError);
    connect(&Pool, &WorkerPool::DiscoveryFinished, this,
            [this](std::uint64_t callId) { DWorker_OnFinish(DWorkerIndex, QString(), callId); });
    // The timer is precise: intervals of 1 to 20 ms pace the dispatch while work is handed out.
    Timer.setTimerType(Qt::PreciseTimer);
    Timer.setInterval(50);
    connect(&Timer, &QTimer::timeout, this, &ScanEngine::MasterTmr_Timer);
    FollowUserLimits();
}

QString ScanEngine::LocalIPList() const
{
    QString list;
    for (const QString& address : Link.Program.LocalAddresses)
        list += address + u',';
    return list;
}

ScanEngine::~ScanEngine()
{
    Timer.stop();
    Pool.Shutdown(CloseBoundMs);
}

void ScanEngine::BindSweep(PingSweepLink* sweep)
{
    Sweep = sweep ? sweep : OwnInertSweep.get();
}

void ScanEngine::BindEvents(clsImplTestDLLEvents* receiver)
{
    Events = receiver ? receiver : OwnInertEvents.get();
    Pool.BindEvents(Events);
}

void ScanEngine::BindIntake(DiscoveryIntakeLink* intake)
{
    Intake = intake ? intake : OwnInertIntake.get();
}

void ScanEngine::CreateGrids()
{
    GroupTable.Init();
    Tasks.CreateTables(Link.Program.DeveloperMode);
    Values.HeaderRowCount = Tasks.Running().RowCount();
    InitDarkBarStatsGrid(DarkBarStatsGrid);
    EngineLook::InitStrip(LegendStrip);
}

void ScanEngine::SetRefreshCommandsEnabled(bool enabled)
{
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        Link.Host.SetCommandEnabled(QString::fromLatin1(key), enabled);
}

// ---- Workers ----

bool ScanEngine::AnySweepRunning() const
{
    return Sweep->PingSweepRunning() || Pool.Discovery().Active;
}

bool ScanEngine::CreateWorkerPool()
{
    // A program built without a scanner has no workers: its runs sweep and end without probes.
    if (!WorkerRegistry::IsRegistered(ScannerProgID))
        return true;
    const QString caption = LegendStrip.LegendLabel(EngineLook::EngineCaption).Caption;
    LegendStrip.SetTag(EngineLook::EngineCaption, caption);
    LegendStrip.SetCaption(EngineLook::EngineCaption, QStringLiteral("Initializing..."));
    // The scanner is linked into the program, so there is nothing to register or load: a class
    // that cannot be created stays so, and the program goes on without scans.
    if (!Pool.Create()) {
        Shell::Current().ShowMessage(QStringLiteral("ERROR: Can't create the scanner."), MessageIcon::Error,
                                     MessageButtons::Ok);
        return false;
    }
    LegendStrip.SetCaption(EngineLook::EngineCaption, LegendStrip.LegendLabel(EngineLook::EngineCaption).Tag);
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
    Timer.stop();
    Pool.StopAll(boundMs);
}
