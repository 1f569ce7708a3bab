#pragma once
// Creates or refreshes the asset database "QuarvelinDetect.db": its schema, and the MAC vendor
// table filled from the IEEE registry. Assets already in an existing database are kept.

#include "tools/MacVendorRegistry.h"

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace AssetDatabaseBuilder {

// Runs `schemaSql` (our own schema text, every statement safe to repeat), replaces the rows of
// tbl_MACAddresses with `vendors` in one transaction, and leaves the file in WAL mode with mode
// 0600. False with `error` set when any step fails; a failed refresh leaves the old rows.
bool Build(const QString& path, const QString& schemaSql, const QList<MacVendor>& vendors, QString* error = nullptr);

// The vendor row of a prefix ("00-00-0C"), looked up with a bound parameter; nothing when the
// table has no such row or cannot be read.
std::optional<MacVendor> LookupVendor(sqlite3* db, const QString& prefix);

} // namespace AssetDatabaseBuilder
