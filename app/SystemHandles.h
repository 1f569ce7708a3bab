#pragma once
// The system resources the program holds while it runs: the named mutex and semaphores the
// scanner shares, the UDP socket, the ICMP echo service, the asset database connection and the
// thread of the start-up node-status query. Closing them follows one order, and destroying this
// object closes whatever is still open in that same order: named objects first, then the socket
// (after the query thread that uses it has stopped) and the ICMP service, the database last.

#include "app/AssetDatabase.h"
#include "platform/kernelobj/SingleInstance.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

class ActivityLogger;
class IcmpService;
struct sqlite3;

class SystemHandles {
public:
    SystemHandles();
    SystemHandles(const SystemHandles&) = delete;
    SystemHandles& operator=(const SystemHandles&) = delete;
    ~SystemHandles();

    // Takes the guard that keeps a second copy of the program (of this user) from running, in the
    // lock places and in the program folder: held, held by another copy, or not to be had here (no
    // lock folder, an unusable lock file).
    SingleInstance::Outcome AcquireInstanceGuard();
    // The path of the guard's lock file; "" before AcquireInstanceGuard.
    QString InstanceGuardPath() const;
    // What is wrong with the guard's lock file when it could not be used.
    QString InstanceGuardProblem() const;
    // Each place the guard passed over, with why, as it found them when it was taken.
    QStringList InstanceGuardPlacesRefused() const;
    // Proves the named mutex can be taken and creates the scanner's semaphores at their full
    // counts, topping up any left short by an earlier run; each failure is reported by a message,
    // and each semaphores' file refused is named in `log` with why.
    void CreateNamedObjects(ActivityLogger& log);
    void OpenUDPSocket();
    // A warning names the error when neither a raw nor a datagram ICMP socket is allowed.
    void OpenPingHandle();
    // Checks the database file and keeps the connection open when it is accepted; otherwise the
    // connection stays closed and the verdict says why.
    AssetDatabase::Verdict OpenAssetDatabase(const QString& path);
    // Switches the open connection to its working mode; false with `error` set when that fails
    // (the connection stays open) or when no connection is open.
    bool PrepareAssetDatabase(QString* error);
    // Asks our own address for its NetBIOS names on a thread of its own: nothing waits for the
    // answer, and on the window's thread it would hold start-up for up to five seconds.
    void StartNodeStatusQuery(const QString& ownAddress);

    void CloseNamedObjects();
    // Once no worker of ours may open the scanner's semaphores any more: the last copy of the
    // program to end removes them.
    void EndSemaphoreUse();
    // Stops the node-status query first: it reads from the socket.
    void CloseSocketAndPingHandle();
    void CloseAssetDatabase();

    // The free and maximum count of one of the scanner's semaphores; false when it is not open.
    bool QuerySemaphore(const QString& name, int& currentCount, int& maximumCount) const;

    int UDPSocket() const { return Socket; }
    IcmpService* PingIcmpHandle() const { return Icmp.get(); }
    sqlite3* AssetDbConnection() const { return AssetDb.get(); }

private:
    void StopNodeStatusQuery();

    std::unique_ptr<SingleInstance> InstanceGuard;
    // How long a start waits for a copy that is ending to remove the semaphores.
    static constexpr int SemaphoreUseWaitMs = 1000;
    modMainAppMutex::KernelHandle MutexHandle = 0;
    bool SemaphoresCounted = false;
    QHash<QString, modMainAppMutex::KernelHandle> SemaphoreHandles;
    int Socket = 0;
    std::unique_ptr<IcmpService> Icmp;
    AssetDatabase::Connection AssetDb;
    std::atomic<bool> NodeStatusStop = false;
    std::thread NodeStatusThread;
};
