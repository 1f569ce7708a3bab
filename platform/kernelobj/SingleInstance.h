#pragma once
// Keeps a second copy of the program of the same user from running beside the first: start-up
// takes the guard before it touches any named object and ends when another copy has it.
//
// The guard is an exclusive lock on the lock file of SystemObjectName("Instance") (see LockFile.h),
// so it follows QUARVELIN_KERNELOBJ_PREFIX like the other named objects. The lock lasts as long as
// the object, and the kernel lets it go when the process ends in any way, so a crashed copy never
// locks the user out. Other users have guards of their own.

#include <QString>

class SingleInstance {
public:
    static constexpr char DefaultName[] = "Instance";

    explicit SingleInstance(QString name = QString::fromLatin1(DefaultName));
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the guard without waiting. True when this object holds it (also when it held it
    // already); false when another live holder (another copy, or another guard object of this
    // process) has it, or the lock file cannot be used.
    bool Acquire();
    bool Held() const;

private:
    QString Name;
    int LockFd = -1;
};
