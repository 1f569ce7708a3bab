#include "core/FileHelpers.h"

#include "core/ActivityLogger.h"
#include "core/Shell.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace FileHelpers {

namespace {

ActivityLogger* RefusalLog = nullptr;

void ReportLoadError(const QString& path, const QString& description)
{
    Shell::Current().ShowMessage(QStringLiteral("ERROR loading file: ") + path + QStringLiteral("\r\n") + description,
                                 MessageIcon::Error, MessageButtons::Ok);
}

SafeFile::Result LoadReporting(const QString& path, qint64 maxBytes, SafeFile::Links links)
{
    SafeFile::Result read = SafeFile::Read(path, maxBytes, links);
    if (read.Status == SafeFile::Outcome::Refused || read.Status == SafeFile::Outcome::Failed)
        ReportLoadError(path, read.Reason);
    return read;
}

// Why a file the user chose is not there: it went since it was chosen, or the link it was chosen
// through leads nowhere.
QString WhyMissing(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link, and what it leads to does not exist");
    return QStringLiteral("it does not exist");
}

} // namespace

QString LoadTextFile(const QString& path, qint64 maxBytes)
{
    if (!FileExists(path))
        return {};
    return QString::fromLocal8Bit(LoadReporting(path, maxBytes, SafeFile::Links::Refuse).Bytes);
}

ChosenText LoadChosenTextFile(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return {};
    // The user picked this file, so whatever keeps it from being read is said, its absence too.
    const SafeFile::Result read = LoadReporting(path, maxBytes, SafeFile::Links::Follow);
    if (read.Status == SafeFile::Outcome::Missing)
        ReportLoadError(path, WhyMissing(path));
    // What a failing read got before the failure is used, as LoadTextFile's callers use it.
    return {read.Ok() || !read.Bytes.isEmpty(), QString::fromLocal8Bit(read.Bytes)};
}

void WriteTextFile(const QString& path, const QString& text, bool append)
{
    if (path.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit() + "\r\n";
    const SafeFile::Result written = append ? SafeFile::Append(path, bytes) : SafeFile::Replace(path, bytes);
    if (written.Status == SafeFile::Outcome::Refused)
        ReportRefusal(path, QStringLiteral("written"), written.Reason);
}

void LoadBinaryFile(const QString& path, QByteArray& bytes)
{
    if (path.isEmpty())
        return;
    // Only a regular file of that very name is read: a folder, a link, a FIFO or a device keeps the
    // array as it was, as for any failed open (a FIFO would hold the program until a writer came).
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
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
    const SafeFile::Result removed = SafeFile::Remove(path);
    if (removed.Status == SafeFile::Outcome::Refused)
        ReportRefusal(path, QStringLiteral("deleted"), removed.Reason);
    return removed.Ok();
}

ActivityLogger* InstallRefusalLog(ActivityLogger* log)
{
    return std::exchange(RefusalLog, log);
}

void ReportRefusal(const QString& path, const QString& done, const QString& reason)
{
    const QString line = QStringLiteral("%1 not %2: %3.").arg(path, done, reason);
    if (RefusalLog)
        RefusalLog->AddListGridInfo(line, true, true);
    else
        qWarning("%s", qUtf8Printable(line));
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
