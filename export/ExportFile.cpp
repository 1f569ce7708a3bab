#include "export/ExportFile.h"

#include <QSaveFile>

namespace ExportFile {

Outcome Save(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return {false, QStringLiteral("no file name")};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    // Exports hold names and addresses of the user's network, so only the owner reads them.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    // commit() flushes, closes and renames; a full disk shows up here at the latest.
    if (!file.commit())
        return {false, file.errorString()};
    return {true, QString()};
}

} // namespace ExportFile
