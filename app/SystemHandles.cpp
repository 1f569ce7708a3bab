/*
 * Holds the process's system resources and fixes the order in which they are released. Each Open,
 * Create or Start method takes one resource and keeps its handle in a member. The Close methods
 * reset what they hold (the socket number, the ICMP service, the database), and the destructor
 * calls each Close and End method again. The node-status thread reads a copy of the socket number
 * and the member stop flag, so it is joined before the socket closes and before this object goes
 * away.
 */
#include "app/SystemHandles.h"

#include "core/ActivityLogger.h"
#include "core/NodeStatusQuery.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "core/modWinsockAPI.h"
#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/GetMACFromARPTable.h"

#include <cstring>

SystemHandles::SystemHandles() = default;

SystemHandles::~SystemHandles()
{
    CloseNamedObjects();
    // Ends the count only if this object began one.
    EndSemaphoreUse();
    CloseSocketAndPingHandle();
    CloseAssetDatabase();
}

SingleInstance::Outcome SystemHandles::AcquireInstanceGuard()
{
    if (!InstanceGuard)
        InstanceGuard = std::make_unique<SingleInstance>(QString::fromLatin1(SingleInstance::DefaultName),
                                                         ProgramInfo::ProgramFolder());
    return InstanceGuard->Take();
}

QString SystemHandles::InstanceGuardPath() const
{
    return InstanceGuard ? InstanceGuard->LockPath() : QString();
}

QString SystemHandles::InstanceGuardProblem() const
{
    return InstanceGuard ? InstanceGuard->Problem() : QString();
}

QStringList SystemHandles::InstanceGuardPlacesRefused() const
{
    return InstanceGuard ? InstanceGuard->PlacesRefused() : QStringList();
}

void SystemHandles::CreateNamedObjects(ActivityLogger& log)
{
    using namespace modMainAppMutex;
    // The mutex is taken with a 1000 ms wait and released at once; this only proves that it can be
    // had.
    if (AcquireNamedMutex(MutexHandle, QString::fromLatin1(AppMutexName), 1000, true))
        ReleaseNamedMutex(MutexHandle);
    else
        Shell::Current().ShowMessage(QStringLiteral("Couldn't acquire intial mutex."), MessageIcon::None,
                                     MessageButtons::Ok);
    // Counted before the semaphores are opened, so that a copy ending now does not remove them
    // under us; waits for one that is removing them.
    QStringList refused;
    // Counted at most once per object; a failed attempt is tried again on the next call.
    if (!SemaphoresCounted)
        SemaphoresCounted = BeginSemaphoreUse(SemaphoreUseWaitMs, &refused);
    // The messages below name nothing: the log says which file was refused in each folder, and why.
    if (!SemaphoresCounted) {
        for (const QString& file : refused)
            log.AddListGridInfo(QStringLiteral("The scanner's semaphores cannot be made in %1.").arg(file), true, true);
    }
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        KernelHandle handle = 0;
        // Created with its free count equal to its maximum.
        if (!CreateNamedSemaphore(handle, QString::fromLatin1(info.Name), info.Maximum, info.Maximum))
            Shell::Current().ShowMessage(
                QStringLiteral("Couldn't acquire intial semaphore.  Please contact Varkel Labs about this error."),
                MessageIcon::None, MessageButtons::Ok);
        // Stored even when creation failed, with handle 0, which the top-up loop below skips.
        SemaphoreHandles.insert(QString::fromLatin1(info.Name), handle);
    }
    // An earlier run that ended while its scanners held counts left a semaphore short.
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        // Every name was inserted above, so this finds an existing entry.
        KernelHandle& handle = SemaphoreHandles[QString::fromLatin1(info.Name)];
        if (handle != 0)
            TopUpSemaphore(handle);
    }
}

void SystemHandles::OpenUDPSocket()
{
    Socket = modWinsockAPI::OpenSocket(modWinsockAPI::SocketModeUdp);
}

void SystemHandles::OpenPingHandle()
{
    Icmp = std::make_unique<IcmpService>(IcmpService::Preference::Automatic, IcmpService::WantedSendBufferBytes);
    // A working service needs no message.
    if (Icmp->IsValid())
        return;
    const int error = Icmp->OpenErrno();
    Shell::Current().ShowMessage(
        QStringLiteral("WARNING: Ping handle could not be created, preventing Quarvelin from working properly. \r\n"
                       "Error: %1 - %2 - %1")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error))),
        MessageIcon::Error, MessageButtons::Ok);
}

AssetDatabase::Verdict SystemHandles::OpenAssetDatabase(const QString& path)
{
    // Any earlier connection is closed first, so at most one is held.
    CloseAssetDatabase();
    AssetDatabase::CheckResult checked = AssetDatabase::Check(path);
    // Whatever connection the check hands back is kept, and its verdict is returned as is.
    AssetDb = std::move(checked.Db);
    return checked.Result;
}

bool SystemHandles::PrepareAssetDatabase(QString* error)
{
    if (!AssetDb) {
        if (error)
            *error = QStringLiteral("no connection is open");
        return false;
    }
    return AssetDatabase::PrepareForWork(AssetDb.get(), error);
}

void SystemHandles::StartNodeStatusQuery(const QString& ownAddress)
{
    // Needs an open socket and runs only one query at a time.
    if (Socket <= 0 || NodeStatusThread.joinable())
        return;
    // Cleared before the thread starts, because a previous stop left it set.
    NodeStatusStop = false;
    // The socket number is copied and the stop flag is passed by address; the flag is a member, so
    // the thread must be joined before this object dies.
    NodeStatusThread = std::thread([socket = Socket, ownAddress, stop = &NodeStatusStop] {
        NodeStatusQuery::QueryLocalNodeStatus(socket, ownAddress, 0, &GetMACFromARPTable::GetMACFromARP, stop);
    });
}

void SystemHandles::StopNodeStatusQuery()
{
    if (!NodeStatusThread.joinable())
        return;
    // Sets the flag, then waits for the query to see it and return.
    NodeStatusStop = true;
    NodeStatusThread.join();
}

void SystemHandles::CloseNamedObjects()
{
    modMainAppMutex::CloseNamedHandle(MutexHandle);
    for (auto it = SemaphoreHandles.begin(); it != SemaphoreHandles.end(); ++it)
        modMainAppMutex::CloseNamedHandle(it.value());
    // Emptied so that QuerySemaphore reports every name as not open.
    SemaphoreHandles.clear();
}

void SystemHandles::EndSemaphoreUse()
{
    if (SemaphoresCounted)
        modMainAppMutex::EndSemaphoreUse();
    SemaphoresCounted = false;
}

void SystemHandles::CloseSocketAndPingHandle()
{
    StopNodeStatusQuery();
    modWinsockAPI::CloseSocket(Socket);
    // Reset so StartNodeStatusQuery refuses to start until a socket is opened again.
    Socket = 0;
    Icmp.reset();
}

void SystemHandles::CloseAssetDatabase()
{
    AssetDb.reset();
}

bool SystemHandles::QuerySemaphore(const QString& name, int& currentCount, int& maximumCount) const
{
    const auto it = SemaphoreHandles.constFind(name);
    // False for an unknown name; otherwise whatever the count query reports.
    return it != SemaphoreHandles.constEnd() && modMainAppMutex::QuerySemaphoreCount(*it, currentCount, maximumCount);
}
