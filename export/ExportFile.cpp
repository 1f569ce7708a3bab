#include "export/ExportFile.h"

#include "core/SafeFile.h"

namespace ExportFile {

Outcome Save(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return {false, QStringLiteral("no file name")};
    // The same writer as the program's own files: a new private file (exports hold names and
    // addresses of the user's network, so only the owner reads them), every write checked,
    // synced, then renamed onto the name.
    const SafeFile::Result written = SafeFile::Replace(path, bytes);
    if (written.Ok())
        return {true, QString()};
    if (written.Status == SafeFile::Outcome::Refused)
        return {false, written.Reason + QStringLiteral(", and it is left as it is; please choose another name")};
    return {false, written.Reason};
}

} // namespace ExportFile
