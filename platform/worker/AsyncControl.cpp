#include "platform/worker/AsyncControl.h"

#include "core/Clock.h"
#include "platform/worker/HandOver.h"
#include "platform/worker/WorkerRegistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Error codes and texts the engine's logs expect of the kit.
constexpr int CannotCreateCode = 429;
constexpr int UnknownMethodCode = 438;
constexpr int ExceptionCode = 440;
constexpr int NotReadyCode = 5;
const char* const CannotCreateText = "ActiveX component can't create object";
const char* const UnknownMethodText = "Object doesn't support this property or method";

// The thread's id appears right after start; this only guards against a thread that never runs.
constexpr int ThreadStartBoundMs = 5000;
// The destructor must not hold up the window's shutdown for long.
constexpr int DestructorCloseBoundMs = 200;
// At process exit abandoned threads get this long, together, to end on their own.
constexpr int ExitJoinBoundMs = 1000;

QString Source()
{
    return QStringLiteral("AsyncControl");
}

WorkerCallResult NotReady(const QString& why)
{
    return WorkerCallResult::Failed(NotReadyCode, Source(), why);
}

QString MethodKey(const QString& method)
{
    return method.toCaseFolded();
}

// Runs on the worker thread: nothing thrown by the object may leave the thread.
WorkerCallResult Invoke(WorkerObject& object, const QString& source, const QString& method, WorkerArgs& args)
{
    try {
        return object.Call(method, args);
    } catch (const std::exception& e) {
        return WorkerCallResult::Failed(ExceptionCode, source, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return WorkerCallResult::Failed(ExceptionCode, source, QStringLiteral("Unknown exception"));
    }
}

// Threads that did not end within CloseWorker's bound. A running QThread must never be destroyed,
// so they stay here for the rest of the process; each deletes its object when it finally ends.
// The list is never freed, so it stays reachable for the leak checker too.
struct Abandoned {
    std::mutex Mutex;
    std::vector<QThread*> Threads;
};

Abandoned& AbandonedThreads()
{
    static auto* abandoned = new Abandoned;
    return *abandoned;
}

// Gives abandoned threads a last chance to end before the application object goes, so a thread
// that finishes during the exit does not run into a half-destroyed Qt.
void JoinAbandonedAtExit()
{
    Abandoned& abandoned = AbandonedThreads();
    std::lock_guard lock(abandoned.Mutex);
    QDeadlineTimer deadline(ExitJoinBoundMs);
    for (QThread* thread : abandoned.Threads)
        thread->wait(deadline);
}

void Abandon(QThread* thread)
{
    Abandoned& abandoned = AbandonedThreads();
    std::lock_guard lock(abandoned.Mutex);
    if (abandoned.Threads.empty())
        qAddPostRoutine(JoinAbandonedAtExit);
    abandoned.Threads.push_back(thread);
}

// A synchronous call's outcome, handed from the worker to the waiting thread under Mutex.
struct SyncCall {
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Done = false;
    WorkerCallResult Result = NotReady(QStringLiteral("The worker did not run the call"));
};

// Held by the posted call and destroyed with it, on whichever thread lets go of it: ends the wait
// whether the call ran or its thread ended before it could.
class SyncCallEnd {
public:
    explicit SyncCallEnd(std::shared_ptr<SyncCall> call) : Call(std::move(call)) {}
    SyncCallEnd(SyncCallEnd&& other) noexcept = default;
    SyncCallEnd(const SyncCallEnd&) = delete;
    SyncCallEnd& operator=(const SyncCallEnd&) = delete;
    SyncCallEnd& operator=(SyncCallEnd&&) = delete;
    ~SyncCallEnd()
    {
        if (!Call)
            return;
        std::lock_guard lock(Call->Mutex);
        Call->Done = true;
        Call->Ended.notify_all();
    }

private:
    std::shared_ptr<SyncCall> Call;
};

// Call ids are unique among all controls of the process, not just one: the pool makes a new control
// under the index of one it let go of, whose late calls' ends must never pass for the new one's.
std::uint64_t NextCallId()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

QDeadlineTimer Bound(int ms)
{
    return ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
}

} // namespace

struct AsyncControl::Closer {
    std::mutex Mutex;
    AsyncControl* Control = nullptr;
};

struct AsyncControl::Shared {
    QString ProgId;

