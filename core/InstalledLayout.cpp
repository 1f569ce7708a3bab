/*
 * Works out where the program's files live and seeds the user's folder in an installation.
 * DataFolderFor maps an executable folder to its share folder. InstalledDataFolder applies that
 * mapping to the running executable and keeps the result only if the folder exists. ProgramFolder
 * chooses among QUARVELIN_HOME, the user's data folder and the executable's folder, using a Facts
 * snapshot. PrepareProgramFolder calls SeedProgramFolder to copy the shipped files into
 * ProgramInfo::ProgramFolder() when installed data exists and QUARVELIN_HOME is empty.
 */
#include "core/InstalledLayout.h"

#include "core/ProgramInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace InstalledLayout {

namespace {

const QString PackageName = QStringLiteral("quarvelin");

} // namespace

QString DataFolderFor(const QString& executableFolder)
{
    QDir dir(executableFolder);
    QString prefix;
    // Example: /usr/bin gives prefix /usr and then /usr/share/quarvelin; /opt/q/lib/quarvelin
    // gives /opt/q. Any other layout means a build tree, which gives "".
    if (dir.dirName() == u"bin")
        prefix = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("..")));
    else if (dir.dirName() == PackageName
             && QFileInfo(QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("..")))).fileName() == u"lib")
        prefix = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../..")));
    else
        return QString();
    return prefix + QStringLiteral("/share/") + PackageName;
}

QString ProgramFolder(const Facts& facts)
{
    // A relative QUARVELIN_HOME is resolved against the current directory.
    if (!facts.HomeVariable.isEmpty())
        return QDir::cleanPath(QDir(facts.HomeVariable).absolutePath());
    // Without installed data the program runs from its build tree and keeps its files beside the
    // executable.
    if (facts.InstalledData.isEmpty())
        return QDir::cleanPath(facts.ExecutableFolder);
    // The base directory specification ignores a relative XDG_DATA_HOME.
    const QString dataHome = QDir::isAbsolutePath(facts.XdgDataHome) ? facts.XdgDataHome
                                                                       : facts.UserHome + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + u'/' + PackageName);
}

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    // Without an application object, the executable's folder is found by resolving /proc/self/exe.
    return QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

QString InstalledDataFolder()
{
    const QString data = DataFolderFor(ExecutableFolder());
    // A computed folder that does not exist on disk counts as no installation.
    return !data.isEmpty() && QFileInfo(data).isDir() ? data : QString();
}

QStringList SeededFiles()
{
    return {QStringLiteral("IL16.il"), QStringLiteral("IL24.il"), QStringLiteral("IL32.il"),
            QStringLiteral("QuarvelinDetect.db")};
}

bool SeedProgramFolder(const QString& folder, const QString& installedData, QString* error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create ") + folder;
        return false;
    }
    // Makes the folder mode 0700 whether it was just created or already existed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bool allCopied = true;
    for (const QString& name : SeededFiles()) {
        const QString target = folder + u'/' + name;
        const QString source = installedData + u'/' + name;
        // exists() follows links: a dangling link in place of a file is left for the reader to refuse.
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink() || !QFileInfo(source).isFile())
            continue;
        // A failed copy does not stop the others; error keeps only the last failure.
        if (!QFile::copy(source, target)) {
            allCopied = false;
            if (error)
                *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
            continue;
        }
        // Copies are made mode 0600.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    return allCopied;
}

bool PrepareProgramFolder(QString* error)
{
    const QString installed = InstalledDataFolder();
    // A build tree, or a folder chosen through QUARVELIN_HOME, is not seeded and counts as
    // success.
    if (installed.isEmpty() || !qEnvironmentVariableIsEmpty("QUARVELIN_HOME"))
        return true;
    return SeedProgramFolder(ProgramInfo::ProgramFolder(), installed, error);
}

} // namespace InstalledLayout
