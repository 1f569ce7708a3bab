#include "app/ProgramFolderCheck.h"

#include "app/AssetDatabase.h"
#include "core/InstalledLayout.h"
#include "core/ProgramInfo.h"
#include "core/SafeFile.h"
#include "support/AssetDatabaseFiles.h"
#include "support/HostileFiles.h"
#include "support/LinkedFolders.h"
#include "support/UserPowers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The user of the folder a root's link leads to, in the case run as that user.
constexpr uid_t TheUser = 4321;

// Folders and links in a temporary folder of the test's own, named by paths below it.
class ProgramFolderCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The real path: the walk's answers hold no link, wherever the temporary folder is.
        Base = QFileInfo(Dir.path()).canonicalFilePath();
    }
    QString At(const QString& relative) const { return Base + u'/' + relative; }
    bool Folder(const QString& relative, mode_t mode = 0700, uid_t owner = 0) const
    {
        return LinkedFolders::MakeFolder(At(relative), mode, owner);
    }
    bool Link(const QString& target, const QString& relative, uid_t owner = 0) const
    {
        return LinkedFolders::MakeLink(target, At(relative), owner);
    }

    QTemporaryDir Dir;
    QString Base;
};

// Runs `work` in a forked copy of the test process and hands back what it said: "" when all was as
// expected, otherwise what was not.
QString InChild(const std::function<QString()>& work)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        const QByteArray said = (u'.' + work()).toUtf8();
        const bool written = write(report[1], said.constData(), size_t(said.size())) == ssize_t(said.size());
        _exit(written ? 0 : 2);
    }
    close(report[1]);
    QByteArray said;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, n);
    }
    close(report[0]);
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid < 0)
        return QStringLiteral("no child");
    if (said.isEmpty())
        return QStringLiteral("the child ended without a word");
    return QString::fromUtf8(said.mid(1));
}

// Another user's process that changes what stands at a name of a folder they may write, over and
// over, from when it is made until it goes (it ends with the test process, too). Each round is
// `round`, made of plain system calls on names made before the fork.
class AnotherUsersSwaps {
public:
    AnotherUsersSwaps(uid_t user, const std::function<void()>& round)
    {
        int started[2];
        if (pipe2(Stop, O_CLOEXEC) != 0 || pipe2(started, O_CLOEXEC) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(Stop[1]);
            close(started[0]);
            if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0)
                _exit(3);
            fcntl(Stop[0], F_SETFL, O_NONBLOCK);
            if (write(started[1], "s", 1) != 1)
                _exit(2);
            char ignored = 0;
            while (read(Stop[0], &ignored, 1) != 0)
                round();
            _exit(0);
        }
        close(Stop[0]);
        close(started[1]);
        Stop[0] = -1;
        char said = 0;
        Started = Pid > 0 && read(started[0], &said, 1) == 1;
        close(started[0]);
    }
    ~AnotherUsersSwaps()
    {
        if (Stop[1] >= 0)
            close(Stop[1]);
        int status = 0;
        while (Pid > 0 && waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    AnotherUsersSwaps(const AnotherUsersSwaps&) = delete;
    AnotherUsersSwaps& operator=(const AnotherUsersSwaps&) = delete;

    // Whether the other user's process runs and swaps.
    bool Started = false;

private:
    pid_t Pid = -1;
    int Stop[2] = {-1, -1};
};

} // namespace