    // Shared with the worker thread, under Mutex.
    std::mutex Mutex;
    std::condition_variable Changed;
    // Null once the control let go of the thread: from then on the thread posts nothing but the
    // end of a call that ran then, to Closer.
    AsyncControl* Control = nullptr;
    std::shared_ptr<Closer> ClosedBy;
    bool Running = false;
    // The call that ended and whose completion is on its way to the UI thread, posted or held:
    // until it is raised, the call's end is still to be heard.
    struct Ending {
        QString Method;
        std::uint64_t Id = 0;
    };
    std::optional<Ending> Undelivered;
    std::uintptr_t ThreadId = 0;
    // What the last ended call of each method left in its arguments, by folded method name.
    QHash<QString, WorkerArgs> EndedArgs;

    // Events raised on the worker thread and not yet taken in by the UI thread, under Mutex; one
    // posted call takes in all of them (DrainPosted while it is on its way).
    std::deque<std::function<void()>> Arrived;
    bool DrainPosted = false;

    // UI thread only.
    bool Closed = false;
    std::deque<std::function<void()>> Held;
};

// A turn opens with the first event raised after the last turn ended and ends when the timer
// fires; the timer is armed whenever a turn opens or a control waits. A timer started while posted
// events are handled may fire before the loop comes round again (it does so without glib), so a turn
// also posts a marker and does not end before the loop has handled it, and with it whatever the
// turn's handlers posted (their paint requests among them).
struct AsyncControl::Pacer {
    std::int64_t BudgetMs = DefaultTurnBudgetMs;
    bool Open = false;
    std::int64_t OpenedAt = 0;
    bool LoopCameRound = true;
    // Controls holding events until a turn has budget for them, in the order they get it.
    std::deque<QPointer<AsyncControl>> Waiting;
    QTimer Turn;

    Pacer()
    {
        Turn.setSingleShot(true);
        Turn.setInterval(0);
        QObject::connect(&Turn, &QTimer::timeout, [this] { NextTurn(); });
    }

    bool Spent() const { return Open && BudgetMs >= 0 && Clock::Current().NowMs() - OpenedAt >= BudgetMs; }

    void Raising()
    {
        if (Open)
            return;
        Open = true;
        OpenedAt = Clock::Current().NowMs();
        LoopCameRound = false;
        QMetaObject::invokeMethod(&Turn, [this] { LoopCameRound = true; }, Qt::QueuedConnection);
        Arm();
    }

    void Wait(AsyncControl* control)
    {
        Waiting.emplace_back(control);
        Arm();
    }

    void Arm()
    {
        if (!Turn.isActive())
            Turn.start();
    }

    void NextTurn()
    {
        if (!LoopCameRound) {
            Arm();
            return;
        }
        Open = false;
        std::deque<QPointer<AsyncControl>> due;
        due.swap(Waiting);
        while (!due.empty() && !Spent()) {
            const QPointer<AsyncControl> control = due.front();
            due.pop_front();
            if (!control)
                continue;
            control->FlushDue = false;
            control->FlushHeld();
        }
        // Those the budget did not reach go first next time; one it cut short went to the back.
        Waiting.insert(Waiting.begin(), due.begin(), due.end());
        if (!Waiting.empty())
            Arm();
    }
};

AsyncControl::Pacer& AsyncControl::ThreadPacer()
{
    // One per thread that makes controls; it lives as long as the thread.
    thread_local Pacer pacer;
    return pacer;
}

void AsyncControl::SetTurnBudgetMs(std::int64_t ms)
{
    ThreadPacer().BudgetMs = ms < 0 ? Unlimited : ms;
}

AsyncControl::AsyncControl(QObject* parent)
    : QObject(parent), ClosedCalls(std::make_shared<Closer>()), Pacing(ThreadPacer())
{
    ClosedCalls->Control = this;
}

AsyncControl::~AsyncControl()
{
    if (Thread)
        CloseWorker(DestructorCloseBoundMs);
    std::lock_guard lock(ClosedCalls->Mutex);
    ClosedCalls->Control = nullptr;
}

