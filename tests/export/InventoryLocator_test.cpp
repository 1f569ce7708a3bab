// Where the inventory database is found: a configured path, the usual folders, a running process.

#include "export/InventoryLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how InventoryLocator::Locate finds the database from an InventoryLocatorRoots. It looks
// at a configured path, a list of usual folders tried in order, and a process root whose command
// lines show whether the inventory program runs. The result separates Present, Found and Verified,
// with Folder ending in a slash and FileName defaulting to the usual database name. The fixture
// builds folders, empty files and a fake process tree under one temporary folder. Roots points
// ProcRoot at a shell process, so unless a test sets its own, only the folders decide.
class InventoryLocatorTest : public ::testing::Test {
protected:
    QString Folder(const QString& name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QString File(const QString& folder, const QString& name = QStringLiteral("spiceworks_prod.db"))
    {
        // The file is created empty, since only its existence matters here.
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }
    // A process tree with one process whose command line names `program`.
    QString Proc(const QByteArray& program)
    {
        const QString process = Folder(QStringLiteral("proc/4242"));
        QFile cmdline(process + QStringLiteral("/cmdline"));
        EXPECT_TRUE(cmdline.open(QIODevice::WriteOnly));
        // Arguments in a process's cmdline end with a NUL, so the program path is written with
        // one.
        cmdline.write(program + '\0');
        // The root of the tree is returned, not the process's own folder.
        return dir.filePath(QStringLiteral("proc"));
    }
    InventoryLocatorRoots Roots(const QStringList& folders)
    {
        InventoryLocatorRoots roots;
        roots.DbFolders = folders;
        roots.ProcRoot = Proc("/usr/bin/bash");
        return roots;
    }
    QTemporaryDir dir;
};

TEST_F(InventoryLocatorTest, NothingThere)
{
    // A folder that does not exist and no program running leave all three flags false, while
    // FileName still carries the default name.
    const InventoryLocation where = InventoryLocator::Locate(Roots({dir.filePath(QStringLiteral("none"))}));
    EXPECT_FALSE(where.Present);
    EXPECT_FALSE(where.Found);
    EXPECT_FALSE(where.Verified);
    EXPECT_EQ(where.FileName, QStringLiteral("spiceworks_prod.db"));
}

TEST_F(InventoryLocatorTest, RunningProcessMeansPresentOnly)
{
    InventoryLocatorRoots roots = Roots({});
    // With the server's path in a command line and no folders, the program counts as present, but
    // nothing is found.
    roots.ProcRoot = Proc("/opt/Spiceworks/bin/spiceworks-server");
    const InventoryLocation where = InventoryLocator::Locate(roots);
    EXPECT_TRUE(where.Present);
    EXPECT_FALSE(where.Found);
}

TEST_F(InventoryLocatorTest, FolderWithTheFileBeatsAnEarlierEmptyFolder)
{
    const QString empty = Folder(QStringLiteral("a/db"));
    const QString full = Folder(QStringLiteral("b/db"));
    File(full);
    // The empty folder comes first, yet the folder holding the file is chosen.
    const InventoryLocation where = InventoryLocator::Locate(Roots({empty, full}));
    EXPECT_TRUE(where.Present && where.Found && where.Verified);
    EXPECT_EQ(where.Folder, full + QLatin1Char('/'));
}

TEST_F(InventoryLocatorTest, FolderWithoutTheFileIsFoundButNotVerified)
{
    const QString empty = Folder(QStringLiteral("a/db"));
    // An existing folder without the file is reported as found but not verified, with the missing
    // folder before it passed over.
    const InventoryLocation where = InventoryLocator::Locate(Roots({dir.filePath(QStringLiteral("none")), empty}));
    EXPECT_TRUE(where.Present && where.Found);
    EXPECT_FALSE(where.Verified);
    EXPECT_EQ(where.Folder, empty + QLatin1Char('/'));
}

TEST_F(InventoryLocatorTest, ConfiguredFileWinsWithItsOwnName)
{
    const QString other = Folder(QStringLiteral("b/db"));
    File(other);
    InventoryLocatorRoots roots = Roots({other});
    // A configured file with a name of its own beats a usual folder holding the default file, and
    // Folder plus FileName rebuild the configured path.
    roots.ConfiguredPath = File(Folder(QStringLiteral("mine")), QStringLiteral("inventory.db"));
    const InventoryLocation where = InventoryLocator::Locate(roots);
    EXPECT_TRUE(where.Verified);
    EXPECT_EQ(where.Folder + where.FileName, roots.ConfiguredPath);
}

TEST_F(InventoryLocatorTest, ConfiguredFolderWithoutTheFileFallsBackToTheUsualPlaces)
{
    const QString full = Folder(QStringLiteral("b/db"));
    File(full);
    InventoryLocatorRoots roots = Roots({full});
    // The configured path is a folder without the database, so Locate goes on to the usual
    // folders.
    roots.ConfiguredPath = Folder(QStringLiteral("mine"));
    EXPECT_EQ(InventoryLocator::Locate(roots).Folder, full + QLatin1Char('/'));
}

TEST_F(InventoryLocatorTest, DefaultRootsLookUnderHomeAndData)
{
    // The first argument is left empty, and the home and data folders given shape the candidates;
    // ProcRoot is the system's /proc.
    const InventoryLocatorRoots roots =
        InventoryLocator::DefaultRoots(QString(), QStringLiteral("/home/u"), QStringLiteral("/home/u/.local/share"));
    EXPECT_TRUE(roots.DbFolders.contains(QStringLiteral("/home/u/.local/share/Spiceworks/db")));
    EXPECT_TRUE(roots.DbFolders.contains(QStringLiteral("/home/u/.wine/drive_c/Program Files (x86)/Spiceworks/db")));
    EXPECT_EQ(roots.ProcRoot, QStringLiteral("/proc"));
}

} // namespace
