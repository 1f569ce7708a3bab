#include "app/ProgramFolderCheck.h"

#include "app/AssetDatabase.h"
#include "core/ProgramInfo.h"
#include "core/SafeFile.h"
#include "support/AssetDatabaseFiles.h"
#include "support/LinkedFolders.h"
#include "support/UserPowers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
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

// In a sticky folder such as /tmp anyone may make a name another user means to use, or uses again
// after the folder was cleaned: a folder another user made there is not entered, whether it is
// named or a link of ours leads to it, so their database and settings are never used and nothing
// of ours is written there. Ours and root's there are entered, and a name nobody made yet is no
// refusal.
TEST_F(ProgramFolderCheckTest, AFolderAnotherUserMadeInAStickyFolderIsNotEntered)
{
    if (!UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": runs as another user, beside a third";
    const uid_t other = UserPowers::Nobody;
    ASSERT_EQ(chmod(QFile::encodeName(Base).constData(), 0755), 0);
    ASSERT_TRUE(Folder(u"tmp"_qs, 01777) && Folder(u"tmp/theirs"_qs, 0777, other)
                && Folder(u"tmp/shared"_qs, 0777, other) && Folder(u"tmp/shared/mine"_qs, 0700, TheUser)
                && Folder(u"tmp/mine"_qs, 0700, TheUser) && Folder(u"tmp/roots"_qs, 0755)
                && Folder(u"tmp/roots/x"_qs, 0700, TheUser) && Folder(u"home"_qs, 0700, TheUser));
    ASSERT_TRUE(Link(u"../tmp/theirs"_qs, u"home/q"_qs, TheUser));
    ASSERT_TRUE(AssetDatabaseFiles::WriteAssetDatabase(At(u"tmp/theirs/QuarvelinDetect.db"_qs)));
    ASSERT_EQ(chown(QFile::encodeName(At(u"tmp/theirs/QuarvelinDetect.db"_qs)).constData(), other, other), 0);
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
        {"our folder", At(u"tmp/mine"_qs), At(u"tmp/mine"_qs), {}},
        {"root's folder on the way", At(u"tmp/roots/x"_qs), At(u"tmp/roots/x"_qs), {}},
        {"a name nobody made yet", At(u"tmp/absent"_qs), At(u"tmp/absent"_qs), {}},
    };
    const QString said = InChild([&]() -> QString {
        if (setgroups(0, nullptr) != 0 || setresgid(TheUser, TheUser, TheUser) != 0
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
