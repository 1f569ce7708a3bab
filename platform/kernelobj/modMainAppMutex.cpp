#include "platform/kernelobj/modMainAppMutex.h"

#include "core/Clock.h"
#include "platform/kernelobj/LockFile.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace modMainAppMutex {

namespace {

constexpr char DefaultPrefix[] = "Quarvelin";
constexpr char PrefixVariable[] = "QUARVELIN_KERNELOBJ_PREFIX";
// glibc keeps a named semaphore "/x" as the file "sem.x" in its shared-memory file system.
constexpr char SharedMemoryFolder[] = "/dev/shm";
constexpr char SemaphoreFolder[] = "/dev/shm/sem.";
constexpr mode_t ObjectMode = 0600;
constexpr int MutexMaximum = 1;
constexpr int MaxMutexReleases = 100;
constexpr int ReleasePauseMs = 1;
constexpr int AcquirePollMs = 1;

// A semaphore's handle keeps the semaphore open; a mutex's handle only its name, since every
// thread that takes the mutex opens its own description of the lock file.
struct OpenObject {
    sem_t* Semaphore = nullptr;
    std::string SystemName;
    int Maximum = 0;
    bool IsMutex = false;
};

using OwnerKey = std::pair<std::string, std::thread::id>;

// A thread's hold on a mutex: the description that has the lock, and how often it was taken.
struct Hold {
    int LockFd = -1;
    int Depth = 0;
};

// Open handles and mutex ownership of this process. Every access holds TableLock; the
// semaphore and lock-file operations themselves run outside it.
std::mutex TableLock;
std::map<KernelHandle, OpenObject> Objects;
std::map<OwnerKey, Hold> MutexHolds;
KernelHandle NextHandle = 1;
QString PrefixOverride;
// This process's shared lock on the semaphores' users file (-1 while it is not counted), and how
// many of its own uses it stands for.
int SemaphoreUseFd = -1;
int SemaphoreUsesHere = 0;
constexpr int SemaphoreUsePollMs = 5;
constexpr int SemaphoreUseAttempts = 3;

bool IsSafeNamePart(const QString& text)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return allowed.match(text).hasMatch();
}

QString Prefix()
{
    {
        std::lock_guard lock(TableLock);
        if (!PrefixOverride.isEmpty())
            return PrefixOverride;
    }
    const QString fromEnvironment = qEnvironmentVariable(PrefixVariable);
    return fromEnvironment.isEmpty() ? QString::fromLatin1(DefaultPrefix) : fromEnvironment;
}

// "/" + prefix + ("-" + uid) + "-" + name; "" when a part is unsafe, or the name is too long for
// the object's file name ("sem." + name, "<name>.lock").
QString ObjectName(const QString& name, bool withUid)
{
    const QString prefix = Prefix();
    if (!IsSafeNamePart(name) || !IsSafeNamePart(prefix))
        return QString();
    const QString objectName = withUid ? QStringLiteral("/%1-%2-%3").arg(prefix).arg(geteuid()).arg(name)
                                       : QStringLiteral("/%1-%2").arg(prefix, name);
    return objectName.size() > 200 ? QString() : objectName;
}

