#include "core/ProgramInfo.h"

#include "core/BuildInfo.h"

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
    const QString home = qEnvironmentVariable("QUARVELIN_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

QString ProgramFile(const QString& name)
{
    return ProgramFolder() + u'/' + name;
}

} // namespace ProgramInfo
