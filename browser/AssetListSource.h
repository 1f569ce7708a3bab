#pragma once
// Reading the assets of the asset database for the asset list. The list is read on a thread of its
// own (the database may hold tens of thousands of rows), through a connection of its own that is
// closed again before the read returns: the database repair needs every connection closed, and an
// idle reader must never stand in its way.

#include <QString>

#include <atomic>
#include <vector>

namespace AssetListSource {

// One asset as the list shows it: the texts the scanner stored, with the first known one of each
// kind where several columns could name it.
struct Entry {
    QString Key;       // ast_UniqueKey
    QString Name;      // asset name, else NetBIOS name, else DNS name, else the address
    QString IPAddress;
    QString MAC;
    QString Brand;     // brand, else the MAC vendor
    QString DeviceType;
    QString OS;        // long OS text, else the alias
    QString Group;     // workgroup or domain
    QString LastSeen;  // ISO 8601 UTC as stored
    QString LastScanStat;
};

struct ReadResult {
    bool Ok = false;
    bool Cancelled = false;
    QString Error; // why nothing was read; empty when Ok
    std::vector<Entry> Entries;
};

// Reads every asset of the database at `path`. The file must exist (it is never created; a
// symbolic link is refused) and is only read. `cancel`, when set by another thread, ends the read
// between two rows.
ReadResult ReadAssets(const QString& path, const std::atomic<bool>* cancel = nullptr);

} // namespace AssetListSource
