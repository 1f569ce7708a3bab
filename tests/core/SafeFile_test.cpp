#include "core/SafeFile.h"

#include "support/AccessAcls.h"
#include "support/HostileFiles.h"
#include "support/UserPowers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using HostileFiles::Kind;

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("program")));
    }
    QString Program(const QString& name) const { return Dir.filePath(QStringLiteral("program/") + name); }
    QString Outside() const { return Dir.filePath(QStringLiteral("outside")); }
    QStringList ProgramFolderEntries() const
    {
        return QDir(Dir.filePath(QStringLiteral("program"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                        QDir::NoDotAndDotDot,
                                                                       QDir::Name);
    }
    static mode_t ModeOf(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    QTemporaryDir Dir;
};

const char* ReasonFor(Kind kind)
{
    switch (kind) {
    case Kind::LinkToFile:
    case Kind::DanglingLink:
    case Kind::LinkToDevZero: return "it is a symbolic link";
    case Kind::Folder: return "it is a folder";
    case Kind::SparseFile: return "it is larger than 1 MiB";
    case Kind::DeviceNode:
    case Kind::Fifo: return "it is not a regular file";
    }
    return "";
}

} // namespace

// Each kind of non-file is refused without being opened through, waited on or read into memory;
// a FIFO without a writer would hold a blocking read forever.
TEST_F(SafeFileTest, ReadTakesOnlyRegularFilesWithinTheLimit)
{
    for (const Kind kind : HostileFiles::AllKinds) {
        const QString path = Program(QStringLiteral("file"));
        const QString skip = HostileFiles::Make(kind, path, Outside());
        if (!skip.isEmpty()) {
            std::printf("skipping %s: %s\n", HostileFiles::NameOf(kind), qPrintable(skip));
            continue;
        }
        const SafeFile::Result read = SafeFile::Read(path, SafeFile::TextFileLimit);
        EXPECT_EQ(read.Status, SafeFile::Outcome::Refused) << HostileFiles::NameOf(kind);
        EXPECT_EQ(read.Reason, QLatin1String(ReasonFor(kind))) << HostileFiles::NameOf(kind);
        EXPECT_TRUE(read.Bytes.isEmpty()) << HostileFiles::NameOf(kind);
        EXPECT_EQ(HostileFiles::Changed(kind, path, Outside()), QString()) << HostileFiles::NameOf(kind);
        HostileFiles::Remove(path);
    }
}

// A file the user chose through a link is read through it; what the link leads to is held to the
// same rules as a file named directly.
TEST_F(SafeFileTest, ReadThroughALinkStillTakesOnlyRegularFiles)
{
    struct Case {
        Kind What;
        SafeFile::Outcome Expected;
        const char* Reason;
    };
    const Case cases[] = {
        {Kind::LinkToFile, SafeFile::Outcome::Done, ""},
        {Kind::DanglingLink, SafeFile::Outcome::Missing, ""},
        {Kind::LinkToDevZero, SafeFile::Outcome::Refused, "it is not a regular file"},
        {Kind::Fifo, SafeFile::Outcome::Refused, "it is not a regular file"},
        {Kind::Folder, SafeFile::Outcome::Refused, "it is a folder"},
        {Kind::SparseFile, SafeFile::Outcome::Refused, "it is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        const QString path = Program(QStringLiteral("file"));
        const QString skip = HostileFiles::Make(c.What, path, Outside());
        if (!skip.isEmpty()) {
            std::printf("skipping %s: %s\n", HostileFiles::NameOf(c.What), qPrintable(skip));
            continue;
        }
        const SafeFile::Result read = SafeFile::Read(path, SafeFile::TextFileLimit, SafeFile::Links::Follow);
        EXPECT_EQ(read.Status, c.Expected) << HostileFiles::NameOf(c.What);
        EXPECT_EQ(read.Reason, QLatin1String(c.Reason)) << HostileFiles::NameOf(c.What);
        EXPECT_EQ(read.Bytes, c.Expected == SafeFile::Outcome::Done ? HostileFiles::Precious : QByteArray())
            << HostileFiles::NameOf(c.What);
        HostileFiles::Remove(path);
    }
}

TEST_F(SafeFileTest, ReadGivesTheWholeFileUpToTheLimit)
{
    struct Case {
        const char* What;
        qint64 Size;
        qint64 Limit;
        SafeFile::Outcome Expected;
    };
    const Case cases[] = {
        {"empty", 0, 16, SafeFile::Outcome::Done},
        {"exactly the limit", 200 * 1024 + 3, 200 * 1024 + 3, SafeFile::Outcome::Done}, // several read chunks
        {"one byte over", 17, 16, SafeFile::Outcome::Refused},
    };
    for (const Case& c : cases) {
        const QString path = Program(QStringLiteral("file"));
        QByteArray bytes(c.Size, 'x');
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const SafeFile::Result read = SafeFile::Read(path, c.Limit);
        EXPECT_EQ(read.Status, c.Expected) << c.What;
        if (c.Expected == SafeFile::Outcome::Done) {
            EXPECT_EQ(read.Bytes, bytes) << c.What;
        }
    }
    EXPECT_EQ(SafeFile::Read(Program(QStringLiteral("missing")), 16).Status, SafeFile::Outcome::Missing);
    EXPECT_EQ(SafeFile::Read(Program(QStringLiteral("missing/below")), 16).Status, SafeFile::Outcome::Missing);
}

// Whatever stands in the file's place, writing or deleting leaves it there as it was: a link keeps
// pointing where it pointed, its target keeps its bytes, and nothing appears outside the folder.
TEST_F(SafeFileTest, WritesAndDeletesRefuseAnythingButARegularFile)
{
    struct Operation {
        const char* What;
        SafeFile::Result (*Run)(const QString&);
    };
    const Operation operations[] = {
        {"Replace", [](const QString& path) { return SafeFile::Replace(path, QByteArrayLiteral("new\r\n")); }},
        {"Append", [](const QString& path) { return SafeFile::Append(path, QByteArrayLiteral("more\r\n")); }},
        {"Remove", [](const QString& path) { return SafeFile::Remove(path); }},
    };
    for (const Operation& operation : operations) {
        for (const Kind kind : HostileFiles::WriteKinds) {
            const QString path = Program(QStringLiteral("file"));
            const QString skip = HostileFiles::Make(kind, path, Outside());
            if (!skip.isEmpty()) {
                std::printf("skipping %s: %s\n", HostileFiles::NameOf(kind), qPrintable(skip));
                continue;
            }
            const SafeFile::Result result = operation.Run(path);
            const std::string what = std::string(operation.What) + " over a " + HostileFiles::NameOf(kind);
            EXPECT_EQ(result.Status, SafeFile::Outcome::Refused) << what;
            EXPECT_EQ(result.Reason, QLatin1String(ReasonFor(kind))) << what;
            EXPECT_EQ(HostileFiles::Changed(kind, path, Outside()), QString()) << what;
            // No new file was left beside it.
            EXPECT_EQ(ProgramFolderEntries(), QStringList{QStringLiteral("file")}) << what;
            HostileFiles::Remove(path);
        }
    }
}

TEST_F(SafeFileTest, ReplaceAndAppendWritePrivateFiles)
{
    const QString path = Program(QStringLiteral("file"));
    ASSERT_TRUE(SafeFile::Replace(path, QByteArrayLiteral("one\r\n")).Ok());
    EXPECT_EQ(HostileFiles::Bytes(path), QByteArray("one\r\n"));
    EXPECT_EQ(ModeOf(path), 0600u);

    // An existing file readable by others is replaced by a private one, not rewritten in place.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    ASSERT_TRUE(SafeFile::Replace(path, QByteArrayLiteral("two\r\n")).Ok());
    EXPECT_EQ(HostileFiles::Bytes(path), QByteArray("two\r\n"));
    EXPECT_EQ(ModeOf(path), 0600u);

    ASSERT_TRUE(SafeFile::Append(path, QByteArrayLiteral("three\r\n")).Ok());
    EXPECT_EQ(HostileFiles::Bytes(path), QByteArray("two\r\nthree\r\n"));

    const QString log = Program(QStringLiteral("log"));
    const mode_t saved = ::umask(0);
    const bool appended = SafeFile::Append(log, QByteArrayLiteral("x")).Ok();
    ::umask(saved);
    ASSERT_TRUE(appended);
    EXPECT_EQ(ModeOf(log), 0600u);
    EXPECT_EQ(ProgramFolderEntries(), (QStringList{QStringLiteral("file"), QStringLiteral("log")}));

    ASSERT_TRUE(SafeFile::Remove(path).Ok());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SafeFile::Remove(path).Status, SafeFile::Outcome::Missing);
}

// A file the user names is theirs: a new one gets what the umask leaves of 0666, one replaced
// keeps its mode, its access ACL and, as root, its owner and group; the program's own files stay
// private.
TEST_F(SafeFileTest, ReplaceGivesEachFileTheModeOfWhoseItIs)
{
    struct Case {
        const char* What;
        SafeFile::Owner Owner;
        mode_t Umask;
        mode_t Earlier; // 0: no file there yet
        bool OtherOwner; // the earlier file belongs to another user (only root can arrange that)
        const char* EarlierAcl; // "": none
        mode_t Expected;
        const char* ExpectedAcl;
    };
    using SafeFile::Owner;
    // With an ACL the mode's group bits are its mask: a file that took only the mode would let its
    // group write and shut the named user out.
    const char* const namedUser = "user::rw- user:65534:rw- group::r-- mask::rw- other::---";
    const char* const namedGroup = "user::rw- user:65534:r-- group::r-- group:4343:rw- mask::rw- other::r--";
    const Case cases[] = {
        {"a new file of the user's, umask 022", Owner::User, 022, 0, false, "", 0644, ""},
        {"a new file of the user's, umask 077", Owner::User, 077, 0, false, "", 0600, ""},
        {"a new file of the user's, umask 002", Owner::User, 002, 0, false, "", 0664, ""},
        {"the user's 0644 file, umask 077", Owner::User, 077, 0644, false, "", 0644, ""},
        {"the user's 0600 file, umask 022", Owner::User, 022, 0600, false, "", 0600, ""},
        {"the user's 0640 file, another user's", Owner::User, 022, 0640, true, "", 0640, ""},
        {"a new file of the program's, umask 022", Owner::Program, 022, 0, false, "", 0600, ""},
        {"the program's 0644 file, umask 022", Owner::Program, 022, 0644, false, "", 0600, ""},
        // The ACL rows come last: where the file system takes no ACLs they are skipped.
        {"the user's file with a named user", Owner::User, 022, 0600, false, namedUser, 0660, namedUser},
        {"the user's file with a named group", Owner::User, 077, 0600, false, namedGroup, 0664, namedGroup},
        {"the user's file with a named user, another user's", Owner::User, 022, 0600, true, namedUser, 0660, namedUser},
        {"the program's file with a named user", Owner::Program, 022, 0600, false, namedUser, 0600, ""},
    };
    QStringList skipped; // the rows this process has not the powers for, each with why
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString why = c.OtherOwner && !UserPowers::HasRootOverOtherUsers() ? UserPowers::WhyNotRoot()
                            : *c.EarlierAcl && !UserPowers::CanNameOtherUsers()  ? UserPowers::WhyNoOtherUsers()
                                                                                 : QString();
        if (!why.isEmpty()) {
            skipped << QStringLiteral("\"%1\": %2").arg(QLatin1String(c.What), why);
            continue;
        }
        const QString path = Program(QStringLiteral("saved.csv"));
        const QByteArray name = QFile::encodeName(path);
        QFile::remove(path);
        uid_t owner = ::geteuid();
        gid_t group = ::getegid();
        if (c.Earlier != 0) {
            ASSERT_TRUE(SafeFile::Replace(path, QByteArrayLiteral("earlier")).Ok());
            ASSERT_EQ(::chmod(name.constData(), c.Earlier), 0);
            if (c.OtherOwner) {
                owner = 4242;
                group = 4343;
                ASSERT_EQ(::chown(name.constData(), owner, group), 0);
            }
            if (*c.EarlierAcl) {
                const int error = AccessAcls::Set(path, QLatin1String(c.EarlierAcl));
                if (AccessAcls::Unsupported(error))
                    GTEST_SKIP() << "the file system of " << Dir.path().toStdString() << " takes no ACLs";
                ASSERT_EQ(error, 0) << std::strerror(error);
            }
        }
        const mode_t saved = ::umask(c.Umask);
        const SafeFile::Result written = SafeFile::Replace(path, QByteArrayLiteral("later"), c.Owner);
        ::umask(saved);
        ASSERT_TRUE(written.Ok()) << written.Reason.toStdString();
        struct stat info {};
        ASSERT_EQ(::lstat(name.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.Expected);
        EXPECT_EQ(AccessAcls::Get(path).toStdString(), c.ExpectedAcl);
        EXPECT_EQ(info.st_uid, owner);
        EXPECT_EQ(info.st_gid, group);
        EXPECT_EQ(HostileFiles::Bytes(path), QByteArray("later"));
        EXPECT_EQ(ProgramFolderEntries(), QStringList{QStringLiteral("saved.csv")});
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "the other rows passed; not run: " << skipped.join(QStringLiteral("; ")).toStdString();
}

// In a folder whose default ACL shares every new file, a replaced file still ends with exactly the
// access it had: its own ACL, or none. Only a file the save creates takes the folder's ACL, as any
// program's new file there does.
TEST_F(SafeFileTest, ReplaceInAFolderWithADefaultAclSharesNoFileMoreThanBefore)
{
    struct Case {
        const char* What;
        SafeFile::Owner Owner;
        mode_t Earlier; // 0: no file there yet
        const char* EarlierAcl; // "": none
        mode_t Expected;
        const char* ExpectedAcl;
    };
    using SafeFile::Owner;
    const char* const folderDefault = "user::rw- user:65534:rw- group::r-- mask::rw- other::---";
    const char* const namedGroup = "user::rw- group::r-- group:4343:rw- mask::rw- other::---";
    const Case cases[] = {
        {"the user's 0640 file without an ACL", Owner::User, 0640, "", 0640, ""},
        {"the user's 0600 file without an ACL", Owner::User, 0600, "", 0600, ""},
        {"the user's file with a named group", Owner::User, 0600, namedGroup, 0660, namedGroup},
        {"the program's 0600 file", Owner::Program, 0600, "", 0600, ""},
        {"a new file of the program's", Owner::Program, 0, "", 0600, ""},
        {"a new file of the user's", Owner::User, 0, "", 0660, folderDefault},
    };
    if (!UserPowers::CanNameOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNoOtherUsers().toStdString();
    const QString folder = Dir.filePath(QStringLiteral("program"));
    const int error = AccessAcls::Set(folder, QLatin1String(folderDefault), AccessAcls::DefaultAttribute);
    if (AccessAcls::Unsupported(error))
        GTEST_SKIP() << "the file system of " << Dir.path().toStdString() << " takes no ACLs";
    ASSERT_EQ(error, 0) << std::strerror(error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = Program(QStringLiteral("saved.csv"));
        const QByteArray name = QFile::encodeName(path);
        QFile::remove(path);
        if (c.Earlier != 0) {
            ASSERT_TRUE(SafeFile::Replace(path, QByteArrayLiteral("earlier")).Ok());
            // setfacl -b: the file starts without the ACL the folder gave it.
            ASSERT_TRUE(::removexattr(name.constData(), AccessAcls::Attribute) == 0 || errno == ENODATA);
            ASSERT_EQ(::chmod(name.constData(), c.Earlier), 0);
            if (*c.EarlierAcl) {
                ASSERT_EQ(AccessAcls::Set(path, QLatin1String(c.EarlierAcl)), 0);
            }
        }
        const mode_t saved = ::umask(022);
        const SafeFile::Result written = SafeFile::Replace(path, QByteArrayLiteral("later"), c.Owner);
        ::umask(saved);
        ASSERT_TRUE(written.Ok()) << written.Reason.toStdString();
        EXPECT_EQ(ModeOf(path), c.Expected);
        EXPECT_EQ(AccessAcls::Get(path).toStdString(), c.ExpectedAcl);
        EXPECT_EQ(HostileFiles::Bytes(path), QByteArray("later"));
        EXPECT_EQ(ProgramFolderEntries(), QStringList{QStringLiteral("saved.csv")});
    }
}

// An ACL that cannot be carried over fails the save with a reason that says so, and leaves the
// earlier file as it was. In a user namespace that cannot name the ACL's user, the kernel refuses
// to set it ("Invalid argument"); the save runs in a child process that enters such a namespace.
TEST_F(SafeFileTest, ReplaceSaysWhenTheFilesAccessListCannotBeCopied)
{
    if (!UserPowers::CanNameOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNoOtherUsers().toStdString();
    const QString path = Program(QStringLiteral("shared.csv"));
    const QByteArray name = QFile::encodeName(path);
    ASSERT_TRUE(SafeFile::Replace(path, QByteArrayLiteral("earlier")).Ok());
    const int error = AccessAcls::Set(path, QStringLiteral("user::rw- user:65534:rw- group::r-- mask::rw- other::---"));
    if (AccessAcls::Unsupported(error))
        GTEST_SKIP() << "the file system of " << Dir.path().toStdString() << " takes no ACLs";
    ASSERT_EQ(error, 0) << std::strerror(error);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Only this process's own user and group have a name in the new namespace.
        const auto writeMap = [](const char* file, const QByteArray& line) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool ok = fd >= 0 && ::write(fd, line.constData(), std::size_t(line.size())) == line.size();
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        QByteArray answer;
        // A process with more than one thread may not enter a user namespace (EINVAL): the child
        // of a ThreadSanitizer build is refused so, and the case is skipped there.
        if (::unshare(CLONE_NEWUSER) == 0 && writeMap("/proc/self/setgroups", "deny")
            && writeMap("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            && writeMap("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1")) {
            const SafeFile::Result written = SafeFile::Replace(path, QByteArrayLiteral("later"), SafeFile::Owner::User);
            answer = (written.Ok() ? "ok:" : "failed:") + written.Reason.toUtf8();
        } else {
            answer = "skip:no user namespace of its own for this process: " + QByteArray(std::strerror(errno));
        }
        const ssize_t sent = ::write(pipeFds[1], answer.constData(), std::size_t(answer.size()));
        ::_exit(sent == answer.size() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (answer.startsWith("skip:"))
        GTEST_SKIP() << answer.mid(5).toStdString();
    EXPECT_EQ(answer.toStdString(), "failed:the file's access list could not be copied (Invalid argument)");
    EXPECT_EQ(HostileFiles::Bytes(path), QByteArray("earlier"));
    EXPECT_EQ(ProgramFolderEntries(), QStringList{QStringLiteral("shared.csv")});
}

// The new file is made beside the old under a longer name; for the longest names the folder takes,
// that name is shortened to fit, never cut inside a character.
TEST_F(SafeFileTest, ReplaceWritesTheLongestNamesTheFolderTakes)
{
    const auto repeat = [](const char* piece, int times, const char* tail) {
        QByteArray name;
        for (int i = 0; i < times; ++i)
            name += piece;
        return name + tail;
    };
    struct Case {
        const char* What;
        QByteArray Name; // UTF-8
        qsizetype Bytes;
    };
    const Case cases[] = {
        {"ASCII, the longest", QByteArray(251, 'a') + ".csv", 255},
        {"ASCII, the shortest with no room for the temporary name's eight bytes", QByteArray(244, 'b') + ".csv", 248},
        {"two-byte characters", repeat("\xc3\xa9", 125, "x.csv"), 255},
        {"four-byte characters", repeat("\xf0\x9f\x98\x80", 62, "xyz.csv"), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(c.Name.size(), c.Bytes);
        const QString name = QString::fromUtf8(c.Name);
        const QString path = Program(name);
        for (const QByteArray& bytes : {QByteArrayLiteral("first"), QByteArrayLiteral("second")}) {
            const SafeFile::Result written = SafeFile::Replace(path, bytes, SafeFile::Owner::User);
            ASSERT_TRUE(written.Ok()) << written.Reason.toStdString();
            EXPECT_EQ(HostileFiles::Bytes(path), bytes);
            EXPECT_EQ(ProgramFolderEntries(), QStringList{name}) << "a temporary file was left";
        }
        ASSERT_TRUE(SafeFile::Remove(path).Ok());
    }
}

TEST_F(SafeFileTest, WritesIntoAMissingFolderFailAndLeaveNothing)
{
    const QString path = Program(QStringLiteral("no/such/file"));
    for (const SafeFile::Result& result :
         {SafeFile::Replace(path, QByteArrayLiteral("x")), SafeFile::Append(path, QByteArrayLiteral("x"))}) {
        EXPECT_EQ(result.Status, SafeFile::Outcome::Failed);
        EXPECT_FALSE(result.Reason.isEmpty());
    }
    EXPECT_TRUE(ProgramFolderEntries().isEmpty());
}

TEST(SafeFile, SizeText)
{
    EXPECT_EQ(SafeFile::SizeText(1024 * 1024), u"1 MiB");
    EXPECT_EQ(SafeFile::SizeText(16 * 1024 * 1024), u"16 MiB");
    EXPECT_EQ(SafeFile::SizeText(1000), u"1000 bytes");
}
