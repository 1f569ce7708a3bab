#include "platform/kernelobj/FolderWalk.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr mode_t FolderMode = 0700;
// As the kernel's own limit on links in one lookup.
constexpr int MaxLinks = 40;

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One number of a /proc file; -1 when it cannot be read.
long long ReadNumber(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const long long value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

// The owner this process sees on files whose owner its user namespace does not map; -1 when it
// maps every owner (the first namespace does). Read for each walk: a process may enter a namespace.
long long UnmappedOwner()
{
    const long long overflow = ReadNumber("/proc/sys/fs/overflowuid");
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (overflow < 0 || !map.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : map.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        const long long first = fields[0].toLongLong(), length = fields[2].toLongLong();
        if (overflow >= first && overflow < first + length)
            return -1;
    }
    return overflow;
}

} // namespace

bool FolderWalk::Unmapped(uid_t owner) const
{
    return UnmappedUid >= 0 && owner == uid_t(UnmappedUid);
}

bool FolderWalk::OursOrTheSystems(uid_t owner) const
{
    return owner == geteuid() || owner == 0 || Unmapped(owner);
}

// Nobody but its owner, who is us or the system, may change what is in the folder. A group's write
// counts as others' even where the group looks like ours alone: an access list shows through the
// same bit, and the accounts a group holds cannot always be listed.
bool FolderWalk::Private(const struct stat& info) const
{
    return OursOrTheSystems(info.st_uid) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Others may add names, but only their owners (and the folder's) may rename or remove them.
bool FolderWalk::Sticky(const struct stat& info) const
{
    return OursOrTheSystems(info.st_uid) && (info.st_mode & S_ISVTX) != 0;
}

FolderWalk::FolderWalk() : UnmappedUid(UnmappedOwner())
{
    Level root;
    root.Fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root.Fd < 0 || fstat(root.Fd, &root.Info) != 0) {
        const int error = errno;
        if (root.Fd >= 0)
            close(root.Fd);
        Fail(QStringLiteral("/ cannot be opened: %1").arg(ErrorText(error)));
        return;
    }
    Levels.push_back(root);
    if (!OursOrTheSystems(root.Info.st_uid))
        Fail(QStringLiteral("/ belongs to another user"));
}

FolderWalk::~FolderWalk()
{
    for (const Level& level : Levels) {
        if (level.Fd >= 0)
            close(level.Fd);
    }
}

bool FolderWalk::Follow(const QString& path, Making making)
{
    std::vector<QString> rest;
    if (!Start(path, rest))
        return false;
    while (!rest.empty()) {
        const QString name = rest.back();
        rest.pop_back();
        if (!Step(name, making, rest))
            return false;
    }
    return true;
}

bool FolderWalk::Start(const QString& path, std::vector<QString>& rest)
{
    if (!Trouble.isEmpty())
        return false;
    if (path.startsWith(u'/'))
        BackToRoot();
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    rest.assign(names.rbegin(), names.rend());
    return true;
}

bool FolderWalk::Step(const QString& name, Making making, std::vector<QString>& rest)
{
    if (name == u'.')
        return true;
    if (name == QLatin1String("..")) {
        if (Levels.size() > 1) {
            close(Levels.back().Fd);
            Levels.pop_back();
        }
        return true;
    }
    const Level& parent = Levels.back();
    const bool parentPrivate = Private(parent.Info);
    const bool parentSticky = !parentPrivate && Sticky(parent.Info);
    if (!parentPrivate && !parentSticky)
        return Fail(QStringLiteral("%1 may be written by other users").arg(Path()));

    const QByteArray encoded = QFile::encodeName(name);
    struct stat info {};
    if (fstatat(parent.Fd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return Fail(QStringLiteral("%1 cannot be looked at: %2").arg(PathOf(name), ErrorText(errno)));
        const bool mayMake = (making == Making::InPrivateFolders && parentPrivate)
            || making == Making::AlsoInStickyFolders;
        if (!mayMake) {
            return Fail(making == Making::Nothing
                            ? QStringLiteral("%1 is missing").arg(PathOf(name))
                            : QStringLiteral("%1 is missing, and a folder is not made where other users may write")
                                  .arg(PathOf(name)));
        }
        if (mkdirat(parent.Fd, encoded.constData(), FolderMode) != 0 && errno != EEXIST)
            return Fail(QStringLiteral("%1 cannot be made: %2").arg(PathOf(name), ErrorText(errno)));
        if (fstatat(parent.Fd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail(QStringLiteral("%1 cannot be looked at: %2").arg(PathOf(name), ErrorText(errno)));
    }
    // In a sticky folder only the owners of a name (and root) may rename or remove it.
    if (!OursOrTheSystems(info.st_uid) || (parentSticky && info.st_uid != geteuid() && info.st_uid != 0))
        return Fail(QStringLiteral("%1 belongs to another user").arg(PathOf(name)));

    if (S_ISLNK(info.st_mode)) {
        // An owner the namespace cannot map may be root or another user; what its folders hold
        // is taken as it stands, but no link of theirs decides where the walk goes.
        if (Unmapped(parent.Info.st_uid) || Unmapped(info.st_uid))
            return Fail(QStringLiteral("%1 is a link in a folder whose owner this user namespace cannot tell apart "
                                       "from other users")
                            .arg(PathOf(name)));
        if (++LinksFollowed > MaxLinks)
            return Fail(QStringLiteral("%1 leads through too many links").arg(PathOf(name)));
        std::vector<char> target(size_t(info.st_size > 0 ? info.st_size : 4095) + 1);
        const ssize_t length = readlinkat(parent.Fd, encoded.constData(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size())
            return Fail(QStringLiteral("%1 cannot be read as a link").arg(PathOf(name)));
        const QString to = QFile::decodeName(QByteArray(target.data(), int(length)));
        const QStringList names = to.split(u'/', Qt::SkipEmptyParts);
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            rest.push_back(*it);
        if (to.startsWith(u'/'))
            BackToRoot();
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return Fail(QStringLiteral("%1 is not a folder").arg(PathOf(name)));
    return Enter(name, info);
}

bool FolderWalk::Enter(const QString& name, const struct stat& looked)
{
    Level level;
    level.Name = name;
    level.Fd = openat(Levels.back().Fd, QFile::encodeName(name).constData(),
                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (level.Fd < 0)
        return Fail(QStringLiteral("%1 cannot be opened: %2").arg(PathOf(name), ErrorText(errno)));
    if (fstat(level.Fd, &level.Info) != 0 || level.Info.st_dev != looked.st_dev || level.Info.st_ino != looked.st_ino) {
        close(level.Fd);
        return Fail(QStringLiteral("%1 changed while it was looked at").arg(PathOf(name)));
    }
    Levels.push_back(level);
    return true;
}

bool FolderWalk::EndsInPrivateFolderOfOurs()
{
    if (!Trouble.isEmpty() || Levels.empty())
        return false;
    const struct stat& info = Levels.back().Info;
    if (info.st_uid != geteuid())
        return Fail(QStringLiteral("%1 belongs to another user").arg(Path()));
    if (!Private(info))
        return Fail(QStringLiteral("%1 may be written by other users").arg(Path()));
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        return Fail(QStringLiteral("%1 may not be written by you (its mode is %2)")
                        .arg(Path(), QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0')));
    return true;
}

QString FolderWalk::Path() const
{
    QString path;
    for (const Level& level : Levels) {
        if (!level.Name.isEmpty())
            path += u'/' + level.Name;
    }
    return path.isEmpty() ? QStringLiteral("/") : path;
}

int FolderWalk::TakeDescriptor()
{
    if (!Trouble.isEmpty() || Levels.empty())
        return -1;
    const int fd = Levels.back().Fd;
    Levels.back().Fd = -1;
    return fd;
}

bool FolderWalk::Fail(const QString& problem)
{
    if (Trouble.isEmpty())
        Trouble = problem;
    return false;
}

void FolderWalk::BackToRoot()
{
    while (Levels.size() > 1) {
        close(Levels.back().Fd);
        Levels.pop_back();
    }
}

QString FolderWalk::PathOf(const QString& name) const
{
    const QString path = Path();
    return path == u'/' ? path + name : path + u'/' + name;
}

bool FolderWalk::FollowAsNamed(const QString& path, QString* missing)
{
    if (missing)
        missing->clear();
    // A link followed adds its own names to the rest.
    std::vector<QString> rest;
    if (!Start(path, rest))
        return false;
    while (!rest.empty()) {
        const QString name = rest.back();
        rest.pop_back();
        struct stat info {};
        const bool special = name == u'.' || name == QLatin1String("..");
        if (!special
            && fstatat(Levels.back().Fd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error != ENOENT)
                return Fail(QStringLiteral("%1 cannot be looked at: %2").arg(PathOf(name), ErrorText(error)));
            if (missing) {
                QStringList left{name};
                for (auto it = rest.rbegin(); it != rest.rend(); ++it)
                    left << *it;
                *missing = left.join(u'/');
            }
            return Fail(QStringLiteral("%1 is missing").arg(PathOf(name)));
        }
        if (special || S_ISLNK(info.st_mode)) {
            // On Follow()'s terms: where the link stands and whose it is decide, and a link that
            // changed into a folder since it was looked at is taken as Follow() takes a folder.
            if (!Step(name, Making::Nothing, rest))
                return false;
        } else if (!S_ISDIR(info.st_mode)) {
            return Fail(QStringLiteral("%1 is not a folder").arg(PathOf(name)));
        } else if ((Levels.back().Info.st_mode & S_IWOTH) != 0 && info.st_uid != geteuid() && info.st_uid != 0) {
            // Where everyone may add a name (/tmp), anyone may have made this one before the user
            // did, or again after it was cleaned away.
            return Fail(QStringLiteral("%1 belongs to another user").arg(PathOf(name)));
        } else if (!Enter(name, info)) {
            return false;
        }
    }
    return true;
}
