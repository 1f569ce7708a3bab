#pragma once
// The program's named semaphores and its named mutex, shared by name with the scanner objects.
//
// Each user has objects of their own: the system name of "ConnSema" is "/Quarvelin-<uid>-ConnSema",
// so another account can neither see the objects nor hand us objects it prepared: an object of that
// name that belongs to another user is never used, raised or removed.
//
// The semaphores are POSIX named semaphores, mode 0600 (their owner is read from the file glibc
// keeps for each, /dev/shm/sem.<name>). POSIX semaphores have no maximum count, so the maxima live
// in the table below and every release stops at them.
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

namespace modMainAppMutex {

using KernelHandle = int;

inline constexpr char AppMutexName[] = "QuarvelinMutex";
inline constexpr char SemaphoreUsersName[] = "SemaphoreUsers";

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
// kept). maximumCount is the ceiling for releases through this handle. True when a handle was
// stored; false (handle 0) when the object cannot be made or belongs to another user.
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

// Counts this process among the users of the scanner's semaphores, until EndSemaphoreUse: a shared
// lock on the lock file of "SemaphoreUsers" beside the semaphores in /dev/shm (where every copy
// that shares them finds it), one for all the uses of a process. Waits up to timeoutMs while the
// last user before it removes them. False when this process could not be counted (the file is no
// regular file of ours, too long a wait); it then removes nothing at its end.
bool BeginSemaphoreUse(int timeoutMs);
// Ends one use begun here. The last use of the last process to end removes the semaphores of the
// table (those of the current user) and the count's file, as their objects would go with their
// last handle: a copy that ends cleanly leaves nothing in /dev/shm. True when it removed them.
bool EndSemaphoreUse();

// Removes the named semaphore and the lock files of that name (in the lock folder and beside the
// semaphores), each only when it belongs to the current user; true when something was removed.
// Open handles keep working. For clean-up of objects that are no longer wanted (tests): a lock file
// removed while held no longer keeps others out.
bool RemoveNamedObject(const QString& name);

} // namespace modMainAppMutex
