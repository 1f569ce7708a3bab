#include "engine/ScanEngine.h"

#include "core/ActivityLogger.h"
#include "core/Shell.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/clsImplTestDLLEvents.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/worker/AsyncControl.h"
#include "platform/worker/WorkerRegistry.h"

#include <QDeadlineTimer>
#include <vector>

using namespace EngineTables;

ScanEngine::ScanEngine(Links links, QObject* parent)
    : QObject(parent), Link(links), SourceTallies(links.SourcesGrid)
{
    for (auto [grid, name] : {std::pair{&TQGrid, "TQGrid"},
                              {&TWGrid, "TWGrid"}, {&DarkBarStatsGrid, "DarkBarStatsGrid"}})
        grid->setObjectName(QString::fromLatin1(name));
    OwnInertSweep = std::make_unique<InertPingSweep>(GroupTable);
    Sweep = OwnInertSweep.get();
    OwnInertEvents = std::make_unique<clsImplTestDLLEvents>();
    OwnInertIntake = std::make_unique<InertDiscoveryIntake>();
    Intake = OwnInertIntake.get();
    Events = OwnInertEvents.get();
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetCallback(Events);
    DWorkerWrapper.SetCallback(Events);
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
    // The relays go before the workers they listen to.
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetMyEvent(nullptr);
    DWorkerWrapper.SetMyEvent(nullptr);
    StopAllWorkers(CloseBoundMs);
}

void ScanEngine::BindSweep(PingSweepLink* sweep)
{
    Sweep = sweep ? sweep : OwnInertSweep.get();
}

void ScanEngine::PaintWorkerCell(int index, const QColor& colour)
{
    if (WorkerCells)
        CellGrids::PaintItemCell(*WorkerCells, index, colour);
}

void ScanEngine::BindEvents(clsImplTestDLLEvents* receiver)
{
    Events = receiver ? receiver : OwnInertEvents.get();
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetCallback(Events);
    DWorkerWrapper.SetCallback(Events);
}

void ScanEngine::BindIntake(DiscoveryIntakeLink* intake)
{
    Intake = intake ? intake : OwnInertIntake.get();
}

void ScanEngine::CreateGrids()
{
    GroupTable.Init();
    InitTQGrid(TQGrid);
    InitTWGrid(TWGrid, Link.Program.DeveloperMode);
    Values.HeaderRowCount = TWGrid.RowCount();
    InitDarkBarStatsGrid(DarkBarStatsGrid);
    EngineLook::InitStrip(LegendStrip);
}

void ScanEngine::SetRefreshCommandsEnabled(bool enabled)
{
    for (const char* key : {"RefreshMnu", "Refresh2Mnu"})
        Link.Host.SetCommandEnabled(QString::fromLatin1(key), enabled);
}

// ---- Workers ----

AsyncControl* ScanEngine::Worker(int index) const
{
    const auto it = Workers.find(index);
    return it == Workers.end() ? nullptr : it->second.Control.get();
}

AsyncControl* ScanEngine::DWorker() const
{
    const auto it = DWorkers.find(DWorkerIndex);
    return it == DWorkers.end() ? nullptr : it->second.Control.get();
}

int ScanEngine::HighestWorkerIndex() const
{
    return Workers.empty() ? -1 : Workers.rbegin()->first;
}

QString ScanEngine::WorkerTag(int index) const
{
    const auto it = Workers.find(index);
    return it == Workers.end() ? QString() : it->second.Tag;
}

bool ScanEngine::AnySweepRunning() const
{
    return Sweep->PingSweepRunning() || Discovery.Active;
}

void ScanEngine::ConnectWorker(int index, AsyncControl& control)
{
    connect(&control, &AsyncControl::OnFinish, this,
            [this, index](const QString& name, std::uint64_t callId) { Worker_OnFinish(index, name, callId); });
    connect(&control, &AsyncControl::OnError, this,
            [this, index](const QString& name, int code, const QString& source, const QString& description,
                          std::uint64_t callId) { Worker_OnError(index, name, code, source, description, callId); });
}

int ScanEngine::LoadWorker(int index)
{
    WorkerSlot& slot = Workers[index];
    slot.Control = std::make_unique<AsyncControl>();
    ConnectWorker(index, *slot.Control);
    return index;
}