// Looked at, never opened: a FIFO another user put at the name would hold an open for good.
bool OwnedByCurrentUser(const std::string& systemName)
{
    const std::string path = SemaphoreFolder + systemName.substr(1);
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

// The folder of the semaphores, open; -1 when it cannot be opened. The count of their users lives
// beside them, so that it reaches every copy that shares them, whatever lock folder it chose.
int SemaphoreFolderFd()
{
    return open(SharedMemoryFolder, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void CloseFolder(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Creates the object, or opens an existing one of ours. /dev/shm is sticky, so an object we own
// cannot be swapped for another user's between the owner check and the open.
sem_t* OpenOwned(const std::string& systemName, unsigned initialCount, bool& created)
{
    created = false;
    sem_t* semaphore = sem_open(systemName.c_str(), O_CREAT | O_EXCL, ObjectMode, initialCount);
    if (semaphore != SEM_FAILED) {
        created = true;
        return semaphore;
    }
    if (errno != EEXIST || !OwnedByCurrentUser(systemName))
        return nullptr;
    semaphore = sem_open(systemName.c_str(), 0);
    return semaphore == SEM_FAILED ? nullptr : semaphore;
}

KernelHandle Register(OpenObject object)
{
    std::lock_guard lock(TableLock);
    const KernelHandle handle = NextHandle++;
    Objects.emplace(handle, std::move(object));
    return handle;
}

bool Find(KernelHandle handle, OpenObject& object)
{
    std::lock_guard lock(TableLock);
    const auto found = Objects.find(handle);
    if (found == Objects.end())
        return false;
    object = found->second;
    return true;
}

void PostBelowMaximum(sem_t* semaphore, int maximum)
{
    int value = 0;
    if (sem_getvalue(semaphore, &value) == 0 && value < maximum)
        sem_post(semaphore);
}

// Takes the mutex once for this thread without waiting. The first level locks a new description
// of the lock file; only this thread touches its own hold, so nothing changes it in between.
bool TryTakeMutex(const std::string& systemName)
{
    const OwnerKey key{systemName, std::this_thread::get_id()};
    {
        std::lock_guard lock(TableLock);
        const auto held = MutexHolds.find(key);
        if (held != MutexHolds.end()) {
            ++held->second.Depth;
            return true;
        }
    }
    const QString name = QString::fromStdString(systemName);
    const int fd = LockFile::Open(name);
    if (fd < 0)
        return false;
    if (!LockFile::TryLock(fd, name)) {
        close(fd);
        return false;
    }
    std::lock_guard lock(TableLock);
    MutexHolds[key] = {fd, 1};
    return true;
}

// Gives back one level of this thread's hold; the lock goes with the last. False when none is held.
bool GiveBackOneLevel(const std::string& systemName)
{
    int fdToClose = -1;
    {
        std::lock_guard lock(TableLock);
        const auto held = MutexHolds.find({systemName, std::this_thread::get_id()});
        if (held == MutexHolds.end())
            return false;
        if (--held->second.Depth == 0) {
            fdToClose = held->second.LockFd;
            MutexHolds.erase(held);
        }
    }
    if (fdToClose >= 0)
        close(fdToClose);
    return true;
}

// Gives back every level of this thread's hold at once.
void GiveBackAll(const std::string& systemName)
{
    int fdToClose = -1;
    {
        std::lock_guard lock(TableLock);
        const auto held = MutexHolds.find({systemName, std::this_thread::get_id()});
        if (held == MutexHolds.end())
            return;
        fdToClose = held->second.LockFd;
        MutexHolds.erase(held);
    }
    close(fdToClose);
}

// Closes the handle's entry; returns the object when it was the last handle of its name here.
bool Unregister(KernelHandle handle, OpenObject& object, bool& lastOfName)
{
    std::lock_guard lock(TableLock);
    const auto found = Objects.find(handle);
    if (found == Objects.end())
        return false;
    object = found->second;
    Objects.erase(found);
    lastOfName = true;
    for (const auto& [otherHandle, other] : Objects) {
        if (other.SystemName == object.SystemName)
            lastOfName = false;
    }
    return true;
}

} // namespace

int SemaphoreMaximum(const QString& name)
{
    if (name == QLatin1String(AppMutexName))
        return MutexMaximum;
    for (const SemaphoreInfo& info : ScannerSemaphores) {
        if (name == QLatin1String(info.Name))
            return info.Maximum;
    }
    return 0;
}

QString SystemObjectName(const QString& name)
{
    return ObjectName(name, true);
}

QString FolderObjectName(const QString& name)
{
    return ObjectName(name, false);
}

void SetObjectNamePrefix(const QString& prefix)
{
    std::lock_guard lock(TableLock);
    PrefixOverride = prefix;
}

bool CreateNamedSemaphore(KernelHandle& handle, const QString& name, int initialCount, int maximumCount)
{
    CloseNamedHandle(handle);
    const QString systemName = SystemObjectName(name);
    if (systemName.isEmpty() || initialCount < 0 || maximumCount < 1 || initialCount > maximumCount)
        return false;
    bool created = false;
    sem_t* semaphore = OpenOwned(systemName.toStdString(), unsigned(initialCount), created);
    if (!semaphore)
        return false;
    handle = Register({semaphore, systemName.toStdString(), maximumCount, false});
    return true;
}

void ReleaseNamedSemaphore(KernelHandle& handle)
{
    OpenObject object;
    if (handle == 0 || !Find(handle, object) || object.IsMutex)
        return;
    PostBelowMaximum(object.Semaphore, object.Maximum);
    Clock::Current().SleepMs(ReleasePauseMs);
}

bool TryTakeNamedSemaphore(KernelHandle handle)
{
    OpenObject object;
    if (handle == 0 || !Find(handle, object) || object.IsMutex)
        return false;
    while (sem_trywait(object.Semaphore) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool QuerySemaphoreCount(KernelHandle handle, int& currentCount, int& maximumCount)
{
    OpenObject object;
    int value = 0;
    if (handle == 0 || !Find(handle, object) || object.IsMutex || sem_getvalue(object.Semaphore, &value) != 0)
        return false;
    currentCount = value;
    maximumCount = object.Maximum;
    return true;
}

void TopUpSemaphore(KernelHandle& handle)
{
    int current = 0, maximum = 0;
    if (!QuerySemaphoreCount(handle, current, maximum))
        return;
    for (int i = current; i < maximum; ++i)
        ReleaseNamedSemaphore(handle);
}

bool AcquireNamedMutex(KernelHandle& handle, const QString& name, int timeoutMs, bool initialOwner)
{
    const std::int64_t start = Clock::Current().NowMs();
    CloseNamedHandle(handle);
    const QString systemName = SystemObjectName(name);
    if (systemName.isEmpty())
        return false;
    // Opening once up front tells a name we cannot use (handle 0) from one that is only busy.
    bool created = false;
    const int fd = LockFile::Open(systemName, &created);
    if (fd < 0)
        return false;
    close(fd);
    const std::string key = systemName.toStdString();
    if (created && initialOwner)
        TryTakeMutex(key);
    handle = Register({nullptr, key, MutexMaximum, true});

    for (;;) {
        if (TryTakeMutex(key))
            return true;
        if (std::llabs(Clock::Current().NowMs() - start) > timeoutMs)
            return false;
        Clock::Current().SleepMs(AcquirePollMs);
    }
}

void ReleaseNamedMutex(KernelHandle& handle)
{
    OpenObject object;
    if (handle == 0 || !Find(handle, object))
        return;
    for (int released = 0; released < MaxMutexReleases && GiveBackOneLevel(object.SystemName); ++released)
        Clock::Current().SleepMs(ReleasePauseMs);
    CloseNamedHandle(handle);
}

void CloseNamedHandle(KernelHandle& handle)
{
    OpenObject object;
    bool lastOfName = false;
    if (handle == 0 || !Unregister(handle, object, lastOfName)) {
        handle = 0;
        return;
    }
    handle = 0;
    if (object.IsMutex) {
        if (lastOfName)
            GiveBackAll(object.SystemName);
        return;
    }
    sem_close(object.Semaphore);
}

bool BeginSemaphoreUse(int timeoutMs)
{
    {
        std::lock_guard lock(TableLock);
        if (SemaphoreUseFd >= 0) {
            ++SemaphoreUsesHere;
            return true;
        }
    }
    const QString systemName = SystemObjectName(QString::fromLatin1(SemaphoreUsersName));
    int folder = SemaphoreFolderFd();
    int fd = -1;
    // The last user removes the file once it has removed the semaphores; a description locked
    // after that holds a file nobody else finds, so the lock is taken again on the new one.
    for (int attempt = 0; attempt < SemaphoreUseAttempts && fd < 0 && !systemName.isEmpty() && folder >= 0;
         ++attempt) {
        fd = LockFile::OpenIn(folder, systemName);
        if (fd < 0)
            break;
        if (!LockFile::LockShared(fd, timeoutMs, SemaphoreUsePollMs)) {
            close(fd);
            fd = -1;
            break;
        }
        if (!LockFile::StillNamed(folder, fd, systemName)) {
            close(fd);
            fd = -1;
        }
    }
    CloseFolder(folder);
    if (fd < 0)
        return false;
    std::lock_guard lock(TableLock);
    if (SemaphoreUseFd >= 0) { // another thread was counted meanwhile
        close(fd);
    } else {
        SemaphoreUseFd = fd;
    }
    ++SemaphoreUsesHere;
    return true;
}

bool EndSemaphoreUse()
{
    int fd = -1;
    {
        std::lock_guard lock(TableLock);
        if (SemaphoreUseFd < 0 || --SemaphoreUsesHere > 0)
            return false;
        std::swap(fd, SemaphoreUseFd);
    }
    // Only the last user gets the exclusive lock; a user that starts meanwhile waits for it in
    // BeginSemaphoreUse and then makes the semaphores, and the count's file, anew.
    bool removed = false;
    const QString systemName = SystemObjectName(QString::fromLatin1(SemaphoreUsersName));
    int folder = SemaphoreFolderFd();
    if (LockFile::TryLockIn(folder, fd, systemName)) {
        for (const SemaphoreInfo& info : ScannerSemaphores) {
            const std::string semaphore = SystemObjectName(QString::fromLatin1(info.Name)).toStdString();
            if (!semaphore.empty() && OwnedByCurrentUser(semaphore) && sem_unlink(semaphore.c_str()) == 0)
                removed = true;
        }
        LockFile::RemoveIn(folder, systemName);
    }
    CloseFolder(folder);
    close(fd);
    return removed;
}

bool RemoveNamedObject(const QString& name)
{
    const QString systemName = SystemObjectName(name);
    if (systemName.isEmpty())
        return false;
    const bool semaphoreRemoved =
        OwnedByCurrentUser(systemName.toStdString()) && sem_unlink(systemName.toStdString().c_str()) == 0;
    const bool lockFileRemoved = LockFile::Remove(systemName);
    int folder = SemaphoreFolderFd();
    const bool besideRemoved = LockFile::RemoveIn(folder, systemName);
    CloseFolder(folder);
    return semaphoreRemoved || lockFileRemoved || besideRemoved;
}

} // namespace modMainAppMutex
