#pragma once
// Opening the asset database. The file lives in the program folder, where anything may stand in its
// place: a folder, a link to another file, a pipe, an empty or foreign file. Before the program
// uses it, the file must be a regular SQLite file (no symbolic link) that SQLite opens for reading
// and writing and that holds the MAC vendor table. A refused file is never changed: nothing is
// created, no journal mode is switched, and a write-ahead log it carries is not folded into it.
// The checks wait only briefly for another program's lock, so a busy database cannot hold the
// window up.

#include <QString>
#include <memory>

struct sqlite3;

namespace AssetDatabase {

inline constexpr char VendorTable[] = "tbl_MACAddresses";
// How long the checks wait for a lock held by another connection.
inline constexpr int StartupBusyMs = 250;
// How long the program's own work waits for a lock once the database is accepted.
inline constexpr int WorkingBusyMs = 5000;
// The quick check reads every page: about 10 ms per MB from the page cache and 60 ms per MB from a
// cold disk (the database the build makes, ~32,000 vendor rows in 2 MB, takes 15-60 ms warm and
// ~110 ms cold; one with 40,000 assets, 12 MB, 110-140 ms warm and 800 ms cold). Larger files are
// not checked at start-up; SQLite still reports damage on the pages it reads later.
inline constexpr qint64 QuickCheckMaxBytes = 4 * 1024 * 1024;

enum class Finding {
    Accepted,
    Missing,        // nothing at the path
    NotAFile,       // a folder, a pipe, a device or a socket
    SymbolicLink,   // refused whatever it points to
    Empty,          // zero bytes: SQLite would quietly make a new database of it
    NotSQLite,      // does not start with the SQLite header
    Unreadable,     // the system or SQLite cannot open it
    WriteProtected, // the file may not be written (SQLite could open it for reading only)
    ReadOnlyFolder, // the file may be written, its folder not: SQLite cannot make its files there
    Damaged,        // SQLite reads it as damaged
    NoVendorTable,  // a SQLite file of some other program
    Busy,           // another program holds a lock past the short wait
    DiskFull,       // accepted, but its disk has less than MinimumFreeBytes left (RoomToWork)
};

struct Verdict {
    Finding Outcome = Finding::Accepted;
    QString Reason; // for the log; empty when accepted
};

struct CloseConnection {
    void operator()(sqlite3* db) const;
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

struct CheckResult {
    Verdict Result;
    Connection Db; // open only when accepted
};

// Below this much free space the disk counts as full: a scan's writes go through the write-ahead
// log beside the file, which grows by a page (4 KB) a row and up to 4 MB before it is folded back.
inline constexpr qint64 MinimumFreeBytes = 1024 * 1024;

// Checks the file at `path` and opens it when it passes. `busyMs` bounds each wait for a lock.
CheckResult Check(const QString& path, int busyMs = StartupBusyMs);

// Whether the disk of the database at `path` has room for the scan's writes: Accepted, or DiskFull
// with the free space in the reason.
Verdict RoomToWork(const QString& path);

// Puts an accepted connection to work: write-ahead log (switched under the short wait) and the
// normal busy timeout. False with `error` set when the journal mode stays as it was; the
// connection is usable either way.
bool PrepareForWork(sqlite3* db, QString* error);

} // namespace AssetDatabase
