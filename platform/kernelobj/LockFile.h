#pragma once
// Lock files: the named objects whose hold the kernel ends when the holder's process ends (the named
// mutex and the single-instance guard).
//
// A lock is flock() on an open file description of its own, so two descriptions conflict even
// inside one process (a worker thread waits for the UI thread) and the lock goes when the last
// descriptor of its description closes, also when the process is killed.
//
// The files live in the first of these folders that is a folder of ours nobody else may write:
//  1. $XDG_RUNTIME_DIR, when it is an absolute path (a link to the folder is accepted: the session
//     makes it);
//  2. /tmp/Quarvelin-<uid>, made with mode 0700 when missing, used only when it is a real folder (no
//     link); $QUARVELIN_KERNELOBJ_TMPDIR, when absolute, stands for /tmp (tests keep out of /tmp);
//  3. <cache>/quarvelin/locks, where <cache> is $XDG_CACHE_HOME when absolute, else ".cache" in the
//     home folder of the effective uid's account; each missing folder is made with mode 0700, and
//     the last is used only when it is a real folder. Anybody may make the /tmp folder first, and
//     that must not keep the user from a guard of their own.
// Nobody else can then plant or swap a file there, and the checks on each file (regular, ours,
// reached without following a link) catch what we or a confused tool left there. A lock file is
// never removed while the program runs: removing it would let a second holder lock a new file
// while the first holds the old one. Copies of one user share their locks only when they find the
// same folder: started with different runtime folders, or before and after another user's /tmp
// folder came or went, they do not see each other.

#include <QString>
#include <QStringList>

namespace LockFile {

// The folder of the lock files, "" when no candidate is safe.
QString Folder();
// The folders Folder() looks at, in order, whether or not they are there (for telling the user
// where a lock folder was looked for when none is safe).
QStringList FoldersTried();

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
