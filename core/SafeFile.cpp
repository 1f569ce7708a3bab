#include "core/SafeFile.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

constexpr qint64 ReadChunk = 64 * 1024;
constexpr mode_t PrivateMode = S_IRUSR | S_IWUSR;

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

// What stands at the name (the name itself, a link is not followed). Missing is no failure for
// writers, which create the file.
struct Entry {
    bool Exists = false;
    int Error = 0; // errno when the name could not be looked at, other than a missing name
    struct stat Info {};
};

Entry Look(const QByteArray& name)
{
    Entry entry;
    if (::lstat(name.constData(), &entry.Info) == 0) {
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

Result Read(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {Outcome::Missing, {}, {}};
    // Looking first keeps a device's open routine from running at all; the checks on the opened
    // descriptor below are what holds when the name changes in between.
    const Entry entry = Look(name);
    if (const std::optional<Result> stop = RefuseNonFile(entry))
        return *stop;
    if (!entry.Exists)
        return {Outcome::Missing, {}, {}};
    if (entry.Info.st_size > maxBytes)
        return Refused(TooLarge(maxBytes));

    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {Outcome::Missing, {}, {}};
        if (errno == ELOOP)
            return Refused(NotAFile(S_IFLNK));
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

Result Replace(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return FailedWith(ENOENT);
    if (const std::optional<Result> stop = RefuseNonFile(Look(name)))
        return *stop;

    // The new file gets a name of its own that nobody can have prepared: mkostemp creates it
    // exclusively (never through a link) with mode 0600, in the same folder so the rename stays
    // on one file system.
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : name.left(slash);
    const QByteArray base = slash < 0 ? name : name.mid(slash + 1);
    QByteArray temporary = folder + "/." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return FailedWith(errno);
    Descriptor file(fd);
    const auto fail = [&temporary](int error) {
        ::unlink(temporary.constData());
        return FailedWith(error);
    };
    if (::fchmod(fd, PrivateMode) != 0 || !WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()))
        || ::fsync(fd) != 0)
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
