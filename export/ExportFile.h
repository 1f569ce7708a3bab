#pragma once
// Writes an export the user asked for (a CSV in a folder of their choice) so that the outcome is
// the truth: the bytes go to a new temporary file beside the target, every write is checked, the
// file is synced, and only a complete file is renamed onto the name. A failure leaves an earlier
// file of that name as it was and says why. The folder is often shared and the program may run as
// root, so a link, a FIFO or a device at the name is refused, never written through or replaced;
// a folder named through a link is fine. A new file takes the user's umask; a replaced one keeps
// its mode, its access ACL and, when the program runs as root, its owner and group.

#include <QByteArray>
#include <QString>

namespace ExportFile {

struct Outcome {
    bool Saved = false;
    // When not saved: the system's description of what failed ("No space left on device"), or why
    // what stands at the name was not replaced ("it is a symbolic link, and ...").
    QString Reason;
};

Outcome Save(const QString& path, const QByteArray& bytes);

} // namespace ExportFile
