#pragma once
// A walk down a folder path, level by level from "/", that takes a level only when no other user
// can change what it is: the way to a folder of ours that nobody else may replace, redirect or
// write into.
//
// A level is taken when it is a folder owned by us or by the system and one of these holds:
//  - its parent may be written by nobody but its owner, who is us or the system;
//  - its parent is sticky (as /tmp) and the level itself is ours or root's: nobody else may rename
//    or remove it there.
// A link is taken on the same terms and then followed, the levels it leads to checked alike.
// A missing level is made (mode 0700) only where the walk is told it may make one: in a folder nobody
// else may write, or also in a sticky one.
//
// "The system" is root, and inside a user namespace also the owner it cannot map (the overflow
// uid): there root's folders, "/" and /tmp among them, show as that owner. Other users' folders
// show as that owner too, so a link in such a folder, or of such an owner, is never followed.

#include <QString>

#include <sys/stat.h>
#include <vector>

class FolderWalk {
public:
    enum class Making {
        Nothing,
        InPrivateFolders, // in a folder nobody else may write
        AlsoInStickyFolders, // and in a sticky folder as well
    };

    FolderWalk();
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Goes on from the level reached along `path` (an absolute path starts again from "/"). False,
    // with Problem() saying why, when a level cannot be taken; the walk then stays failed.
    bool Follow(const QString& path, Making making);
    // Goes on along `path` as a folder the user names is taken: a folder is entered whoever owns it
    // and whoever may write the folder it is in, as opening by the path would enter it, but for one
    // of another user's in a folder everyone may write (as /tmp), where anyone may take a name
    // first; a link only where Follow() would follow it, so no other user decides where a link
    // leads. At a missing level the walk fails, and `missing` (when given) takes the names from
    // that level on, joined by "/" (empty after any other failure): Path() is then the real path of
    // the level before it.
    bool FollowAsNamed(const QString& path, QString* missing = nullptr);
    // True when the level reached is a folder of ours that nobody else may write and we may use
    // (read, write, enter); otherwise Problem() says why.
    bool EndsInPrivateFolderOfOurs();

    // The real path of the level reached (links resolved).
    QString Path() const;
    QString Problem() const { return Trouble; }
    // Hands over a descriptor (O_PATH) of the level reached; -1 after a failed walk.
    int TakeDescriptor();

private:
    struct Level {
        int Fd = -1;
        struct stat Info {};
        QString Name; // "" for "/"
    };

    bool Fail(const QString& problem);
    // Begins a walk of `path` (from "/" when it is absolute): the names still to walk, the next one
    // last. False when an earlier step already failed.
    bool Start(const QString& path, std::vector<QString>& rest);
    bool Step(const QString& name, Making making, std::vector<QString>& rest);
    bool Enter(const QString& name, const struct stat& looked);
    void BackToRoot();
    QString PathOf(const QString& name) const;
    bool Unmapped(uid_t owner) const;
    bool OursOrTheSystems(uid_t owner) const;
    bool Private(const struct stat& info) const;
    bool Sticky(const struct stat& info) const;

    // The owner files show whose owner this user namespace does not map; -1 outside one.
    long long UnmappedUid = -1;
    std::vector<Level> Levels;
    int LinksFollowed = 0;
    QString Trouble;
};
