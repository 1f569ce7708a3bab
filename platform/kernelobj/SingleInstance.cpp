#include "platform/kernelobj/SingleInstance.h"

#include "platform/kernelobj/LockFile.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <unistd.h>
#include <utility>

SingleInstance::SingleInstance(QString name) : Name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    // The lock file stays (LockFile.h tells why); closing our description ends the lock.
    if (LockFd >= 0)
        close(LockFd);
}

SingleInstance::Outcome SingleInstance::Take()
{
    if (Held())
        return Outcome::Held;
    const QString systemName = modMainAppMutex::SystemObjectName(Name);
    if (systemName.isEmpty())
        return Outcome::UnusableLockFile;
    const int fd = LockFile::Open(systemName);
    if (fd < 0)
        return LockFile::Folder().isEmpty() ? Outcome::NoLockFolder : Outcome::UnusableLockFile;
    if (!LockFile::TryLock(fd, systemName)) {
        close(fd);
        return Outcome::HeldElsewhere;
    }
    LockFd = fd;
    return Outcome::Held;
}

bool SingleInstance::Acquire()
{
    return Take() == Outcome::Held;
}

bool SingleInstance::Held() const
{
    return LockFd >= 0;
}

QString SingleInstance::LockPath() const
{
    const QString path = LockFile::PathOf(modMainAppMutex::SystemObjectName(Name));
    return path.isEmpty() ? Name : path;
}
