#include "export/ExportFile.h"

#include "core/SafeFile.h"

namespace ExportFile {

Outcome Save(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return {false, QStringLiteral("no file name")};
    // The same writer as the program's own files (every write checked, synced, then renamed onto
    // the name), but the file is the user's: it gets the mode their other new files get, or keeps
    // the one of the file it replaces, so they can open it whoever ran the program.
    const SafeFile::Result written = SafeFile::Replace(path, bytes, SafeFile::Owner::User);
    if (written.Ok())
        return {true, QString()};
    if (written.Status == SafeFile::Outcome::Refused)
        return {false, written.Reason + QStringLiteral(", and it is left as it is; please choose another name")};
    return {false, written.Reason};
}

} // namespace ExportFile
