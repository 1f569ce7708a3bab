#pragma once
// What a span of wall-clock time was made of, for the tests that bound how long something takes.
// On a busy machine a thread that could run often waits for a core; the kernel counts that wait
// per thread (the second figure of /proc/self/task/<tid>/schedstat). The wall-clock time less that
// wait is what the code itself took: its work and its own waits (a sleep, a poll, a lock). A bound
// put on that remainder tells a wait the code should not make from a machine that is merely busy.
// Where the kernel keeps no such count the remainder is the wall-clock time. Also here: whether a
// thread sleeps now, for a test that must act while another thread waits.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace CoreWait {

inline pid_t ThisThread()
{
    return ::gettid();
}

// Whether thread `tid` of this process is in a timed sleep now (a pause between tries, as a wait
// for a lock makes): a test that must act while another thread waits looks for it, rather than
// guessing how long the thread takes to get there.
inline bool Sleeping(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", int(tid));
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    long call = -1;
    const bool read = std::fscanf(file, "%ld", &call) == 1;
    std::fclose(file);
    return read && (call == SYS_clock_nanosleep || call == SYS_nanosleep);
}

// Nanoseconds thread `tid` of this process has waited for a core so far; 0 where not counted.
inline std::int64_t Ns(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(tid));
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return 0;
    unsigned long long running = 0, waiting = 0;
    const bool read = std::fscanf(file, "%llu %llu", &running, &waiting) == 2;
    std::fclose(file);
    return read ? std::int64_t(waiting) : 0;
}

// A moment, with what each watched thread had waited for a core by then. Marks taken on different
// threads compare once those threads have met (a join, a lock).
struct Mark {
    std::chrono::steady_clock::time_point At;
    std::vector<std::int64_t> WaitedNs;
};

inline Mark Now(const std::vector<pid_t>& threads = {ThisThread()})
{
    Mark mark;
    mark.At = std::chrono::steady_clock::now();
    for (const pid_t tid : threads)
        mark.WaitedNs.push_back(Ns(tid));
    return mark;
}

// The code's own time from one mark to a later one, both of the same threads: the wall-clock time
// less what those threads waited for a core meanwhile. Watch every thread on the way from the one
// mark to the other (a thread woken by another, then the one it wakes); their waits are subtracted
// in full, so where two of them waited at once, or a thread ended in between (its count is gone),
// the figure comes out short, never long.
inline std::int64_t OwnMs(const Mark& from, const Mark& to)
{
    std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to.At - from.At).count();
    for (std::size_t i = 0; i < from.WaitedNs.size() && i < to.WaitedNs.size(); ++i)
        ns -= std::max<std::int64_t>(0, to.WaitedNs[i] - from.WaitedNs[i]);
    return ns / 1000000;
}

} // namespace CoreWait

// A stopwatch of the code's own time on the threads it watches (the calling thread unless told).
class OwnTime {
public:
    explicit OwnTime(std::vector<pid_t> threads = {CoreWait::ThisThread()}) : Threads(std::move(threads))
    {
        Start();
    }
    void Start() { Began = CoreWait::Now(Threads); }
    std::int64_t ElapsedMs() const { return CoreWait::OwnMs(Began, CoreWait::Now(Threads)); }

private:
    std::vector<pid_t> Threads;
    CoreWait::Mark Began;
};
