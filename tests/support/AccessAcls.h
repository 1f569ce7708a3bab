#pragma once
// A file's access ACL, written and read as the kernel keeps it (the system.posix_acl_access
// extended attribute), so that tests can give a file named users and a mask without libacl or the
// setfacl tool. The text form is getfacl's short one with numeric ids, entries in the kernel's
// order, separated by blanks: "user::rw- user:65534:rw- group::r-- mask::rw- other::---".

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cerrno>
#include <cstdint>
#include <sys/types.h>
#include <sys/xattr.h>

namespace AccessAcls {

inline constexpr char Attribute[] = "system.posix_acl_access";
inline constexpr quint32 Version = 2;
inline constexpr quint32 NoId = 0xFFFFFFFFu;

struct Tag {
    quint16 Value;
    const char* Name;
    bool Named; // carries a user or group id
};
inline constexpr Tag Tags[] = {
    {0x01, "user", false}, {0x02, "user", true},  {0x04, "group", false},
    {0x08, "group", true}, {0x10, "mask", false}, {0x20, "other", false},
};

// The attribute's bytes for the text; empty when the text is no ACL of the form above.
inline QByteArray Encode(const QString& text)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(Version, bytes.data());
    for (const QString& entry : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        if (parts.size() != 3 || parts[2].size() != 3)
            return {};
        const bool named = !parts[1].isEmpty();
        const Tag* tag = nullptr;
        for (const Tag& t : Tags) {
            if (parts[0] == QLatin1String(t.Name) && t.Named == named)
                tag = &t;
        }
        bool numeric = true;
        const quint32 id = named ? parts[1].toUInt(&numeric) : NoId;
        if (!tag || !numeric)
            return {};
        quint16 perm = 0;
        for (int i = 0; i < 3; ++i) {
            if (parts[2][i] == QLatin1Char("rwx"[i]))
                perm |= quint16(4 >> i);
            else if (parts[2][i] != u'-')
                return {};
        }
        char raw[8];
        qToLittleEndian<quint16>(tag->Value, raw);
        qToLittleEndian<quint16>(perm, raw + 2);
        qToLittleEndian<quint32>(id, raw + 4);
        bytes.append(raw, sizeof raw);
    }
    return bytes;
}

// The text of the attribute's bytes; "<not an ACL>" when they are none.
inline QString Decode(const QByteArray& bytes)
{
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || qFromLittleEndian<quint32>(bytes.constData()) != Version)
        return QStringLiteral("<not an ACL>");
    QStringList entries;
    for (qsizetype at = 4; at < bytes.size(); at += 8) {
        const quint16 value = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 perm = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        const quint32 id = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        QString entry = QStringLiteral("?%1").arg(value);
        for (const Tag& t : Tags) {
            if (t.Value == value)
                entry = QLatin1String(t.Name) + u':' + (t.Named ? QString::number(id) : QString()) + u':';
        }
        for (int i = 0; i < 3; ++i)
            entry += (perm & (4 >> i)) ? QLatin1Char("rwx"[i]) : QLatin1Char('-');
        entries << entry;
    }
    return entries.join(u' ');
}

// A folder's default ACL, which every file made in the folder starts with as its access ACL.
inline constexpr char DefaultAttribute[] = "system.posix_acl_default";

// Gives the file (never a link's target) the ACL, as its access ACL or, for a folder, as its
// default ACL; 0 when set, otherwise errno (ENOTSUP or EOPNOTSUPP: the file system takes no ACLs).
inline int Set(const QString& path, const QString& text, const char* attribute = Attribute)
{
    const QByteArray bytes = Encode(text);
    if (bytes.isEmpty())
        return EINVAL;
    const QByteArray name = QFile::encodeName(path);
    return ::lsetxattr(name.constData(), attribute, bytes.constData(), std::size_t(bytes.size()), 0) == 0 ? 0 : errno;
}

// The file's ACL as text; "" when it has none, its mode bits being all there is.
inline QString Get(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QByteArray bytes(4096, '\0');
    const ssize_t n = ::lgetxattr(name.constData(), Attribute, bytes.data(), std::size_t(bytes.size()));
    if (n < 0)
        return errno == ENODATA ? QString() : QStringLiteral("<unreadable: %1>").arg(errno);
    bytes.truncate(n);
    return Decode(bytes);
}

// Whether setting an ACL failed because the file system takes none, so the case is skipped.
inline bool Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

} // namespace AccessAcls
