#pragma once
// The stalls of the UI thread, as the benches measure them: the gaps between two firings of a 1 ms
// precise timer on the UI thread (each gap is one pass of the event loop or more). Figures: the
// longest, a percentile, and how many exceeded a frame.

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

class StallWatch {
public:
    static constexpr double FrameMs = 16.0;

    StallWatch()
    {
        Beat.setTimerType(Qt::PreciseTimer);
        Beat.setInterval(1);
        QObject::connect(&Beat, &QTimer::timeout, [this] { Note(); });
    }
    void Start()
    {
        GapsMs.clear();
        LastNs = NowNs();
        Beat.start();
    }
    void Stop()
    {
        Beat.stop();
        // The stretch since the last firing counts too.
        Note();
        std::sort(GapsMs.begin(), GapsMs.end());
    }
    double Longest() const { return GapsMs.empty() ? 0 : GapsMs.back(); }
    double Percentile(double p) const
    {
        return GapsMs.empty() ? 0 : GapsMs[std::size_t(p / 100 * double(GapsMs.size() - 1))];
    }
    int OverFrame() const
    {
        return int(GapsMs.end() - std::upper_bound(GapsMs.begin(), GapsMs.end(), FrameMs));
    }
    std::size_t Passes() const { return GapsMs.size(); }

private:
    static std::int64_t NowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Note()
    {
        const std::int64_t now = NowNs();
        GapsMs.push_back(double(now - LastNs) / 1e6);
        LastNs = now;
    }

    QTimer Beat;
    std::int64_t LastNs = 0;
    std::vector<double> GapsMs;
};
