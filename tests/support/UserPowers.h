#pragma once
// Whether this process has root's powers over other users' files and ids, as tests that chown to
// another uid, become another user or write a system setting need, and whether other users' ids
// exist here at all, as tests that set an ACL naming another user need.
//
// An effective uid of 0 is not enough: `unshare --map-root-user` (how scripts/test isolates a
// desktop user's run) makes the user "root" in a user namespace of its own that maps only the
// user's own id, where every change that names another user fails with EPERM or EINVAL. Root's
// powers are real when uid and gid 0 map to 0 of the parent namespace over a range that holds the
// ids such tests use (nobody, 65534, is the highest). Outside such a namespace any user may name
// any id in an ACL of their own file; inside it only the mapped ones.

#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <unistd.h>

namespace UserPowers {

// The highest id the tests name or give files to.
inline constexpr unsigned long Nobody = 65534;

// One line of `/proc/self/uid_map` or `gid_map`: ids First.. of this namespace stand for Target..
// of the parent's.
struct Range {
    unsigned long First;
    unsigned long Target;
    unsigned long Length;
};

inline QList<Range> Ranges(const char* map)
{
    QList<Range> ranges;
    QFile file(QStringLiteral("/proc/self/%1").arg(QLatin1String(map)));
    if (!file.open(QIODevice::ReadOnly))
        return ranges;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        bool inside = false, outside = false, count = false;
        const Range range{fields[0].toULong(&inside), fields[1].toULong(&outside), fields[2].toULong(&count)};
        if (inside && outside && count)
            ranges << range;
    }
    return ranges;
}

// True when `/proc/self/<map>` maps id 0 to 0 for at least every id up to `highest`.
inline bool MapsRootOver(const char* map, unsigned long highest)
{
    const QList<Range> ranges = Ranges(map);
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const Range& r) { return r.First == 0 && r.Target == 0 && r.Length > highest; });
}

// True when `/proc/self/<map>` gives every id from 0 to `highest` a meaning here, whichever ids of
// the parent namespace they stand for.
inline bool MapsEvery(const char* map, unsigned long highest)
{
    QList<Range> ranges = Ranges(map);
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.First < b.First; });
    unsigned long next = 0; // the lowest id not yet seen mapped
    for (const Range& r : ranges) {
        if (r.First > next)
            break;
        next = std::max(next, r.First + r.Length);
        if (next > highest)
            return true;
    }
    return false;
}

inline bool HasRootOverOtherUsers()
{
    return geteuid() == 0 && MapsRootOver("uid_map", Nobody) && MapsRootOver("gid_map", Nobody);
}

// Whether an ACL here may name other users and groups (up to nobody): the kernel refuses an id
// this namespace does not map ("Invalid argument").
inline bool CanNameOtherUsers()
{
    return MapsEvery("uid_map", Nobody) && MapsEvery("gid_map", Nobody);
}

// The reason a test gives when it skips for want of root's powers.
inline QString WhyNotRoot()
{
    return geteuid() == 0 ? QStringLiteral("uid 0 here is a user namespace's, without root's powers over other users")
                          : QStringLiteral("needs root's powers over other users");
}

// For a table of cases of which some need root's powers over other users: whether the case `what`
// may run here. When it may not, `skipped` says which case was left out and why, for the test to
// skip with once the others ran.
inline bool MayRun(bool needsRootsPowers, const QString& what, QString& skipped)
{
    if (!needsRootsPowers || HasRootOverOtherUsers())
        return true;
    skipped = QStringLiteral("the case of %1: %2").arg(what, WhyNotRoot());
    return false;
}

// The reason a test gives when it skips because the ids its ACL names do not exist here.
inline QString WhyNoOtherUsers()
{
    return QStringLiteral("this user namespace maps only its user's own id: an ACL here cannot name another user");
}

} // namespace UserPowers
