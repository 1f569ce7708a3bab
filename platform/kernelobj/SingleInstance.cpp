#include "platform/kernelobj/SingleInstance.h"

#include "platform/kernelobj/FolderWalk.h"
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

// A folder the guard locks in, and the name of its lock file there.
struct GuardPlace {
    LockFile::PlaceFolder Folder;
    QString SystemName;
};

} // namespace

SingleInstance::SingleInstance(QString name, QString sharedFolder)
    : Name(std::move(name)), SharedFolder(std::move(sharedFolder))
{
}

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
    std::vector<GuardPlace> places;
    for (const LockFile::PlaceFolder& place : LockFile::UsablePlaces())
        places.push_back({place, systemName});
    if (places.empty())
        return Outcome::NoLockFolder;
    // The folder of the files the copies share, when it is private and ours: copies that share
    // it meet there whatever their environments, and whatever another user did to the others.
    if (!SharedFolder.isEmpty()) {
        FolderWalk walk;
        walk.Follow(SharedFolder, FolderWalk::Making::Nothing);
        // Its lock file has a name of its own, also where the folder is a lock place as well: a
        // copy for which it is no lock place must find the same file.
        if (walk.EndsInPrivateFolderOfOurs())
            places.push_back({{walk.Path(), walk.TakeDescriptor()}, modMainAppMutex::FolderObjectName(Name)});
    }

    // Held only when held in every place where a lock file is or can be made: a copy that holds
    // it anywhere keeps this one out. A lock file that is not there and cannot be made (a full
    // file system) is held by nobody, so that place decides nothing.
    Outcome outcome = Outcome::Held;
    std::vector<int> fds;
    QString firstProblem, firstProblemPath;
    for (const GuardPlace& place : places) {
        if (outcome != Outcome::Held)
            break;
        QString problem;
        const int fd = LockFile::OpenIn(place.Folder.Fd, place.SystemName, nullptr, &problem);
        if (fd < 0) {
            const QString path = LockFile::PathIn(place.Folder.Path, place.SystemName);
            if (!LockFile::NameTaken(place.Folder.Fd, place.SystemName)) {
                if (firstProblem.isEmpty()) {
                    firstProblem = problem;
                    firstProblemPath = path;
                }
                continue;
            }
            Trouble = problem;
            TroublePath = path;
            outcome = Outcome::UnusableLockFile;
        } else if (!LockFile::TryLockIn(place.Folder.Fd, fd, place.SystemName)) {
            close(fd);
            outcome = Outcome::HeldElsewhere;
        } else {
            fds.push_back(fd);
        }
    }
    for (const GuardPlace& place : places)
        close(place.Folder.Fd);
    if (outcome == Outcome::Held && fds.empty()) {
        Trouble = firstProblem;
        TroublePath = firstProblemPath;
        outcome = Outcome::UnusableLockFile;
    }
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
