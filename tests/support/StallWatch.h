#pragma once
// The stalls of the UI thread, as the benches measure them: the gaps between two firings of a 1 ms
// precise timer on the UI thread (each gap is one pass of the event loop or more). Figures: the
// longest, a percentile, and how many exceeded a frame. Each gap is also measured in the UI
// thread's own CPU time: on a busy machine the wall-clock gaps mostly show how long the thread
// waited for a core, its CPU time shows the work the pass did.

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

    StallWatch()
    {
        Beat.setTimerType(Qt::PreciseTimer);
        Beat.setInterval(1);
        QObject::connect(&Beat, &QTimer::timeout, [this] { Note(); });
    }
    void Start()
    {
        Wall.Ms.clear();
        Cpu.Ms.clear();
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
    }
    double Longest() const { return Wall.Longest(); }
    double Percentile(double p) const { return Wall.Percentile(p); }
    int OverFrame() const { return Wall.OverFrame(); }
    std::size_t Passes() const { return Wall.Ms.size(); }
    // The same gaps in the UI thread's CPU time.
    const Gaps& CpuTime() const { return Cpu; }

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
        LastNs = now;
        LastCpuNs = cpu;
    }

    QTimer Beat;
    std::int64_t LastNs = 0;
    std::int64_t LastCpuNs = 0;
    Gaps Wall;
    Gaps Cpu;
};
