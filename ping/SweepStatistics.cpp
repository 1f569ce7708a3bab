/*
 * Writes the ping panel's statistics into their value cells. An index maps each statistic name to
 * its row and value column, and a write takes either the caller's value or the sweep figure that
 * the statistic's member pointer selects. UpdateRate renews the pings-per-second figure at most
 * once per interval.
 */
#include "ping/SweepStatistics.h"

#include "platform/grid/Grid.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace SweepStatistics {

namespace {

const Statistic* FindStatistic(const QString& key)
{
    const auto it = std::find_if(Statistics.begin(), Statistics.end(),
                                 [&key](const Statistic& s) { return key == QLatin1String(s.Name); });
    return it == Statistics.end() ? nullptr : &*it;
}

// The panel shows whole milliseconds and counts; the cells hold them as 32-bit numbers.
Value FigureValue(std::int64_t figure)
{
    using Limits = std::numeric_limits<std::int32_t>;
    // A figure beyond 32 bits is pinned, so 3000000000 shows as 2147483647.
    return Value(static_cast<std::int32_t>(std::clamp<std::int64_t>(figure, Limits::min(), Limits::max())));
}

} // namespace

StatCellIndex BuildStatCellIndex()
{
    StatCellIndex index;
    for (const Statistic& s : Statistics)
        index.insert(QString::fromLatin1(s.Name), {QString::fromLatin1(s.RowKey), QString::fromLatin1(ValueColumnKey)});
    return index;
}

std::optional<std::int64_t> DefaultValue(const QString& key, const StatisticSources& sources)
{
    const Statistic* statistic = FindStatistic(key);
    if (!statistic)
        return std::nullopt;
    // The member pointer picks the field: "PingSpeed" reads sources.SpeedValue.
    return sources.*(statistic->Source);
}

bool StatGridUpdate(Grid& statsGrid, const StatCellIndex& index, const QString& key,
                    const std::optional<Value>& value, const StatisticSources& sources)
{
    // 1.
    std::optional<Value> written = value;
    if (!written) {
        const std::optional<std::int64_t> figure = DefaultValue(key, sources);
        if (!figure)
            return false;
        written = FigureValue(*figure);
    }
    // 2.
    const auto cell = index.constFind(key);
    if (cell == index.constEnd() || cell->ColKey.isEmpty())
        return false;
    // 3.
    return statsGrid.SetCellValue(cell->RowKey, cell->ColKey, *written);
}

bool UpdateRate(RateBook& book, std::int64_t sendsTotal, std::int64_t now)
{
    // With RateTick 0, now 1000 does nothing and now 1001 renews. The figure is every send since
    // the last renewal, however long ago that was, and a clock that jumps back by more than the
    // interval also renews.
    if (std::abs(now - book.RateTick) <= RateIntervalMs)
        return false;
    book.PingsPerSecond = sendsTotal - book.SendsAtLastRate;
    book.SendsAtLastRate = sendsTotal;
    book.RateTick = now;
    return true;
}

} // namespace SweepStatistics
