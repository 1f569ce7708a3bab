#include "core/modTaskList.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace modTaskList {

namespace {

// Set while a search runs, so a search started from inside another one answers False instead of
// starting a second walk.
bool SearchRunning = false;

class SearchGuard {
public:
    SearchGuard() { SearchRunning = true; }
    ~SearchGuard() { SearchRunning = false; }
    SearchGuard(const SearchGuard&) = delete;
    SearchGuard& operator=(const SearchGuard&) = delete;
};

QString BaseName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool IsProcessId(const QString& entry)
{
    if (entry.isEmpty())
        return false;
    for (const QChar c : entry) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Reading the executable link needs the right to inspect the process (own processes, or root);
// the command line and the short name can be read for every process.
QString ExecutableNameOf(const QString& processFolder)
{
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(QFile::encodeName(processFolder + QStringLiteral("/exe")).constData(), target, sizeof target);
    if (length > 0)
        return BaseName(QFile::decodeName(QByteArray(target, length)));

    QFile cmdline(processFolder + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray arguments = cmdline.read(PATH_MAX);
        const QByteArray first = arguments.left(arguments.indexOf('\0'));
        if (!first.isEmpty())
            return BaseName(QFile::decodeName(first));
    }

    QFile comm(processFolder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

} // namespace

bool IsProcessRunning(const QString& name, bool yieldEach)
{
    return IsProcessRunning(name, yieldEach, QStringLiteral("/proc"));
}

bool IsProcessRunning(const QString& name, bool /*yieldEach*/, const QString& procRoot)
{
    if (SearchRunning)
        return false;
    const SearchGuard guard;
    if (name.isEmpty())
        return true;
    const QDir root(procRoot);
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        if (!IsProcessId(entry))
            continue;
        if (ExecutableNameOf(root.filePath(entry)).contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace modTaskList
