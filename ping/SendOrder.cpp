#include "ping/SendOrder.h"

#include "browser/StatusIcons.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"

#include <algorithm>

namespace SendOrder {

std::optional<std::int64_t> InterleaveOrder(std::int64_t x, std::int64_t step, std::int64_t first, std::int64_t last)
{
    const std::int64_t count = last - first + 1;
    if (count < 1 || step < 1 || x < 1 || x > count)
        return std::nullopt;

    // 1. The range as `step` blocks: the first `rest` of them hold per + 1 hosts, the others per.
    const std::int64_t per = count / step;
    const std::int64_t rest = count % step;
    const std::int64_t full = (per + 1) * rest;

    // 2. Hosts past the longer blocks are counted from the first of the shorter ones.
    std::int64_t xInBlocks = x;
    std::int64_t width = per + 1;
    std::int64_t shift = 0;
    if (x > full) {
        xInBlocks = x - full;
        width = per;
        shift = rest;
    }
    // A range shorter than the step leaves blocks of width 0; each of its hosts is a block alone.
    if (width < 1)
        return first - 1 + x;

    // 3. Column = place within the round (1..width), row = the round's number.
    std::int64_t column = xInBlocks % width;
    if (column == 0)
        column = width;
    const std::int64_t row = (xInBlocks + width - 1) / width;

    // 4.
    return first - 1 + (column - 1) * step + row + shift;
}

std::vector<PingTarget> BuildPingTargets(const QString& sweepPrefix, const QSet<QString>& localAddressSet)
{
    std::int64_t first = IP_Range::IPToNumber(sweepPrefix + QStringLiteral("1"));
    std::int64_t last = IP_Range::IPToNumber(sweepPrefix + QString::number(HostsPerPrefix));
    // A prefix that is no address ("abc.") does not give consecutive numbers; its rows still get
    // the interleaved order, counted from 1.
    if (last - first + 1 != HostsPerPrefix) {
        first = 1;
        last = HostsPerPrefix;
    }
    const qsizetype ownAddresses = localAddressSet.size();
    qsizetype found = 0;

    std::vector<PingTarget> targets;
    targets.reserve(HostsPerPrefix);
    for (int n = 1; n <= HostsPerPrefix; ++n) {
        PingTarget target;
        target.Address = sweepPrefix + QString::number(n);
        target.HostNumber = n;
        if (found < ownAddresses && localAddressSet.contains(target.Address)) {
            target.IsLocal = true;
            ++found;
        }
        target.OrderKey = InterleaveOrder(n, InterleaveStep, first, last).value_or(first - 1 + n);
        targets.push_back(std::move(target));
    }
    std::stable_sort(targets.begin(), targets.end(),
                     [](const PingTarget& a, const PingTarget& b) { return a.OrderKey < b.OrderKey; });
    return targets;
}

bool IsPingableAddress(const QString& address)
{
    return IP_Addresses::IsValidIP(address);
}

int PingResultsGrid_CustomSort(const Value& value1, const Value& value2)
{
    return StatusIcons::CompareAddresses(value1, value2);
}

} // namespace SendOrder
