/*
 * Checks how the writable program folder is chosen from facts about where the program runs, how an
 * executable folder maps to its installed data folder, and how the first start seeds the writable
 * folder from the installed files. The table cases set the order of preference: a home override
 * first, then the executable's own folder when no installed data folder is known, then an absolute
 * XDG data home, then .local/share under the home directory. The seeding test builds a fake
 * installation and a fake user folder in a temporary directory, then checks file contents and
 * permission bits.
 */
#include "core/InstalledLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(InstalledLayout, TheProgramFolderFollowsWhereTheProgramRuns)
{
    struct Case {
        const char* What;
        InstalledLayout::Facts Facts;
        QString Folder;
    };
    // Facts are given as override, executable folder, installed data folder, XDG data home, home.
    // The first case drops a trailing slash ("/tmp/qvhome/" gives "/tmp/qvhome"). The last case
    // shows that a relative data home such as "data" is passed over in favour of the home
    // fallback.
    const Case cases[] = {
        {"QUARVELIN_HOME wins over an installation",
         {u"/tmp/qvhome/"_qs, u"/usr/bin"_qs, u"/usr/share/quarvelin"_qs, u"/home/ann/.data"_qs, u"/home/ann"_qs},
         u"/tmp/qvhome"_qs},
        {"a build tree keeps the executable's folder",
         {{}, u"/src/quarvelin/build"_qs, {}, u"/home/ann/.data"_qs, u"/home/ann"_qs},
         u"/src/quarvelin/build"_qs},
        {"installed: the XDG data home",
         {{}, u"/usr/bin"_qs, u"/usr/share/quarvelin"_qs, u"/home/ann/.data"_qs, u"/home/ann"_qs},
         u"/home/ann/.data/quarvelin"_qs},
        {"installed without XDG_DATA_HOME: ~/.local/share",
         {{}, u"/usr/bin"_qs, u"/usr/share/quarvelin"_qs, {}, u"/home/ann"_qs},
         u"/home/ann/.local/share/quarvelin"_qs},
        {"installed with a relative XDG_DATA_HOME, which does not count",
         {{}, u"/usr/lib/quarvelin"_qs, u"/usr/share/quarvelin"_qs, u"data"_qs, u"/home/ann"_qs},
         u"/home/ann/.local/share/quarvelin"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstalledLayout::ProgramFolder(c.Facts), c.Folder) << c.What;
}

TEST(InstalledLayout, TheInstalledDataLiesUnderTheSamePrefix)
{
    // An executable in a bin folder, or in the program's own lib subfolder, maps to the share
    // folder under the same prefix. Any other folder, such as a build tree, gives an empty string,
    // and that empty string is what sends the build-tree case to the executable's folder.
    EXPECT_EQ(InstalledLayout::DataFolderFor(u"/usr/bin"_qs), u"/usr/share/quarvelin"_qs);
    EXPECT_EQ(InstalledLayout::DataFolderFor(u"/usr/lib/quarvelin"_qs), u"/usr/share/quarvelin"_qs);
    EXPECT_EQ(InstalledLayout::DataFolderFor(u"/opt/q/bin"_qs), u"/opt/q/share/quarvelin"_qs);
    EXPECT_EQ(InstalledLayout::DataFolderFor(u"/src/quarvelin/build"_qs), QString());
}

TEST(InstalledLayout, TheFirstStartCopiesTheInstalledFilesAndKeepsTheUsersOwn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString installed = root.filePath(u"share"_qs);
    const QString folder = root.filePath(u"data/quarvelin"_qs);
    QDir().mkpath(installed);
    for (const QString& name : InstalledLayout::SeededFiles()) {
        QFile file(installed + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("installed " + name.toUtf8());
    }
    QDir().mkpath(folder);
    {
        // This stands for data the user already has, and seeding must leave it exactly as written.
        QFile own(folder + u"/QuarvelinDetect.db"_qs);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the user's scans");
    }
    QString error;
    ASSERT_TRUE(InstalledLayout::SeedProgramFolder(folder, installed, &error)) << error.toStdString();
    for (const QString& name : InstalledLayout::SeededFiles()) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray expected = name == u"QuarvelinDetect.db" ? "the user's scans" : "installed " + name.toUtf8();
        EXPECT_EQ(file.readAll(), expected) << name.toStdString();
        // The pre-existing database is left out of this check, because its mode comes from the
        // test's own QFile defaults rather than from seeding.
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        if (name != u"QuarvelinDetect.db") {
            EXPECT_FALSE(file.permissions() & others) << name.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup));
}

} // namespace
