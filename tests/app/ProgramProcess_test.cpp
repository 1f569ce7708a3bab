// The program itself, started by exec as a user starts it.

#include "support/UserPowers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Whether every user may pass through each level of `path`, itself included.
bool ReachableByAll(const QString& path)
{
    for (QString level = QFileInfo(path).canonicalFilePath(); !level.isEmpty();) {
        struct stat info {};
        if (stat(QFile::encodeName(level).constData(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        if (level == u'/')
            break;
        level = QFileInfo(level).path();
    }
    return true;
}

// A folder of this test's that another user can reach: the temporary folder may lie below one only
// its owner may enter, as a checkout may (root's home, a `mktemp -d` folder).
QString ReachableParent()
{
    return ReachableByAll(QDir::tempPath()) ? QDir::tempPath() : QStringLiteral("/tmp");
}

// Points the environment's leak-checker options at `file`: the later setting of a name wins;
// quoted, as the path may hold a space, ":" or ",".
void UseSuppressions(QProcessEnvironment& environment, const QString& file)
{
    const QString options = environment.value(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       (options.isEmpty() ? QString() : options + u':') + QStringLiteral("suppressions=\"%1\"").arg(file));
}

// The program file for another user, with the leak checker's suppressions that a sanitizer build
// reads at its end (the environment's leak-checker options are pointed at them): the build tree's
// own where every user may run and read them, else copies in `folder`; "" with `why` when there
// are none.
QString ProgramFileFor(const QString& folder, QProcessEnvironment& environment, QString& why)
{
    const QString suppressions = QStringLiteral(QUARVELIN_LSAN_SUPPRESSIONS);
    struct stat readable {};
    if (ReachableByAll(QStringLiteral(QUARVELIN_PROGRAM_FILE)) && ReachableByAll(QFileInfo(suppressions).path())
        && stat(QFile::encodeName(suppressions).constData(), &readable) == 0 && (readable.st_mode & S_IROTH) != 0) {
        UseSuppressions(environment, suppressions);
        return QStringLiteral(QUARVELIN_PROGRAM_FILE);
    }
    struct statvfs mount {};
    if (statvfs(QFile::encodeName(folder).constData(), &mount) == 0 && (mount.f_flag & ST_NOEXEC) != 0) {
        why = QStringLiteral("the build tree lies where another user cannot reach it, and %1 is mounted noexec")
                  .arg(folder);
        return QString();
    }
    const QString program = folder + QStringLiteral("/quarvelin");
    const QString copied = folder + QStringLiteral("/lsan.supp");
    if (!QFile::copy(QStringLiteral(QUARVELIN_PROGRAM_FILE), program)
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
        || !QFile::copy(suppressions, copied)
        || !QFile::setPermissions(copied, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther)) {
        why = QStringLiteral("the program cannot be copied into %1").arg(folder);
        return QString();
    }
    UseSuppressions(environment, copied);
    return program;
}

// On a platform nobody sees (offscreen), a message waits for no click: a start that cannot go on
// says why on standard error and ends, here one without its database; and --exit-at-start, which
// scripts use to check that the program starts, ends with 0 after messages on the way (the
// semaphores, for which something else than a file stands in every folder the guard holds).
TEST(ProgramProcess, OnAPlatformNobodySeesAMessageGoesToStandardErrorAndWaitsForNoClick)
{
    struct Case {
        const char* What;
        QStringList Arguments;
        int ExitCode;
        QString Said;
        int Times;
    };
    const Case cases[] = {
        {"no database", {}, 1, QStringLiteral("ERROR: Couldn't find asset database.\n"), 1},
        {"--exit-at-start, no semaphores", {QStringLiteral("--exit-at-start")}, 0,
         QStringLiteral("Couldn't acquire intial semaphore.  Please contact Varkel Labs about this error.\n"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString prefix = QStringLiteral("QvTest%1-process").arg(QCoreApplication::applicationPid());
        // The guard holds the runtime folder and the program folder alone: no cache folder (a file
        // stands in its place) and no /tmp place (its parent is missing).
        const QString runtime = home.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkdir(runtime));
        ASSERT_TRUE(QFile(home.filePath(QStringLiteral("cache"))).open(QIODevice::WriteOnly));
        if (c.ExitCode == 0) {
            for (const QString& folder : {runtime, home.path()})
                ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("%1-%2-Semaphores.lock").arg(prefix).arg(geteuid())));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUARVELIN_HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QUARVELIN_KERNELOBJ_TMPDIR"), home.filePath(QStringLiteral("missing")));
        environment.insert(QStringLiteral("QUARVELIN_KERNELOBJ_PREFIX"), prefix);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUARVELIN_PROGRAM_FILE), c.Arguments);
        ASSERT_TRUE(program.waitForStarted(60000));
        const bool ended = program.waitForFinished(120000);
        if (!ended) {
            program.kill();
            program.waitForFinished(60000);
        }
        EXPECT_TRUE(ended) << "still waiting after two minutes";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.ExitCode);
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(said.count(c.Said), c.Times) << said.toStdString();
    }
}

