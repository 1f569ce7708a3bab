#pragma once
// What stopped the asset database from taking a write, told apart so that each gets its own words:
// another connection's lock (waited out, never a loss), a file or a folder the program may not
// write (SQLite keeps its write-ahead log and index beside the file, so a read-only folder stops
// writes as surely as a read-only file), a full disk, or anything else.

#include <QString>

struct sqlite3;

namespace DatabaseTrouble {

enum class Kind { None, Locked, ReadOnlyFile, ReadOnlyFolder, DiskFull, Other };

// The kind of a failed SQLite call on `db` (its result code `rc`) at the database file `path`.
Kind Of(sqlite3* db, int rc, const QString& path);

// Whether the file at `path`, then its folder, may be written (by this process, root included: a
// read-only mount or an immutable file stops root too). None when both may.
Kind OfPlaces(const QString& path);

// What a worker tells the window when the record of `target` was not stored for `kind`: the
// DatabaseReport word and a sentence for the activity log that ends with SQLite's `reason`.
struct Report {
    QString Short;
    QString Long;
};
Report NotStored(Kind kind, const QString& path, const QString& target, const QString& reason);
// What a worker tells the window when the record of `target` has to wait for a lock.
Report Waiting(int worker, const QString& target, const QString& reason);

// The bytes free for this process on the file system of `path`'s folder; -1 when unknown.
qint64 FreeBytes(const QString& path);

} // namespace DatabaseTrouble
