/*
 * Steps the score playback. Start records the targets, the starting labels and the start time.
 * Each Advance raises every unfinished label by one step, reports when all are reached, and names
 * the next enhanced row to reveal. Running is tied to Interval, so setting FinishedIntervalMs is
 * what ends the playback.
 */
#include "export/ScoreAnimation.h"

#include <algorithm>

namespace {

// Counts a label up by one towards its target; true when it moved.
bool CountUp(std::int32_t& label, std::int32_t target)
{
    if (label >= target)
        return false;
    ++label;
    return true;
}

constexpr int FitEveryRows = 10;

} // namespace

void ScoreAnimation::Start(const ScoreCounts& targets, const ScoreCounts& start, int revealableRows, std::int64_t nowMs)
{
    Targets = targets;
    Labels = start;
    Revealable = revealableRows;
    RevealCount = 0;
    StartMs = nowMs;
    Interval = CountingIntervalMs;
}

ScoreAnimation::Step ScoreAnimation::Advance(std::int64_t nowMs)
{
    Step step;
    if (!Running())
        return step;
    const std::int64_t elapsed = nowMs - StartMs;
    bool allDone = true;
    bool speedUp = false;
    if (Labels.EnhScore < Targets.EnhScore) {
        // At 3001 ms elapsed, a score at 97 with target 98 would move by 3 but is capped at 98.
        const std::int32_t by = elapsed > ScoreByThreeAfterMs ? 3 : 1;
        Labels.EnhScore = std::min(Labels.EnhScore + by, Targets.EnhScore);
        allDone = false;
        speedUp = true;
    }
    for (auto [label, target] : {std::pair{&Labels.Names, Targets.Names}, std::pair{&Labels.DeviceTypes, Targets.DeviceTypes},
                                 std::pair{&Labels.OperatingSystems, Targets.OperatingSystems},
                                 std::pair{&Labels.Manufacturers, Targets.Manufacturers},
                                 std::pair{&Labels.DevicesEnhanced, Targets.DevicesEnhanced}}) {
        // A field label that moves cancels the speed-up the score asked for; the total, checked
        // afterwards, can turn it back on.
        if (CountUp(*label, target)) {
            allDone = false;
            speedUp = false;
        }
    }
    if (CountUp(Labels.TotalEnhancements, Targets.TotalEnhancements)) {
        allDone = false;
        speedUp = true;
    }
    if (allDone) {
        Interval = FinishedIntervalMs;
        step.Finished = true;
        return step;
    }
    if (Interval != FastIntervalMs && (speedUp || elapsed > FastAfterMs))
        Interval = FastIntervalMs;
    // Each unfinished tick counts one reveal. With 5 revealable rows, ticks reveal indexes 0 to 3,
    // and the fifth row is left to the filter at the end.
    ++RevealCount;
    if (RevealCount < Revealable) {
        step.RevealIndex = RevealCount - 1;
        // Columns are fitted on the first reveal and on every tenth count (10, 20, …).
        step.FitColumns = RevealCount == 1 || RevealCount % FitEveryRows == 0;
    }
    return step;
}
