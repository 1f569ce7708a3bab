/*
 * Tests FileExistsByFind and PathExistsByShortName against entries created in a temporary folder.
 * FileExistsByFind accepts a path whose last part may hold "*" or "?" and tells whether any entry
 * matches. The cases show that names keep their case, brackets are literal, a backslash is an
 * ordinary character and wildcards reach names starting with ".". PathExistsByShortName returns
 * whether a path exists and, on failure only, stores an errno value in its out-parameter.
 */
#include "core/FileExistsAPIModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace FileExistsAPIModule;

namespace {

// Creates an empty file, or empties an existing one. The file closes when `file` leaves scope.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(FileExistsAPIModule, FileExistsByFindTakesOnlyStarAndQuestionMarkAsWildcards)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    for (const char* name : {"a.txt", "report [1].txt", "x1.txt", ".hidden", "back\\slash"})
        Touch(root + QLatin1String(name));
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("sub")));

    struct Case {
        const char* Path; // below the temporary folder
        bool Expected;
    };
    // "a.t?" fails because "?" matches exactly one character and "txt" has three. "a.txt/" fails
    // because a trailing separator only matches after a folder.
    const Case cases[] = {
        {"", true},         // the folder itself
        {"sub", true},      // folders match like files
        {"sub/", true},
        {"a.txt", true},
        {"A.TXT", false},   // names keep their case
        {"*.txt", true},
        {"?.txt", true},
        {"??.txt", true},
        {"a.t?", false},
        {"*.csv", false},
        {"s*", true},
        {"report [1].txt", true},
        {"report [1]*", true},
        {"x[1].txt", false},    // "[1]" is no character class: x1.txt does not match
        {"[ax]*", false},
        {".h*", true},
        {"*hidden", true},      // wildcards reach names starting with "."
        {"back\\slash", true},  // a backslash is part of the name
        {"back\\*", true},
        {"a.txt\\", false},
        {"a.txt/", false},
        {"missing", false},
        {"missing/*", false},
        {"sub/*", true},        // an empty folder still lists "." and ".."
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExistsByFind(root + QLatin1String(c.Path)), c.Expected) << c.Path;
    EXPECT_FALSE(FileExistsByFind(QString()));
}

TEST(FileExistsAPIModule, PathExistsByShortNameGivesTheErrorNumber)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    Touch(file);

    // Preset to -1 so the test can see that a successful call leaves the value alone.
    int errorCode = -1;
    EXPECT_TRUE(PathExistsByShortName(file, errorCode));
    EXPECT_TRUE(PathExistsByShortName(dir.path(), errorCode));
    EXPECT_EQ(errorCode, -1) << "untouched on success";

    struct Case {
        QString Path;
        int Error;
    };
    // ENOTDIR comes from a path that continues below a regular file. A missing folder anywhere in
    // the path gives ENOENT.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing-folder")), ENOENT},
        {dir.filePath(QStringLiteral("missing-folder/db")), ENOENT},
        {file + QStringLiteral("/db"), ENOTDIR},
        {QString(), ENOENT},
    };
    for (const Case& c : cases) {
        errorCode = -1;
        EXPECT_FALSE(PathExistsByShortName(c.Path, errorCode)) << c.Path.toStdString();
        EXPECT_EQ(errorCode, c.Error) << c.Path.toStdString();
    }
    EXPECT_EQ(ENOENT, 2);
}
