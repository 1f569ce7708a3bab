/*
 * Keeps the engine's workers: probe workers in a map ordered by index, each slot owning its
 * AsyncControl and its call state, and the discovery worker in a slot of its own. Load connects a
 * control's finish, error and closed-finish signals to the pool's signals, tagged with the index.
 * Take hands out a free index or loads the one above the highest, EnsureCreated gives it a
 * scanner, and Release, ReturnUnstarted or Abandon settle it afterwards. The relay in
 * WorkerWrappers with the same index forwards scanner events only while SetMyEvent has bound it to
 * a control.
 */
#include "engine/WorkerPool.h"

#include "core/ActivityLogger.h"
#include "core/ProgramState.h"
#include "engine/EngineLook.h"
#include "platform/cellgrid/CellGrids.h"
#include "platform/worker/AsyncControl.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <vector>

namespace {

// A worker whose call is over, idle or closed; uninitialized is not included, so callers that
// treat it alike test it themselves.
bool Ended(int status)
{
    return status == AsyncControl::asStatusIdle || status == AsyncControl::asStatusClosed;
}

} // namespace

WorkerPool::WorkerPool(ActivityLogger& log, const ProgramState& program) : Log(log), Program(program) {}

WorkerPool::~WorkerPool()
{
    Shutdown(CloseBoundMs);
}

// Every relay gets the receiver, used or not; a relay reads it at delivery, so binding before or
// after the workers exist works alike.
void WorkerPool::BindEvents(clsImplTestDLLEvents* receiver)
{
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetCallback(receiver);
    DWorkerWrapper.SetCallback(receiver);
}

void WorkerPool::PaintCell(int index, const QColor& colour)
{
    if (WorkerCells)
        CellGrids::PaintItemCell(*WorkerCells, index, colour);
}

AsyncControl* WorkerPool::Worker(int index) const
{
    const auto it = Workers.find(index);
    return it == Workers.end() ? nullptr : it->second.Control.get();
}

AsyncControl* WorkerPool::DWorker() const
{
    return DWorkerSlot.Control.get();
}

WorkerPool::Slot* WorkerPool::SlotOf(int index)
{
    const auto it = Workers.find(index);
    return it == Workers.end() ? nullptr : &it->second;
}

int WorkerPool::HighestIndex() const
{
    // The map is ordered by index, so its last key is the highest; -1 when no worker is loaded.
    return Workers.empty() ? -1 : Workers.rbegin()->first;
}

QString WorkerPool::Tag(int index) const
{
    const auto it = Workers.find(index);
    return it == Workers.end() ? QString() : it->second.Tag;
}

QString WorkerPool::StatusText(int status)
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

int WorkerPool::Load(int index)
{
    // operator[] makes the slot when it is missing; a control already under the index is replaced
    // and destroyed.
    Slot& slot = Workers[index];
    slot.Control = std::make_unique<AsyncControl>();
    // The index is captured by value, so each signal names the worker it came from.
    connect(slot.Control.get(), &AsyncControl::OnFinish, this,
            [this, index](const QString& name, std::uint64_t callId) { emit Finished(index, name, callId); });
    connect(slot.Control.get(), &AsyncControl::OnError, this,
            [this, index](const QString& name, int code, const QString& source, const QString& description,
                          std::uint64_t callId) { emit Failed(index, name, code, source, description, callId); });
    connect(slot.Control.get(), &AsyncControl::OnClosedFinish, this,
            [this, index, control = slot.Control.get()](const QString& name, std::uint64_t callId,
                                                        const WorkerArgs& args) {
                // Emitted for every late end; the control is then dropped only when no further
                // late end is due.
                emit LateFinished(index, name, callId, args);
                if (control->ClosedFinishDue())
                    return;
                // Not from inside the control's own delivery: it goes once that has returned.
                QMetaObject::invokeMethod(
                    this,
                    [this, control] {
                        // Matches by address; a control still in its slot was never parked, so
                        // nothing is erased for it.
                        std::erase_if(LettingGo, [control](const auto& kept) { return kept.get() == control; });
                    },
                    Qt::QueuedConnection);
            });
    return index;
}

void WorkerPool::LetGoOf(Slot& slot)
{
    // Only a control with a late end due is parked; any other stays in the slot and is destroyed
    // when the caller erases or clears it.
    if (slot.Control && slot.Control->ClosedFinishDue())
        LettingGo.push_back(std::move(slot.Control));
}

