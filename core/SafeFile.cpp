#include "core/SafeFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace SafeFile {

namespace {

constexpr qint64 ReadChunk = 64 * 1024;
constexpr mode_t PrivateMode = S_IRUSR | S_IWUSR;
// What open() asks for a new file the user named; the umask or the folder's default ACL takes its
// share, as for any other program's new file.
constexpr mode_t NewUserFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t PermissionBits = 0777;
// Where the kernel keeps a file's access ACL (named users and groups, and the mask that then fills
// the group place of the mode), in a form it takes back as it gives it.
constexpr char AccessAclAttribute[] = "system.posix_acl_access";
// What a save says when the replaced file's ACL cannot be carried over to the new file (an ACL
// that names a user or group this user namespace cannot name, say): the save fails rather than
// leave the file shared with fewer or more people than before.
constexpr char AclNotCopied[] = "the file's access list could not be copied";
// What the temporary name adds to the file's own: a dot before, a dot and six letters after.
constexpr qsizetype TemporaryNameExtra = 8;

Result Refused(const QString& reason)
{
    return {Outcome::Refused, reason, {}};
}

Result FailedWith(int error)
{
    // Every failing call sets errno; EIO stands in should one not, so no message ever says
    // "Unknown error".
    return {Outcome::Failed, qt_error_string(error != 0 ? error : EIO), {}};
}

// A failure to carry the ACL over, saying so before the system's reason.
Result AclFailed(Result failed)
{
    failed.Reason = QStringLiteral("%1 (%2)").arg(QLatin1String(AclNotCopied), failed.Reason);
    return failed;
}

Result Done()
{
    return {Outcome::Done, {}, {}};
}

QString TooLarge(qint64 maxBytes)
{
    return QStringLiteral("it is larger than %1").arg(SizeText(maxBytes));
}

// Why something that is not a regular file cannot stand in for one; "" for a regular file.
QString NotAFile(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    return QStringLiteral("it is not a regular file");
}

// Why a name whose links were to be followed cannot be read: they lead round in a loop, or through
// more links than the system follows.
QString LinkLoop()
{
    return QStringLiteral("it is a symbolic link that cannot be followed (a loop, or too many links in a row)");
}

// What stands at the name (the name itself unless a link is to be followed). Missing is no failure
// for writers, which create the file.
struct Entry {
    bool Exists = false;
    int Error = 0; // errno when the name could not be looked at, other than a missing name
    struct stat Info {};
};

Entry Look(const QByteArray& name, Links links = Links::Refuse)
{
    Entry entry;
    const int looked = links == Links::Follow ? ::stat(name.constData(), &entry.Info) : ::lstat(name.constData(), &entry.Info);
    if (looked == 0) {
        entry.Exists = true;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        entry.Error = errno;
    }
    return entry;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Closes a descriptor once, also on early returns.
class Descriptor {
public:
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return Fd; }
    // Closes now; false when closing reported an error (a delayed write failure on some file systems).
    bool Close()
    {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }

private:
    int Fd;
};

// The part of the file's name that its temporary name repeats: all of it when the folder takes a
// name that much longer, otherwise as much as fits, cut before a character rather than inside one
// (a UTF-8 continuation byte, 10xxxxxx, never starts one), so the longest names can be saved too.
QByteArray TemporaryStem(const QByteArray& folder, const QByteArray& base)
{
    long nameMax = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    qsizetype cut = std::max<qsizetype>(qsizetype(nameMax) - TemporaryNameExtra, 0);
    if (base.size() <= cut)
        return base;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;
    return base.left(cut);
}

// Creates the new file beside the one it replaces, in the same folder so the rename stays on one
// file system, under a name nobody can have prepared: exclusively, never through a link. -1 with
// errno set when it cannot be made; `temporary` holds its name otherwise.
int CreateBeside(const QByteArray& folder, const QByteArray& base, mode_t mode, QByteArray* temporary)
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int Attempts = 100;
    const QByteArray stem = TemporaryStem(folder, base);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        QByteArray candidate = folder + "/." + stem + '.';
        for (int i = 0; i < 6; ++i)
            candidate += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0) {
            *temporary = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives the new file the owner and group of the file it replaces, as far as the program may: root
// gives files away, others may at most pass one to a group of theirs. What is not allowed (or an
// owner this user namespace cannot name) leaves the new file the writer's, which is no failure.
bool TakeOwner(int fd, const struct stat& replaced)
{
    if (replaced.st_uid == ::geteuid() && replaced.st_gid == ::getegid())
        return true;
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0)
        return true;
    if (errno == EPERM && ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0)
        return true;
    return errno == EPERM || errno == EINVAL;
}

