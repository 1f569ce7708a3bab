#pragma once
// Another local account at work: a forked process that becomes that account (nobody, unless told
// otherwise) and does something there, and what such an account can leave in /dev/shm, which every
// account may write, at the names a user's named objects once had there: a semaphore, files, a link
// and a FIFO at each. The planted objects are looked at again afterwards (they must be as they
// were) and removed when the test is done, on every path. Needs root's powers over other users
// (UserPowers::HasRootOverOtherUsers).

#include "platform/kernelobj/modMainAppMutex.h"
#include "support/UserPowers.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <semaphore.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace OtherAccount {

// Runs `work` in a forked process that has become `uid` (its group alike, no other groups) with
// a umask of 0, and waits for it; true when it became that account and `work` returned true.
// `work` should keep to system calls: the test process may have threads that held locks at fork.
inline bool Run(const std::function<bool()>& work, uid_t uid = UserPowers::Nobody)
{
    const pid_t pid = fork();
    if (pid == 0) {
        umask(0);
        const bool became = setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0 && geteuid() == uid;
        _exit(became && work() ? 0 : 1);
    }
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What another account puts at the names the scanner's semaphores and the count of their users
// had in /dev/shm (under the current object-name prefix, for the current user): a semaphore with no
// count free and open to all, a file open to all, a link, a FIFO, and a file open to all at the
// count's name. Made by that account itself, so the system sets the owner; a semaphore only is made
// here and handed over.
class PlantedInDevShm {
public:
    enum class Kind { Semaphore, File, Link, Fifo };
    struct Object {
        std::string Path;
        std::string SemaphoreName; // for sem_open, when it is a semaphore
        Kind What;
        struct stat Before {};
    };

    PlantedInDevShm()
    {
        const Kind kinds[] = {Kind::Semaphore, Kind::File, Kind::Link, Kind::Fifo};
        int k = 0;
        for (const auto& info : modMainAppMutex::ScannerSemaphores) {
            const std::string name = modMainAppMutex::SystemObjectName(QString::fromLatin1(info.Name)).toStdString();
            Objects.push_back({"/dev/shm/sem." + name.substr(1), name, kinds[k++ % 4], {}});
        }
        const std::string users = modMainAppMutex::SystemObjectName(QStringLiteral("SemaphoreUsers")).toStdString();
        Objects.push_back({"/dev/shm/" + users.substr(1) + ".lock", {}, Kind::File, {}});
        // sem_open takes the C library's locks and memory, which the forked account may not (see
        // Run): a semaphore is made here and handed to that account, the rest that account makes.
        Made = true;
        for (const Object& o : Objects) {
            if (o.What != Kind::Semaphore)
                continue;
            sem_t* s = sem_open(o.SemaphoreName.c_str(), O_CREAT | O_EXCL, 0666, 0);
            Made = Made && s != SEM_FAILED && sem_close(s) == 0 && chmod(o.Path.c_str(), 0666) == 0
                && lchown(o.Path.c_str(), UserPowers::Nobody, UserPowers::Nobody) == 0;
        }
        const std::vector<Object> objects = Objects;
        Made = Made && Run([objects] {
            for (const Object& o : objects) {
                bool made = false;
                switch (o.What) {
                case Kind::Semaphore: made = true; break;
                case Kind::File: {
                    const int fd = open(o.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                    made = fd >= 0 && write(fd, "theirs", 6) == 6 && close(fd) == 0;
                    break;
                }
                case Kind::Link: made = symlink("/dev/zero", o.Path.c_str()) == 0; break;
                case Kind::Fifo: made = mkfifo(o.Path.c_str(), 0666) == 0; break;
                }
                if (!made)
                    return false;
            }
            return true;
        });
        for (Object& o : Objects)
            Made = Made && lstat(o.Path.c_str(), &o.Before) == 0 && o.Before.st_uid == UserPowers::Nobody;
    }
    ~PlantedInDevShm()
    {
        for (const Object& o : Objects) {
            struct stat now {};
            if (lstat(o.Path.c_str(), &now) == 0 && now.st_uid == UserPowers::Nobody)
                unlink(o.Path.c_str());
        }
    }
    PlantedInDevShm(const PlantedInDevShm&) = delete;
    PlantedInDevShm& operator=(const PlantedInDevShm&) = delete;

    bool IsValid() const { return Made; }
    // "" when every object is still there as it was made: same file, owner, mode and size, and a
    // semaphore with no count free; otherwise what changed. A FIFO is looked at, never opened.
    QString Changed() const
    {
        QStringList changed;
        for (const Object& o : Objects) {
            struct stat now {};
            const QString path = QString::fromStdString(o.Path);
            if (lstat(o.Path.c_str(), &now) != 0) {
                changed << path + QStringLiteral(" is gone");
                continue;
            }
            if (now.st_ino != o.Before.st_ino || now.st_uid != o.Before.st_uid || now.st_mode != o.Before.st_mode
                || now.st_size != o.Before.st_size)
                changed << path + QStringLiteral(" changed");
            if (o.What == Kind::Semaphore) {
                sem_t* s = sem_open(o.SemaphoreName.c_str(), 0);
                int value = -1;
                if (s != SEM_FAILED) {
                    sem_getvalue(s, &value);
                    sem_close(s);
                }
                if (value != 0)
                    changed << path + QStringLiteral(" has a count of %1").arg(value);
            }
        }
        return changed.join(QStringLiteral("; "));
    }

private:
    std::vector<Object> Objects;
    bool Made = false;
};

// The names in /dev/shm that hold this user's id and the current object-name prefix and belong
// to this user: what a copy of the program left there.
inline QStringList OursInDevShm()
{
    const QString stem = modMainAppMutex::SystemObjectName(QStringLiteral("x")).mid(1).chopped(1);
    QStringList ours;
    const int folder = open("/dev/shm", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return ours;
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    for (const QString& name : QDir(QStringLiteral("/dev/shm")).entryList(all)) {
        struct stat info {};
        if (name.contains(stem) && fstatat(folder, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && info.st_uid == geteuid())
            ours << name;
    }
    close(folder);
    return ours;
}

} // namespace OtherAccount
