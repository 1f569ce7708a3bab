#pragma once
// Keeps a second copy of the program of the same user from running beside the first: start-up
// takes the guard before it touches any named object and ends when another copy has it.
//
// The guard is an exclusive lock on the lock file of SystemObjectName("Instance") (see LockFile.h)
// in every lock place that will do at the start, and on "<prefix>-Instance.lock" in the folder of
// the files the copies share (the program folder) when that folder is the user's own, whatever its
// group may write: whoever may write it may change the files the copies share anyway. So it
// follows QUARVELIN_KERNELOBJ_PREFIX like the other named objects, a copy that holds it in any
// place keeps a later one out, and copies that share the program folder always meet. Where no lock
// place will do, the program folder alone is enough, and the process's other locks (the mutex, the
// semaphores' file) go there too; otherwise they go to the first place the guard locked in. The
// lock lasts as long as the object, and the kernel lets it go when the process ends in any way, so
// a crashed copy never locks the user out. Other users have guards of their own.

#include <QString>
#include <QStringList>

#include <vector>

class SingleInstance {
public:
    static constexpr char DefaultName[] = "Instance";

    // What a try to take the guard came to.
    enum class Outcome {
        Held, // this object holds it (also when it held it already)
        HeldElsewhere, // another live holder has it: another copy, or another guard of this process
        NoLockFolder, // no folder to lock in (PlacesRefused() says why)
        UnusableLockFile, // the folder is there, but its lock file cannot be used (Problem() says why)
    };

    // `sharedFolder`, when given, is the folder of the files the copies share (the program
    // folder): the guard locks there too.
    explicit SingleInstance(QString name = QString::fromLatin1(DefaultName), QString sharedFolder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the guard without waiting.
    Outcome Take();
    // Take() == Outcome::Held.
    bool Acquire();
    bool Held() const;
    // The path of the guard's lock file in the lock folder, or of the one that could not be used
    // after Take() said UnusableLockFile; the guard's name when it names no usable file.
    QString LockPath() const;
    // What is wrong with the lock file after Take() said UnusableLockFile ("it must be a regular
    // file of yours", "it cannot be made: ...").
    QString Problem() const { return Trouble; }
    // Each place the last Take() passed over, with why, as its own walk found them: the lock
    // places ("<folder> (<why>)") and then the program folder ("program folder <folder> (<why>)").
    QStringList PlacesRefused() const { return Refused; }

private:
    QString Name;
    QString SharedFolder;
    std::vector<int> LockFds; // one description per place, each locked
    QString Trouble;
    QString TroublePath;
    QStringList Refused;
};
