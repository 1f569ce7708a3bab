#pragma once
// The developer's view of the asset database's schema: one row per table (keyed by its name)
// with a row per column below it, giving the column's declared type and whether it is part of
// the primary key or may not be empty. Read from its own read-only connection, so it never
// disturbs the connections the scan writes through.

#include <QString>

class Grid;

namespace AssetSchema {

// How long a reading waits for another connection's hold on the file before it gives up.
inline constexpr int BusyWaitMs = 2000;

// The columns: name (the tree column), type, key.
void InitSchemaGrid(Grid& grid);
// Fills the grid anew from the database file; false with the reason when it cannot be read,
// leaving the grid empty.
bool FillSchemaGrid(Grid& grid, const QString& databasePath, QString* error);

} // namespace AssetSchema
