#pragma once
// Folders and links for the tests of the program folder's walk: levels made with the mode and owner
// a case needs, and the links on the way that no walk of the program's may follow. Those are a link
// of the user's own in a folder others may write (another user could swap it) and, given root's
// powers over other users, links of another user's: in a sticky folder, in that user's own folder,
// and planted in a folder of ours.

#include "support/UserPowers.h"

#include <QFile>
#include <QString>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace LinkedFolders {

// Makes the folder `path` with `mode`, given to `owner` (0: left the test's own).
inline bool MakeFolder(const QString& path, mode_t mode = 0700, uid_t owner = 0)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0
        && (owner == 0 || ::chown(name.constData(), owner, owner) == 0);
}

// Makes the link `at` to `target` (as written: a relative target is relative to the link's folder),
// given to `owner` (0: left the test's own).
inline bool MakeLink(const QString& target, const QString& at, uid_t owner = 0)
{
    const QByteArray name = QFile::encodeName(at);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0
        && (owner == 0 || ::lchown(name.constData(), owner, owner) == 0);
}

struct RefusedLink {
    const char* What;
    bool NeedsRootsPowers; // see UserPowers::MayRun
    std::function<bool()> Make;
    QString Named;   // the path through the link
    QString Problem; // what the walk says of it
};

// The links, each made below `base` (a private folder of the test's own) by its Make and leading to
// the folder `target`.
inline std::vector<RefusedLink> RefusedLinks(const QString& base, const QString& target)
{
    const uid_t other = UserPowers::Nobody;
    return {
        {"a link of ours in a folder others may write", false,
         [=] {
             return MakeFolder(base + QStringLiteral("/open"), 0777)
                 && MakeLink(target, base + QStringLiteral("/open/link"));
         },
         base + QStringLiteral("/open/link"), base + QStringLiteral("/open may be written by other users")},
        {"another user's link in a sticky folder", true,
         [=] {
             return MakeFolder(base + QStringLiteral("/sticky"), 01777)
                 && MakeLink(target, base + QStringLiteral("/sticky/theirs"), other);
         },
         base + QStringLiteral("/sticky/theirs"), base + QStringLiteral("/sticky/theirs belongs to another user")},
        {"another user's link in their own folder", true,
         [=] {
             return MakeFolder(base + QStringLiteral("/their"), 0755, other)
                 && MakeLink(target, base + QStringLiteral("/their/link"), other);
         },
         base + QStringLiteral("/their/link"), base + QStringLiteral("/their may be written by other users")},
        {"another user's link planted in a folder of ours", true,
         [=] { return MakeLink(target, base + QStringLiteral("/planted"), other); }, base + QStringLiteral("/planted"),
         base + QStringLiteral("/planted belongs to another user")},
    };
}

} // namespace LinkedFolders
