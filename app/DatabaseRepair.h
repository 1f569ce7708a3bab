#pragma once
// Compacting the asset database: SQLite writes a compact copy beside the file (VACUUM INTO), the
// copy replaces the file in one rename, and the old file stays as a backup until the new one
// opens. Every failure leaves the original database in place and usable. The caller closes its
// connections before and reopens them after; a write-ahead log still beside the file means some
// connection is open, and the repair then refuses to touch it. The repaired file keeps the
// database's owner and mode, the copy is private to the program's user from its first byte, and
// no file of the copy (its journal included) outlives the repair.

#include <QString>

namespace DatabaseRepair {

struct Outcome {
    bool Succeeded = false;
    qint64 OldSize = 0;
    qint64 NewSize = 0;
    QString Error; // why it failed; empty on success
};

// The copy's and the backup's names beside the database.
QString CopyPath(const QString& path);
QString BackupPath(const QString& path);

// Compacts the closed database at `path`.
Outcome Compact(const QString& path);

// The message that reports the outcome, sizes with digit grouping.
QString Report(const Outcome& outcome);

} // namespace DatabaseRepair