WorkerCallResult AsyncControl::CreateWorker(const QString& progId)
{
    if (Thread)
        return WorkerCallResult::Failed(CannotCreateCode, Source(), QLatin1String(CannotCreateText));
    std::unique_ptr<WorkerObject> object = WorkerRegistry::Create(progId);
    if (!object)
        return WorkerCallResult::Failed(CannotCreateCode, Source(), QLatin1String(CannotCreateText));

    auto shared = std::make_shared<Shared>();
    shared->ProgId = progId;
    shared->Control = this;
    auto* thread = new QThread;
    thread->setObjectName(progId);
    object->moveToThread(thread);

    State = shared;
    Thread = thread;
    Object = object.release();
    // The object ends with its thread, on that thread, whether the control is still there or not.
    connect(thread, &QThread::finished, Object, &QObject::deleteLater);
    // The thread's last step, which comes after CloseWorker's quit() and before its wait() returns;
    // the object is deleted right after it.
    connect(
        thread, &QThread::finished, thread,
        [key = shared.get()] {
            HandOver::Acquire(key);
            HandOver::Release(key);
        },
        Qt::DirectConnection);
    connect(
        thread, &QThread::started, thread,
        [shared] {
            {
                std::lock_guard lock(shared->Mutex);
                shared->ThreadId = static_cast<std::uintptr_t>(::gettid());
            }
            shared->Changed.notify_all();
        },
        Qt::DirectConnection);
    Relay(&WorkerObject::WSend, &AsyncControl::WSend);
    Relay(&WorkerObject::NewSend, &AsyncControl::NewSend);
    Relay(&WorkerObject::ScanStatEnv, &AsyncControl::ScanStatEnv);
    thread->start();
    {
        std::unique_lock lock(shared->Mutex);
        shared->Changed.wait_for(lock, std::chrono::milliseconds(ThreadStartBoundMs),
                                 [&] { return shared->ThreadId != 0; });
    }
    CurrentStatus.store(asStatusIdle);
    return {};
}

template <class Event>
void AsyncControl::Relay(void (WorkerObject::*signal)(const Event&), void (AsyncControl::*raise)(const Event&))
{
    // The event is copied on the worker thread and raised here, in the order it was made. Events
    // come over in batches: however fast a worker raises them, the UI thread takes in what arrived
    // with one posted call, not one call per event.
    connect(
        Object, signal, this,
        [this, from = State, raise](const Event& event) {
            Arrive(from, [this, raise, event] { emit(this->*raise)(event); });
        },
        Qt::DirectConnection);
}

void AsyncControl::Arrive(const std::shared_ptr<Shared>& from, std::function<void()> raise)
{
    std::lock_guard lock(from->Mutex);
    AsyncControl* control = from->Control;
    if (!control)
        return;
    from->Arrived.push_back(std::move(raise));
    if (from->DrainPosted)
        return;
    from->DrainPosted = true;
    HandOver::Posting posting;
    QMetaObject::invokeMethod(
        control,
        [control, from] {
            HandOver::Arrived();
            control->TakeArrived(from);
        },
        Qt::QueuedConnection);
}

void AsyncControl::PostClosedFinish(const std::shared_ptr<Closer>& closer, const QString& method, std::uint64_t id,
                                    WorkerArgs args)
{
    // Under the closer's lock the control cannot go meanwhile; a call posted to it is dropped with it.
    std::lock_guard lock(closer->Mutex);
    AsyncControl* control = closer->Control;
    if (!control)
        return;
    HandOver::Posting posting;
    QMetaObject::invokeMethod(
        control,
        [control, method, id, args = std::move(args)] {
            HandOver::Arrived();
            --control->ClosedFinishesDue;
            emit control->OnClosedFinish(method, id, args);
        },
        Qt::QueuedConnection);
}

void AsyncControl::TakeArrived(const std::shared_ptr<Shared>& from)
{
    std::deque<std::function<void()>> arrived;
    {
        std::lock_guard lock(from->Mutex);
        arrived.swap(from->Arrived);
        from->DrainPosted = false;
    }
    if (from != State || from->Closed)
        return;
    // Behind whatever is held already; raised now as far as the turn's budget goes.
    for (std::function<void()>& raise : arrived)
        from->Held.push_back(std::move(raise));
    if (!Frozen)
        FlushHeld();
}

