#pragma once
// Handing a checked package to the system's package installer, and the program's end that follows.
// The installer is started directly with its arguments, never through a shell; the program shuts
// down in its ordered way only once the installer is running.

#include <QString>
#include <QStringList>
#include <functional>

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Starts the installer on the package; false, with the reason in error, when it could not start.
    virtual bool Launch(const QString& packagePath, QString* error) = 0;
};

// The system's package installer: apt installs the package with the administrator's consent asked
// for by pkexec.
class SystemPackageInstaller final : public InstallerLauncher {
public:
    static constexpr char Program[] = "/usr/bin/pkexec";
    static QStringList Arguments(const QString& packagePath);

    bool Launch(const QString& packagePath, QString* error) override;
};

namespace InstallerHandOver {

// Starts the installer, then runs shutdown. When the installer cannot start, the user is told why
// and the program goes on. True when the installer started.
bool StartAndShutDown(InstallerLauncher& launcher, const QString& packagePath, const std::function<void()>& shutdown);

} // namespace InstallerHandOver
