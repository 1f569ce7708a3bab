#include "platform/kernelobj/SingleInstance.h"

#include "platform/kernelobj/FolderWalk.h"
#include "platform/kernelobj/LockFile.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    bool Locked = false;
};

// The folder of the files the copies share, reached as the lock places are (no level on the way
// that another user may change), open; -1 with why it will not do. It will do when it is ours and
// we may use it, whatever its group may write: whoever may write it may change the files the
// copies share anyway, and a lock in one more place never lets a second copy in.
int OpenSharedFolder(const QString& folder, QString& path, QString& why)
{
    FolderWalk walk;
    if (!walk.Follow(folder, FolderWalk::Making::Nothing)) {
        why = walk.Problem();
        return -1;
    }
    path = walk.Path();
    const int fd = walk.TakeDescriptor();
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0)
        why = QStringLiteral("%1 cannot be looked at").arg(path);
    else if (!S_ISDIR(info.st_mode))
        why = QStringLiteral("%1 is not a folder").arg(path);
    else if (info.st_uid != geteuid())
        why = QStringLiteral("%1 belongs to another user").arg(path);
    else if ((info.st_mode & S_IWOTH) != 0)
        why = QStringLiteral("%1 may be written by every user").arg(path);
    else if ((info.st_mode & S_IRWXU) != S_IRWXU)
        why = QStringLiteral("%1 may not be written by you (its mode is %2)")
                  .arg(path, QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
    else
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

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
    Refused.clear();
    const QString systemName = modMainAppMutex::SystemObjectName(Name);
    if (systemName.isEmpty()) {
        Trouble = QStringLiteral("its name may hold only letters, digits, \".\", \"_\" and \"-\"");
        return Outcome::UnusableLockFile;
    }
    std::vector<GuardPlace> places;
    for (const LockFile::PlaceFolder& place : LockFile::UsablePlaces(&Refused))
        places.push_back({place, systemName});
    // The folder of the files the copies share, when it is ours: copies that share it meet there
    // whatever their environments, and whatever another user did to the lock places. Its lock file
    // has a name of its own, also where the folder is a lock place as well: a copy for which it is
    // no lock place must find the same file.
    if (!SharedFolder.isEmpty()) {
        QString path, why;
        const int fd = OpenSharedFolder(SharedFolder, path, why);
        if (fd >= 0)
            places.push_back({{path, fd}, modMainAppMutex::FolderObjectName(Name)});
        else
            Refused << QStringLiteral("program folder %1 (%2)").arg(SharedFolder, why);
    }
    if (places.empty())
        return Outcome::NoLockFolder;

    // Held only when held in every place where a lock file is or can be made: a copy that holds
    // it anywhere keeps this one out. A lock file that is not there and cannot be made (a full
    // file system) is held by nobody, so that place decides nothing.
    Outcome outcome = Outcome::Held;
    std::vector<int> fds;
    const GuardPlace* firstLocked = nullptr;
    QString firstProblem, firstProblemPath;
    for (GuardPlace& place : places) {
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
            place.Locked = true;
            if (!firstLocked)
                firstLocked = &place;
        }
    }
    // The process's other locks go where the guard first locked, as this walk found it; a file that
    // folder cannot take may go to another folder the guard holds.
    if (outcome == Outcome::Held && firstLocked) {
        std::vector<LockFile::PlaceFolder> others;
        for (const GuardPlace& place : places) {
            if (&place != firstLocked && place.Locked)
                others.push_back({place.Folder.Path, fcntl(place.Folder.Fd, F_DUPFD_CLOEXEC, 0)});
        }
        LockFile::Adopt(firstLocked->Folder.Path, fcntl(firstLocked->Folder.Fd, F_DUPFD_CLOEXEC, 0), Refused, others);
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
