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

QString ProgramFolder()
{
    return InstalledLayout::ProgramFolder({qEnvironmentVariable("QUARVELIN_HOME"), InstalledLayout::ExecutableFolder(),
                                           InstalledLayout::InstalledDataFolder(), qEnvironmentVariable("XDG_DATA_HOME"),
                                           QDir::homePath()});
}

QString ProgramFile(const QString& name)
{
    return ProgramFolder() + u'/' + name;
}

} // namespace ProgramInfo
