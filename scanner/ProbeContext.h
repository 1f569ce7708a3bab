#pragma once
// What every step of one probe shares: the probe's deadline and the abort request of the worker it
// runs on. Every wait of a probe goes through here, so an abort ends any wait within a few
// milliseconds and no step outlives the probe's deadline; and while one waits on a socket the
// worker shows "I/O pending" in the engine's table of running tasks.

#include <QString>

#include <cstdint>
#include <span>

struct pollfd;

class WorkerObject;

class ProbeContext {
public:
    enum class WaitResult { Ready, TimedOut, Aborted, Failed };

    // `worker` may be null (no abort can come); `budgetMs` is the whole probe's time from now.
    ProbeContext(WorkerObject* worker, std::int64_t budgetMs);

    // The worker was asked to abort, or the deadline has passed.
    bool Stopped() const;
    bool AbortRequested() const;
    std::int64_t RemainingMs() const;
    // The smaller of `ms` and what is left of the probe's time (0 when none is left).
    std::int64_t Bounded(std::int64_t ms) const;

    // Waits until `fd` is ready for `events` (poll events), at most `timeoutMs` (and never past the
    // deadline), or until an abort is asked for.
    WaitResult WaitFd(int fd, short events, std::int64_t timeoutMs) const;
    // The same for several descriptors (their `revents` tell which are ready); the worker's wake-up
    // descriptor is watched as well. The worker's I/O-pending flag is up for the wait.
    WaitResult WaitFds(std::span<pollfd> fds, std::int64_t timeoutMs) const;
    // Pauses; false when an abort or the deadline cut it short.
    bool Sleep(std::int64_t ms) const;

private:
    WorkerObject* Worker;
    std::int64_t Deadline;
};

// One count of a named semaphore of the scanner ("ConnSema", "DNSSema", "UDPSema", "TCPSema"),
// held for one unit of work and given back when this goes. Taking it waits (polling, abort-aware)
// at most `timeoutMs`; a semaphore that cannot be opened does not hold the work up.
class SemaphoreSlot {
public:
    SemaphoreSlot(const QString& name, const ProbeContext& context, std::int64_t timeoutMs);
    ~SemaphoreSlot();
    SemaphoreSlot(const SemaphoreSlot&) = delete;
    SemaphoreSlot& operator=(const SemaphoreSlot&) = delete;

    // The work may go ahead: a count was taken, or there is no such semaphore to take it from.
    bool MayProceed() const { return Proceed; }
    bool Held() const { return Taken; }

private:
    int Handle = 0;
    bool Taken = false;
    bool Proceed = false;
};

// While another holder owns the program's named mutex (the developer's pause), a probe waits
// between its steps: this takes the mutex, gives it back at once and returns. False when an abort
// or the deadline came first.
bool WaitWhilePaused(const ProbeContext& context);
