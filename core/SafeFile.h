#pragma once
// Reading and writing the program's own files, and the files the user names, without being led
// elsewhere. The program folder may be shared or writable by others, so a name there can be a
// symbolic link, a FIFO or a device node instead of a file:
// - reads take regular files only, up to a size fit for the file, and never wait on a FIFO or a
//   device (the name is opened non-blocking and, unless the user chose it, without following a
//   link, then checked);
// - whole files are written as a new file beside the old one (every write checked, the file
//   synced) and renamed onto the name, so a crash or a full disk never leaves half a file and the
//   old file stays as it was until the new one is complete;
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

// Whose file a whole-file write makes, which decides the new file's mode.
enum class Owner {
    // The program's own files (settings, the welcome text): mode 0600, whatever stood there.
    Program,
    // A file the user named (an export): a new one gets the mode every program's new file gets
    // (0666 less the umask, or what the folder's default ACL says). One replaced keeps its
    // permission bits and its access ACL, or stays without one whatever the folder's default ACL
    // says, so it is shared with exactly the people it was shared with before. Its owner and group
    // are kept where the program may give files away (as root); otherwise the new file is the
    // saver's, in the old file's group where the saver belongs to it, so when one user saves over
    // another's file, that other keeps only what the group, the ACL or everyone may do.
    User,
};

// Whether a read follows a symbolic link at the name. Only a file the user picked (through a
// link, often) is read through one; whatever the link leads to must still be a regular file, and
// links that lead round in a loop are refused.
enum class Links { Refuse, Follow };

// The settings file and the welcome text are a few hundred bytes; one mebibyte leaves room.
inline constexpr qint64 TextFileLimit = 1024 * 1024;

// The file's bytes, when it is a regular file of at most `maxBytes` bytes.
Result Read(const QString& path, qint64 maxBytes, Links links = Links::Refuse);

// Replaces the file with `bytes` (a new file with the mode `owner` says, renamed onto the name).
// Failed: the earlier file is as it was, no temporary file is left, and Reason is the system's
// description ("No space left on device"), after "the file's access list could not be copied"
// when the earlier file's ACL could not be read or given to the new file.
Result Replace(const QString& path, const QByteArray& bytes, Owner owner = Owner::Program);

// Adds `bytes` to the end of the file, creating it with mode 0600 when missing.
Result Append(const QString& path, const QByteArray& bytes);

// Deletes the file. A link of that name is refused, not removed: it was put there on purpose.
Result Remove(const QString& path);

// "1 MiB", "16 MiB", "1000 bytes": a size limit as the messages show it.
QString SizeText(qint64 bytes);

} // namespace SafeFile
