#pragma once
// The inventory database, read without ever being written: a consistent copy is taken with
// SQLite's online backup API from the database opened read-only (the inventory program may be
// running and writing it, with part of its data still in its write-ahead log), into a private
// folder; the copy is then read, opened read-only with views and triggers switched off, schema
// functions untrusted and the defensive mode on, so a hostile file can run nothing while it is
// read. Values, rows and the work of a query are bounded, so a huge or looping file ends in an
// error rather than a hang.

#include "export/InventoryDevice.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace InventoryDatabase {

// Limits of what a copy may hold: the longest value read, the most devices, and the virtual
// machine steps a query may take before it is stopped.
inline constexpr int MaxValueBytes = 1024 * 1024;
inline constexpr qsizetype MaxDevices = 500000;
inline constexpr std::int64_t MaxQuerySteps = 200'000'000;

struct BackupResult {
    bool Ok = false;
    QString CopyPath;
    std::int64_t SourceBytes = -1; // the source file's size when the backup started; -1 when unknown
    QString Error;                 // why the backup failed, in SQLite's words
};

// Copies `source` into `privateFolder` (made by the caller, mode 0700) under the source's file
// name, replacing an earlier copy there.
BackupResult Backup(const QString& source, const QString& privateFolder);

enum class Failure { None, Open, Company, Devices, NoDevices };

struct ReadResult {
    Failure Failed = Failure::None;
    QString ErrorText;       // SQLite's message for the failure
    QString CompanyFileName; // the first company's name reduced to letters and digits, or "DefaultFilename"
    QList<InventoryDevice> Devices; // in table order, not yet keyed
};

ReadResult Read(const QString& copyPath);

// "Error opening database: " and the others, for the error message.
QString FailurePrefix(Failure failure);

} // namespace InventoryDatabase
