// Whether start-up sees an inventory database, in places the test builds: the File-menu item and
// the toolbar button depend on it.

#include "app/StartupFacts.h"

#include "core/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The test builds two folders: one holds an empty database file under data/Spiceworks/db and the
// other is empty. It then checks which root lists lead start-up to find the file.
TEST(StartupFacts, FindSpiceworksSeesAnInventoryDatabaseInTheGivenPlaces)
{
    QTemporaryDir root;
    const QString withDb = root.filePath(QStringLiteral("data/Spiceworks/db"));
    ASSERT_TRUE(QDir().mkpath(withDb));
    QFile db(withDb + QStringLiteral("/spiceworks_prod.db"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.close();
    const QString empty = root.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));

    struct Case {
        const char* Name;
        InventoryLocatorRoots Roots;
        bool Present;
        bool Verified;
    };
    // The first root is a configured file path and the second is a list of folders to search. The
    // file is found either through the configured path or through any folder in the list, even
    // when an empty folder comes first.
    const Case cases[] = {
        {"nowhere", {QString(), {root.filePath(QStringLiteral("none"))}, QString()}, false, false},
        {"a data folder", {QString(), {empty, withDb}, QString()}, true, true},
        {"the configured file", {db.fileName(), {empty}, QString()}, true, true},
    };
    for (const Case& c : cases) {
        ProgramState state;
        StartupFacts::FindSpiceworks(state, c.Roots);
        EXPECT_EQ(state.SpiceworksPresent, c.Present) << c.Name;
        EXPECT_EQ(state.SpiceworksDbFound, c.Verified) << c.Name;
        // The database name is filled in every case, including when nothing was found.
        EXPECT_EQ(state.SpiceworksDbName, QStringLiteral("spiceworks_prod.db")) << c.Name;
        if (c.Verified) {
            // The folder is joined straight to the name, so a found folder must end with a
            // separator.
            EXPECT_TRUE(QFile::exists(state.SpiceworksDbFolder + state.SpiceworksDbName)) << c.Name;
        }
    }
}
