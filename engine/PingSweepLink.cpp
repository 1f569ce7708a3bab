/*
 * Ends a known group's sweep at once: its queued and sweeping marks clear, start and end share one
 * stamp, and every host counts as pinged.
 */
#include "engine/PingSweepLink.h"

#include "core/OleDate.h"
#include "engine/ScanGroupTable.h"

void InertPingSweep::StartPingSweep(const QString& prefix, bool, bool)
{
    if (!Groups.Has(prefix))
        return;
    const OleDate now = OleDate::Now();
    Groups.SetMark(prefix, ScanGroupTable::Mark::PingQueued, false);
    Groups.SetMark(prefix, ScanGroupTable::Mark::PingSweeping, false);
    Groups.SetTime(prefix, ScanGroupTable::Time::PingStart, now);
    Groups.SetTime(prefix, ScanGroupTable::Time::PingEnd, now);
    // 254 covers hosts 1 to 254 of the /24.
    Groups.Set(prefix, ScanGroupTable::Count::PingsDone, 254);
}
