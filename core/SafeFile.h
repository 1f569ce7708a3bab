#pragma once
// Reading and writing the program's own files without being led elsewhere. The program folder may
// be shared or writable by others, so a name there can be a symbolic link, a FIFO or a device node
// instead of a file:
// - reads take regular files only, up to a size fit for the file, and never wait on a FIFO or a
//   device (the name is opened non-blocking and without following a link, then checked);
// - whole files are written as a new private file beside the old one (every write checked, the
//   file synced) and renamed onto the name, so a crash or a full disk never leaves half a file and
//   the old file stays as it was until the new one is complete;
// - appends open the name without following a link;
// - a link or anything else that is not a regular file where a file should be is refused.

#include <QByteArray>
#include <QString>

namespace SafeFile {

enum class Outcome {
    Done,
    Missing, // nothing of that name
    Refused, // a link, a folder, a FIFO, a device or a file larger than the limit is in its place
    Failed,  // the system refused (no right, disk full, ...)
};

struct Result {
    Outcome Status = Outcome::Failed;
    // For Refused and Failed: why, in words ("it is a symbolic link", the system's description).
    QString Reason;
    // What was read: the whole file, or (after a failing read) what came before the failure.
    QByteArray Bytes;

    bool Ok() const { return Status == Outcome::Done; }
};

// The settings file and the welcome text are a few hundred bytes; one mebibyte leaves room.
inline constexpr qint64 TextFileLimit = 1024 * 1024;

// The file's bytes, when it is a regular file of at most `maxBytes` bytes.
Result Read(const QString& path, qint64 maxBytes);

// Replaces the file with `bytes` (a new file of mode 0600, renamed onto the name). The program's
// own files and the exports the user saves both go through here. Failed: the earlier file is as
// it was, no temporary file is left, and Reason is the system's description ("No space left on
// device").
Result Replace(const QString& path, const QByteArray& bytes);

// Adds `bytes` to the end of the file, creating it with mode 0600 when missing.
Result Append(const QString& path, const QByteArray& bytes);

// Deletes the file. A link of that name is refused, not removed: it was put there on purpose.
Result Remove(const QString& path);

// "1 MiB", "16 MiB", "1000 bytes": a size limit as the messages show it.
QString SizeText(qint64 bytes);

} // namespace SafeFile