// The access ACL of the file at the name (not of a link's target), as the kernel keeps it; empty
// when the file has none and its mode is all there is. False with errno set when it cannot be read.
bool ReadAccessAcl(const QByteArray& name, QByteArray* acl)
{
    for (;;) {
        const ssize_t size = ::lgetxattr(name.constData(), AccessAclAttribute, nullptr, 0);
        if (size < 0) {
            acl->clear();
            return errno == ENODATA || errno == ENOTSUP;
        }
        acl->resize(size);
        const ssize_t length = ::lgetxattr(name.constData(), AccessAclAttribute, acl->data(), std::size_t(size));
        if (length >= 0) {
            acl->resize(length);
            return true;
        }
        // ERANGE: the ACL grew since it was measured; measure again.
        if (errno != ERANGE)
            return false;
    }
}

// Takes away an access ACL the new file inherited from its folder's default ACL; true when it has
// none left (or the file system keeps none), false with errno set otherwise.
bool DropAccessAcl(int fd)
{
    return ::fremovexattr(fd, AccessAclAttribute) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// The result that ends a call at once: the name could not be looked at, or something other than a
// regular file stands there. Nothing when there is no entry or a regular file.
std::optional<Result> RefuseNonFile(const Entry& entry)
{
    if (entry.Error)
        return FailedWith(entry.Error);
    if (entry.Exists) {
        if (const QString why = NotAFile(entry.Info.st_mode); !why.isEmpty())
            return Refused(why);
    }
    return std::nullopt;
}

} // namespace

Result Read(const QString& path, qint64 maxBytes, Links links)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {Outcome::Missing, {}, {}};
    // Looking first keeps a device's open routine from running at all; the checks on the opened
    // descriptor below are what holds when the name changes in between.
    const Entry entry = Look(name, links);
    if (links == Links::Follow && entry.Error == ELOOP)
        return Refused(LinkLoop());
    if (const std::optional<Result> stop = RefuseNonFile(entry))
        return *stop;
    if (!entry.Exists)
        return {Outcome::Missing, {}, {}};
    if (entry.Info.st_size > maxBytes)
        return Refused(TooLarge(maxBytes));

    const int noFollow = links == Links::Follow ? 0 : O_NOFOLLOW;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | noFollow | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {Outcome::Missing, {}, {}};
        if (errno == ELOOP)
            return Refused(links == Links::Follow ? LinkLoop() : NotAFile(S_IFLNK));
        return FailedWith(errno);
    }
    Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return FailedWith(errno);
    if (const QString why = NotAFile(info.st_mode); !why.isEmpty())
        return Refused(why);
    if (info.st_size > maxBytes)
        return Refused(TooLarge(maxBytes));

    // Read to the end rather than by the size: files under /proc report a size of 0, and a file
    // may grow while it is read. The limit holds for what is read, too.
    Result result = Done();
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), static_cast<std::size_t>(chunk.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.Status = Outcome::Failed;
            result.Reason = qt_error_string(errno);
            return result;
        }
        if (n == 0)
            return result;
        if (result.Bytes.size() + n > maxBytes)
            return Refused(TooLarge(maxBytes));
        result.Bytes.append(chunk.constData(), n);
    }
}

