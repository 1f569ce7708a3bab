#pragma once
// The stalls of the UI thread, as the benches measure them: the gaps between two firings of a 1 ms
// precise timer on the UI thread (each gap is one pass of the event loop or more). Figures: the
// longest, a percentile, and how many exceeded a frame. Each gap is also measured in the UI
// thread's own CPU time: on a busy machine the wall-clock gaps mostly show how long the thread
// waited for a core, its CPU time shows the work the pass did.
//
// The passes over a frame of CPU time (or another length) are also kept with when they began and
// ended on the monotonic clock, the clock `perf record -k CLOCK_MONOTONIC` stamps its samples with:
// the samples of the UI thread inside those windows are where a long pass went (bench/long-passes).
// With QUARVELIN_BENCH_SLOW set, Stop() tells each of them on stderr, one line each:
//   long pass: <label> <start ns> <end ns> wall <ms> cpu <ms>
// QUARVELIN_BENCH_PASS_MS sets how much CPU time makes a pass long (a frame unless set).

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

class StallWatch {
public:
    static constexpr double FrameMs = 16.0;

    // Gaps in milliseconds, sorted once the watch stops.
    class Gaps {
    public:
        double Longest() const { return Ms.empty() ? 0 : Ms.back(); }
        double Percentile(double p) const { return Ms.empty() ? 0 : Ms[std::size_t(p / 100 * double(Ms.size() - 1))]; }
        int OverFrame() const { return int(Ms.end() - std::upper_bound(Ms.begin(), Ms.end(), FrameMs)); }

    private:
        friend class StallWatch;
        std::vector<double> Ms;
    };

    // One pass over `LongPassMs` of CPU time: its window on the monotonic clock and its lengths.
    struct LongPass {
        std::int64_t StartNs = 0;
        std::int64_t EndNs = 0;
        double WallMs = 0;
        double CpuMs = 0;
    };

    explicit StallWatch(const char* label = "watch") : Label(label)
    {
        Beat.setTimerType(Qt::PreciseTimer);
        Beat.setInterval(1);
        QObject::connect(&Beat, &QTimer::timeout, [this] { Note(); });
    }
    void Start()
    {
        Wall.Ms.clear();
        Cpu.Ms.clear();
        Long.clear();
        LastNs = NowNs();
        LastCpuNs = ThreadCpuNs();
        Beat.start();
    }
    void Stop()
    {
        Beat.stop();
        // The stretch since the last firing counts too.
        Note();
        std::sort(Wall.Ms.begin(), Wall.Ms.end());
        std::sort(Cpu.Ms.begin(), Cpu.Ms.end());
        if (TellLong)
            for (const LongPass& p : Long)
                std::fprintf(stderr, "long pass: %s %lld %lld wall %.1f cpu %.1f\n", Label, (long long)p.StartNs,
                             (long long)p.EndNs, p.WallMs, p.CpuMs);
    }
    double Longest() const { return Wall.Longest(); }
    double Percentile(double p) const { return Wall.Percentile(p); }
    int OverFrame() const { return Wall.OverFrame(); }
    std::size_t Passes() const { return Wall.Ms.size(); }
    // The same gaps in the UI thread's CPU time.
    const Gaps& CpuTime() const { return Cpu; }
    // The passes over `LongPassMs` of CPU time (a frame unless set), in the order they ran.
    const std::vector<LongPass>& LongPasses() const { return Long; }
    double LongPassMs = qEnvironmentVariableIntValue("QUARVELIN_BENCH_PASS_MS") > 0
                            ? qEnvironmentVariableIntValue("QUARVELIN_BENCH_PASS_MS")
                            : FrameMs;

private:
    static std::int64_t NowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static std::int64_t ThreadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    void Note()
    {
        const std::int64_t now = NowNs();
        const std::int64_t cpu = ThreadCpuNs();
        Wall.Ms.push_back(double(now - LastNs) / 1e6);
        Cpu.Ms.push_back(double(cpu - LastCpuNs) / 1e6);
        if (Cpu.Ms.back() > LongPassMs)
            Long.push_back(LongPass{LastNs, now, Wall.Ms.back(), Cpu.Ms.back()});
        LastNs = now;
        LastCpuNs = cpu;
    }

    const char* Label;
    const bool TellLong = qEnvironmentVariableIsSet("QUARVELIN_BENCH_SLOW");
    QTimer Beat;
    std::int64_t LastNs = 0;
    std::int64_t LastCpuNs = 0;
    Gaps Wall;
    Gaps Cpu;
    std::vector<LongPass> Long;
};
