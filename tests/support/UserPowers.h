#pragma once
// Whether this process has root's powers over other users' files and ids, as tests that chown to
// another uid, become another user, set an ACL naming another user or write a system setting need.
//
// An effective uid of 0 is not enough: `unshare --map-root-user` (how scripts/test isolates a
// desktop user's run) makes the user "root" in a user namespace of its own that maps only the
// user's own id, where every change that names another user fails with EPERM or EINVAL. Root's
// powers are real when uid and gid 0 map to 0 of the parent namespace over a range that holds the
// ids such tests use (nobody, 65534, is the highest).

#include <QFile>
#include <QString>

#include <unistd.h>

namespace UserPowers {

// True when `/proc/self/<map>` maps id 0 to 0 for at least every id up to `highest`.
inline bool MapsRootOver(const char* map, unsigned long highest)
{
    QFile file(QStringLiteral("/proc/self/%1").arg(QLatin1String(map)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        bool inside = false, outside = false, count = false;
        const unsigned long first = fields[0].toULong(&inside);
        const unsigned long target = fields[1].toULong(&outside);
        const unsigned long length = fields[2].toULong(&count);
        if (inside && outside && count && first == 0 && target == 0 && length > highest)
            return true;
    }
    return false;
}

inline bool HasRootOverOtherUsers()
{
    constexpr unsigned long Nobody = 65534;
    return geteuid() == 0 && MapsRootOver("uid_map", Nobody) && MapsRootOver("gid_map", Nobody);
}

// The reason a test gives when it skips for want of those powers.
inline QString WhyNotRoot()
{
    return geteuid() == 0 ? QStringLiteral("uid 0 here is a user namespace's, without root's powers over other users")
                          : QStringLiteral("needs root's powers over other users");
}

} // namespace UserPowers
