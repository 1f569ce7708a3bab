#include "platform/kernelobj/SingleInstance.h"

#include "platform/kernelobj/LockFile.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <unistd.h>
#include <utility>

namespace {

void CloseAll(std::vector<int>& fds)
{
    for (int fd : fds)
        close(fd);
    fds.clear();
}

} // namespace

SingleInstance::SingleInstance(QString name) : Name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    // The lock files stay (LockFile.h tells why); closing our descriptions ends the locks.
    CloseAll(LockFds);
}

SingleInstance::Outcome SingleInstance::Take()
{
    if (Held())
        return Outcome::Held;
    Trouble.clear();
    TroublePath.clear();
    const QString systemName = modMainAppMutex::SystemObjectName(Name);
    if (systemName.isEmpty()) {
        Trouble = QStringLiteral("its name may hold only letters, digits, \".\", \"_\" and \"-\"");
        return Outcome::UnusableLockFile;
    }
    std::vector<LockFile::PlaceFolder> places = LockFile::UsablePlaces();
    if (places.empty())
        return Outcome::NoLockFolder;
    // Held only when held in every place: a copy that holds it anywhere keeps this one out.
    Outcome outcome = Outcome::Held;
    std::vector<int> fds;
    for (const LockFile::PlaceFolder& place : places) {
        if (outcome != Outcome::Held)
            break;
        const int fd = LockFile::OpenIn(place.Fd, systemName, nullptr, &Trouble);
        if (fd < 0) {
            TroublePath = LockFile::PathIn(place.Path, systemName);
            outcome = Outcome::UnusableLockFile;
        } else if (!LockFile::TryLockIn(place.Fd, fd, systemName)) {
            close(fd);
            outcome = Outcome::HeldElsewhere;
        } else {
            fds.push_back(fd);
        }
    }
    for (const LockFile::PlaceFolder& place : places)
        close(place.Fd);
    if (outcome == Outcome::Held)
        LockFds = std::move(fds);
    else
        CloseAll(fds);
    return outcome;
}

bool SingleInstance::Acquire()
{
    return Take() == Outcome::Held;
}

bool SingleInstance::Held() const
{
    return !LockFds.empty();
}

QString SingleInstance::LockPath() const
{
    if (!TroublePath.isEmpty())
        return TroublePath;
    const QString path = LockFile::PathOf(modMainAppMutex::SystemObjectName(Name));
    return path.isEmpty() ? Name : path;
}
