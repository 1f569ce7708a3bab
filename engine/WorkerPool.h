#pragma once
// The engine's workers: probe workers 1..MaxWorkers (0 is made at start-up and never takes a task)
// and the discovery worker that runs the scanner's own sweep, each a worker thread hosting one
// scanner object, with the relay that hands its events on and its cell in the worker matrix. It
// owns the set of free probe workers and the state of each worker's running call; which task a
// call runs is the task tables' business. A worker's completion and error come out as signals.

#include "engine/FreeWorkerSet.h"
#include "engine/clsTestDLLWrapper.h"
#include "platform/worker/WorkerObject.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ActivityLogger;
class AsyncControl;
class CellGrid;
class clsImplTestDLLEvents;
struct ProgramState;

class WorkerPool final : public QObject {
    Q_OBJECT
public:
    static inline const QString ScannerProgID = QStringLiteral("Quarvelin_DLL.clsScanner");
    static constexpr int MaxWorkers = 256;
    static constexpr int DWorkerIndex = 1;
    // How long closing waits for each worker thread.
    static constexpr int CloseBoundMs = 500;
    // A probe that runs longer is asked to abort; one that still runs AbortGraceMs later is left
    // to end on its own and its task counted as failed.
    static constexpr std::int64_t ProbeDeadlineMs = 180'000;
    static constexpr std::int64_t AbortGraceMs = 10'000;
    // The tag of a worker asked to abort its call.
    static inline const QString AbortTag = QStringLiteral("Abort");

    // One probe worker and the call it runs.
    struct Slot {
        std::unique_ptr<AsyncControl> Control;
        QString Tag;
        std::uint64_t RunningCallId = 0;
        std::int64_t StartedAt = 0;
        std::int64_t AbortPostedAt = 0;
    };
    // The scanner's own sweep on the discovery worker.
    struct DiscoveryCall {
        bool Active = false;
        std::uint64_t CallId = 0;
        QString Group;
        QString Key;
        std::int64_t StartedAt = 0;
        std::int64_t AbortPostedAt = 0;
    };

    // The log and the developer mode switch, for a worker found busy in the free set.
    WorkerPool(ActivityLogger& log, const ProgramState& program);
    ~WorkerPool() override;

    void BindEvents(clsImplTestDLLEvents* receiver);
    void BindCells(CellGrid* cells) { WorkerCells = cells; }
    // Worker n's cell takes the colour (EngineLook's free, busy or closed).
    void PaintCell(int index, const QColor& colour);

    AsyncControl* Worker(int index) const;
    AsyncControl* DWorker() const;
    // The loaded probe worker's slot; nullptr when none is loaded under the index.
    Slot* SlotOf(int index);
    int HighestIndex() const;
    QString Tag(int index) const;
    static QString StatusText(int status);

    // The discovery worker and probe worker 0 with their scanners; false when either could not
    // be created.
    bool Create();
    // Closes the idle probe workers (index 1 and up); `visited` hears of each worker looked at.
    void CloseIdle(const std::function<void(int)>& visited);
    // Every worker is asked to abort and closed, within `boundMs` in all; nothing is killed.
    void StopAll(int boundMs);
    // The relays are cut first, so no event of a closing worker reaches a receiver going away.
    void Shutdown(int boundMs);
    int CountBusy() const;
    int IdleCount() const;

    // ---- Taking and giving back workers ----
    FreeWorkerSet& Free() { return cTFGridColRep; }
    const FreeWorkerSet& Free() const { return cTFGridColRep; }
    // A free worker, or a new one (`loaded`) while fewer than `limit` are loaded; 0 for none.
    int Take(bool& loaded, int limit);
    // The worker has its scanner, made again when it was closed.
    bool EnsureCreated(int index);
    // A task could not start on the worker: a new one that never came up is unloaded, one whose
    // scanner refused the task is closed so a fresh scanner takes the next.
    void ReturnUnstarted(int index, bool loaded);
    // The worker's call was settled: it is free again unless it still runs something. The time
    // the call started (0 when none ran).
    std::int64_t Release(int index);
    // A call that will not stop: its worker is left to end on its own, its events unheard, and is
    // made again before its next task.
    void Abandon(int index);
    // Asks every busy probe worker to abort; one asked before is left alone, or, on a second
    // abort, no longer waited for.
    void PostAbortToBusy(std::int64_t now, bool second, std::int64_t graceMs);

    // ---- The discovery worker ----
    DiscoveryCall& Discovery() { return Call; }
    const DiscoveryCall& Discovery() const { return Call; }
    // A closed discovery worker gets a new scanner; the worker when it is idle, else nullptr.
    AsyncControl* ReadyDiscoveryWorker();
    void AbandonDiscoveryWorker();

signals:
    void Finished(int index, const QString& name, std::uint64_t callId);
    void Failed(int index, const QString& name, int errorCode, const QString& errorSource,
                const QString& errorDescription, std::uint64_t callId);
    void DiscoveryFinished(std::uint64_t callId);
    // A call of a probe worker that was left behind (or closed) while it ran has ended after all.
    void LateFinished(int index, const QString& name, std::uint64_t callId, const WorkerArgs& args);

private:
    int Load(int index);
    // The pool lets go of the slot's control. One that closed a call whose end is still to come
    // is kept until that end has been told, so no row waits in vain for it.
    void LetGoOf(Slot& slot);
    clsTestDLLWrapper& Relay(int index) { return WorkerWrappers[static_cast<std::size_t>(index)]; }

    ActivityLogger& Log;
    const ProgramState& Program;
    std::map<int, Slot> Workers;
    // Controls the pool let go of whose closed calls have yet to end.
    std::vector<std::unique_ptr<AsyncControl>> LettingGo;
    Slot DWorkerSlot;
    // The event relays of the probe workers, by worker index, and of the discovery worker.
    std::array<clsTestDLLWrapper, MaxWorkers + 1> WorkerWrappers;
    clsTestDLLWrapper DWorkerWrapper;
    // The indexes of the idle probe workers.
    FreeWorkerSet cTFGridColRep;
    CellGrid* WorkerCells = nullptr;
    DiscoveryCall Call;
};
