#include "platform/kernelobj/LockFile.h"

#include "core/Clock.h"
#include "platform/kernelobj/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace LockFile {

namespace {

constexpr char RuntimeVariable[] = "XDG_RUNTIME_DIR";
constexpr char CacheVariable[] = "XDG_CACHE_HOME";
constexpr char CacheInHome[] = "/.cache";
constexpr char CacheSubfolders[] = "quarvelin/locks";
// Tests point the last place's parent at a folder of their own: what others left in /tmp then
// decides nothing in them, and they leave nothing there.
constexpr char TemporaryVariable[] = "QUARVELIN_KERNELOBJ_TMPDIR";
constexpr char DefaultTemporary[] = "/tmp";
constexpr char TemporaryStem[] = "Quarvelin-";
constexpr char Suffix[] = ".lock";
constexpr mode_t FileMode = 0600;
// Further tries cover another process making or removing the file between our look and our open.
constexpr int OpenAttempts = 3;

// A lock file has no other name: a file of ours linked at its name from elsewhere (whoever may write
// the folder may link there a file of ours that they may read and write) is some other file of
// ours, which would be cut, closed to its group, and shared through its mapping with the linker.
bool OursAndRegular(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at a name that OursAndRegular refuses, in words.
QString WhatStands(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("a symbolic link stands there");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO stands there");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder stands there");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket stands there");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device node stands there");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("something else than a file stands there");
    if (info.st_uid != geteuid())
        return QStringLiteral("the file there belongs to user %1").arg(info.st_uid);
    return QStringLiteral("the file there has %1 names").arg(info.st_nlink);
}

// The home folder of the effective user's account; "" when it has none. Read from the account,
// not $HOME: su and sudo may leave the caller's home there.
QString AccountHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? QFile::decodeName(found->pw_dir) : QString();
}

// Splits an absolute path into the folder that holds its last level and that level.
std::pair<QString, QString> ParentAndName(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    return {slash <= 0 ? QStringLiteral("/") : clean.left(slash), clean.mid(slash + 1)};
}

enum class Place { Runtime, Cache, Temporary };
constexpr Place Places[] = {Place::Runtime, Place::Cache, Place::Temporary};

// Walks to a place; returns the folder it names, "" when the place is not there to try (no
// runtime variable, an account without a home).
QString WalkTo(Place place, FolderWalk& walk)
{
    using Making = FolderWalk::Making;
    switch (place) {
    case Place::Runtime: {
        const QString runtime = qEnvironmentVariable(RuntimeVariable);
        if (!runtime.startsWith(u'/'))
            return {};
        walk.Follow(runtime, Making::Nothing);
        return runtime;
    }
    case Place::Cache: {
        QString cache = qEnvironmentVariable(CacheVariable);
        if (!cache.startsWith(u'/')) {
            const QString home = AccountHome();
            if (!home.startsWith(u'/'))
                return {};
            cache = home + QLatin1String(CacheInHome);
        }
        // What leads to the cache folder is the user's and the system's to make; from the cache
        // folder down, what is missing is made.
        const auto [parent, name] = ParentAndName(cache);
        walk.Follow(parent, Making::Nothing)
            && walk.Follow(name + u'/' + QLatin1String(CacheSubfolders), Making::InPrivateFolders);
        return QDir::cleanPath(cache) + u'/' + QLatin1String(CacheSubfolders);
    }
    case Place::Temporary: {
        QString parent = qEnvironmentVariable(TemporaryVariable);
        if (!parent.startsWith(u'/'))
            parent = QLatin1String(DefaultTemporary);
        const QString name = QLatin1String(TemporaryStem) + QString::number(geteuid());
        walk.Follow(parent, Making::Nothing) && walk.Follow(name, Making::AlsoInStickyFolders);
        return QDir::cleanPath(parent) + u'/' + name;
    }
    }
    return {};
}

// The folder a process keeps for its locks other than the guard (the mutex, the semaphores' file):
// where its guard locked first, or the first place that will do at its first use.
struct Choice {
    bool Made = false;
    int Fd = -1; // the folder, open; -1 when no place would do
    QString Path;
    QStringList Refused;
    std::vector<PlaceFolder> Others; // the guard's other folders, in its order
};

std::mutex ChoiceLock;
Choice Chosen;

