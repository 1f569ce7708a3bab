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
    Trouble.clear();
    const QString systemName = modMainAppMutex::SystemObjectName(Name);
    if (systemName.isEmpty()) {
        Trouble = QStringLiteral("its name may hold only letters, digits, \".\", \"_\" and \"-\"");
        return Outcome::UnusableLockFile;
    }
    if (LockFile::Folder().isEmpty())
        return Outcome::NoLockFolder;
    const int fd = LockFile::Open(systemName, nullptr, &Trouble);
    if (fd < 0)
        return Outcome::UnusableLockFile;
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
