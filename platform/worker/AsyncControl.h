#pragma once
// A worker control: one thread that hosts one object (a scanner) and runs its methods by name.
//
// Everything here is called on the thread that made the control (the UI thread). "Begin_<name>"
// starts a method on the worker's thread and returns at once; when it ends the control raises
// OnFinish (or OnError when it failed) on the UI thread, after every event the method raised, and
// "Finish_<name>" then hands back the arguments as the method left them. Each started call has an
// id that its completion carries, so a completion that arrives late can be told from the running
// call's. The status reads Working from Begin until the method has ended, Finishing until its
// completion has been delivered, and Idle only after that.
//
// Nothing ever kills the worker's thread. CloseWorker asks the object to abort, lets the thread
// end within a bound, and when it does not, leaves it to end on its own (abandoned: it keeps its
// object and raises nothing more of the call's events). A call whose end had not been heard when
// its worker was closed (it still ran, or its completion was on its way) says only that it ended,
// in OnClosedFinish, with what it left in its arguments.
//
// Events are paced, so a flood from many workers cannot hold the UI thread: all controls of a
// thread share a budget of time for raising events per turn of its event loop (SetTurnBudgetMs). While
// the budget lasts an event is raised as it arrives; once it is spent, arrivals are held, each
// control's in order, and raised in a later turn, when a zero-interval timer fires and renews the
// budget. A timer rather than a posted call, so that input and painting get their turn in between;
// controls cut short by the budget go to the back of the line, so none of them waits for long.
// Held events still keep every promise above: a completion comes after its call's events, a frozen
// control raises nothing, and a closed one drops what it held.

#include "platform/worker/WorkerObject.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

class AsyncControl final : public QObject {
    Q_OBJECT
public:
    enum StatusCode {
        asStatusUninitialized = 0,
        asStatusIdle = 1,
        asStatusInvokingCall = 2,
        asStatusFiringFinishEvent = 3,
        asStatusDispatchingMessage = 4,
        asStatusClosed = 5,
    };

    // The time the controls of a thread may spend raising events per turn of its event loop, from
    // the program's Clock; Unlimited raises every event as it arrives.
    static constexpr std::int64_t DefaultTurnBudgetMs = 4;
    static constexpr std::int64_t Unlimited = -1;
    // For the controls of the calling thread.
    static void SetTurnBudgetMs(std::int64_t ms);

    explicit AsyncControl(QObject* parent = nullptr);
    // Closes the worker with a short bound when it is still open.
    ~AsyncControl() override;

    // Starts the thread and creates the object of the ProgID for it. Fails (code 429, "ActiveX
    // component can't create object") for an unknown ProgID or a factory that made nothing, and
    // while the worker is open already. A closed worker may be created again.
    WorkerCallResult CreateWorker(const QString& progId);

    int Status() const { return CurrentStatus.load(); }
    bool HasObject() const { return Object != nullptr; }

    // Runs a method synchronously on the worker's thread (such as "DefineValues"); the UI thread
    // waits for it. Fails when the worker is not Idle.
    WorkerCallResult Call(const QString& name, WorkerArgs& args);

    // A call to run on the worker's thread right before a started method (such as "DefineValues").
    struct PreparedCall {
        QString Name;
        WorkerArgs Args;
    };

    // "Begin_<name>": starts the method with a copy of args; *callId receives the new call's id.
    // Fails when the worker is not Idle. With `before`, that call runs first on the worker's thread
    // (the UI thread does not wait for it); when it fails, the method does not run and the call
    // ends with its error. "Finish_<name>": replaces args with what the last ended call of that
    // name left in its arguments; fails when there was none.
    WorkerCallResult AsyncCall(const QString& name, WorkerArgs& args, std::uint64_t* callId = nullptr,
                               const PreparedCall* before = nullptr);

    // The id of the call started last (0 before the first); no other call of any control has it.
    std::uint64_t CurrentCallId() const { return LastCallId; }