// Walks to each place in turn; `take` is told of each one that will do, with its folder open, and
// says whether to go on. Each place that will not do goes to `refused` with why.
void WalkPlaces(const std::function<bool(const QString& path, int fd)>& take, QStringList& refused)
{
    for (const Place place : Places) {
        FolderWalk walk;
        const QString where = WalkTo(place, walk);
        if (where.isEmpty())
            continue;
        if (!walk.EndsInPrivateFolderOfOurs()) {
            refused << QStringLiteral("%1 (%2)").arg(where, walk.Problem());
            continue;
        }
        const QString path = walk.Path();
        if (!take(path, walk.TakeDescriptor()))
            return;
    }
}

// The choice, made now when it was not yet. The caller holds ChoiceLock.
const Choice& Choose()
{
    if (Chosen.Made)
        return Chosen;
    Chosen.Made = true;
    WalkPlaces(
        [](const QString& path, int fd) {
            Chosen.Path = path;
            Chosen.Fd = fd;
            return false;
        },
        Chosen.Refused);
    return Chosen;
}

QByteArray FileName(const QString& systemName)
{
    const QString name = systemName.startsWith(u'/') ? systemName.mid(1) : systemName;
    if (name.isEmpty() || name.contains(u'/'))
        return QByteArray();
    return QFile::encodeName(name + QLatin1String(Suffix));
}

// Opens an existing lock file of ours or makes a new one. A file of ours that others may open is
// closed to them: any reader could flock it and so hold our lock.
int OpenFileIn(int folder, const QByteArray& name, bool* created, QString* problem)
{
    const auto notOurs = [](const struct stat& found) {
        return QStringLiteral("it must be a regular file of yours with no other name, but %1").arg(WhatStands(found));
    };
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        struct stat info {};
        int fd = -1;
        // Looked at before opening, so that a device node or a FIFO is never opened at all.
        if (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!OursAndRegular(info)) {
                *problem = notOurs(info);
                return -1;
            }
            fd = openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) // removed since it was looked at: made anew
                continue;
            if (fd < 0)
                *problem = QStringLiteral("it cannot be opened: %1").arg(ErrorText(errno));
        } else if (errno == ENOENT) {
            fd = openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                *problem = QStringLiteral("it cannot be made: %1").arg(ErrorText(errno));
            else if (created)
                *created = true;
        } else {
            *problem = QStringLiteral("it cannot be looked at: %1").arg(ErrorText(errno));
        }
        if (fd < 0)
            return -1;
        const bool looked = fstat(fd, &info) == 0;
        if (looked && OursAndRegular(info) && ((info.st_mode & 0777) == FileMode || fchmod(fd, FileMode) == 0))
            return fd;
        *problem = !looked ? QStringLiteral("it cannot be looked at: %1").arg(ErrorText(errno))
            : OursAndRegular(info) ? QStringLiteral("it cannot be closed to others: %1").arg(ErrorText(errno))
                                   : notOurs(info);
        close(fd);
        return -1;
    }
    *problem = QStringLiteral("it keeps being made and removed by something else");
    return -1;
}

} // namespace

QString Folder()
{
    std::lock_guard lock(ChoiceLock);
    return Choose().Path;
}

int FolderDescriptor()
{
    std::lock_guard lock(ChoiceLock);
    const Choice& choice = Choose();
    return choice.Fd < 0 ? -1 : fcntl(choice.Fd, F_DUPFD_CLOEXEC, 0);
}

void Adopt(const QString& path, int fd, const QStringList& refused, const std::vector<PlaceFolder>& others)
{
    std::lock_guard lock(ChoiceLock);
    if (fd >= 0 && !(Chosen.Made && Chosen.Fd >= 0)) {
        Chosen = {true, fd, path, refused, others};
        return;
    }
    // A choice made earlier that found a folder stays: the process's locks are there already. When
    // it is this guard's first folder, this guard's others are where a file may go instead.
    const bool same = fd >= 0 && SameFolder(Chosen.Fd, fd);
    for (const PlaceFolder& other : same ? Chosen.Others : others)
        close(other.Fd);
    if (same)
        Chosen.Others = others;
    if (fd >= 0)
        close(fd);
}

