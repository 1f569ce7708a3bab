#pragma once
// The program's named semaphores and its named mutex, shared by name with the scanner objects.
//
// Each user has objects of their own, in a folder of their own (LockFile.h: the lock folder the
// process chose, which no other account may write): another account can neither see the objects
// nor make, replace or remove anything there, and the names keep the uid ("/Quarvelin-<uid>-...")
// wherever that folder is. Nothing lives in /dev/shm, which every account may write.
//
// The semaphores are process-shared semaphores in one small file of that folder (or, when that
// folder cannot take it, as a full file system cannot, of the next folder the guard holds that can:
// modMainAppMutex.cpp's UseShared tells how copies still find one file),
// "<prefix>-<uid>-Semaphores.lock" (mode 0600, a regular file of ours, opened without following a
// link), mapped shared by every process that uses them: so copies share them when they share the
// lock folder, and copies that chose different folders (which the single-instance guard lets run
// side by side only when they share no lock place and no program folder at all) keep limits of
// their own. Only the semaphores of the table below exist. POSIX semaphores have no maximum
// count, so the maxima live in the table and every release stops at them. Each process that has
// the file mapped holds a shared lock on it; the one that finds no other user (the exclusive lock
// is free) makes its content anew, so a copy that was killed while it held counts leaves them full
// for the next start, as start-up's top-up does where another copy still runs.
//
// The mutex is an exclusive lock on a lock file (LockFile.h: mode 0600, in the user's lock
// folder), because a semaphore taken by a process that dies stays taken for good, and the scanner
// objects pause while another holder has the mutex. The kernel ends a lock when its holder's process
// ends, however it ends. Each thread that takes the mutex locks a description of the file of its
// own, so the threads of one process exclude each other as other processes do; ownership is counted
// per thread, so a thread that holds it may take it again (and must give it back as often).
//
// Handles are small numbers, 0 meaning none. All operations may be called from any thread; waits
// and pauses go through Clock.

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace modMainAppMutex {

using KernelHandle = int;

inline constexpr char AppMutexName[] = "QuarvelinMutex";
// The name of the semaphores' file.
inline constexpr char SharedSemaphoresName[] = "Semaphores";

struct SemaphoreInfo {
    const char* Name;
    int Maximum; // also the count each starts with
};

// The scanner's semaphores in start-up order: connections, name lookups, UDP work, TCP work.
inline constexpr SemaphoreInfo ScannerSemaphores[] = {
    {"ConnSema", 10},
    {"DNSSema", 4},
    {"UDPSema", 10},
    {"TCPSema", 16},
};

// The maximum of a semaphore of the table; 1 for the mutex; 0 for an unknown name.
int SemaphoreMaximum(const QString& name);

// The system name of an object: "/" + prefix + "-" + uid + "-" + name (the mutex's lock file is
// that name without its slash, plus ".lock"). The prefix is "Quarvelin",
// or the value of QUARVELIN_KERNELOBJ_PREFIX when set (tests use it to keep their objects apart).
// "" when the name or prefix holds anything but letters, digits, ".", "_" and "-".
QString SystemObjectName(const QString& name);
// The name of an object that lives in a folder of the user's own, where no uid is needed:
// "/" + prefix + "-" + name; "" on the same terms as SystemObjectName.
QString FolderObjectName(const QString& name);
// Replaces the prefix for this process ("" puts the default back).
void SetObjectNamePrefix(const QString& prefix);

// Creates the semaphore with initialCount, or opens it when it exists already (its count is then
// kept). maximumCount is the ceiling for releases through this handle. The handle counts as a use
// of the semaphores' file (BeginSemaphoreUse) until it is closed. True when a handle was stored;
// false (handle 0) when the name is none of the table's or the file cannot be had (no lock folder,
// something else than a file of ours at its name, a full file system).
bool CreateNamedSemaphore(KernelHandle& handle, const QString& name, int initialCount, int maximumCount);

// Raises the count by one unless it already stands at its maximum; then pauses 1 ms. A handle of
// 0 or of the mutex does nothing.
void ReleaseNamedSemaphore(KernelHandle& handle);

// Takes one count of the semaphore when one is free, without waiting. False when none is free or
// the handle is not an open semaphore. Whoever took a count gives it back with ReleaseNamedSemaphore.
bool TryTakeNamedSemaphore(KernelHandle handle);

// The current and maximum count. False, with both out-values left as they were, when the handle
// is not an open semaphore or the count cannot be read.
bool QuerySemaphoreCount(KernelHandle handle, int& currentCount, int& maximumCount);

// Raises the count to its maximum (what start-up does to each semaphore); a full one is left alone.
void TopUpSemaphore(KernelHandle& handle);

// Creates the mutex (held by this thread when initialOwner is set) or opens it, stores the handle,
// then tries to take it every 1 ms until timeoutMs have passed. True when this thread holds it; a
// thread that holds it already takes it once more. The lock file stays between runs, so "creates"
// happens on the first use after the runtime folder was emptied (a new session). On a time-out the
// handle stays open; when the object cannot be made, is not a regular file or belongs to another
// user the handle is 0. Blocks the calling thread (no events run meanwhile).
bool AcquireNamedMutex(KernelHandle& handle, const QString& name, int timeoutMs, bool initialOwner);

// Gives back every level of the mutex this thread holds (at most 100), 1 ms apart, then closes the
// handle and sets it to 0. A handle of 0 does nothing.
void ReleaseNamedMutex(KernelHandle& handle);

// Closes a handle and sets it to 0. A mutex this thread still holds is given back when its last
// handle in this process closes, as the kernel does when the holding process ends; a named object
// itself stays in place for the scanner objects and later runs.
void CloseNamedHandle(KernelHandle& handle);

// Counts this process among the users of the scanner's semaphores until EndSemaphoreUse: one use of
// their file, which stays mapped meanwhile (also when no handle is open). Waits up to timeoutMs
// while the last user before it removes the file. False when this process could not be counted
// (no lock folder, something else than a file of ours at the file's name in every folder it may
// lie in, a full file system there, too long a wait); `refused`, when given, then takes each
// folder's file tried with why: "<path>: <why>".
bool BeginSemaphoreUse(int timeoutMs, QStringList* refused = nullptr);
// Ends the last use begun here. The last use (handles included) of the last process to end
// removes the semaphores' file, as named objects go with their last handle: a copy that ends
// cleanly leaves nothing of them. True when it removed it.
bool EndSemaphoreUse();

// Tests: reserves the semaphores' file's blocks with `reserve` (an errno value, 0 when done) in
// place of posix_fallocate, so that a full file system can be had anywhere; none puts it back.
void SetReserveForTests(std::function<int(int fd, off_t bytes)> reserve);

// Removes the lock file of that name (the mutex's, the guard's, the semaphores' file) from the lock
// folder when it is a regular file of ours; true when it was removed. Open handles and mappings keep
// working. For clean-up of objects that are no longer wanted (tests): a lock file removed while
// held no longer keeps others out.
bool RemoveNamedObject(const QString& name);

} // namespace modMainAppMutex
