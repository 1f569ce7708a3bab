#pragma once
// The order in which pass 1 pings the 254 hosts of a /24, and the rows that carry it into the ping
// results table. Consecutive echoes go to hosts about 32 addresses apart, eight blocks of the
// network taking turns, so that a burst of sends never floods one stretch of the switch or of the
// neighbour table at once.

#include "core/Value.h"

#include <QColor>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace SendOrder {

// Hosts .1 to .254 of a prefix; .0 and .255 are never pinged.
inline constexpr int HostsPerPrefix = 254;
// The number of blocks that take turns.
inline constexpr std::int64_t InterleaveStep = 8;
// Icon of `MACVendCol` until a vendor logo is known, from `PingLogosIL16`.
inline constexpr const char* BlankVendorIconKey = "Blank16";
// Text colour of an `IsLocalCol` cell that marks one of this computer's own addresses.
inline const QColor LocalAddressColour{255, 0, 0};

// The sort key of host `x` in the interleaved order of the hosts first..last (address numbers):
// first - 1 plus the host's 1-based place in that order. The range is cut into `step` blocks of
// consecutive hosts, the leading (count mod step) blocks one host longer, and the order takes the
// first host of every block, then the second of every block, and so on. nullopt when the range is
// empty, the step is below 1 or x lies outside 1..count.
std::optional<std::int64_t> InterleaveOrder(std::int64_t x, std::int64_t step, std::int64_t first, std::int64_t last);

// One row of the ping results table as the sweep start lays it out.
struct PingTarget {
    QString Address;          // row key and `IPCol`: prefix followed by the host number
    int HostNumber = 0;       // `OrigOrderCol`: the reply slot and the map cell of the host
    std::int64_t OrderKey = 0;// `OrderCol`
    bool IsLocal = false;     // `IsLocalCol`, shown in LocalAddressColour when true
};

// The 254 targets of `sweepPrefix` ("192.168.1."), already in send order (ascending OrderKey).
// `localAddressSet` holds this computer's own addresses as text; the look-ups stop once every one of
// them has been met, as a /24 holds at most a few of them.
std::vector<PingTarget> BuildPingTargets(const QString& sweepPrefix, const QSet<QString>& localAddressSet);

// Whether pass 1 sends to a row's address. Every valid address is pinged, the short ones of a
// short prefix ("1.2.3.4") included.
bool IsPingableAddress(const QString& address);

// The ping results table's custom comparison for `IPCol`: -1, 0 or 1, addresses in numeric order
// (192.168.1.9 before 192.168.1.10 and 192.168.1.100).
int PingResultsGrid_CustomSort(const Value& value1, const Value& value2);

} // namespace SendOrder
