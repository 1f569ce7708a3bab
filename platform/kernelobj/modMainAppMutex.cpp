#include "platform/kernelobj/modMainAppMutex.h"

#include "core/Clock.h"
#include "platform/kernelobj/LockFile.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace modMainAppMutex {

namespace {

constexpr char DefaultPrefix[] = "Quarvelin";
constexpr char PrefixVariable[] = "QUARVELIN_KERNELOBJ_PREFIX";
constexpr int MutexMaximum = 1;
constexpr int MaxMutexReleases = 100;
constexpr int ReleasePauseMs = 1;
constexpr int AcquirePollMs = 1;

// The scanner's semaphores live in one small file in the lock folder, mapped shared by every
// process that uses them: process-shared semaphores, one per name of the table, each made by the
// first CreateNamedSemaphore of its name, under a lock that survives a holder that dies. The
// file's lock counts its users: each holds a shared lock on it while it has it mapped, and only a
// process that gets the exclusive lock, so no other user, makes its content or removes it.
struct SharedSlot {
    sem_t Semaphore;
    std::int32_t Made; // 1 once made
};

struct SharedSemaphores {
    std::uint64_t Magic;
    std::uint32_t Size; // of this layout, so a file of another layout is never read as this one
    std::uint32_t Count;
    pthread_mutex_t MakeLock;
    SharedSlot Slots[std::size(ScannerSemaphores)];
};

constexpr std::uint64_t SharedMagic = 0x316d65536e76514bULL;
// How long a use waits for the last user before it, which holds the exclusive lock while it
// removes the file (or a start that makes its content).
constexpr int SharedWaitMs = 1000;
constexpr int SharedPollMs = 5;
// Further tries cover the file being removed by its last user between our open and our lock.
constexpr int SharedAttempts = 3;

// This process's hold on one semaphores' file: its folder and the file (locked shared), the
// mapping, and how many uses it stands for (BeginSemaphoreUse, and each open semaphore handle).
struct Mapping {
    int Folder = -1;
    int Fd = -1;
    SharedSemaphores* Shared = nullptr;
    int Uses = 0;
    pid_t Owner = 0; // a forked child holds nothing of its parent's
};

// A semaphore's handle points into its file's mapping; a mutex's handle keeps only its name, since
// every thread that takes the mutex opens its own description of the lock file.
struct OpenObject {
    sem_t* Semaphore = nullptr;
    std::string SystemName; // a semaphore's: the name of its file
    int Maximum = 0;
    bool IsMutex = false;
};

using OwnerKey = std::pair<std::string, std::thread::id>;

// A thread's hold on a mutex: the description that has the lock, and how often it was taken.
struct Hold {
    int LockFd = -1;
    int Depth = 0;
};

// How the file's blocks are reserved: posix_fallocate, or what a test put in its place.
std::function<int(int fd, off_t bytes)> Reserve;

// Open handles and mutex ownership of this process. Every access holds TableLock; the
// semaphore and lock-file operations themselves run outside it.
std::mutex TableLock;
std::map<KernelHandle, OpenObject> Objects;
std::map<OwnerKey, Hold> MutexHolds;
KernelHandle NextHandle = 1;
QString PrefixOverride;
// The semaphores' files this process has mapped, by name, and the names of its uses begun with
// BeginSemaphoreUse, last last. MappingLock is held while a file is mapped, counted or let go.
std::mutex MappingLock;
std::map<std::string, Mapping> Mappings;
std::vector<std::string> BegunUses;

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
// the object's file name ("<name>.lock").
QString ObjectName(const QString& name, bool withUid)
{
    const QString prefix = Prefix();
    if (!IsSafeNamePart(name) || !IsSafeNamePart(prefix))
        return QString();
    const QString objectName = withUid ? QStringLiteral("/%1-%2-%3").arg(prefix).arg(geteuid()).arg(name)
                                       : QStringLiteral("/%1-%2").arg(prefix, name);
    return objectName.size() > 200 ? QString() : objectName;
}

int SlotOf(const QString& name)
{
    for (std::size_t i = 0; i < std::size(ScannerSemaphores); ++i) {
        if (name == QLatin1String(ScannerSemaphores[i].Name))
            return int(i);
    }
    return -1;
}

QString SharedFileName()
{
    return ObjectName(QString::fromLatin1(SharedSemaphoresName), true);
}

SharedSemaphores* MapFile(int fd)
{
    void* map = mmap(nullptr, sizeof(SharedSemaphores), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<SharedSemaphores*>(map);
}

void Unmap(SharedSemaphores* shared)
{
    if (shared)
        munmap(shared, sizeof(SharedSemaphores));
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the file's content anew; the caller holds its exclusive lock, so nobody else uses it.
// The size is set, never cut to nothing first: a process that mapped it and is just turning its
// exclusive lock into a shared one must not find its pages gone. Null, with why, when it cannot.
SharedSemaphores* MakeContent(int fd, QString& why)
{
    // Blocks are taken now: a page first written on a full file system would end the process.
    if (ftruncate(fd, sizeof(SharedSemaphores)) != 0) {
        why = QStringLiteral("it cannot be given its size: %1").arg(ErrorText(errno));
        return nullptr;
    }
    constexpr off_t Bytes = sizeof(SharedSemaphores);
    const int reserved = Reserve ? Reserve(fd, Bytes) : posix_fallocate(fd, 0, Bytes);
    if (reserved != 0) {
        why = QStringLiteral("its %1 bytes cannot be reserved: %2").arg(Bytes).arg(ErrorText(reserved));
        return nullptr;
    }
    SharedSemaphores* shared = MapFile(fd);
    if (!shared) {
        why = QStringLiteral("it cannot be mapped: %1").arg(ErrorText(errno));
        return nullptr;
    }
    std::memset(static_cast<void*>(shared), 0, sizeof(SharedSemaphores));
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    made = made && pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0
        && pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0
        && pthread_mutex_init(&shared->MakeLock, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (!made) {
        why = QStringLiteral("its lock cannot be made");
        Unmap(shared);
        return nullptr;
    }
    shared->Size = sizeof(SharedSemaphores);
    shared->Count = std::size(ScannerSemaphores);
    shared->Magic = SharedMagic;
    return shared;
}

// Maps a file another copy made; null when it is not of this layout. Its size is checked before
// it is mapped: reading past the end of a shorter file would end the process.
SharedSemaphores* MapContent(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size != off_t(sizeof(SharedSemaphores)))
        return nullptr;
    SharedSemaphores* shared = MapFile(fd);
    if (shared
        && (shared->Magic != SharedMagic || shared->Size != sizeof(SharedSemaphores)
            || shared->Count != std::size(ScannerSemaphores))) {
        Unmap(shared);
        return nullptr;
    }
    return shared;
}

// Whether anybody but us may write the folder, or it cannot be told.
bool OthersMayWrite(int folder)
{
    struct stat info {};
    return fstat(folder, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// What came of a try to map the file in one folder.
enum class MapOutcome {
    Mapped,
    Refused, // this folder cannot give it (`why` says why): another may
    Busy, // a user kept its exclusive lock too long: the file is there, so no other folder will do
};

// Opens, locks and maps the file in the folder. The caller holds MappingLock.
MapOutcome MapShared(Mapping& mapping, const QString& fileName, int timeoutMs, QString& why)
{
    for (int attempt = 0; attempt < SharedAttempts; ++attempt) {
        const int fd = LockFile::OpenIn(mapping.Folder, fileName, nullptr, &why);
        if (fd < 0)
            return MapOutcome::Refused;
        SharedSemaphores* shared = nullptr;
        bool locked = false;
        if (LockFile::TryLockIn(mapping.Folder, fd, fileName)) {
            // No other user: the content is made anew (a killed user's counts are lost with it),
            // then the lock is shared like every user's.
            shared = MakeContent(fd, why);
            // A file that could not be filled (a full file system) is no use to anybody: it goes
            // now, under our exclusive lock, so that it neither stays behind nor keeps the next
            // start in this folder. A start that waits on it finds it gone and tries anew.
            if (!shared) {
                LockFile::RemoveIn(mapping.Folder, fileName);
                close(fd);
                return MapOutcome::Refused;
            }
            locked = LockFile::LockShared(fd, timeoutMs, SharedPollMs);
        } else {
            locked = LockFile::LockShared(fd, timeoutMs, SharedPollMs);
        }
        // The last user may have removed the file meanwhile: a new one is made and used.
        if (locked && !LockFile::StillNamed(mapping.Folder, fd, fileName)) {
            Unmap(shared);
            close(fd);
            continue;
        }
        if (locked && !shared)
            shared = MapContent(fd);
        // No content of this layout: a user killed while it made it, which this start waited for,
        // may have left it unmade. Tried again, the start that finds no other user makes it.
        if (locked && !shared && attempt + 1 < SharedAttempts) {
            close(fd);
            continue;
        }
        if (!locked || !shared) {
            Unmap(shared);
            close(fd);
            if (!locked) {
                why = QStringLiteral("another process kept it locked for over %1 ms").arg(timeoutMs);
                return MapOutcome::Busy;
            }
            why = QStringLiteral("another process uses it with content of another layout");
            return MapOutcome::Refused;
        }
        mapping.Fd = fd;
        mapping.Shared = shared;
        return MapOutcome::Mapped;
    }
    why = QStringLiteral("it keeps being removed by its last user");
    return MapOutcome::Busy;
}

// Lets go of a mapping without telling anybody: the parent's, in a forked child.
void Forget(Mapping& mapping)
{
    Unmap(mapping.Shared);
    for (int fd : {mapping.Fd, mapping.Folder}) {
        if (fd >= 0)
            close(fd);
    }
    mapping = Mapping();
}

// One more use of the semaphores' file; its mapping, or null when it cannot be had (no lock
// folder, no folder of the guard's that can take it, a last user that kept it too long). Each folder
// tried goes to `refused` with why ("<file>: <why>").
//
// The file lies in the lock folder when that can take it, else in the next folder the guard holds
// that can (the first that will do of a full file system's place, say). A file already in one of
// those folders is used first, wherever it is: a copy that starts while another runs uses the
// other's, also when a folder the other passed over has room by now.
//
// A folder that others may write (a program folder its group shares) comes last, looked at only
// when no folder of our own can take the file: whoever may write there can put a file of ours at
// the name and hold its lock, which would keep the semaphores from every folder after it. So a
// file already there is used first only among such folders; one that a killed copy left there
// stays until a start needs that folder again (it is never removed unasked from a folder where
// another account may have put it: it may be a file of ours renamed).
SharedSemaphores* UseShared(int timeoutMs, std::string& name, QStringList* refused)
{
    const QString fileName = SharedFileName();
    name = fileName.toStdString();
    if (fileName.isEmpty())
        return nullptr;
    std::lock_guard lock(MappingLock);
    Mapping& mapping = Mappings[name];
    if (mapping.Owner != getpid())
        Forget(mapping);
    if (mapping.Uses > 0) {
        ++mapping.Uses;
        return mapping.Shared;
    }
    std::vector<LockFile::PlaceFolder> folders = LockFile::Folders();
    if (folders.empty() && refused)
        *refused << QStringLiteral("%1: there is no lock folder").arg(fileName.mid(1) + QStringLiteral(".lock"));
    std::vector<bool> tried(folders.size(), false), othersMayWrite;
    for (const LockFile::PlaceFolder& folder : folders)
        othersMayWrite.push_back(OthersMayWrite(folder.Fd));
    struct Pass {
        bool OthersMayWrite;
        bool OnlyWhereItStands;
    };
    MapOutcome outcome = MapOutcome::Refused;
    for (const Pass pass : {Pass{false, true}, Pass{false, false}, Pass{true, true}, Pass{true, false}}) {
        for (std::size_t i = 0; i < folders.size() && outcome == MapOutcome::Refused; ++i) {
            if (tried[i] || othersMayWrite[i] != pass.OthersMayWrite
                || (pass.OnlyWhereItStands && !LockFile::NameTaken(folders[i].Fd, fileName)))
                continue;
            tried[i] = true;
            mapping.Folder = fcntl(folders[i].Fd, F_DUPFD_CLOEXEC, 0);
            QString why;
            outcome = mapping.Folder < 0 ? MapOutcome::Refused : MapShared(mapping, fileName, timeoutMs, why);
            if (outcome == MapOutcome::Mapped)
                break;
            if (refused)
                *refused << QStringLiteral("%1: %2").arg(LockFile::PathIn(folders[i].Path, fileName), why);
            Forget(mapping);
        }
    }
    for (const LockFile::PlaceFolder& folder : folders)
        close(folder.Fd);
    if (outcome != MapOutcome::Mapped) {
        Forget(mapping);
        Mappings.erase(name);
        return nullptr;
    }
    mapping.Owner = getpid();
    mapping.Uses = 1;
    return mapping.Shared;
}

// Ends one use of the file of that name. The last use of the last process to use it removes the
// file, as named objects go with their last handle; true when it did.
bool LeaveShared(const std::string& name)
{
    std::lock_guard lock(MappingLock);
    const auto found = Mappings.find(name);
    if (found == Mappings.end())
        return false;
    Mapping& mapping = found->second;
    if (mapping.Owner == getpid() && --mapping.Uses > 0)
        return false;
    bool removed = false;
    const QString fileName = QString::fromStdString(name);
    // A user that starts meanwhile waits in MapShared until the file is gone, then makes it anew.
    if (mapping.Owner == getpid() && LockFile::TryLockIn(mapping.Folder, mapping.Fd, fileName))
        removed = LockFile::RemoveIn(mapping.Folder, fileName);
    Forget(mapping);
    Mappings.erase(found);
    return removed;
}

// Makes the semaphore of the slot with `initialCount` unless a user made it already.
bool MakeSemaphore(SharedSemaphores& shared, int slot, int initialCount)
{
    int locked = pthread_mutex_lock(&shared.MakeLock);
    // A holder that died while making one left it unmarked: it is made again below.
    if (locked == EOWNERDEAD)
        locked = pthread_mutex_consistent(&shared.MakeLock);
    if (locked != 0)
        return false;
    SharedSlot& s = shared.Slots[slot];
    if (s.Made != 1)
        s.Made = sem_init(&s.Semaphore, 1, unsigned(initialCount)) == 0 ? 1 : 0;
    const bool made = s.Made == 1;
    pthread_mutex_unlock(&shared.MakeLock);
    return made;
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
    const int slot = SlotOf(name);
    if (slot < 0 || SystemObjectName(name).isEmpty() || initialCount < 0 || maximumCount < 1
        || initialCount > maximumCount)
        return false;
    std::string fileName;
    SharedSemaphores* shared = UseShared(SharedWaitMs, fileName, nullptr);
    if (!shared)
        return false;
    if (!MakeSemaphore(*shared, slot, initialCount)) {
        LeaveShared(fileName);
        return false;
    }
    handle = Register({&shared->Slots[slot].Semaphore, fileName, maximumCount, false});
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
    LeaveShared(object.SystemName);
}

bool BeginSemaphoreUse(int timeoutMs, QStringList* refused)
{
    std::string fileName;
    if (!UseShared(timeoutMs, fileName, refused))
        return false;
    std::lock_guard lock(MappingLock);
    BegunUses.push_back(fileName);
    return true;
}

bool EndSemaphoreUse()
{
    std::string fileName;
    {
        std::lock_guard lock(MappingLock);
        if (BegunUses.empty())
            return false;
        fileName = BegunUses.back();
        BegunUses.pop_back();
    }
    return LeaveShared(fileName);
}

void SetReserveForTests(std::function<int(int fd, off_t bytes)> reserve)
{
    std::lock_guard lock(MappingLock);
    Reserve = std::move(reserve);
}

bool RemoveNamedObject(const QString& name)
{
    const QString systemName = SystemObjectName(name);
    return !systemName.isEmpty() && LockFile::Remove(systemName);
}

} // namespace modMainAppMutex
