#pragma once
// The scanner's own connection to the asset database "QuarvelinDetect.db": the vendor of a hardware
// address and the record of each device a probe found. Every worker thread owns one store; it opens
// the file the first time a probe needs it and keeps it open for the worker's later probes. The
// store is used from its owning thread only; several stores (workers, and the window's own
// connection) share the file through the write-ahead log and wait for each other's writes up to
// BusyTimeoutMs, in short pauses of random length, so writers that meet do not retry in step and
// none of them is left waiting behind the others.

#include "scanner/DatabaseTrouble.h"
#include "scanner/MACVendorLookup.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

struct DeviceRecord;
struct sqlite3;
struct sqlite3_stmt;

class AssetStore {
public:
    // How long a store waits for another connection's write before giving up on its own.
    static constexpr int BusyTimeoutMs = 2000;
    // The longest single pause of that wait.
    static constexpr int BusyPauseMaxMs = 50;

    AssetStore();
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // Opens the database at `path`, or keeps the connection when it is already open there; another
    // path closes the old connection first. The file must exist as a regular file (never created,
    // no symbolic link) and hold the vendor, asset and address tables; a refused file is left as
    // it was. A write-protected file opens for look-ups only (Write then fails). False with
    // `error` set when the file cannot be used.
    bool Open(const QString& path, QString* error = nullptr);
    bool IsOpen() const { return Db != nullptr; }
    void Close();

    // The registrant of the first three bytes of a MAC text: six two-digit hex groups in either
    // case joined by "-" or ":" (one kind throughout), or twelve bare digits. Empty when the text
    // is no MAC, the prefix is not registered or the store is closed.
    MACVendor VendorOf(const QString& mac);

    struct AssetRow {
        QString UniqueKey; // empty: UniqueKeyFor(MAC, IPAddress)
        QString IPAddress;
        QString MAC;
        QString MACVendor;
        QString AssetName;
        QString NetBIOSName;
        QString GroupName;
        bool IsDomain = false;
        QString FQDN;
        QString RevDNS;
        QString Brand;
        QString OSAlias;
        QString LongOS;
        QString DeviceType;
        QString DevSubType;
        QString DeviceGenType;
        int DevTypeAcc = 0;
        QString VMType;
        bool IsWinPC = false;
        QString OpenPorts;
        QString HTTPServ;
        QString AccessBy;
        QString SNMPoid;
        QString FirstFoundBy;
        QString FoundBy;
        QString BootDate;
        QString LastScanStat;
        QStringList IPs; // every address the device reported (the probed one included)
    };
    // The row of a probe's finished record.
    static AssetRow RowOf(const DeviceRecord& record);

    // Stores the device in one transaction: its asset row (a new row is first seen now; a known one
    // keeps its first-seen time and the columns this row does not carry, and keeps a known text
    // where this row's text is empty; the flags and the accuracy are replaced) with last seen now
    // (ISO 8601 UTC), and one address row per address, last seen now. Nothing is stored when one
    // step fails. False with `error` set on failure: closed, write-protected, or another
    // connection's write lasting beyond BusyTimeoutMs.
    bool Write(const AssetRow& row, QString* error = nullptr);

    // How a device record is kept by a worker: opens `path` when needed and writes the row, and
    // while another connection holds the database locked, tries again and again until the row is
    // stored. Only the end of the program (WorkerObject::ProgramEnding) stops the waiting, not an
    // abort: a record is never dropped for a lock. `lockWait` hears, once, the first time the lock
    // outlasts BusyTimeoutMs. False with `error` set when the row cannot be stored (LastTrouble
    // tells why) or the program ended first.
    bool Keep(const QString& path, const AssetRow& row, const std::function<void(const QString&)>& lockWait,
              QString* error = nullptr);

    // What stopped the last Open, Write or Keep that failed; None after one that succeeded.
    DatabaseTrouble::Kind LastTrouble() const { return Trouble; }

    // The key a device is kept under: "MAC:" and its hardware address ("MAC:00-1A-2B-3C-4D-5E")
    // when the MAC text is a MAC and not all zeros, else "IP:" and the address.
    static QString UniqueKeyFor(const QString& mac, const QString& address);

private:
    bool Prepare(QString* error);
    bool SwitchToWriteAheadLog(QString* error);
    bool WriteRows(const AssetRow& row, const QString& key, const QString& now);
    // Records what stopped the call that failed with `rc` and returns false with `error` set.
    bool Failed(int rc, QString* error, const QString& reason);
    static int BusyWait(void* store, int count);

    DatabaseTrouble::Kind Trouble = DatabaseTrouble::Kind::None;
    std::chrono::steady_clock::time_point BusySince;

    sqlite3* Db = nullptr;
    QString Path;
    MACVendorLookup Vendors;
    sqlite3_stmt* UpsertAsset = nullptr;
    sqlite3_stmt* UpsertAddress = nullptr;
};
