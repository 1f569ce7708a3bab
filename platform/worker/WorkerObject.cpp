#include "platform/worker/WorkerObject.h"

#include <QMetaType>

#include <cerrno>
#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

std::atomic<bool> Ending = false;

// The events cross threads as queued signals, which copy their arguments through the meta-type
// system; the types must be known to it before the first object can emit.
void RegisterEventTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<WSendEvent>();
        qRegisterMetaType<ScanStatEnvEvent>();
        return true;
    }();
    (void)registered;
}

} // namespace

WorkerObject::WorkerObject()
{
    RegisterEventTypes();
    // Without the eventfd a method can still poll AbortRequested() or wait in WaitForAbort().
    WakeEventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WorkerObject::~WorkerObject()
{
    if (WakeEventFd >= 0)
        ::close(WakeEventFd);
}

bool WorkerObject::WaitForAbort(std::int64_t ms) const
{
    std::unique_lock lock(AbortMutex);
    auto requested = [this] { return Abort.load(); };
    if (ms < 0) {
        AbortChanged.wait(lock, requested);
        return true;
    }
    return AbortChanged.wait_for(lock, std::chrono::milliseconds(ms), requested);
}

void WorkerObject::ThreadMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    (void)wParam;
    if (message != EngineThreadMessage || lParam != AbortParam)
        return;
    {
        std::lock_guard lock(AbortMutex);
        Abort.store(true);
        if (WakeEventFd >= 0) {
            const std::uint64_t one = 1;
            // A full counter (EAGAIN) still leaves the descriptor readable, which is all we need.
            [[maybe_unused]] const auto written = ::write(WakeEventFd, &one, sizeof one);
        }
    }
    AbortChanged.notify_all();
}

void WorkerObject::ClearAbort()
{
    std::lock_guard lock(AbortMutex);
    Abort.store(false);
    if (WakeEventFd >= 0) {
        std::uint64_t count = 0;
        // Non-blocking: reading resets the counter, EAGAIN means it was 0 already.
        while (::read(WakeEventFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
}

void WorkerObject::SetProgramEnding(bool ending)
{
    Ending.store(ending);
}

bool WorkerObject::ProgramEnding()
{
    return Ending.load();
}
