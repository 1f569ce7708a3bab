/*
 * These tests check that DownloadName turns any download URL into a bare base name, and that
 * PathInFolder builds a path that stays directly in the given folder, whatever base it is given.
 */
#include "update/DownloadName.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The cases show the behaviour. The last path segment is used, and a lower-case ".deb" is dropped
// while ".DEB" is kept. Query and fragment are ignored. Decoded slashes, dots at the start,
// control bytes, shell characters and non-ASCII letters are removed. For example,
// "%2e%2e%2f%2e%2e%2fetc%2fpasswd" becomes "etcpasswd". When nothing is left, "update" is used.
TEST(DownloadName, TakesASafeBaseNameFromAnyLink)
{
    struct Case {
        const char* Url;
        const char* Expected;
    };
    const Case cases[] = {
        {"https://dl.quarvelin.invalid/files/quarvelin_1.1.0_amd64.deb", "quarvelin_1.1.0_amd64"},
        {"https://dl.quarvelin.invalid/files/", "files"},
        {"https://dl.quarvelin.invalid/files/Setup.DEB", "Setup.DEB"},
        {"https://dl.quarvelin.invalid/q.deb?x=/../../etc/passwd#frag", "q"},
        {"https://dl.quarvelin.invalid", "update"},
        {"https://dl.quarvelin.invalid/", "update"},
        {"https://dl.quarvelin.invalid/..", "update"},
        {"https://dl.quarvelin.invalid/%2e%2e%2f%2e%2e%2fetc%2fpasswd", "etcpasswd"},
        {"https://dl.quarvelin.invalid/a%2Fb%5Cc", "abc"},
        {"https://dl.quarvelin.invalid/.hidden", "hidden"},
        {"https://dl.quarvelin.invalid/...", "update"},
        {"https://dl.quarvelin.invalid/na%00me%0a%0d.deb", "name"},
        {"https://dl.quarvelin.invalid/%24(reboot)%3B%60id%60%20x.deb", "rebootidx"},
        {"https://dl.quarvelin.invalid/%C3%A9t%C3%A9.deb", "t"},
        {"https://dl.quarvelin.invalid/-rf", "-rf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadName::FileNameFromUrl(QUrl(QString::fromLatin1(c.Url))), QString::fromLatin1(c.Expected)) << c.Url;

    // A 500-character segment is cut down to exactly MaxBaseNameLength.
    const QString longName(500, u'a');
    EXPECT_EQ(DownloadName::FileNameFromUrl(QUrl(QStringLiteral("https://a.invalid/") + longName)).size(),
              DownloadName::MaxBaseNameLength);
}

TEST(DownloadName, PathsStayDirectlyInsideTheFolder)
{
    const QString folder = QStringLiteral("/tmp/private-abc");
    // The bases include traversal, an absolute path, an empty string and a subfolder. Each must
    // give a path whose parent is exactly the folder and that cleanPath leaves unchanged.
    for (const char* base : {"../../etc/passwd", "/etc/shadow", "..", "", "a/b", "ok"}) {
        const QString path = DownloadName::PathInFolder(folder, QString::fromLatin1(base), QStringLiteral(".part"));
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << base;
        EXPECT_EQ(QDir::cleanPath(path), path) << base;
    }
}

} // namespace
