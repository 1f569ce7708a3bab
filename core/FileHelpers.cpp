#include "core/FileHelpers.h"

#include "core/Shell.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileHelpers {

namespace {

constexpr qint64 ReadChunk = 64 * 1024;

void ReportLoadError(const QString& path, const QString& description)
{
    Shell::Current().ShowMessage(QStringLiteral("ERROR loading file: ") + path + QStringLiteral("\r\n") + description,
                                 MessageIcon::Error, MessageButtons::Ok);
}

// Writes all bytes, going on after partial writes and interrupted calls.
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

} // namespace

QString LoadTextFile(const QString& path)
{
    if (!FileExists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportLoadError(path, file.errorString());
        return QString();
    }
    // Read in chunks rather than by the file's size: files under /proc report a size of 0.
    QByteArray bytes;
    QByteArray chunk(ReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), ReadChunk);
        if (n < 0) {
            const QString description = file.errorString();
            file.close();
            ReportLoadError(path, description);
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk.constData(), n);
    }
    return QString::fromLocal8Bit(bytes);
}

void WriteTextFile(const QString& path, const QString& text, bool append)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(name.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    const QByteArray bytes = text.toLocal8Bit() + "\r\n";
    WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ::close(fd);
}

void LoadBinaryFile(const QString& path, QByteArray& bytes)
{
    if (path.isEmpty())
        return;
    // A folder cannot be read as a file; keep the array as it was, as for any failed open.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 length = file.size();
    bytes = QByteArray(length + 1, '\0');
    qint64 done = 0;
    while (done < length) {
        const qint64 n = file.read(bytes.data() + done, length - done);
        if (n <= 0)
            return;
        done += n;
    }
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return !S_ISDIR(info.st_mode);
}

bool KillFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

QString FileNameOfPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype backslash = path.lastIndexOf(u'\\');
    const qsizetype last = std::max(slash, backslash);
    return last < 0 ? path : path.mid(last + 1);
}

QString FolderOfPath(const QString& path)
{
    const qsizetype last = path.lastIndexOf(u'\\');
    return last < 0 ? QStringLiteral("\\") : path.left(last + 1);
}

} // namespace FileHelpers
