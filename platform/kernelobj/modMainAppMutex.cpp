#include "platform/kernelobj/modMainAppMutex.h"

#include "core/Clock.h"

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
constexpr char SemaphoreFolder[] = "/dev/shm/sem.";
constexpr mode_t ObjectMode = 0600;
constexpr int MutexMaximum = 1;
constexpr int MaxMutexReleases = 100;
constexpr int ReleasePauseMs = 1;
constexpr int AcquirePollMs = 1;

struct OpenObject {
    sem_t* Semaphore = nullptr;
    std::string SystemName;
    int Maximum = 0;
    bool IsMutex = false;
};

using OwnerKey = std::pair<std::string, std::thread::id>;

// Open handles and mutex ownership of this process. Every access holds TableLock; the
// semaphore operations themselves run outside it.
std::mutex TableLock;
std::map<KernelHandle, OpenObject> Objects;
std::map<OwnerKey, int> MutexDepth;
KernelHandle NextHandle = 1;
QString PrefixOverride;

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

bool OwnedByCurrentUser(const std::string& systemName)
{
    const std::string path = SemaphoreFolder + systemName.substr(1);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool owned = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    close(fd);
    return owned;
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

// Takes the mutex once for this thread without waiting.
bool TryTakeMutex(const OpenObject& object)
{
    const OwnerKey key{object.SystemName, std::this_thread::get_id()};
    {
        std::lock_guard lock(TableLock);
        const auto held = MutexDepth.find(key);
        if (held != MutexDepth.end() && held->second > 0) {
            ++held->second;
            return true;
        }
    }
    if (sem_trywait(object.Semaphore) != 0)
        return false;
    std::lock_guard lock(TableLock);
    MutexDepth[key] = 1;
    return true;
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
    const QString prefix = Prefix();
    if (!IsSafeNamePart(name) || !IsSafeNamePart(prefix))
        return QString();
    const QString systemName = QStringLiteral("/%1-%2-%3").arg(prefix).arg(geteuid()).arg(name);
    // The object's file name ("sem." + name) must fit a file name.
    return systemName.size() > 200 ? QString() : systemName;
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
    if (handle == 0 || !Find(handle, object))
        return;
    PostBelowMaximum(object.Semaphore, object.Maximum);
    Clock::Current().SleepMs(ReleasePauseMs);
}

bool QuerySemaphoreCount(KernelHandle handle, int& currentCount, int& maximumCount)
{
    OpenObject object;
    int value = 0;
    if (handle == 0 || !Find(handle, object) || sem_getvalue(object.Semaphore, &value) != 0)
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
    bool created = false;
    sem_t* semaphore = OpenOwned(systemName.toStdString(), initialOwner ? 0 : unsigned(MutexMaximum), created);
    if (!semaphore)
        return false;
    const OpenObject object{semaphore, systemName.toStdString(), MutexMaximum, true};
    if (created && initialOwner) {
        std::lock_guard lock(TableLock);
        MutexDepth[{object.SystemName, std::this_thread::get_id()}] += 1;
    }
    handle = Register(object);

    for (;;) {
        if (TryTakeMutex(object))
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
    const OwnerKey key{object.SystemName, std::this_thread::get_id()};
    for (int released = 0; released < MaxMutexReleases; ++released) {
        bool nowFree = false;
        {
            std::lock_guard lock(TableLock);
            const auto held = MutexDepth.find(key);
            if (held == MutexDepth.end() || held->second <= 0)
                break;
            nowFree = --held->second == 0;
            if (nowFree)
                MutexDepth.erase(held);
        }
        if (nowFree)
            PostBelowMaximum(object.Semaphore, MutexMaximum);
        Clock::Current().SleepMs(ReleasePauseMs);
    }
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
    if (object.IsMutex && lastOfName) {
        bool held = false;
        {
            std::lock_guard lock(TableLock);
            held = MutexDepth.erase({object.SystemName, std::this_thread::get_id()}) > 0;
        }
        if (held)
            PostBelowMaximum(object.Semaphore, MutexMaximum);
    }
    sem_close(object.Semaphore);
}

bool RemoveNamedObject(const QString& name)
{
    const QString systemName = SystemObjectName(name);
    if (systemName.isEmpty() || !OwnedByCurrentUser(systemName.toStdString()))
        return false;
    return sem_unlink(systemName.toStdString().c_str()) == 0;
}

} // namespace modMainAppMutex
