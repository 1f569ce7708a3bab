#pragma once
// The discovery records of the probe tasks waiting in one queue of the engine, by target.

#include "engine/EngineTables.h"
#include "engine/ScanEngine.h"
#include "core/DiscoveryRecord.h"
#include "engine/EngineTestAccess.h"

#include <map>

inline std::map<QString, DiscoveryRecord> QueuedRecords(const ScanEngine& engine, const QString& queue)
{
    std::map<QString, DiscoveryRecord> tasks;
    const Grid& q = EngineTestAccess::TQGrid(engine);
    const int header = q.RowIndex(queue);
    for (int n = 1; n <= q.RowChildCount(header); ++n) {
        const int row = q.RowChild(header, n);
        tasks.emplace(q.CellText(row, EngineTables::TQTarget).value_or(QString()),
                      EngineTables::RecordIn(q.CellValue(row, EngineTables::TQArgs).value_or(Value()))
                          .value_or(DiscoveryRecord()));
    }
    return tasks;
}