Result Replace(const QString& path, const QByteArray& bytes, Owner owner)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return FailedWith(ENOENT);
    const Entry entry = Look(name);
    if (const std::optional<Result> stop = RefuseNonFile(entry))
        return *stop;

    // A new file the user named is created with the mode it ends with; every other starts private
    // and gets its final mode before a byte is written.
    const bool newUserFile = owner == Owner::User && !entry.Exists;
    // A file of the user's shared through an ACL stays shared with the same people: its mode alone
    // holds only the ACL's mask in the group place.
    QByteArray acl;
    if (owner == Owner::User && entry.Exists && !ReadAccessAcl(name, &acl))
        return AclFailed(FailedWith(errno));
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : name.left(slash);
    const QByteArray base = slash < 0 ? name : name.mid(slash + 1);
    QByteArray temporary;
    const int fd = CreateBeside(folder, base, newUserFile ? NewUserFileMode : PrivateMode, &temporary);
    if (fd < 0)
        return FailedWith(errno);
    Descriptor file(fd);
    const auto fail = [&temporary](int error) {
        ::unlink(temporary.constData());
        return FailedWith(error);
    };
    // In a folder with a default ACL the new file was born with that ACL. Only a new file of the
    // user's keeps it, as any program's new file there would; every other ends with the ACL of the
    // file it replaces, or none, so a save never shares a file with more people than before.
    if (!newUserFile && !DropAccessAcl(fd))
        return fail(errno);
    // The program's own files stay private whatever the umask; a replaced file of the user's keeps
    // its mode (set after the owner: a change of owner clears some bits) and then its ACL (set
    // after the mode: a chmod rewrites the ACL's mask from the group bits).
    bool ready = true;
    if (owner == Owner::Program)
        ready = ::fchmod(fd, PrivateMode) == 0;
    else if (entry.Exists)
        ready = TakeOwner(fd, entry.Info) && ::fchmod(fd, entry.Info.st_mode & PermissionBits) == 0;
    if (ready && !acl.isEmpty() && ::fsetxattr(fd, AccessAclAttribute, acl.constData(), std::size_t(acl.size()), 0) != 0)
        return AclFailed(fail(errno));
    if (!ready || !WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) || ::fsync(fd) != 0)
        return fail(errno);
    if (!file.Close())
        return fail(errno);
    // rename() replaces whatever the name is at this moment, a link included, and never writes
    // into a link's target.
    if (::rename(temporary.constData(), name.constData()) != 0)
        return fail(errno);
    // The new name is on disk only once the folder is: a crash right after the rename could
    // otherwise bring the old file back. The bytes are already safe, and the old file is gone
    // either way, so a folder that cannot be synced (some file systems refuse) fails nothing.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return Done();
}

Result Append(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return FailedWith(ENOENT);
    if (const std::optional<Result> stop = RefuseNonFile(Look(name)))
        return *stop;
    // O_NONBLOCK: a FIFO that appeared since the look must not hold the program until a reader comes.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          PrivateMode);
    if (fd < 0) {
        if (errno == ELOOP)
            return Refused(NotAFile(S_IFLNK));
        if (errno == ENXIO) // a FIFO without a reader
            return Refused(NotAFile(S_IFIFO));
        return FailedWith(errno);
    }
    Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return FailedWith(errno);
    if (const QString why = NotAFile(info.st_mode); !why.isEmpty())
        return Refused(why);
    if (!WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return FailedWith(errno);
    if (!file.Close())
        return FailedWith(errno);
    return Done();
}

Result Remove(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {Outcome::Missing, {}, {}};
    const Entry entry = Look(name);
    if (const std::optional<Result> stop = RefuseNonFile(entry))
        return *stop;
    if (!entry.Exists)
        return {Outcome::Missing, {}, {}};
    if (::unlink(name.constData()) != 0)
        return FailedWith(errno);
    return Done();
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / MiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace SafeFile