bool WorkerPool::Create()
{
    // The control and its connections are made once, so a second Create does not connect the
    // signals twice.
    if (!DWorkerSlot.Control) {
        DWorkerSlot.Control = std::make_unique<AsyncControl>();
        // The sweep's end is all the engine needs of the discovery worker, failed or not.
        connect(DWorkerSlot.Control.get(), &AsyncControl::OnFinish, this,
                [this](const QString&, std::uint64_t callId) { emit DiscoveryFinished(callId); });
        connect(DWorkerSlot.Control.get(), &AsyncControl::OnError, this,
                [this](const QString&, int, const QString&, const QString&, std::uint64_t callId) {
                    emit DiscoveryFinished(callId);
                });
    }
    AsyncControl& discovery = *DWorkerSlot.Control;
    const bool discoveryMade =
        discovery.Status() == AsyncControl::asStatusIdle || discovery.CreateWorker(ScannerProgID).Ok;
    if (discoveryMade)
        DWorkerWrapper.SetMyEvent(&discovery);

    if (!Workers.count(0))
        Load(0);
    AsyncControl& first = *Workers[0].Control;
    const bool firstMade = first.Status() == AsyncControl::asStatusIdle || first.CreateWorker(ScannerProgID).Ok;
    if (firstMade)
        Relay(0).SetMyEvent(&first);
    // Both scanners are attempted even when the first fails; true only when both exist.
    return discoveryMade && firstMade;
}

void WorkerPool::CloseIdle(const std::function<void(int)>& visited)
{
    // The indexes are taken first: closing erases workers, and a reverse iterator stands on the
    // element after the one it shows, which may be the one erased.
    std::vector<int> indexes;
    // Collected from the highest index down, so `visited` hears of them in that order; worker 0 is
    // left out.
    for (auto it = Workers.rbegin(); it != Workers.rend(); ++it)
        if (it->first >= 1)
            indexes.push_back(it->first);
    for (const int index : indexes) {
        AsyncControl& control = *Workers[index].Control;
        if (control.Status() == AsyncControl::asStatusIdle) {
            // Freezing brackets the wait and the close; afterwards the relay is cut, the cell
            // shown closed and the index taken out of the free set.
            control.SetFreezeEvents(true);
            control.Wait(CloseBoundMs);
            control.CloseWorker(CloseBoundMs);
            control.SetFreezeEvents(false);
            Relay(index).SetMyEvent(nullptr);
            PaintCell(index, EngineLook::WorkerClosed);
            cTFGridColRep.Remove(index);
        }
        // Read again after closing: a worker now uninitialized, idle or closed is unloaded, one
        // still busy stays loaded.
        const int status = control.Status();
        if (status == AsyncControl::asStatusUninitialized || Ended(status)) {
            // Parked first, since erasing the slot would destroy a control whose late end is still
            // due.
            LetGoOf(Workers[index]);
            Workers.erase(index);
        }
        // Called for every index looked at, unloaded or not.
        visited(index);
    }
}

void WorkerPool::StopAll(int boundMs)
{
    // Every worker is asked first, so they all stop at once and the bound is not paid per worker.
    for (auto& [index, slot] : Workers)
        if (slot.Control)
            slot.Control->PostAbort();
    if (DWorkerSlot.Control)
        DWorkerSlot.Control->PostAbort();
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetMyEvent(nullptr);
    DWorkerWrapper.SetMyEvent(nullptr);
    // The bound is wall time: it waits on real threads, whatever clock the engine's rules run on.
    const QDeadlineTimer deadline(boundMs);
    const auto close = [&deadline](Slot& slot) {
        if (!slot.Control || slot.Control->Status() == AsyncControl::asStatusClosed
            || slot.Control->Status() == AsyncControl::asStatusUninitialized)
            return;
        slot.Control->SetFreezeEvents(true);
        // Each close gets what is left of the one deadline: with 500 ms and a first close taking
        // 300 ms, the next gets 200 ms.
        slot.Control->CloseWorker(static_cast<int>(deadline.remainingTime()));
    };
    for (auto& [index, slot] : Workers) {
        close(slot);
        LetGoOf(slot);
    }
    // The discovery control is not parked; the reset below destroys it, and the next Create makes
    // a new one with fresh connections.
    close(DWorkerSlot);
    Workers.clear();
    DWorkerSlot = Slot{};
    cTFGridColRep.Clear();
}

void WorkerPool::Shutdown(int boundMs)
{
    for (clsTestDLLWrapper& relay : WorkerWrappers)
        relay.SetMyEvent(nullptr);
    DWorkerWrapper.SetMyEvent(nullptr);
    StopAll(boundMs);
}

int WorkerPool::CountBusy() const
{
    // The discovery worker counts too: quitting would cut its sweep short.
    int busy = Call.Active ? 1 : 0;
    // Worker 0 is skipped. Busy means any status but idle, closed or uninitialized: worker 1
    // working, worker 2 idle and an active sweep give 2.
    for (const auto& [index, slot] : Workers) {
        if (index < 1 || !slot.Control)
            continue;
        const int status = slot.Control->Status();
        if (!Ended(status) && status != AsyncControl::asStatusUninitialized)
            ++busy;
    }
    return busy;
}

int WorkerPool::IdleCount() const
{
    int idle = 0;
    for (const auto& [index, slot] : Workers)
        if (index >= 1 && slot.Control && slot.Control->Status() == AsyncControl::asStatusIdle)
            ++idle;
    return idle;
}