WorkerCallResult AsyncControl::Call(const QString& name, WorkerArgs& args)
{
    if (!Thread)
        return NotReady(QStringLiteral("No worker"));
    if (Status() != asStatusIdle)
        return NotReady(QStringLiteral("The worker is busy"));

    std::shared_ptr<Shared> shared = State;
    Object->ClearAbort();
    {
        std::lock_guard lock(shared->Mutex);
        shared->Running = true;
    }
    CurrentStatus.store(asStatusInvokingCall);
    // Posted, not blocking, so the call's arguments reach the worker the way every other call does
    // (a blocking post could not be covered by HandOver::Posting: its call would wait for the lock
    // its sender holds). This thread then waits without an event loop; the worker is idle, so the
    // call runs at once. The wait ends when the posted call is gone, run or dropped unrun.
    auto ending = std::make_shared<SyncCall>();
    WorkerObject* object = Object;
    {
        HandOver::Posting posting;
        QMetaObject::invokeMethod(
            object,
            [&, ended = SyncCallEnd(ending)] {
                HandOver::Arrived();
                WorkerCallResult outcome = Invoke(*object, shared->ProgId, name, args);
                std::lock_guard lock(ending->Mutex);
                ending->Result = std::move(outcome);
            },
            Qt::QueuedConnection);
    }
    WorkerCallResult result;
    {
        std::unique_lock lock(ending->Mutex);
        ending->Ended.wait(lock, [&] { return ending->Done; });
        result = ending->Result;
    }
    {
        std::lock_guard lock(shared->Mutex);
        shared->Running = false;
    }
    shared->Changed.notify_all();
    CurrentStatus.store(asStatusIdle);
    return result;
}

WorkerCallResult AsyncControl::AsyncCall(const QString& name, WorkerArgs& args, std::uint64_t* callId,
                                         const PreparedCall* before)
{
    using WorkerCallName::BeginPrefix;
    using WorkerCallName::FinishPrefix;
    if (name.startsWith(BeginPrefix, Qt::CaseInsensitive))
        return Start(name.mid(BeginPrefix.size()), args, callId, before);
    if (name.startsWith(FinishPrefix, Qt::CaseInsensitive))
        return Collect(name.mid(FinishPrefix.size()), args);
    return WorkerCallResult::Failed(UnknownMethodCode, Source(), QLatin1String(UnknownMethodText));
}