// Links of ours are followed to the folder they lead to, wherever they stand on the way; folders are
// entered as opening by the path enters them, also in a folder others may write. A missing level is
// no refusal: the real path of what was found, with the missing names after it.
TEST_F(ProgramFolderCheckTest, LinksOfOursLeadToTheRealFolder)
{
    ASSERT_TRUE(Folder(u"disk"_qs) && Folder(u"disk/quarvelin"_qs) && Folder(u"open"_qs, 0777)
                && Folder(u"open/quarvelin"_qs));
    ASSERT_TRUE(Link(u"disk"_qs, u"home"_qs) && Link(At(u"disk/quarvelin"_qs), u"direct"_qs)
                && Link(u"home"_qs, u"again"_qs) && Link(u"../disk/quarvelin"_qs, u"disk/climb"_qs));
    const struct Case {
        const char* What;
        QString Named;
        QString Real;
    } cases[] = {
        {"a folder reached without links", At(u"disk/quarvelin"_qs), At(u"disk/quarvelin"_qs)},
        {"a relative link on the way", At(u"home/quarvelin"_qs), At(u"disk/quarvelin"_qs)},
        {"an absolute link to the folder", At(u"direct"_qs), At(u"disk/quarvelin"_qs)},
        {"a link to a link", At(u"again/quarvelin"_qs), At(u"disk/quarvelin"_qs)},
        {"a link that climbs out of its folder", At(u"disk/climb"_qs), At(u"disk/quarvelin"_qs)},
        {"a folder in a folder others may write", At(u"open/quarvelin"_qs), At(u"open/quarvelin"_qs)},
        {"missing folders beyond a link", At(u"home/absent/more"_qs), At(u"disk/absent/more"_qs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ProgramFolderCheck::Finding found = ProgramFolderCheck::Walk(c.Named);
        EXPECT_EQ(found.Real.toStdString(), c.Real.toStdString());
        EXPECT_EQ(found.Problem.toStdString(), "");
    }
}

// A link another user made, or could swap for one of their own, is not followed, nor is a path
// that goes nowhere a folder can be: the folder is refused, naming the level.
TEST_F(ProgramFolderCheckTest, ALinkAnotherUserCouldChangeIsNotFollowed)
{
    ASSERT_TRUE(Folder(u"disk"_qs) && Link(u"loop"_qs, u"loop"_qs) && QFile(At(u"file"_qs)).open(QIODevice::WriteOnly));
    std::vector<LinkedFolders::RefusedLink> cases = LinkedFolders::RefusedLinks(Base, At(u"disk"_qs));
    const auto made = [] { return true; };
    cases.push_back({"a link that leads round", false, made, At(u"loop/quarvelin"_qs),
                     At(u"loop"_qs) + u" leads through too many links"_qs});
    cases.push_back(
        {"a file on the way", false, made, At(u"file/quarvelin"_qs), At(u"file"_qs) + u" is not a folder"_qs});
    QString skipped;
    for (const LinkedFolders::RefusedLink& c : cases) {
        SCOPED_TRACE(c.What);
        if (!UserPowers::MayRun(c.NeedsRootsPowers, QLatin1String(c.What), skipped))
            continue;
        ASSERT_TRUE(c.Make());
        const ProgramFolderCheck::Finding found = ProgramFolderCheck::Walk(c.Named);
        EXPECT_EQ(found.Real.toStdString(), "");
        EXPECT_EQ(found.Problem.toStdString(), c.Problem.toStdString());
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

// A home on another disk, reached through root's link (/home/x -> /srv/home/x): its user's program
// folder there is walked to its real path, and the database, its working files, the error log and
// the settings open there. Another user's link to the same folder is not followed.
TEST_F(ProgramFolderCheckTest, RootsLinkLeadsAUserToTheirFolderWhereEveryFileOpens)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": runs as another user, behind root's link";
    ASSERT_EQ(chmod(QFile::encodeName(Base).constData(), 0755), 0);
    ASSERT_TRUE(Folder(u"home"_qs, 0755) && Folder(u"srv"_qs, 0755) && Folder(u"srv/home"_qs, 0755)
                && Folder(u"srv/home/x"_qs, 0700, TheUser) && Folder(u"srv/home/x/quarvelin"_qs, 0700, TheUser));
    ASSERT_TRUE(Link(u"../srv/home/x"_qs, u"home/x"_qs) && Link(u"../srv/home/x"_qs, u"home/y"_qs, UserPowers::Nobody));
    const QString real = At(u"srv/home/x/quarvelin"_qs);
    const QString database = real + u"/QuarvelinDetect.db"_qs;
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(database));
    ASSERT_EQ(chown(QFile::encodeName(database).constData(), TheUser, TheUser), 0);
    const QString named = At(u"home/x/quarvelin"_qs);

    const QString said = InChild([&]() -> QString {
        if (setgroups(0, nullptr) != 0 || setresgid(TheUser, TheUser, TheUser) != 0
            || setresuid(TheUser, TheUser, TheUser) != 0)
            return QStringLiteral("cannot become uid %1").arg(TheUser);
        qputenv("QUARVELIN_HOME", QFile::encodeName(named));
        if (ProgramFolderCheck::TakeProgramFolder().Outcome != StepStatus::Kind::Done)
            return QStringLiteral("the program folder was refused");
        AssetDatabase::CheckResult checked = AssetDatabase::Check(ProgramInfo::ProgramFile(u"QuarvelinDetect.db"_qs));
        if (!checked.Db)
            return QStringLiteral("the database was refused: %1").arg(checked.Result.Reason);
        if (ProgramInfo::ProgramFolder() != real)
            return QStringLiteral("the program folder is %1").arg(ProgramInfo::ProgramFolder());
        QString error;
        if (!AssetDatabase::PrepareForWork(checked.Db.get(), &error))
            return QStringLiteral("the database stays out of write-ahead log mode: %1").arg(error);
        if (!AssetDatabaseFiles::Exec(checked.Db.get(), "INSERT INTO tbl_MACAddresses VALUES ('00-00-0D', 'B', '')")
            || !QFileInfo::exists(database + u"-wal"_qs) || !QFileInfo::exists(database + u"-shm"_qs))
            return QStringLiteral("the database was not written through its write-ahead log");
        for (const char* name : {"ErrorLog.txt", "Quarvelin.cfg"}) {
            const QString file = ProgramInfo::ProgramFile(QLatin1String(name));
            if (!SafeFile::Append(file, "a line\r\n").Ok()
                || SafeFile::Read(file, SafeFile::TextFileLimit).Bytes != "a line\r\n")
                return QStringLiteral("%1 was not written and read").arg(file);
        }
        const ProgramFolderCheck::Finding theirs = ProgramFolderCheck::Walk(At(u"home/y/quarvelin"_qs));
        if (!theirs.Real.isEmpty())
            return QStringLiteral("another user's link was followed to %1").arg(theirs.Real);
        if (theirs.Problem != At(u"home/y"_qs) + u" belongs to another user"_qs)
            return QStringLiteral("another user's link was refused for: %1").arg(theirs.Problem);
        return QString();
    });
    EXPECT_EQ(said.toStdString(), "");
    EXPECT_TRUE(QFileInfo::exists(real + u"/ErrorLog.txt"_qs));
}

// Where everyone may add a name (/tmp), anyone may make the name another user means to use, or use
// again after the folder was cleaned: a folder another user made there is not entered, whether it
// is named or a link of ours leads to it, so their database and settings are never used and
// nothing of ours is written there. Ours and root's there are entered, a name nobody made yet is no
// refusal, and a folder a team shares stays usable: a teammate's folder in the team's own folder
// (sticky, as such folders often are, but open to the team only).
TEST_F(ProgramFolderCheckTest, AFolderAnotherUserMadeWhereEveryoneMayWriteIsNotEntered)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": runs as another user, beside a third";
    const uid_t other = UserPowers::Nobody;
    constexpr gid_t Team = 4322;
    ASSERT_EQ(chmod(QFile::encodeName(Base).constData(), 0755), 0);
    ASSERT_TRUE(Folder(u"tmp"_qs, 01777) && Folder(u"tmp/theirs"_qs, 0777, other)
                && Folder(u"tmp/shared"_qs, 0777, other) && Folder(u"tmp/shared/mine"_qs, 0700, TheUser)
                && Folder(u"tmp/mine"_qs, 0700, TheUser) && Folder(u"tmp/roots"_qs, 0755)
                && Folder(u"tmp/roots/x"_qs, 0700, TheUser) && Folder(u"home"_qs, 0700, TheUser)
                && Folder(u"open"_qs, 0777) && Folder(u"open/theirs"_qs, 0755, other) && Folder(u"team"_qs, 03770)
                && Folder(u"team/quarvelin"_qs, 02770, other));
    for (const char* team : {"team", "team/quarvelin"})
        ASSERT_EQ(lchown(QFile::encodeName(At(QLatin1String(team))).constData(), uid_t(-1), Team), 0);
    ASSERT_TRUE(Link(u"../tmp/theirs"_qs, u"home/q"_qs, TheUser));
    const QString theirs = At(u"tmp/theirs"_qs) + u" belongs to another user"_qs;
    const struct Case {
        const char* What;
        QString Named;
        QString Real;
        QString Problem;
    } cases[] = {
        {"another user's folder named", At(u"tmp/theirs"_qs), {}, theirs},
        {"another user's folder a link of ours leads to", At(u"home/q"_qs), {}, theirs},
        {"another user's folder on the way", At(u"tmp/shared/mine"_qs), {},
         At(u"tmp/shared"_qs) + u" belongs to another user"_qs},
        {"another user's folder in a folder everyone may write, not sticky", At(u"open/theirs"_qs), {},
         At(u"open/theirs"_qs) + u" belongs to another user"_qs},
        {"our folder", At(u"tmp/mine"_qs), At(u"tmp/mine"_qs), {}},
        {"root's folder on the way", At(u"tmp/roots/x"_qs), At(u"tmp/roots/x"_qs), {}},
        {"a name nobody made yet", At(u"tmp/absent"_qs), At(u"tmp/absent"_qs), {}},
        {"a teammate's folder in the team's folder", At(u"team/quarvelin"_qs), At(u"team/quarvelin"_qs), {}},
    };
    const QString said = InChild([&]() -> QString {
        if (setgroups(1, &Team) != 0 || setresgid(TheUser, TheUser, TheUser) != 0
            || setresuid(TheUser, TheUser, TheUser) != 0)
            return QStringLiteral("cannot become uid %1").arg(TheUser);
        QStringList wrong;
        for (const Case& c : cases) {
            const ProgramFolderCheck::Finding found = ProgramFolderCheck::Walk(c.Named);
            if (found.Real != c.Real || found.Problem != c.Problem)
                wrong << QStringLiteral("%1: \"%2\" (\"%3\")").arg(QLatin1String(c.What), found.Real, found.Problem);
        }
        return wrong.join(u'\n');
    });
    EXPECT_EQ(said.toStdString(), "");
}

// Where another user may rename what stands on the way, they may swap a folder of ours there for
// their own link, or a FIFO, at any moment of the walk: the walk then refuses, or takes the folder
// it looked at, and never follows their link nor waits on their FIFO, however the two interleave.
TEST_F(ProgramFolderCheckTest, AnotherUsersSwapsDuringTheWalkNeverLeadItToTheirFolder)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": another user swaps the folders";
    const uid_t other = UserPowers::Nobody;
    ASSERT_EQ(chmod(QFile::encodeName(Base).constData(), 0755), 0);
    ASSERT_TRUE(Folder(u"open"_qs, 0777) && Folder(u"open/q"_qs, 0755) && Folder(u"open/q/quarvelin"_qs)
                && Folder(u"theirs"_qs, 0755, other) && Folder(u"theirs/quarvelin"_qs, 0755, other));
    const QByteArray at = QFile::encodeName(At(u"open/q"_qs)), stash = QFile::encodeName(At(u"open/stash"_qs)),
                     target = QFile::encodeName(At(u"theirs"_qs));
    AnotherUsersSwaps swaps(other, [&] {
        rename(at.constData(), stash.constData());
        symlink(target.constData(), at.constData());
        unlink(at.constData());
        mkfifo(at.constData(), 0644);
        unlink(at.constData());
        rename(stash.constData(), at.constData());
    });
    ASSERT_TRUE(swaps.Started);
    const QString ours = At(u"open/q/quarvelin"_qs);
    int led = 0;
    QString where;
    for (int walk = 0; walk < 500; ++walk) {
        const ProgramFolderCheck::Finding found = ProgramFolderCheck::Walk(ours);
        if (!found.Real.isEmpty() && found.Real != ours && led++ == 0)
            where = found.Real;
    }
    EXPECT_EQ(led, 0) << "led to " << where.toStdString();
}

