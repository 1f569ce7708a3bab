#include "platform/kernelobj/LockFile.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace LockFile {

namespace {

constexpr char RuntimeVariable[] = "XDG_RUNTIME_DIR";
// Tests point the fallback folder's parent at a folder of their own: what others left in /tmp then
// decides nothing in them, and they leave nothing there.
constexpr char TemporaryVariable[] = "QUARVELIN_KERNELOBJ_TMPDIR";
constexpr char DefaultTemporary[] = "/tmp";
constexpr char FallbackStem[] = "/Quarvelin-";
constexpr char CacheVariable[] = "XDG_CACHE_HOME";
constexpr char CacheInHome[] = "/.cache";
constexpr const char* CacheSubfolders[] = {"/quarvelin", "/locks"};
constexpr char Suffix[] = ".lock";
constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;
// A second try covers another process making the file between our look and our create.
constexpr int OpenAttempts = 2;

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor()
    {
        if (Fd >= 0)
            close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Fd;
};

bool OursAndPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool OursAndRegular(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == geteuid(); }

int OpenPrivateFolder(const QString& path, bool followLink)
{
    const int fd = open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) == 0 && OursAndPrivateFolder(info))
        return fd;
    close(fd);
    errno = EACCES; // there, but not ours to use: nothing to make
    return -1;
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

// A place the lock files may live, in the order they are tried, and the folders made (mode 0700,
// outermost first) when it is missing.
struct Candidate {
    QString Path;
    bool FollowLink = false;
    QStringList Make;
};

enum class Place { Runtime, Temporary, Cache };
constexpr Place Places[] = {Place::Runtime, Place::Temporary, Place::Cache};

// The candidate of a place; its path is "" when the place is not there to try.
Candidate CandidateAt(Place place)
{
    switch (place) {
    case Place::Runtime: {
        // The session makes the runtime folder (a link to it is the session's business); the
        // checks still hold for the folder it leads to.
        const QString runtime = qEnvironmentVariable(RuntimeVariable);
        return runtime.startsWith(u'/') ? Candidate{runtime, true, {}} : Candidate{};
    }
    case Place::Temporary: {
        // /tmp is sticky: once the folder is ours, nobody else can rename or replace it. Anybody
        // may make it first, though, which is why a cache folder comes after it.
        QString parent = qEnvironmentVariable(TemporaryVariable);
        if (!parent.startsWith(u'/'))
            parent = QLatin1String(DefaultTemporary);
        const QString fallback = parent + QLatin1String(FallbackStem) + QString::number(geteuid());
        return {fallback, false, {fallback}};
    }
    case Place::Cache: {
        QString cache = qEnvironmentVariable(CacheVariable);
        if (!cache.startsWith(u'/')) {
            const QString home = AccountHome();
            if (!home.startsWith(u'/'))
                return {};
            cache = home + QLatin1String(CacheInHome);
        }
        Candidate candidate{cache, false, {cache}};
        for (const char* subfolder : CacheSubfolders) {
            candidate.Path += QLatin1String(subfolder);
            candidate.Make << candidate.Path;
        }
        return candidate;
    }
    }
    return {};
}

// The lock folder, opened; its path goes to `path`.
int OpenFolder(QString* path)
{
    for (const Place place : Places) {
        const Candidate candidate = CandidateAt(place);
        if (candidate.Path.isEmpty())
            continue;
        int fd = OpenPrivateFolder(candidate.Path, candidate.FollowLink);
        if (fd < 0 && errno == ENOENT && !candidate.Make.isEmpty()) {
            for (const QString& folder : candidate.Make)
                mkdir(QFile::encodeName(folder).constData(), FolderMode); // those there already stay as they are
            fd = OpenPrivateFolder(candidate.Path, candidate.FollowLink);
        }
        if (fd >= 0) {
            *path = candidate.Path;
            return fd;
        }
    }
    return -1;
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
int OpenIn(int folder, const QByteArray& name, bool* created)
{
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        struct stat info {};
        int fd = -1;
        // Looked at before opening, so that a device node or a FIFO is never opened at all.
        if (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!OursAndRegular(info))
                return -1;
            fd = openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        } else if (errno == ENOENT) {
            fd = openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0 && created)
                *created = true;
        }
        if (fd < 0)
            return -1;
        if (fstat(fd, &info) == 0 && OursAndRegular(info)
            && ((info.st_mode & 0777) == FileMode || fchmod(fd, FileMode) == 0))
            return fd;
        close(fd);
        return -1;
    }
    return -1;
}

} // namespace

QStringList FoldersTried()
{
    QStringList tried;
    for (const Place place : Places) {
        const QString path = CandidateAt(place).Path;
        if (!path.isEmpty())
            tried << path;
    }
    return tried;
}

QString Folder()
{
    QString path;
    const Descriptor folder(OpenFolder(&path));
    return folder.Fd >= 0 ? path : QString();
}

QString PathOf(const QString& systemName)
{
    const QByteArray name = FileName(systemName);
    const QString folder = Folder();
    if (name.isEmpty() || folder.isEmpty())
        return QString();
    return folder + u'/' + QFile::decodeName(name);
}

int Open(const QString& systemName, bool* created)
{
    if (created)
        *created = false;
    const QByteArray name = FileName(systemName);
    if (name.isEmpty())
        return -1;
    QString path;
    const Descriptor folder(OpenFolder(&path));
    return folder.Fd >= 0 ? OpenIn(folder.Fd, name, created) : -1;
}

bool TryLock(int fd, const QString& systemName)
{
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    QString path;
    const Descriptor folder(OpenFolder(&path));
    const QByteArray name = FileName(systemName);
    struct stat held {}, named {};
    const bool same = folder.Fd >= 0 && !name.isEmpty() && fstat(fd, &held) == 0
        && fstatat(folder.Fd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
    if (!same)
        flock(fd, LOCK_UN);
    return same;
}

bool Remove(const QString& systemName)
{
    const QByteArray name = FileName(systemName);
    QString path;
    const Descriptor folder(OpenFolder(&path));
    struct stat info {};
    if (name.isEmpty() || folder.Fd < 0 || fstatat(folder.Fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !OursAndRegular(info))
        return false;
    return unlinkat(folder.Fd, name.constData(), 0) == 0;
}

} // namespace LockFile
