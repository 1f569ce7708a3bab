#pragma once
// The base of every object a worker hosts (the scanner is one). The object lives on its worker's
// thread: its methods are called there, by name, and its events leave it as signals that the
// worker hands to the UI thread in the order they were raised.
//
// Aborting is cooperative. The UI thread posts the engine's thread message (64000 with lParam 44)
// to the worker; from then on AbortRequested() is true until the next call begins, WaitForAbort()
// returns early and WakeFd() is readable, so a method blocked in poll() wakes at once. A method
// must return soon after it sees the request: nothing ever kills its thread.

#include "core/Value.h"
#include "platform/worker/ScannerEvents.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// The arguments of a call by name. They are by reference: the method may write any of them, and a
// "Finish_" call hands back what the method left in them.
using WorkerArgs = std::vector<Value>;

// The names under which AsyncControl::AsyncCall starts a method on the worker's thread and collects
// what it left ("Begin_ProbeDev", "Finish_ProbeDev").
namespace WorkerCallName {
inline const QString BeginPrefix = QStringLiteral("Begin_");
inline const QString FinishPrefix = QStringLiteral("Finish_");
inline QString Begin(const QString& method)
{
    return BeginPrefix + method;
}
inline QString Finish(const QString& method)
{
    return FinishPrefix + method;
}
} // namespace WorkerCallName

// How a call by name ended. A failed call carries an error code, its source and a description.
struct WorkerCallResult {
    bool Ok = true;
    int Code = 0;
    QString Source;
    QString Description;

    static WorkerCallResult Failed(int code, QString source, QString description)
    {
        return {false, code, std::move(source), std::move(description)};
    }
};

class WorkerObject : public QObject {
    Q_OBJECT
public:
    // The thread message that asks the call on a worker to abort.
    static constexpr unsigned EngineThreadMessage = 64000;
    static constexpr std::intptr_t AbortParam = 44;

    WorkerObject();
    ~WorkerObject() override;

    // Runs the method `name` with its arguments, on the worker's thread. An unknown name fails with
    // code 438 ("Object doesn't support this property or method").
    virtual WorkerCallResult Call(const QString& name, WorkerArgs& args) = 0;

    // Cooperative abort, for the methods to poll and wait on (any thread may read them).
    bool AbortRequested() const { return Abort.load(); }
    // Waits up to ms for an abort request; true when one came. A negative ms waits without limit.
    bool WaitForAbort(std::int64_t ms) const;
    // Readable (an eventfd) while an abort is requested.
    int WakeFd() const { return WakeEventFd; }
    // A method sets this around a blocking wait on the network, for the engine's "I/O pending" cell.
    void SetIOPending(bool pending) { IOPending.store(pending); }
    bool IOPendingFlag() const { return IOPending.load(); }

    // Called by the worker: a thread message arrived; the start of each call clears the request.
    void ThreadMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void ClearAbort();

    // The program is shutting down. An abort ends a probe, but work a method must not drop (a
    // record waiting for the asset database's lock) goes on through aborts and gives up only once
    // this is set; shutdown sets it before it stops the workers, so they end within its bound.
    // Any thread may read it.
    static void SetProgramEnding(bool ending);
    static bool ProgramEnding();

signals:
    void WSend(const WSendEvent& event);
    void NewSend(const WSendEvent& event);
    void ScanStatEnv(const ScanStatEnvEvent& event);

private:
    std::atomic<bool> Abort = false;
    std::atomic<bool> IOPending = false;
    int WakeEventFd = -1;
    // Keeps the flag and the eventfd's count in step, and wakes WaitForAbort.
    mutable std::mutex AbortMutex;
    mutable std::condition_variable AbortChanged;
};
