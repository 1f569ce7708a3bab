#include "scanner/ProbeContext.h"

#include "core/Clock.h"
#include "platform/kernelobj/modMainAppMutex.h"
#include "platform/worker/WorkerObject.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// How often a wait for a semaphore count or the mutex looks again.
constexpr std::int64_t RetryMs = 5;

std::int64_t Now()
{
    return Clock::Current().NowMs();
}

// Raises the worker's I/O-pending flag for one wait on the network and puts back what it was, so
// a wait inside another (none today) leaves the flag up until the outer one ends.
class IOPendingScope {
public:
    explicit IOPendingScope(WorkerObject* worker) : Worker(worker), Was(worker && worker->IOPendingFlag())
    {
        if (Worker)
            Worker->SetIOPending(true);
    }
    ~IOPendingScope()
    {
        if (Worker)
            Worker->SetIOPending(Was);
    }
    IOPendingScope(const IOPendingScope&) = delete;
    IOPendingScope& operator=(const IOPendingScope&) = delete;

private:
    WorkerObject* Worker;
    bool Was;
};

} // namespace

ProbeContext::ProbeContext(WorkerObject* worker, std::int64_t budgetMs)
    : Worker(worker), Deadline(Now() + std::max<std::int64_t>(0, budgetMs))
{
}

bool ProbeContext::AbortRequested() const
{
    return Worker && Worker->AbortRequested();
}

bool ProbeContext::Stopped() const
{
    return AbortRequested() || RemainingMs() == 0;
}

std::int64_t ProbeContext::RemainingMs() const
{
    return std::max<std::int64_t>(0, Deadline - Now());
}

std::int64_t ProbeContext::Bounded(std::int64_t ms) const
{
    return std::clamp<std::int64_t>(ms, 0, RemainingMs());
}

ProbeContext::WaitResult ProbeContext::WaitFd(int fd, short events, std::int64_t timeoutMs) const
{
    pollfd one{fd, events, 0};
    const WaitResult result = WaitFds(std::span<pollfd>(&one, 1), timeoutMs);
    if (result == WaitResult::Ready && (one.revents & POLLNVAL))
        return WaitResult::Failed;
    return result;
}

ProbeContext::WaitResult ProbeContext::WaitFds(std::span<pollfd> fds, std::int64_t timeoutMs) const
{
    if (AbortRequested())
        return WaitResult::Aborted;
    const std::int64_t wait = Bounded(timeoutMs);
    std::vector<pollfd> all(fds.begin(), fds.end());
    all.push_back({Worker ? Worker->WakeFd() : -1, POLLIN, 0});
    int ready = 0;
    {
        const IOPendingScope pending(Worker);
        do {
            ready = ::poll(all.data(), all.size(), static_cast<int>(wait));
        } while (ready < 0 && errno == EINTR);
    }
    if (ready < 0)
        return WaitResult::Failed;
    if (AbortRequested())
        return WaitResult::Aborted;
    bool any = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        fds[i].revents = all[i].revents;
        any = any || all[i].revents != 0;
    }
    return any ? WaitResult::Ready : WaitResult::TimedOut;
}

bool ProbeContext::Sleep(std::int64_t ms) const
{
    const std::int64_t wait = Bounded(ms);
    if (Worker) {
        if (Worker->WaitForAbort(wait))
            return false;
    } else {
        Clock::Current().SleepMs(wait);
    }
    return wait == ms && !Stopped();
}

SemaphoreSlot::SemaphoreSlot(const QString& name, const ProbeContext& context, std::int64_t timeoutMs)
{
    const int maximum = modMainAppMutex::SemaphoreMaximum(name);
    if (maximum <= 0 || !modMainAppMutex::CreateNamedSemaphore(Handle, name, maximum, maximum)) {
        Proceed = !context.Stopped();
        return;
    }
    const std::int64_t until = Now() + context.Bounded(timeoutMs);
    while (!(Taken = modMainAppMutex::TryTakeNamedSemaphore(Handle))) {
        if (Now() >= until || !context.Sleep(RetryMs))
            break;
    }
    Proceed = Taken;
}

SemaphoreSlot::~SemaphoreSlot()
{
    if (Taken)
        modMainAppMutex::ReleaseNamedSemaphore(Handle);
    modMainAppMutex::CloseNamedHandle(Handle);
}

bool WaitWhilePaused(const ProbeContext& context)
{
    modMainAppMutex::KernelHandle mutex = 0;
    while (!context.Stopped()) {
        if (modMainAppMutex::AcquireNamedMutex(mutex, QString::fromLatin1(modMainAppMutex::AppMutexName), 0, false)) {
            modMainAppMutex::ReleaseNamedMutex(mutex);
            return true;
        }
        // A mutex that cannot be made at all pauses nobody.
        if (mutex == 0)
            return true;
        if (!context.Sleep(RetryMs))
            break;
    }
    modMainAppMutex::CloseNamedHandle(mutex);
    return false;
}
