#pragma once
// A home for a whole program run by a test or benchmark: a fresh program folder (QUARVELIN_HOME)
// holding copies of the files given, and named objects under a prefix of the process's own, so
// nothing of a program running on this machine is touched. Everything is undone when it goes.
// Header only; its user links the program (platform/kernelobj).

#include "platform/kernelobj/SingleInstance.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

class ProgramHome {
public:
    // `files` are paths; each is copied into the folder under its own name, readable and writable
    // by the owner only. `prefix` starts the names of the named objects.
    ProgramHome(const QStringList& files, const QString& prefix)
    {
        if (!Dir.isValid())
            Failure = QStringLiteral("no temporary folder");
        for (const QString& file : files) {
            const QString copy = Dir.filePath(QFileInfo(file).fileName());
            if (!QFile::copy(file, copy))
                Failure = QStringLiteral("cannot copy %1").arg(file);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
        qputenv("QUARVELIN_HOME", Dir.path().toUtf8());
        modMainAppMutex::SetObjectNamePrefix(prefix + QString::number(::getpid()));
    }
    ~ProgramHome()
    {
        RemoveNamedObjects();
        qunsetenv("QUARVELIN_HOME");
    }
    // Removes what a program may have left under the current prefix (the lock files of the mutex,
    // the semaphores and the guard), then puts the default prefix back.
    static void RemoveNamedObjects()
    {
        for (const char* name : {modMainAppMutex::AppMutexName, modMainAppMutex::SharedSemaphoresName,
                                 SingleInstance::DefaultName})
            modMainAppMutex::RemoveNamedObject(QString::fromLatin1(name));
        modMainAppMutex::SetObjectNamePrefix(QString());
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    QString Path() const { return Dir.path(); }
    // Empty when every file was copied.
    QString Failure;

private:
    QTemporaryDir Dir;
};
