#pragma once
// Places the program may not write, for tests of what it says then: a read-only file, a read-only
// folder (whose file may still be written) and a nearly full disk. Root writes whatever the mode
// bits say, so as root (the tests' own mount namespace, /work/qv-isolate) they are read-only bind
// mounts and a small tmpfs; otherwise the mode bits do for the first two. Each undoes itself when
// destroyed. `Skip` is non-empty when the barrier could not be put up; the test then skips.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <optional>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WriteBarriers {

inline QString SystemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A bind mount of `path` onto itself, read-only or writable.
inline QString BindOnto(const QByteArray& path, bool readOnly)
{
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return SystemError("bind mount");
    // A bind mount takes its flags from the mount it came from; they are set on their own.
    const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
    if (mount(nullptr, path.constData(), nullptr, flags, nullptr) != 0) {
        const QString failure = SystemError("remount");
        umount2(path.constData(), MNT_DETACH);
        return failure;
    }
    return {};
}

// The file at `file` read-only (Folder == false), or its folder read-only and the file itself
// still writable (Folder == true).
class ReadOnly {
public:
    ReadOnly(const QString& file, bool folder)
        : File(QFile::encodeName(file)), Dir(QFile::encodeName(QFileInfo(file).absolutePath())), Folder(folder)
    {
        if (geteuid() != 0) {
            const QByteArray& target = Folder ? Dir : File;
            struct stat info {};
            if (stat(target.constData(), &info) != 0 || chmod(target.constData(), Folder ? 0555 : 0444) != 0) {
                Skip = SystemError("chmod");
                return;
            }
            Mode = info.st_mode & 07777;
            return;
        }
        if (!Folder) {
            Skip = BindOnto(File, true);
            Mounts = Skip.isEmpty() ? 1 : 0;
            return;
        }
        Skip = BindOnto(Dir, true);
        if (!Skip.isEmpty())
            return;
        Mounts = 1;
        // The file, seen through the read-only folder, gets a writable mount of its own.
        Skip = BindOnto(File, false);
        if (Skip.isEmpty())
            Mounts = 2;
    }
    ~ReadOnly()
    {
        if (Mode)
            chmod((Folder ? Dir : File).constData(), *Mode);
        if (Mounts == 2)
            umount2(File.constData(), MNT_DETACH);
        if (Mounts >= 1)
            umount2((Folder ? Dir : File).constData(), MNT_DETACH);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    QString Skip;

private:
    QByteArray File;
    QByteArray Dir;
    bool Folder;
    std::optional<mode_t> Mode;
    int Mounts = 0;
};

// A small tmpfs on the empty folder `dir`; Fill() then takes all of its space but `leaveBytes`.
class SmallDisk {
public:
    explicit SmallDisk(const QString& dir, qint64 bytes = 4 * 1024 * 1024) : Dir(QFile::encodeName(dir))
    {
        if (geteuid() != 0) {
            Skip = QStringLiteral("mounting a small disk needs root (run under /work/qv-isolate)");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (mount("tmpfs", Dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            Skip = SystemError("mount tmpfs");
        else
            Mounted = true;
    }
    ~SmallDisk()
    {
        if (Mounted)
            umount2(Dir.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Writes a filler file until the disk is full, then gives `leaveBytes` back; true when it filled.
    bool Fill(qint64 leaveBytes = 0)
    {
        const QByteArray filler = Dir + "/filler";
        const int fd = open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        bool full = false;
        for (;;) {
            const ssize_t n = write(fd, block.constData(), size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        const off_t filled = lseek(fd, 0, SEEK_END);
        if (full && leaveBytes > 0)
            full = ftruncate(fd, filled > leaveBytes ? filled - leaveBytes : 0) == 0;
        close(fd);
        return full;
    }

    QString Skip;

private:
    QByteArray Dir;
    bool Mounted = false;
};

// The largest file this process may write, lowered to `bytes` while it lives: a write past it
// fails with EFBIG ("File too large") for any user, the way a full disk fails with ENOSPC. The
// signal the kernel also sends is ignored meanwhile, as a program that checks its writes would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &Saved) != 0) {
            Skip = SystemError("getrlimit");
            return;
        }
        struct rlimit lowered = Saved;
        lowered.rlim_cur = Saved.rlim_max == RLIM_INFINITY || bytes < Saved.rlim_max ? bytes : Saved.rlim_max;
        SavedSignal = signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
            Skip = SystemError("setrlimit");
            signal(SIGXFSZ, SavedSignal);
            return;
        }
        Lowered = true;
    }
    ~FileSizeLimit()
    {
        if (!Lowered)
            return;
        setrlimit(RLIMIT_FSIZE, &Saved);
        signal(SIGXFSZ, SavedSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    QString Skip;

private:
    struct rlimit Saved {};
    sighandler_t SavedSignal = SIG_DFL;
    bool Lowered = false;
};

enum class Barrier { ReadOnlyFile, ReadOnlyFolder, FullDisk };

// A fresh folder for a database behind one barrier: on a small disk of its own for FullDisk. The
// barrier goes up with PutUp, once the database is there; `Skip` tells why it could not.
class Home {
public:
    explicit Home(Barrier barrier) : Kind(barrier), Path(Work.filePath(QStringLiteral("home")))
    {
        if (!Work.isValid() || !QDir().mkpath(Path)) {
            Skip = QStringLiteral("no temporary folder");
            return;
        }
        if (Kind == Barrier::FullDisk) {
            Disk.emplace(Path);
            Skip = Disk->Skip;
        }
    }
    bool PutUp(const QString& file)
    {
        if (Kind == Barrier::FullDisk) {
            if (!Disk->Fill())
                Skip = QStringLiteral("the small disk did not fill");
        } else {
            Walls.emplace(file, Kind == Barrier::ReadOnlyFolder);
            Skip = Walls->Skip;
        }
        return Skip.isEmpty();
    }

private:
    Barrier Kind;
    QTemporaryDir Work;

public:
    const QString Path;
    QString Skip;

private:
    std::optional<SmallDisk> Disk;
    std::optional<ReadOnly> Walls;
};

} // namespace WriteBarriers
