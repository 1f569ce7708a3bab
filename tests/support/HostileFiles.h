#pragma once
// Things a program folder may hold where the program expects one of its own files: links (to a file
// outside the folder, to nothing, to /dev/zero), a device node, a FIFO, a folder and a huge sparse
// file. Tests put one in place of a file, run the code that reads or writes it, and check that the
// code neither followed nor waited on it, and that it is still there as it was.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace HostileFiles {

enum class Kind { LinkToFile, DanglingLink, LinkToDevZero, DeviceNode, Fifo, Folder, SparseFile };

inline constexpr Kind AllKinds[] = {Kind::LinkToFile, Kind::DanglingLink, Kind::LinkToDevZero, Kind::DeviceNode,
                                    Kind::Fifo,       Kind::Folder,       Kind::SparseFile};
// What can stand in place of a file that is written: a sparse file is a file like any other there.
inline constexpr Kind WriteKinds[] = {Kind::LinkToFile, Kind::DanglingLink, Kind::LinkToDevZero,
                                      Kind::DeviceNode, Kind::Fifo,         Kind::Folder};

inline constexpr qint64 SparseBytes = 100LL * 1024 * 1024;

// A valid settings file, so that following the link would show in what gets applied.
inline const QByteArray Precious("QuarvelinConfig\r\nColLayout from-outside\r\nGridInfoTips False\r\n");

inline const char* NameOf(Kind kind)
{
    switch (kind) {
    case Kind::LinkToFile: return "link to a file outside";
    case Kind::DanglingLink: return "link to nothing";
    case Kind::LinkToDevZero: return "link to /dev/zero";
    case Kind::DeviceNode: return "device node (zero)";
    case Kind::Fifo: return "FIFO";
    case Kind::Folder: return "folder";
    case Kind::SparseFile: return "100 MB sparse file";
    }
    return "?";
}

// Where the links point: a file holding Precious, or a name that must never appear.
inline QString TargetOf(const QString& outside) { return QDir(outside).filePath(QStringLiteral("target")); }
inline QString AbsentOf(const QString& outside) { return QDir(outside).filePath(QStringLiteral("absent")); }

inline QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes `kind` at `path`, with link targets in the folder `outside`. "" when made, otherwise why it
// could not be made here (the case is then skipped).
inline QString Make(Kind kind, const QString& path, const QString& outside)
{
    QDir().mkpath(outside);
    {
        QFile target(TargetOf(outside));
        if (!target.open(QIODevice::WriteOnly) || target.write(Precious) != Precious.size())
            return QStringLiteral("cannot write the link target");
    }
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::LinkToFile:
        return ::symlink(QFile::encodeName(TargetOf(outside)).constData(), name.constData()) == 0
            ? QString()
            : QStringLiteral("symlink failed");
    case Kind::DanglingLink:
        return ::symlink(QFile::encodeName(AbsentOf(outside)).constData(), name.constData()) == 0
            ? QString()
            : QStringLiteral("symlink failed");
    case Kind::LinkToDevZero:
        return ::symlink("/dev/zero", name.constData()) == 0 ? QString() : QStringLiteral("symlink failed");
    case Kind::DeviceNode:
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
            ? QString()
            : QStringLiteral("mknod needs CAP_MKNOD");
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0 ? QString() : QStringLiteral("mkfifo failed");
    case Kind::Folder:
        return QDir().mkdir(path) ? QString() : QStringLiteral("mkdir failed");
    case Kind::SparseFile: {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return QStringLiteral("open failed");
        const bool sized = ::ftruncate(fd, SparseBytes) == 0;
        ::close(fd);
        return sized ? QString() : QStringLiteral("ftruncate failed");
    }
    }
    return QStringLiteral("unknown kind");
}

// "" when what Make put at `path` is still there as it was and nothing leaked outside; otherwise
// what changed.
inline QString Changed(Kind kind, const QString& path, const QString& outside)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("it is gone");
    if (Bytes(TargetOf(outside)) != Precious)
        return QStringLiteral("the link target outside was changed");
    if (QFileInfo::exists(AbsentOf(outside)) || QFileInfo(AbsentOf(outside)).isSymLink())
        return QStringLiteral("a file appeared outside the folder");
    const auto linkTo = [&](const QString& expected) {
        char buffer[4096];
        const ssize_t n = ::readlink(name.constData(), buffer, sizeof buffer);
        if (!S_ISLNK(info.st_mode) || n < 0)
            return QStringLiteral("it is no longer a link");
        return QFile::decodeName(QByteArray(buffer, n)) == expected ? QString() : QStringLiteral("the link moved");
    };
    switch (kind) {
    case Kind::LinkToFile: return linkTo(TargetOf(outside));
    case Kind::DanglingLink: return linkTo(AbsentOf(outside));
    case Kind::LinkToDevZero: return linkTo(QStringLiteral("/dev/zero"));
    case Kind::DeviceNode: return S_ISCHR(info.st_mode) ? QString() : QStringLiteral("no longer a device node");
    case Kind::Fifo: return S_ISFIFO(info.st_mode) ? QString() : QStringLiteral("no longer a FIFO");
    case Kind::Folder: return S_ISDIR(info.st_mode) ? QString() : QStringLiteral("no longer a folder");
    case Kind::SparseFile:
        return S_ISREG(info.st_mode) && info.st_size == SparseBytes ? QString() : QStringLiteral("the file changed");
    }
    return QStringLiteral("unknown kind");
}

// Removes the name Make made (never a link's target).
inline void Remove(const QString& path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace HostileFiles
