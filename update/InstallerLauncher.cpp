/*
 * Starts the system installer on a checked package through pkexec, as a detached process, and runs
 * the program's shutdown only once that start has succeeded; if the start fails, the user is shown
 * the reason and the kept path.
 */
#include "update/InstallerLauncher.h"

#include "core/Shell.h"

#include <QProcess>

// The full command line is pkexec /usr/bin/apt-get install --yes <path>, with the path passed as a
// single argument.
QStringList SystemPackageInstaller::Arguments(const QString& packagePath)
{
    // A path beginning with "/" is a file to apt, never an option or a package name.
    return {QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("--yes"), packagePath};
}

bool SystemPackageInstaller::Launch(const QString& packagePath, QString* error)
{
    // The leading "/" that Arguments relies on is enforced here, before anything is started.
    if (!packagePath.startsWith(u'/')) {
        if (error)
            *error = QStringLiteral("The package path is not absolute.");
        return false;
    }
    QProcess process;
    process.setProgram(QString::fromLatin1(Program));
    process.setArguments(Arguments(packagePath));
    // startDetached lets the installer outlive this program; the local QProcess only carries the
    // program and its arguments.
    const bool started = process.startDetached();
    if (!started && error)
        *error = process.errorString();
    return started;
}

namespace InstallerHandOver {

bool StartAndShutDown(InstallerLauncher& launcher, const QString& packagePath, const std::function<void()>& shutdown)
{
    QString error;
    if (!launcher.Launch(packagePath, &error)) {
        Shell::Current().ShowMessage(QStringLiteral("The installer could not be started: ") + error
                                         + QStringLiteral("\r\n\r\nThe checked package is kept at: ") + packagePath,
                                     MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    // shutdown runs only after a successful start, so a failed launch leaves the program running.
    if (shutdown)
        shutdown();
    return true;
}

} // namespace InstallerHandOver