int WorkerPool::Take(bool& loaded, int limit)
{
    loaded = false;
    while (cTFGridColRep.Count() > 0) {
        // The front index leaves the set whatever is found, so a stale or busy one is dropped from
        // it.
        const int index = cTFGridColRep.First();
        cTFGridColRep.Remove(index);
        const AsyncControl* worker = Worker(index);
        if (!worker)
            continue;
        const int status = worker->Status();
        // Idle or closed is usable; EnsureCreated makes a closed one's scanner again.
        if (Ended(status))
            return index;
        // A busy worker never belongs here; it comes back when its call has ended.
        if (Program.DeveloperMode)
            Log.AddListGridInfo(
                QStringLiteral("ERROR: Thread %1 marked for reuse is %2!!!").arg(index).arg(StatusText(status)), false,
                false);
    }
    // max keeps the first loaded index at 1 when no worker is loaded. With workers 0 to 3 and
    // limit 8, worker 4 is loaded; once the highest is 8, 0 means none.
    const int highest = std::max(0, HighestIndex());
    if (highest >= limit)
        return 0;
    loaded = true;
    return Load(highest + 1);
}

bool WorkerPool::EnsureCreated(int index)
{
    Slot* slot = SlotOf(index);
    if (!slot || !slot->Control)
        return false;
    const int status = slot->Control->Status();
    // Idle already has its scanner; any busy status cannot take a task, so false.
    if (status == AsyncControl::asStatusIdle)
        return true;
    if (status != AsyncControl::asStatusUninitialized && status != AsyncControl::asStatusClosed)
        return false;
    // A closed worker has no scanner any more: it is made again before it takes a task.
    if (!slot->Control->CreateWorker(ScannerProgID).Ok)
        return false;
    Relay(index).SetMyEvent(slot->Control.get());
    PaintCell(index, EngineLook::WorkerFree);
    return true;
}

void WorkerPool::ReturnUnstarted(int index, bool loaded)
{
    AsyncControl* worker = Worker(index);
    if (!worker)
        return;
    // A worker Take just loaded that never came up is unloaded, so a later Take can load that
    // index again.
    if (loaded && worker->Status() == AsyncControl::asStatusUninitialized) {
        Relay(index).SetMyEvent(nullptr);
        Workers.erase(index);
        return;
    }
    // An idle one is closed so the next task gets a fresh scanner; either way the index goes back
    // to the free set.
    if (worker->Status() == AsyncControl::asStatusIdle)
        worker->CloseWorker(CloseBoundMs);
    cTFGridColRep.Add(index);
}

std::int64_t WorkerPool::Release(int index)
{
    Slot* slot = SlotOf(index);
    if (!slot)
        return 0;
    const std::int64_t startedAt = slot->StartedAt;
    const int status = slot->Control ? slot->Control->Status() : AsyncControl::asStatusClosed;
    // A worker still running a call stays out of the free set; the call state below is zeroed
    // either way.
    if (status != AsyncControl::asStatusInvokingCall)
        cTFGridColRep.Add(index);
    slot->RunningCallId = 0;
    slot->StartedAt = 0;
    slot->AbortPostedAt = 0;
    return startedAt;
}

void WorkerPool::Abandon(int index)
{
    // The relay is cut first, so no event of the abandoned call reaches the receiver; the index is
    // not put back in the free set here.
    Relay(index).SetMyEvent(nullptr);
    if (Slot* slot = SlotOf(index); slot && slot->Control)
        slot->Control->CloseWorker(0);
}

void WorkerPool::PostAbortToBusy(std::int64_t now, bool second, std::int64_t graceMs)
{
    for (auto& [index, slot] : Workers) {
        if (index < 1 || !slot.Control || slot.Control->Status() != AsyncControl::asStatusInvokingCall)
            continue;
        if (slot.Tag == AbortTag) {
            // Developer mode's second abort does not wait for a worker that ignores the first.
            if (second)
                slot.AbortPostedAt = now - graceMs - 1;
            continue;
        }
        // The tag marks the worker as asked, so a later call posts no second abort to it.
        slot.Control->PostAbort();
        slot.Tag = AbortTag;
        slot.AbortPostedAt = now;
    }
}

AsyncControl* WorkerPool::ReadyDiscoveryWorker()
{
    AsyncControl* worker = DWorker();
    // Only a closed discovery worker is made again here; an uninitialized one is left for Create.
    if (worker && worker->Status() == AsyncControl::asStatusClosed && worker->CreateWorker(ScannerProgID).Ok)
        DWorkerWrapper.SetMyEvent(worker);
    return worker && worker->Status() == AsyncControl::asStatusIdle ? worker : nullptr;
}

void WorkerPool::AbandonDiscoveryWorker()
{
    DWorkerWrapper.SetMyEvent(nullptr);
    if (AsyncControl* worker = DWorker())
        worker->CloseWorker(0);
}
