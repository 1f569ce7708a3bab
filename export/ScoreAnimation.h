#pragma once
// The playback of an analysis: the score labels count up from their starting values to the new
// counts, one step per timer tick, and the enhanced devices' preview rows are revealed one by one.
// The score counts by 1, and by 3 once three seconds have passed; the ticks speed up from 8 ms to
// 1 ms while the score or the total counts, or after two seconds. Pure: the window's timer calls
// Advance with the current time and applies what it returns.

#include <cstdint>

struct ScoreCounts {
    std::int32_t EnhScore = 0;
    std::int32_t Names = 0;
    std::int32_t DeviceTypes = 0;
    std::int32_t OperatingSystems = 0;
    std::int32_t Manufacturers = 0;
    std::int32_t DevicesEnhanced = 0;
    std::int32_t TotalEnhancements = 0;

    friend bool operator==(const ScoreCounts&, const ScoreCounts&) = default;
};

class ScoreAnimation {
public:
    static constexpr int CountingIntervalMs = 8;
    static constexpr int FastIntervalMs = 1;
    static constexpr int FinishedIntervalMs = 1000;
    static constexpr std::int64_t FastAfterMs = 2000;
    static constexpr std::int64_t ScoreByThreeAfterMs = 3000;

    struct Step {
        bool Finished = false;  // the counts are reached: show the outcome, blink from now on
        int RevealIndex = -1;   // 0-based index into the enhanced keys of the row to show, or -1
        bool FitColumns = false;
    };

    // Starts a playback towards `targets`; the labels start at `start` (the earlier score, else 0).
    // `revealableRows` is the number of enhanced keys; the last is shown by the filter at the end.
    void Start(const ScoreCounts& targets, const ScoreCounts& start, int revealableRows, std::int64_t nowMs);

    Step Advance(std::int64_t nowMs);

    const ScoreCounts& Shown() const { return Labels; }
    int IntervalMs() const { return Interval; }
    bool Running() const { return Interval != FinishedIntervalMs; }

private:
    ScoreCounts Targets;
    ScoreCounts Labels;
    int Revealable = 0;
    int RevealCount = 0;
    std::int64_t StartMs = 0;
    int Interval = FinishedIntervalMs;
};
