#pragma once
// Where the inventory database is on this computer, and whether the inventory program is here at
// all. The inventory program has no Linux installer of its own, so the places are those a user
// would keep it in: a path set in the settings, the usual data folders (the user's data folder,
// /opt, /var/lib, and the drive of a Windows compatibility layer), and a running process whose
// executable name holds "spiceworks". Every root is injectable, so tests build their own.

#include <QString>
#include <QStringList>

struct InventoryLocatorRoots {
    QString ConfiguredPath;   // the database file, or the folder holding it; "" when none is set
    QStringList DbFolders;    // folders that may hold the database, in the order they are tried
    QString ProcRoot;         // the process folder tree ("/proc"); "" skips the process search
};

struct InventoryLocation {
    bool Present = false;  // signs of the inventory program: a folder, a file or a process
    bool Found = false;    // a database folder (or file) was found
    bool Verified = false; // the database file itself was seen
    QString Folder;        // with a trailing "/"
    QString FileName;
};

namespace InventoryLocator {

inline constexpr char16_t DefaultFileName[] = u"spiceworks_prod.db";

// The usual places, under the given home and data folders.
InventoryLocatorRoots DefaultRoots(const QString& configuredPath, const QString& home, const QString& dataHome);

InventoryLocation Locate(const InventoryLocatorRoots& roots);

} // namespace InventoryLocator
