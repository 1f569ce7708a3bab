#pragma once
// Lock files: the named objects whose hold the kernel ends when the holder's process ends (the named
// mutex and the single-instance guard).
//
// A lock is flock() on an open file description of its own, so two descriptions conflict even
// inside one process (a worker thread waits for the UI thread) and the lock goes when the last
// descriptor of its description closes, also when the process is killed.
//
// A process chooses its lock folder once and keeps it open for its locks: the folder where its
// single-instance guard first locked, when it took the guard (the guard's walk decides), else the
// first place that will do at its first use. The guard alone locks in every place that will do
// (UsablePlaces), so that copies started apart in time or with another environment still meet
// where they share a place. A place will do when it is a folder of ours nobody else may write:
//  1. $XDG_RUNTIME_DIR, when it is an absolute path (the session makes it; nothing is made here);
//  2. <cache>/quarvelin/locks, where <cache> is $XDG_CACHE_HOME when absolute, else ".cache" in the
//     home folder of the effective uid's account (not $HOME, which su and sudo may keep); missing
//     levels from <cache> down are made with mode 0700;
//  3. /tmp/Quarvelin-<uid>, made with mode 0700 when missing ($QUARVELIN_KERNELOBJ_TMPDIR, when
//     absolute, stands for /tmp: tests keep out of /tmp).
// Every level of the way is checked, not only the last: each must be ours or the system's and
// writable by nobody else, except that a sticky folder (as /tmp) may lead on to a level of ours or
// root's, which nobody else can rename or remove there. A link is followed only where it cannot be swapped
// by another user, and the levels it leads to are checked the same way. A missing level is made only
// in a folder nobody else may write, but for the last place's own folder: nothing comes after it,
// so another user who makes it first keeps the program out but never steers it elsewhere. So no
// other account decides which place a copy takes.
//
// The checks on each file (regular, ours, reached without following a link) catch what we or a
// confused tool left there. A lock file is never removed while the program runs: removing it would
// let a second holder lock a new file while the first holds the old one. (The semaphores' file is
// removed by its last user, under its exclusive lock; every user checks that the file it locked is
// still the one named, see modMainAppMutex.)

#include <QString>
#include <QStringList>

#include <vector>

namespace LockFile {

// A place that will do, its folder open (O_PATH; whoever has it closes it).
struct PlaceFolder {
    QString Path;
    int Fd = -1;
};

// The folder chosen for the lock files, "" when no place is safe.
QString Folder();
// A descriptor (O_PATH) of the folder chosen, the caller's to close; -1 when no place is safe. For
// a file that must stay in the folder it was made in while the process runs.
int FolderDescriptor();
// Takes `fd`, a folder the single-instance guard holds its lock in (a lock place, or the program
// folder where no lock place will do), as the folder of this process's other locks, unless a
// folder was chosen already; `refused` are the places its walk passed over, `others` the other
// folders the guard holds, in its order. The descriptors are kept (or closed when not taken).
void Adopt(const QString& path, int fd, const QStringList& refused, const std::vector<PlaceFolder>& others = {});
// Each place looked at before the one chosen (all of them when none was), with why it was passed
// over: "<folder> (<what is wrong and where>)", for telling the user.
QStringList PlacesRefused();

// "<folder>/<name without its leading slash>.lock" for a system name such as
// "/Quarvelin-1000-QuarvelinMutex"; "" when there is no safe folder or the name is empty.
QString PathOf(const QString& systemName);
// The same in a folder given.
QString PathIn(const QString& folder, const QString& systemName);

// Every place that will do now, in order, each walked anew and made where a place is made: the
// single-instance guard locks in all of them, so that copies meet in any place they share, also
// where one of them was passed over, emptied or made later at one copy's start. `refused`, when
// given, takes each place passed over with why, as PlacesRefused() tells them.
std::vector<PlaceFolder> UsablePlaces(QStringList* refused = nullptr);
// The folder chosen and then the other folders its guard holds, in the guard's order, each open
// anew (the caller's to close): where a file that the chosen folder cannot take may go instead, so
// that it still lies in a folder every copy that meets this one shares. Empty when no place is safe.
std::vector<PlaceFolder> Folders();
// Whether two descriptors are of one folder.
bool SameFolder(int a, int b);
// Whether anything stands at the lock file's name in the folder (or it cannot be told).
bool NameTaken(int folder, const QString& systemName);

// Opens a new description of the lock file, making it with mode 0600 when it is missing. -1 when
// there is no folder or the name holds something else than a regular file of ours with no other
// name (a file linked there from elsewhere is another file of ours); `problem` then says what is
// wrong and what stands there ("..., but a FIFO stands there"). `created` tells whether this call
// made the file.
int Open(const QString& systemName, bool* created = nullptr, QString* problem = nullptr);
// The same in a folder given (a descriptor of it), such as a place of UsablePlaces().
int OpenIn(int folder, const QString& systemName, bool* created = nullptr, QString* problem = nullptr);

// Takes the exclusive lock on a description from Open without waiting. False when another
// description holds it, or when the file was removed or replaced since it was opened (the lock is
// then let go: it would protect nothing).
bool TryLock(int fd, const QString& systemName);
// The same for a lock file of a folder given.
bool TryLockIn(int folder, int fd, const QString& systemName);
// Whether the description `fd` is still the file the name stands for in the folder.
bool StillNamed(int folder, int fd, const QString& systemName);

// Takes a shared lock on a description from Open, trying every `pollMs` for up to `timeoutMs`
// (through Clock). False when an exclusive holder kept it that long.
bool LockShared(int fd, int timeoutMs, int pollMs);

// Removes the lock file when it is a regular file of ours with no other name. Descriptions open on
// it keep their locks.
bool Remove(const QString& systemName);
// The same in a folder given.
bool RemoveIn(int folder, const QString& systemName);

// Lets go of the folder chosen, so that the next use chooses again from the environment as it is
// then. Tests change the environment between cases; the program never calls this.
void ChooseAgain();

} // namespace LockFile
