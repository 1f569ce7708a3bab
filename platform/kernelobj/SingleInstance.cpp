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

bool SingleInstance::Acquire()
{
    if (Held())
        return true;
    const QString systemName = modMainAppMutex::SystemObjectName(Name);
    if (systemName.isEmpty())
        return false;
    const int fd = LockFile::Open(systemName);
    if (fd < 0)
        return false;
    if (!LockFile::TryLock(fd, systemName)) {
        close(fd);
        return false;
    }
    LockFd = fd;
    return true;
}

bool SingleInstance::Held() const
{
    return LockFd >= 0;
}
