/*
 * Checks the hand-over from a downloaded package to an installer. StartAndShutDown runs the
 * launcher first and calls the shutdown callback only after a successful start; on failure it
 * keeps the program running and reports the launcher's error through the shell. A fake launcher
 * writes each call into an event list it shares with the test, so the order of launch and shutdown
 * can be asserted. The last test checks the command that the real installer builds.
 */
#include "support/ScriptedShell.h"

#include "update/InstallerLauncher.h"

#include <gtest/gtest.h>

namespace {

class FakeLauncher final : public InstallerLauncher {
public:
    explicit FakeLauncher(QStringList& events, bool starts) : Events(events), Starts(starts) {}
    // The call is recorded before the outcome is decided, so a failed launch still appears in the
    // event list. The error text is written only when a non-null pointer is passed.
    bool Launch(const QString& packagePath, QString* error) override
    {
        Events << QStringLiteral("launch ") + packagePath;
        if (!Starts && error)
            *error = QStringLiteral("no installer");
        return Starts;
    }

private:
    QStringList& Events;
    bool Starts;
};

TEST(InstallerLauncher, StartsTheInstallerThenShutsDown)
{
    ScriptedShell shell;
    QStringList events;
    FakeLauncher launcher(events, true);
    EXPECT_TRUE(InstallerHandOver::StartAndShutDown(launcher, QStringLiteral("/tmp/x/q.deb"),
                                                    [&] { events << QStringLiteral("shutdown"); }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("launch /tmp/x/q.deb"), QStringLiteral("shutdown")}));
    EXPECT_TRUE(shell.Messages.isEmpty());
}

TEST(InstallerLauncher, KeepsRunningWhenTheInstallerCannotStart)
{
    ScriptedShell shell;
    QStringList events;
    FakeLauncher launcher(events, false);
    EXPECT_FALSE(InstallerHandOver::StartAndShutDown(launcher, QStringLiteral("/tmp/x/q.deb"),
                                                     [&] { events << QStringLiteral("shutdown"); }));
    // Only the launch entry appears, because a failed start never reaches the shutdown callback.
    EXPECT_EQ(events, QStringList{QStringLiteral("launch /tmp/x/q.deb")});
    ASSERT_EQ(shell.Messages.size(), 1);
    EXPECT_TRUE(shell.Messages[0].Text.contains(QStringLiteral("no installer")));
}

TEST(InstallerLauncher, HandsThePackageToAptWithoutAShell)
{
    const QStringList arguments = SystemPackageInstaller::Arguments(QStringLiteral("/tmp/q; rm -rf ~.deb"));
    EXPECT_EQ(QString::fromLatin1(SystemPackageInstaller::Program), QStringLiteral("/usr/bin/pkexec"));
    EXPECT_EQ(arguments.first(), QStringLiteral("/usr/bin/apt-get"));
    // The path stays one argument, whatever it holds.
    EXPECT_EQ(arguments.last(), QStringLiteral("/tmp/q; rm -rf ~.deb"));
    QString error;
    SystemPackageInstaller installer;
    // A relative package path is refused, and the reason is left non-empty.
    EXPECT_FALSE(installer.Launch(QStringLiteral("relative.deb"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
