#pragma once
// Lock files: the named objects whose hold the kernel ends when the holder's process ends (the named
// mutex and the single-instance guard).
//
// A lock is flock() on an open file description of its own, so two descriptions conflict even
// inside one process (a worker thread waits for the UI thread) and the lock goes when the last
// descriptor of its description closes, also when the process is killed. The files live in a
// folder of the user's own: $XDG_RUNTIME_DIR when it is an absolute path to a folder of ours that
// nobody else may write, otherwise /tmp/Quarvelin-<uid>, made with mode 0700 and used only when it
// is a real folder (no link) of ours that nobody else may write. Nobody else can then plant or swap
// a file there, and the checks on each file (regular, ours, reached without following a link) catch
// what we or a confused tool left there. A lock file is never removed while the program runs:
// removing it would let a second holder lock a new file while the first holds the old one.

#include <QString>

namespace LockFile {

// The folder of the lock files, "" when neither candidate is safe.
QString Folder();

// "<folder>/<name without its leading slash>.lock" for a system name such as
// "/Quarvelin-1000-QuarvelinMutex"; "" when there is no safe folder or the name is empty.
QString PathOf(const QString& systemName);

// Opens a new description of the lock file, making it with mode 0600 when it is missing. -1 when
// the folder is not safe or the name holds something else than a regular file of ours. `created`
// tells whether this call made the file.
int Open(const QString& systemName, bool* created = nullptr);

// Takes the exclusive lock on a description from Open without waiting. False when another
// description holds it, or when the file was removed or replaced since it was opened (the lock is
// then let go: it would protect nothing).
bool TryLock(int fd, const QString& systemName);

// Removes the lock file when it is a regular file of ours. Descriptions open on it keep their locks.
bool Remove(const QString& systemName);

} // namespace LockFile
