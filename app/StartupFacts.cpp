#include "app/StartupFacts.h"

#include "app/DatabaseNotices.h"
#include "app/SystemHandles.h"
#include "core/ActivityLogger.h"
#include "core/ProgramState.h"
#include "core/modGenUUID.h"
#include "core/Shell.h"
#include "platform/netinfo/NetworkAdapters.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace StartupFacts {

namespace {

// The settings store keeps the id with its characters in reverse order.
QString Reversed(const QString& text)
{
    QString result = text;
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace

void FindSpiceworks(ProgramState& s, const InventoryLocatorRoots& roots)
{
    const InventoryLocation found = InventoryLocator::Locate(roots);
    s.SpiceworksPresent = found.Present;
    s.SpiceworksFolderFound = found.Found;
    s.SpiceworksDbFound = found.Verified;
    s.SpiceworksDbFolder = found.Folder;
    s.SpiceworksDbName = found.FileName.isEmpty() ? QString::fromUtf16(InventoryLocator::DefaultFileName)
                                                  : found.FileName;
}

void FindSpiceworks(ProgramState& s)
{
    const QString configured = QSettings().value(QStringLiteral("Export/InventoryDatabasePath")).toString();
    FindSpiceworks(s, InventoryLocator::DefaultRoots(configured, QDir::homePath(),
                                                     QStandardPaths::writableLocation(
                                                         QStandardPaths::GenericDataLocation)));
}

StepStatus TakeInstanceGuard(SystemHandles& system)
{
    QString refusal;
    switch (system.AcquireInstanceGuard()) {
    case SingleInstance::Outcome::Held:
        return StepStatus::Done();
    case SingleInstance::Outcome::HeldElsewhere:
        refusal = QStringLiteral("Quarvelin is already running.");
        break;
    case SingleInstance::Outcome::NoLockFolder:
        // The places as the guard's own walk found them: a second look could tell another story,
        // and would make the /tmp place after the refusal.
        refusal = QStringLiteral("Quarvelin cannot start: it found no folder for the lock that keeps a second copy "
                                 "from running. Each of these must be a folder of yours that nobody else may "
                                 "write (the program folder: nobody but you and its group), reached only through "
                                 "folders that nobody else may change, and none is:\r\n")
            + system.InstanceGuardPlacesRefused().join(QStringLiteral("\r\n"));
        break;
    case SingleInstance::Outcome::UnusableLockFile:
        refusal = QStringLiteral("Quarvelin cannot start: its lock file %1 cannot be used; %2.")
                      .arg(system.InstanceGuardPath(), system.InstanceGuardProblem());
        break;
    }
    Shell::Current().ShowMessage(refusal, MessageIcon::Warning, MessageButtons::Ok);
    return StepStatus::EndProgram();
}

StepStatus FindAssetDatabase(SystemHandles& system, ActivityLogger& log, const QString& database, QString& path)
{
    AssetDatabase::Verdict verdict = system.OpenAssetDatabase(database);
    if (verdict.Outcome == AssetDatabase::Finding::Accepted)
        verdict = AssetDatabase::RoomToWork(database);
    if (verdict.Outcome == AssetDatabase::Finding::Accepted) {
        path = database;
        return StepStatus::Done();
    }
    // A lock held by another program, or a full disk, passes: the workers store what they find
    // once the lock or the space is back. With a lock the window goes on without its own
    // connection rather than wait or take an unchecked file.
    const DatabaseNotices::Notice notice = DatabaseNotices::Of(verdict, database);
    log.AddListGridInfo(notice.LogLine, true, true);
    Shell::Current().ShowMessage(notice.Message, notice.Icon, MessageButtons::Ok);
    if (!notice.StartsAnyway)
        return StepStatus::EndProgram();
    path = database;
    return StepStatus::Done();
}

StepStatus OpenAssetDatabase(SystemHandles& system)
{
    // Without a connection the database was found busy, which its own step reported.
    if (!system.AssetDbConnection())
        return StepStatus::Done();
    QString error;
    if (system.PrepareAssetDatabase(&error))
        return StepStatus::Done();
    return StepStatus::Failed(error);
}

QString ReadInstallationId()
{
    QSettings store(QStringLiteral("Quarvelin"), QStringLiteral("Quarvelin"));
    const QString stored = store.value(QStringLiteral("Settings/DI")).toString();
    if (!stored.isEmpty())
        return Reversed(stored);
    QString id;
    if (modGenUUID::NewUUID(id))
        id.remove(u'-');
    store.setValue(QStringLiteral("Settings/DI"), Reversed(id));
    store.sync();
    return id;
}

bool FindLocalAddresses(ProgramState& state)
{
    // The interfaces, not the host name: resolving the name gives the loopback alias 127.0.1.1 on
    // Debian, which is no network to scan.
    state.LocalAddresses = NetworkAdapters::LocalIPv4Addresses();
    if (state.LocalAddresses.isEmpty()) {
        Shell::Current().ShowMessage(QStringLiteral("Warning: Failed to detect any IP addresses on this computer."),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    state.LocalAddress = state.LocalAddresses.first();
    return true;
}

} // namespace StartupFacts