// A program folder that cannot be entered (mode 000) keeps its message, and its error log cannot
// take the reason, so standard error does, naming the folder. Root enters any folder: as root the
// program runs as nobody, whose folder it is.
TEST(ProgramProcess, AProgramFolderThatCannotBeEnteredSaysWhyOnStandardError)
{
    const bool asNobody = geteuid() == 0;
    if (asNobody && !UserPowers::HasRootOverOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNotRoot().toStdString() << ": root enters a folder of mode 000";
    QTemporaryDir work(ReachableParent() + QStringLiteral("/qv-process-XXXXXX"));
    ASSERT_TRUE(work.isValid());
    const QString base = QFileInfo(work.path()).canonicalFilePath();
    ASSERT_EQ(chmod(QFile::encodeName(base).constData(), 0755), 0);
    ASSERT_TRUE(ReachableByAll(base)) << base.toStdString();
    const uid_t user = asNobody ? uid_t(UserPowers::Nobody) : geteuid();
    const gid_t group = asNobody ? gid_t(UserPowers::Nobody) : getegid();
    for (const char* name : {"run", "cache", "config", "tmp", "closed"}) {
        const QByteArray folder = QFile::encodeName(base + u'/' + QLatin1String(name));
        ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
        ASSERT_EQ(chown(folder.constData(), user, group), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(base + QStringLiteral("/tmp")).constData(), 01777), 0);
    const QString closed = base + QStringLiteral("/closed");
    ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUARVELIN_HOME"), closed);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QUARVELIN_KERNELOBJ_TMPDIR"), base + QStringLiteral("/tmp"));
    QString programFile = QStringLiteral(QUARVELIN_PROGRAM_FILE), why;
    if (asNobody && (programFile = ProgramFileFor(base, environment, why)).isEmpty()) {
        chmod(QFile::encodeName(closed).constData(), 0700);
        GTEST_SKIP() << why.toStdString();
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    if (asNobody) {
        program.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(UserPowers::Nobody) != 0 || setuid(UserPowers::Nobody) != 0)
                _exit(97);
        });
    }
    program.start(programFile, {});
    ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
    const bool ended = program.waitForFinished(120000);
    if (!ended) {
        program.kill();
        program.waitForFinished(60000);
    }
    chmod(QFile::encodeName(closed).constData(), 0700);
    EXPECT_TRUE(ended) << "still waiting after two minutes";
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("ERROR: Couldn't find asset database.\n")), 1) << said.toStdString();
    const QString line = QStringLiteral("Quarvelin: Asset database %1/QuarvelinDetect.db refused: its folder %1 cannot be "
                                        "entered: Permission denied. (not written to %1/ErrorLog.txt: Permission denied)\n")
                             .arg(closed);
    EXPECT_TRUE(said.contains(line)) << line.toStdString() << "not in:\n" << said.toStdString();
}

} // namespace
