#include "engine/PingSweepLink.h"

#include "core/OleDate.h"
#include "engine/EngineTables.h"
#include "platform/grid/Grid.h"

void InertPingSweep::StartPingSweep(const QString& prefix, bool, bool)
{
    using namespace EngineTables;
    if (ScanGroupQGrid.RowIndex(prefix) == 0)
        return;
    const Value now(OleDate::Now());
    ScanGroupQGrid.SetCellValue(prefix, SGQPingQueued, Value(false));
    ScanGroupQGrid.SetCellValue(prefix, SGQPingSweeping, Value(false));
    ScanGroupQGrid.SetCellValue(prefix, SGQPingStartTime, now);
    ScanGroupQGrid.SetCellValue(prefix, SGQPingEndTime, now);
    ScanGroupQGrid.SetCellValue(prefix, SGQPingsDone, Value(std::int32_t{254}));
}