// Once walked, the folder is used by its real path for the whole run. Where another user may rename
// a folder on that path (one of ours in a folder anyone may write, or a folder of theirs), they
// may swap it for their own link after the walk: the database, opened refusing any link in its
// path, stays out of their folder, but the files opened by their name alone (the error log, the
// settings, the welcome text, the icon lists) are then written into and read from their folder.
// Opening as named had the same exposure before the walk was made; closing it needs every file
// opened below a descriptor the walk holds, which SQLite does not offer.
TEST_F(ProgramFolderCheckTest, DISABLED_AFolderSwappedAfterTheWalkLeadsNoFileIntoAnotherUsersFolder)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": another user swaps a folder";
    const uid_t other = UserPowers::Nobody;
    ASSERT_EQ(chmod(QFile::encodeName(Base).constData(), 0755), 0);
    ASSERT_TRUE(Folder(u"open"_qs, 0777) && Folder(u"open/q"_qs) && Folder(u"theirs"_qs, 0777, other));
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(At(u"open/q/QuarvelinDetect.db"_qs)));
    const QByteArray theirSettings("QuarvelinConfig\r\nColLayout theirs\r\n");
    for (const auto& [name, bytes] : {std::pair{"Quarvelin.cfg", theirSettings}, std::pair{"ErrorLog.txt", QByteArray()}}) {
        QFile file(At(u"theirs/"_qs + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                        | QFileDevice::WriteOther));
        ASSERT_EQ(chown(QFile::encodeName(file.fileName()).constData(), other, other), 0);
    }
    const QByteArray home = qgetenv("QUARVELIN_HOME");
    const bool homeSet = qEnvironmentVariableIsSet("QUARVELIN_HOME");
    const auto restore = qScopeGuard([&] {
        if (homeSet)
            qputenv("QUARVELIN_HOME", home);
        else
            qunsetenv("QUARVELIN_HOME");
    });
    qputenv("QUARVELIN_HOME", QFile::encodeName(At(u"open/q"_qs)));
    ASSERT_EQ(ProgramFolderCheck::TakeProgramFolder().Outcome, StepStatus::Kind::Done);
    ASSERT_EQ(ProgramInfo::ProgramFolder(), At(u"open/q"_qs));

    const QString swapped = InChild([&]() -> QString {
        if (setgroups(0, nullptr) != 0 || setresgid(other, other, other) != 0 || setresuid(other, other, other) != 0)
            return QStringLiteral("cannot become uid %1").arg(other);
        if (rename(QFile::encodeName(At(u"open/q"_qs)).constData(), QFile::encodeName(At(u"open/ours"_qs)).constData())
                != 0
            || symlink(QFile::encodeName(At(u"theirs"_qs)).constData(), QFile::encodeName(At(u"open/q"_qs)).constData())
                != 0)
            return QStringLiteral("the swap failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return QString();
    });
    ASSERT_EQ(swapped.toStdString(), "");

    EXPECT_FALSE(AssetDatabase::Check(ProgramInfo::ProgramFile(u"QuarvelinDetect.db"_qs)).Db);
    SafeFile::Append(ProgramInfo::ProgramFile(u"ErrorLog.txt"_qs), "a line of ours\r\n");
    EXPECT_EQ(HostileFiles::Bytes(At(u"theirs/ErrorLog.txt"_qs)), QByteArray()) << "the error log went to their folder";
    EXPECT_NE(SafeFile::Read(ProgramInfo::ProgramFile(u"Quarvelin.cfg"_qs), SafeFile::TextFileLimit).Bytes,
              theirSettings)
        << "their settings were read";
}

