#include "core/FileExistsAPIModule.h"

#include <QFile>

#include <cerrno>
#include <glob.h>
#include <sys/stat.h>

namespace FileExistsAPIModule {

namespace {

bool HasWildcards(const QString& path)
{
    return path.contains(u'*') || path.contains(u'?');
}

// The path as a glob(3) pattern in which only "*" and "?" are special: the bracket expressions
// and backslash escapes glob would otherwise read are escaped.
QByteArray GlobPattern(const QString& path)
{
    const QByteArray raw = QFile::encodeName(path);
    QByteArray pattern;
    pattern.reserve(raw.size() * 2);
    for (const char c : raw) {
        if (c == '[' || c == ']' || c == '\\')
            pattern.append('\\');
        pattern.append(c);
    }
    return pattern;
}

} // namespace

bool FileExistsByFind(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (!HasWildcards(path)) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0;
    }
    // GLOB_PERIOD lets a wildcard match a leading ".", so hidden names are found like any other.
    glob_t found {};
    const int status = ::glob(GlobPattern(path).constData(), GLOB_NOSORT | GLOB_PERIOD, nullptr, &found);
    const bool any = status == 0 && found.gl_pathc > 0;
    ::globfree(&found);
    return any;
}

bool PathExistsByShortName(const QString& path, int& errorCode)
{
    if (path.isEmpty()) {
        errorCode = ENOENT;
        return false;
    }
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    errorCode = errno;
    return false;
}

} // namespace FileExistsAPIModule