std::vector<PlaceFolder> Folders()
{
    std::lock_guard lock(ChoiceLock);
    const Choice& choice = Choose();
    std::vector<PlaceFolder> folders;
    if (choice.Fd < 0)
        return folders;
    folders.push_back({choice.Path, fcntl(choice.Fd, F_DUPFD_CLOEXEC, 0)});
    for (const PlaceFolder& other : choice.Others)
        folders.push_back({other.Path, fcntl(other.Fd, F_DUPFD_CLOEXEC, 0)});
    std::erase_if(folders, [](const PlaceFolder& folder) { return folder.Fd < 0; });
    return folders;
}

QStringList PlacesRefused()
{
    std::lock_guard lock(ChoiceLock);
    return Choose().Refused;
}

QString PathOf(const QString& systemName)
{
    return PathIn(Folder(), systemName);
}

QString PathIn(const QString& folder, const QString& systemName)
{
    const QByteArray name = FileName(systemName);
    if (name.isEmpty() || folder.isEmpty())
        return QString();
    return folder + u'/' + QFile::decodeName(name);
}

std::vector<PlaceFolder> UsablePlaces(QStringList* refused)
{
    std::vector<PlaceFolder> places;
    QStringList passedOver;
    WalkPlaces(
        [&](const QString& path, int fd) {
            // Two places may be one folder (a runtime folder in /tmp, a link): it is locked once.
            if (std::any_of(places.begin(), places.end(),
                            [&](const PlaceFolder& kept) { return SameFolder(kept.Fd, fd); }))
                close(fd);
            else
                places.push_back({path, fd});
            return true;
        },
        passedOver);
    if (refused)
        *refused = passedOver;
    return places;
}

bool SameFolder(int a, int b)
{
    struct stat first {}, second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

bool NameTaken(int folder, const QString& systemName)
{
    const QByteArray name = FileName(systemName);
    struct stat info {};
    return !name.isEmpty() && (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT);
}

int Open(const QString& systemName, bool* created, QString* problem)
{
    std::lock_guard lock(ChoiceLock);
    const Choice& choice = Choose();
    if (choice.Fd < 0) {
        if (created)
            *created = false;
        if (problem)
            *problem = QStringLiteral("there is no lock folder");
        return -1;
    }
    return OpenIn(choice.Fd, systemName, created, problem);
}

int OpenIn(int folder, const QString& systemName, bool* created, QString* problem)
{
    QString ignored;
    QString& why = problem ? *problem : ignored;
    why.clear();
    if (created)
        *created = false;
    const QByteArray name = FileName(systemName);
    if (name.isEmpty()) {
        why = QStringLiteral("%1 names no file").arg(systemName);
        return -1;
    }
    return OpenFileIn(folder, name, created, &why);
}

bool TryLock(int fd, const QString& systemName)
{
    std::lock_guard lock(ChoiceLock);
    return TryLockIn(Choose().Fd, fd, systemName);
}

bool TryLockIn(int folder, int fd, const QString& systemName)
{
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    if (!StillNamed(folder, fd, systemName)) {
        flock(fd, LOCK_UN);
        return false;
    }
    return true;
}

bool StillNamed(int folder, int fd, const QString& systemName)
{
    const QByteArray name = FileName(systemName);
    struct stat held {}, named {};
    return folder >= 0 && fd >= 0 && !name.isEmpty() && fstat(fd, &held) == 0
        && fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

bool LockShared(int fd, int timeoutMs, int pollMs)
{
    if (fd < 0)
        return false;
    const std::int64_t start = Clock::Current().NowMs();
    for (;;) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || Clock::Current().NowMs() - start >= timeoutMs)
            return false;
        Clock::Current().SleepMs(pollMs);
    }
}

bool Remove(const QString& systemName)
{
    std::lock_guard lock(ChoiceLock);
    return RemoveIn(Choose().Fd, systemName);
}

bool RemoveIn(int folder, const QString& systemName)
{
    const QByteArray name = FileName(systemName);
    struct stat info {};
    if (name.isEmpty() || folder < 0 || fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !OursAndRegular(info))
        return false;
    return unlinkat(folder, name.constData(), 0) == 0;
}

void ChooseAgain()
{
    std::lock_guard lock(ChoiceLock);
    if (Chosen.Fd >= 0)
        close(Chosen.Fd);
    for (const PlaceFolder& other : Chosen.Others)
        close(other.Fd);
    Chosen = Choice();
}

} // namespace LockFile
