// The program itself, started by exec as a user starts it.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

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

} // namespace