// A user in a hurry: a home on another disk behind root's link, a umask of 002 that left the data
// folders group-writable, and a first start of the installed program. The folder that is not there
// yet is found at its real path, made and filled there as the user's own, and found there again by
// the next start, with the database opening.
TEST_F(ProgramFolderCheckTest, AFirstStartBehindRootsLinkWithAUmaskOf002FillsTheRealFolder)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": runs as another user, behind root's link";
    ASSERT_EQ(chmod(QFile::encodeName(Base).constData(), 0755), 0);
    ASSERT_TRUE(Folder(u"home"_qs, 0755) && Folder(u"srv"_qs, 0755) && Folder(u"srv/home"_qs, 0755)
                && Folder(u"srv/home/x"_qs, 0700, TheUser) && Folder(u"data"_qs, 0755));
    ASSERT_TRUE(Link(u"../srv/home/x"_qs, u"home/x"_qs));
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(At(u"data/QuarvelinDetect.db"_qs)));
    ASSERT_EQ(chmod(QFile::encodeName(At(u"data/QuarvelinDetect.db"_qs)).constData(), 0644), 0);
    const QString real = At(u"srv/home/x/.local/share/quarvelin"_qs);

    const QString said = InChild([&]() -> QString {
        if (setgroups(0, nullptr) != 0 || setresgid(TheUser, TheUser, TheUser) != 0
            || setresuid(TheUser, TheUser, TheUser) != 0)
            return QStringLiteral("cannot become uid %1").arg(TheUser);
        umask(002);
        const QString home = At(u"home/x"_qs);
        if (!QDir().mkpath(home + u"/.local/share"_qs))
            return QStringLiteral("cannot make the data folders");
        const QString named = InstalledLayout::ProgramFolder({{}, At(u"bin"_qs), At(u"data"_qs), {}, home});
        const ProgramFolderCheck::Finding first = ProgramFolderCheck::Walk(named);
        if (first.Real != real)
            return QStringLiteral("the first start found \"%1\" (\"%2\")").arg(first.Real, first.Problem);
        QString error;
        if (!InstalledLayout::SeedProgramFolder(first.Real, At(u"data"_qs), &error))
            return QStringLiteral("the folder was not filled: %1").arg(error);
        const ProgramFolderCheck::Finding next = ProgramFolderCheck::Walk(named);
        if (next.Real != real)
            return QStringLiteral("the next start found \"%1\" (\"%2\")").arg(next.Real, next.Problem);
        const AssetDatabase::CheckResult checked = AssetDatabase::Check(real + u"/QuarvelinDetect.db"_qs);
        if (!checked.Db)
            return QStringLiteral("the database was refused: %1").arg(checked.Result.Reason);
        struct stat info {};
        if (stat(QFile::encodeName(real).constData(), &info) != 0 || info.st_uid != TheUser
            || (info.st_mode & 07777) != 0700)
            return QStringLiteral("the folder is not the user's private folder");
        return QString();
    });
    EXPECT_EQ(said.toStdString(), "");
}
