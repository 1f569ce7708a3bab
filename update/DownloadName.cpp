/*
 * Reduces a link's last path segment, or any given base name, to a base name that is safe in a
 * file name, and joins it to a folder.
 */
#include "update/DownloadName.h"

namespace DownloadName {

namespace {

bool IsSafeCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.'
        || c == u'_' || c == u'-';
}

QString Reduce(const QString& name)
{
    QString safe;
    for (const QChar c : name)
        if (IsSafeCharacter(c))
            safe += c;
    // Dots are stripped before the cut to MaxBaseNameLength, so "..x" gives "x" and "..." falls
    // back to FallbackBaseName.
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    safe.truncate(MaxBaseNameLength);
    return safe.isEmpty() ? QString::fromLatin1(FallbackBaseName) : safe;
}

} // namespace

QString FileNameFromUrl(const QUrl& url)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(u'/'))
        path.chop(1);
    // Only the text after the last slash is decoded, so an encoded %2F turns into a slash only
    // here, where Reduce then drops it.
    QString last = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    if (last.endsWith(QLatin1String(PackageSuffix)))
        last.chop(qsizetype(sizeof PackageSuffix) - 1);
    return Reduce(last);
}

QString PathInFolder(const QString& folder, const QString& baseName, const QString& suffix)
{
    return folder + u'/' + Reduce(baseName) + suffix;
}

} // namespace DownloadName
