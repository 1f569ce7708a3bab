/*
 * Answers fixed identity texts and resolves the program folder. NamedProgramFolder hands
 * InstalledLayout its candidate folders in order. ProgramFolder swaps in the real path that
 * start-up recorded through UseProgramFolder, but only while the named folder still matches the
 * one start-up looked at.
 */
#include "core/ProgramInfo.h"

#include "core/BuildInfo.h"
#include "core/InstalledLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramInfo {

QString Title()
{
    return QStringLiteral("Quarvelin");
}

QString Caption()
{
    return QStringLiteral("Quarvelin Network Discovery v%1.%2.%3")
        .arg(BuildInfo::VersionMajor)
        .arg(BuildInfo::VersionMinor)
        .arg(BuildInfo::VersionRevision);
}

QString WebSite()
{
    return QStringLiteral("https://quarvelin.example/");
}

QString SupportAddress()
{
    return QStringLiteral("support@quarvelin.example");
}

namespace {

// The folder start-up looked at, and what it found it to be. Set on the UI thread before any
// worker runs, and read-only after that.
struct UsedFolder {
    QString Named;
    QString Real;
    bool Set = false;
};

UsedFolder& Used()
{
    static UsedFolder used;
    return used;
}

} // namespace

QString NamedProgramFolder()
{
    return InstalledLayout::ProgramFolder({qEnvironmentVariable("QUARVELIN_HOME"), InstalledLayout::ExecutableFolder(),
                                           InstalledLayout::InstalledDataFolder(), qEnvironmentVariable("XDG_DATA_HOME"),
                                           QDir::homePath()});
}

QString ProgramFolder()
{
    const QString named = NamedProgramFolder();
    const UsedFolder& used = Used();
    // If the named folder changes after start-up, the recorded path is ignored and the new name is
    // used as it stands.
    return used.Set && used.Named == named ? used.Real : named;
}

void UseProgramFolder(const QString& named, const QString& real)
{
    Used() = {named, real, true};
}

QString ProgramFile(const QString& name)
{
    const QString folder = ProgramFolder();
    // Without this check an empty folder would yield a path rooted at "/".
    if (folder.isEmpty())
        return QString();
    return folder + u'/' + name;
}

} // namespace ProgramInfo
