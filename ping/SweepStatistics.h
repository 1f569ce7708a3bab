#pragma once
// The statistics panel of the ping test panel: four named figures of the running sweep, each with
// one value cell in `StatsGrid`.

#include "core/Value.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class Grid;

namespace SweepStatistics {

// The sweep-state figures the panel shows when a caller passes no value of its own.
struct StatisticSources {
    std::int64_t LowestReplyTime = 0;
    std::int64_t HighestReplyTime = 0;
    std::int64_t SpeedValue = 0;
    std::int64_t PingsPerSecond = 0;
};

// One statistic: its name (also its label), the row of `StatsGrid` that shows it, and the figure
// it takes by default.
struct Statistic {
    const char* Name;
    const char* RowKey;
    std::int64_t StatisticSources::*Source;
};

inline constexpr const char* LabelColumnKey = "StatLabelCol1";
inline constexpr const char* ValueColumnKey = "StatDataCol1";

inline constexpr std::array<Statistic, 4> Statistics{{
    {"LowestReplyMs", "StatLabelRow1", &StatisticSources::LowestReplyTime},
    {"HighestReplyMs", "StatLabelRow2", &StatisticSources::HighestReplyTime},
    {"PingSpeed", "StatLabelRow3", &StatisticSources::SpeedValue},
    {"PingsPerSec", "StatLabelRow4", &StatisticSources::PingsPerSecond},
}};

// `StatCellIndex`: statistic name -> the row and column keys of its value cell.
struct StatCell {
    QString RowKey;
    QString ColKey;
};
using StatCellIndex = QHash<QString, StatCell>;

// The index for the rows of `Statistics` (what the panel's set-up records as it adds them).
StatCellIndex BuildStatCellIndex();

// The figure a key shows when no value is passed; nullopt for a name that is not a statistic.
std::optional<std::int64_t> DefaultValue(const QString& key, const StatisticSources& sources);

// `StatGridUpdate`: writes the value (or, without one, the key's figure from `sources`) into the
// key's cell of `statsGrid`. False, with nothing written, when there is no value, the key is not in
// the index, its column key is empty or the grid refuses the write.
bool StatGridUpdate(Grid& statsGrid, const StatCellIndex& index, const QString& key,
                    const std::optional<Value>& value, const StatisticSources& sources);

// The rate figure of the re-ping tick: once now lies more than RateIntervalMs from `RateTick`,
// `PingsPerSecond` becomes the sends of that interval.
inline constexpr std::int64_t RateIntervalMs = 1000;
struct RateBook {
    std::int64_t SendsAtLastRate = 0;
    std::int64_t PingsPerSecond = 0;
    std::int64_t RateTick = 0;
};
// True when the figure was renewed (the caller then refreshes "PingsPerSec").
bool UpdateRate(RateBook& book, std::int64_t sendsTotal, std::int64_t now);

} // namespace SweepStatistics
