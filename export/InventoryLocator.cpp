/*
 * Looks for the inventory database and for signs that the inventory program is installed. The
 * steps run in a fixed order: the configured path, a running process, each candidate folder that
 * holds the file, and finally the first candidate folder that exists. The flags in
 * `InventoryLocation` grow stronger from `Present` to `Found` to `Verified`. `FileName` starts as
 * the default name, and only a configured file replaces it.
 */
#include "export/InventoryLocator.h"

#include "core/modTaskList.h"

#include <QDir>
#include <QFileInfo>

namespace InventoryLocator {

namespace {

QString WithSlash(const QString& folder)
{
    // The trailing slash lets `Folder + FileName` be joined directly into a path.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool IsFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

bool IsFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

} // namespace

InventoryLocatorRoots DefaultRoots(const QString& configuredPath, const QString& home, const QString& dataHome)
{
    InventoryLocatorRoots roots;
    roots.ConfiguredPath = configuredPath;
    // The order matters: the first folder that holds the file wins, and otherwise the first folder
    // that exists.
    roots.DbFolders = {
        dataHome + QStringLiteral("/Spiceworks/db"),
        QStringLiteral("/opt/Spiceworks/db"),
        QStringLiteral("/var/lib/spiceworks/db"),
        home + QStringLiteral("/.wine/drive_c/Program Files/Spiceworks/db"),
        home + QStringLiteral("/.wine/drive_c/Program Files (x86)/Spiceworks/db"),
    };
    roots.ProcRoot = QStringLiteral("/proc");
    return roots;
}

InventoryLocation Locate(const InventoryLocatorRoots& roots)
{
    InventoryLocation where;
    where.FileName = QString::fromUtf16(DefaultFileName);

    // A path the user set wins: a file names the database itself, a folder the place of the usual file.
    if (!roots.ConfiguredPath.isEmpty()) {
        const QFileInfo configured(roots.ConfiguredPath);
        // A configured file is accepted under any name and is marked verified without looking
        // anywhere else.
        if (configured.isFile()) {
            where.Folder = WithSlash(configured.absolutePath());
            where.FileName = configured.fileName();
            where.Present = where.Found = where.Verified = true;
            return where;
        }
        // A configured folder without the file sets `Present` and `Found`, but the search goes on.
        // A later folder that holds the file replaces it. Otherwise the folder stays, because
        // `Found` being set skips the fallback to an existing folder.
        if (configured.isDir()) {
            where.Folder = WithSlash(configured.absoluteFilePath());
            where.Present = where.Found = true;
            where.Verified = IsFile(where.Folder + where.FileName);
            if (where.Verified)
                return where;
        }
    }

    // A running process only raises `Present`. It never supplies a folder.
    if (!roots.ProcRoot.isEmpty() && modTaskList::IsProcessRunning(QStringLiteral("spiceworks"), false, roots.ProcRoot))
        where.Present = true;

    // A folder holding the file beats one without it; otherwise the first folder there is.
    for (const QString& folder : roots.DbFolders) {
        // `FileName` is still the default here, because a configured file has already returned.
        if (IsFile(WithSlash(folder) + where.FileName)) {
            where.Folder = WithSlash(folder);
            where.Present = where.Found = where.Verified = true;
            return where;
        }
    }
    // At this point `Found` can only have been set by a configured folder.
    if (!where.Found) {
        for (const QString& folder : roots.DbFolders) {
            // This is the first existing folder in list order. `Verified` stays false because the
            // file was not seen.
            if (IsFolder(folder)) {
                where.Folder = WithSlash(folder);
                where.Present = where.Found = true;
                break;
            }
        }
    }
    // When nothing matched, `Folder` is empty, and `Present` may still be set by the process
    // alone.
    return where;
}

} // namespace InventoryLocator
