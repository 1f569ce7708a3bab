#pragma once
// The lock folders of a start without a runtime folder (as under sudo, su or cron), kept inside a
// temporary folder of the test's own: the cache folder (XDG_CACHE_HOME, not made yet) and the
// stand-in for /tmp (QUARVELIN_KERNELOBJ_TMPDIR, sticky and open to all as /tmp is). What other users
// left in the real /tmp then decides nothing, and the test leaves nothing there: under
// `unshare --map-root-user` a desktop user's "/tmp/Quarvelin-0" would keep root's program out.
// XDG_RUNTIME_DIR is unset while this lives; every variable is put back as it was when it goes, and
// the process chooses its lock folder again both times.

#include "platform/kernelobj/LockFile.h"

#include "support/SavedVariables.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

class LockFolders {
public:
    LockFolders()
    {
        Valid = Dir.isValid() && QDir().mkdir(TemporaryParent())
            && chmod(QFile::encodeName(TemporaryParent()).constData(), 01777) == 0;
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("QUARVELIN_KERNELOBJ_TMPDIR", QFile::encodeName(TemporaryParent()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(CacheHome()));
        LockFile::ChooseAgain();
    }
    // The next use chooses from the variables as Saved puts them back.
    ~LockFolders() { LockFile::ChooseAgain(); }
    LockFolders(const LockFolders&) = delete;
    LockFolders& operator=(const LockFolders&) = delete;

    bool IsValid() const { return Valid; }
    QString TemporaryParent() const { return Dir.filePath(QStringLiteral("tmp")); }
    QString CacheHome() const { return Dir.filePath(QStringLiteral("cache")); }
    // Where the lock files go without a runtime folder.
    QString CacheFolder() const { return CacheHome() + QStringLiteral("/quarvelin/locks"); }
    // Where they go when the cache folder will not do either ("/tmp/Quarvelin-<uid>").
    QString TemporaryFolder() const { return TemporaryParent() + QStringLiteral("/Quarvelin-%1").arg(geteuid()); }

private:
    SavedVariables Saved{"XDG_RUNTIME_DIR", "QUARVELIN_KERNELOBJ_TMPDIR", "XDG_CACHE_HOME"};
    QTemporaryDir Dir;
    bool Valid = false;
};