WorkerCallResult AsyncControl::Start(const QString& method, const WorkerArgs& args, std::uint64_t* callId,
                                     const PreparedCall* before)
{
    if (!Thread)
        return NotReady(QStringLiteral("No worker"));
    if (Status() != asStatusIdle)
        return NotReady(QStringLiteral("The worker is busy"));

    std::shared_ptr<Shared> shared = State;
    const std::uint64_t id = NextCallId();
    // Cleared here rather than on the worker thread, so an abort posted right after Begin counts.
    Object->ClearAbort();
    {
        std::lock_guard lock(shared->Mutex);
        shared->Running = true;
    }
    CurrentStatus.store(asStatusInvokingCall);

    WorkerObject* object = Object;
    std::optional<HandOver::Posting> handingOver(std::in_place);
    const bool posted = QMetaObject::invokeMethod(
        object,
        [shared, object, method, id, callArgs = args, first = before ? std::optional(*before) : std::nullopt]() mutable {
            HandOver::Arrived();
            WorkerCallResult result;
            if (first)
                result = Invoke(*object, shared->ProgId, first->Name, first->Args);
            if (result.Ok)
                result = Invoke(*object, shared->ProgId, method, callArgs);
            std::lock_guard lock(shared->Mutex);
            shared->EndedArgs.insert(MethodKey(method), callArgs);
            shared->Running = false;
            shared->Changed.notify_all();
            AsyncControl* control = shared->Control;
            if (!control) {
                if (const std::shared_ptr<Closer> closer = std::exchange(shared->ClosedBy, nullptr))
                    PostClosedFinish(closer, method, id, std::move(callArgs));
                return;
            }
            control->CurrentStatus.store(asStatusFiringFinishEvent);
            shared->Undelivered = Shared::Ending{method, id};
            // Posted from this thread after every event the method raised, so it arrives after them.
            HandOver::Posting posting;
            QMetaObject::invokeMethod(
                control,
                [control, shared, method, id, result] {
                    HandOver::Arrived();
                    control->Deliver(shared, [control, shared, method, id, result] {
                        // Heard from here on, even when a handler closes the worker.
                        {
                            std::lock_guard heard(shared->Mutex);
                            shared->Undelivered.reset();
                        }
                        if (result.Ok)
                            emit control->OnFinish(method, id);
                        else
                            emit control->OnError(method, result.Code, result.Source, result.Description, id);
                        if (control->State == shared && !shared->Closed)
                            control->CurrentStatus.store(asStatusIdle);
                    });
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    handingOver.reset();
    if (!posted) {
        {
            std::lock_guard lock(shared->Mutex);
            shared->Running = false;
        }
        CurrentStatus.store(asStatusIdle);
        return NotReady(QStringLiteral("The worker did not take the call"));
    }
    LastCallId = id;
    if (callId)
        *callId = id;
    return {};
}

WorkerCallResult AsyncControl::Collect(const QString& method, WorkerArgs& args) const
{
    if (!State)
        return NotReady(QStringLiteral("No call of ") + method + QStringLiteral(" has ended"));
    std::lock_guard lock(State->Mutex);
    const auto found = State->EndedArgs.constFind(MethodKey(method));
    if (found == State->EndedArgs.constEnd())
        return NotReady(QStringLiteral("No call of ") + method + QStringLiteral(" has ended"));
    args = *found;
    return {};
}

void AsyncControl::Deliver(const std::shared_ptr<Shared>& from, std::function<void()> raise)
{
    if (from != State || from->Closed)
        return;
    // Once something is held, later arrivals queue behind it until the flush, to keep the order.
    if (Frozen || !from->Held.empty() || Pacing.Spent()) {
        from->Held.push_back(std::move(raise));
        if (!Frozen)
            ScheduleFlush();
        return;
    }
    Pacing.Raising();
    raise();
}

void AsyncControl::SetFreezeEvents(bool freeze)
{
    Frozen = freeze;
    if (!Frozen && State && !State->Held.empty())
        ScheduleFlush();
}

void AsyncControl::ScheduleFlush()
{
    if (FlushDue)
        return;
    FlushDue = true;
    Pacing.Wait(this);
}

void AsyncControl::FlushHeld()
{
    // A handler may freeze again, close the worker or create a new one; each stops the flush.
    const std::shared_ptr<Shared> shared = State;
    if (!shared)
        return;
    while (shared == State && !shared->Closed && !Frozen && !shared->Held.empty()) {
        if (Pacing.Spent()) {
            ScheduleFlush();
            return;
        }
        std::function<void()> raise = std::move(shared->Held.front());
        shared->Held.pop_front();
        Pacing.Raising();
        raise();
    }
}

bool AsyncControl::PostThreadMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!Thread || !Object)
        return false;
    // Straight to the object: its flag is thread-safe, and the method that should see it is busy.
    Object->ThreadMessage(message, wParam, lParam);
    return true;
}

bool AsyncControl::PostAbort()
{
    return PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam);
}

bool AsyncControl::Wait(int timeoutMs)
{
    if (!State)
        return true;
    std::unique_lock lock(State->Mutex);
    auto ended = [this] { return !State->Running; };
    if (timeoutMs < 0) {
        State->Changed.wait(lock, ended);
        return true;
    }
    return State->Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool AsyncControl::CloseWorker(int boundMs)
{
    if (!Thread) {
        if (CurrentStatus.load() != asStatusUninitialized)
            CurrentStatus.store(asStatusClosed);
        return true;
    }
    std::shared_ptr<Shared> shared = State;
    {
        std::lock_guard lock(shared->Mutex);
        shared->Control = nullptr;
        if (shared->Running) {
            shared->ClosedBy = ClosedCalls;
            ++ClosedFinishesDue;
        } else if (shared->Undelivered) {
            // The call has ended, but its completion is dropped with everything else below: it
            // says it ended as a call that outlives the close does, after whatever is queued now.
            PostClosedFinish(ClosedCalls, shared->Undelivered->Method, shared->Undelivered->Id,
                             shared->EndedArgs.value(MethodKey(shared->Undelivered->Method)));
            shared->Undelivered.reset();
            ++ClosedFinishesDue;
        }
        shared->Arrived.clear();
    }
    shared->Closed = true;
    shared->Held.clear();
    QObject::disconnect(Object, nullptr, this, nullptr);
    Object->ThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam);
    HandOver::Release(shared.get());
    Thread->quit();
    const bool ended = Thread->wait(Bound(boundMs));
    if (ended) {
        HandOver::Acquire(shared.get());
        delete Thread;
        // A call still queued when the loop quit never ran; nobody waits for it any more, and it
        // has no end to tell.
        {
            std::lock_guard lock(shared->Mutex);
            shared->Running = false;
            if (shared->ClosedBy) {
                shared->ClosedBy.reset();
                --ClosedFinishesDue;
            }
        }
        shared->Changed.notify_all();
    } else {
        Abandon(Thread);
    }
    Thread = nullptr;
    Object = nullptr;
    CurrentStatus.store(asStatusClosed);
    return ended;
}

std::uintptr_t AsyncControl::ThreadID() const
{
    if (!Thread)
        return 0;
    std::lock_guard lock(State->Mutex);
    return State->ThreadId;
}

bool AsyncControl::IOPending() const
{
    return Object && Object->IOPendingFlag();
}