    // Posts a thread message to the worker's object; false when no thread runs.
    bool PostThreadMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Asks the call running on the worker to abort (the engine's abort message); false when no
    // thread runs.
    bool PostAbort();

    // While set, completions and events are held back; clearing it delivers them in order, from the
    // event loop and before anything that arrives later.
    void SetFreezeEvents(bool freeze);

    // Waits up to timeoutMs for the running call to end (a negative bound waits without limit);
    // true when no call runs any more. Events are not delivered meanwhile.
    bool Wait(int timeoutMs);

    // Asks the running call to abort, ends the thread and releases the object, waiting at most
    // boundMs (a negative bound waits without limit). True when the thread ended within the bound;
    // false when it was abandoned. The status is Closed either way, and nothing more is delivered
    // from that thread, not even what it raised before, but OnClosedFinish for a call whose end had
    // not been heard. A worker never created stays Uninitialized.
    bool CloseWorker(int boundMs);
    // Whether a call that CloseWorker let go of has yet to raise OnClosedFinish; the control must
    // live on until it has, or that end is never heard.
    bool ClosedFinishDue() const { return ClosedFinishesDue > 0; }

    // The worker thread's id, for display (0 while no thread runs), and whether its object said it
    // waits on the network.
    std::uintptr_t ThreadID() const;
    bool IOPending() const;

signals:
    void OnFinish(const QString& name, std::uint64_t callId);
    void OnError(const QString& name, int errorCode, const QString& errorSource, const QString& errorDescription,
                 std::uint64_t callId);
    // A call whose completion CloseWorker let go of before it was raised (the call still ran, or
    // its completion was posted or held) has ended (ok or not). Raised once per such call.
    void OnClosedFinish(const QString& name, std::uint64_t callId, const WorkerArgs& args);

    void WSend(const WSendEvent& event);
    void NewSend(const WSendEvent& event);
    void ScanStatEnv(const ScanStatEnvEvent& event);

private:
    // What the control shares with its worker thread, one per CreateWorker: an abandoned thread
    // keeps its own, so it can never reach a later thread's control or calls.
    struct Shared;
    // The control as the calls its closes let go of see it: null once the control is gone.
    struct Closer;
    // The budget and the turns of the thread's controls.
    struct Pacer;
    static Pacer& ThreadPacer();
    WorkerCallResult Start(const QString& method, const WorkerArgs& args, std::uint64_t* callId,
                           const PreparedCall* before);
    WorkerCallResult Collect(const QString& method, WorkerArgs& args) const;
    template <class Event>
    void Relay(void (WorkerObject::*signal)(const Event&), void (AsyncControl::*raise)(const Event&));
    // On the worker thread: keeps an event for the UI thread, which takes in all that arrived at once.
    static void Arrive(const std::shared_ptr<Shared>& from, std::function<void()> raise);
    void TakeArrived(const std::shared_ptr<Shared>& from);
    // Under the call's lock, on the worker thread or in CloseWorker: a call that outlived its
    // worker's close, or whose completion the close dropped, ended.
    static void PostClosedFinish(const std::shared_ptr<Closer>& closer, const QString& method, std::uint64_t id,
                                 WorkerArgs args);
    void Deliver(const std::shared_ptr<Shared>& from, std::function<void()> raise);
    void ScheduleFlush();
    void FlushHeld();

    std::shared_ptr<Shared> State;
    std::shared_ptr<Closer> ClosedCalls;
    Pacer& Pacing;
    // Waiting in the pacer's line for a turn to raise what it holds.
    bool FlushDue = false;
    QThread* Thread = nullptr;
    WorkerObject* Object = nullptr;
    std::atomic<int> CurrentStatus = asStatusUninitialized;
    std::uint64_t LastCallId = 0;
    bool Frozen = false;
    // Calls let go of by CloseWorker whose OnClosedFinish is still to come.
    int ClosedFinishesDue = 0;
};