bool ScanEngine::CreateWorkerPool()
{
    // A program built without a scanner has no workers: its runs sweep and end without probes.
    if (!WorkerRegistry::IsRegistered(ScannerProgID))
        return true;
    const QString caption = LegendStrip.LegendLabel(EngineLook::EngineCaption).Caption;
    LegendStrip.SetTag(EngineLook::EngineCaption, caption);
    LegendStrip.SetCaption(EngineLook::EngineCaption, QStringLiteral("Initializing..."));

    WorkerSlot& discovery = DWorkers[DWorkerIndex];
    if (!discovery.Control) {
        discovery.Control = std::make_unique<AsyncControl>();
        connect(discovery.Control.get(), &AsyncControl::OnFinish, this,
                [this](const QString& name, std::uint64_t callId) { DWorker_OnFinish(DWorkerIndex, name, callId); });
        connect(discovery.Control.get(), &AsyncControl::OnError, this,
                [this](const QString& name, int, const QString&, const QString&, std::uint64_t callId) {
                    DWorker_OnFinish(DWorkerIndex, name, callId);
                });
    }
    const bool discoveryMade = discovery.Control->Status() == AsyncControl::asStatusIdle
                               || discovery.Control->CreateWorker(ScannerProgID).Ok;
    if (discoveryMade)
        DWorkerWrapper.SetMyEvent(discovery.Control.get());

    if (!Workers.count(0))
        LoadWorker(0);
    AsyncControl& first = *Workers[0].Control;
    const bool firstMade = first.Status() == AsyncControl::asStatusIdle || first.CreateWorker(ScannerProgID).Ok;
    if (firstMade)
        WorkerWrappers[0].SetMyEvent(&first);

    // The scanner is linked into the program, so there is nothing to register or load: a class
    // that cannot be created stays so, and the program goes on without scans.
    if (!discoveryMade || !firstMade) {
        Shell::Current().ShowMessage(QStringLiteral("ERROR: Can't create the scanner."), MessageIcon::Error,
                                     MessageButtons::Ok);
        return false;
    }
    LegendStrip.SetCaption(EngineLook::EngineCaption, LegendStrip.LegendLabel(EngineLook::EngineCaption).Tag);
    return true;
}

void ScanEngine::CloseWorkers()
{
    // The indexes are taken first: closing erases workers, and a reverse iterator stands on the
    // element after the one it shows, which may be the one erased.
    std::vector<int> indexes;
    for (auto it = Workers.rbegin(); it != Workers.rend(); ++it)
        if (it->first >= 1)
            indexes.push_back(it->first);
    for (const int index : indexes) {
        WorkerSlot& slot = Workers[index];
        AsyncControl& control = *slot.Control;
        if (control.Status() == AsyncControl::asStatusIdle) {
            control.SetFreezeEvents(true);
            control.Wait(CloseBoundMs);
            control.CloseWorker(CloseBoundMs);
            control.SetFreezeEvents(false);
            WorkerWrappers[static_cast<std::size_t>(index)].SetMyEvent(nullptr);
            PaintWorkerCell(index, EngineLook::WorkerClosed);
            cTFGridColRep.Remove(index);
        }
        const int status = control.Status();
        if (status == AsyncControl::asStatusUninitialized || status == AsyncControl::asStatusIdle
            || status == AsyncControl::asStatusClosed)
            Workers.erase(index);
        Link.Host.SetStatusPanelText(QStringLiteral("TestSB3"), QStringLiteral("Close: %1").arg(index));
    }
}

void ScanEngine::StopAllWorkers(int boundMs)
{
    Timer.stop();
    // Every worker is asked first, so they all stop at once and the bound is not paid per worker.
    for (auto* pool : {&Workers, &DWorkers})
        for (auto& [index, slot] : *pool)
            if (slot.Control)
                slot.Control->PostAbort();
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetMyEvent(nullptr);
    DWorkerWrapper.SetMyEvent(nullptr);
    // The bound is wall time: it waits on real threads, whatever clock the engine's rules run on.
    const QDeadlineTimer deadline(boundMs);
    for (auto* pool : {&Workers, &DWorkers}) {
        for (auto& [index, slot] : *pool) {
            if (!slot.Control || slot.Control->Status() == AsyncControl::asStatusClosed
                || slot.Control->Status() == AsyncControl::asStatusUninitialized)
                continue;
            slot.Control->SetFreezeEvents(true);
            slot.Control->CloseWorker(static_cast<int>(deadline.remainingTime()));
        }
    }
    Workers.clear();
    DWorkers.clear();
    cTFGridColRep.Clear();
}

int ScanEngine::CountBusyWorkers() const
{
    // The discovery worker counts too: quitting would cut its sweep short.
    int busy = Discovery.Active ? 1 : 0;
    for (const auto& [index, slot] : Workers) {
        if (index < 1 || !slot.Control)
            continue;
        const int status = slot.Control->Status();
        if (status != AsyncControl::asStatusIdle && status != AsyncControl::asStatusClosed
            && status != AsyncControl::asStatusUninitialized)
            ++busy;
    }
    return busy;
}

int ScanEngine::IdleWorkerCount() const
{
    int idle = 0;
    for (const auto& [index, slot] : Workers)
        if (index >= 1 && slot.Control && slot.Control->Status() == AsyncControl::asStatusIdle)
            ++idle;
    return idle;
}

QString ScanEngine::WorkerStatusText(int status)
{
    switch (status) {
    case AsyncControl::asStatusUninitialized: return QStringLiteral("Uninitialized");
    case AsyncControl::asStatusIdle: return QStringLiteral("Idle");
    case AsyncControl::asStatusInvokingCall: return QStringLiteral("Working");
    case AsyncControl::asStatusFiringFinishEvent: return QStringLiteral("Finishing");
    case AsyncControl::asStatusDispatchingMessage: return QStringLiteral("Dispatching Msg");
    case AsyncControl::asStatusClosed: return QStringLiteral("Closed");
    default: return QStringLiteral("Unknown: %1").arg(status);
    }
}
