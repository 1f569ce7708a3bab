#pragma once
// Facts about this computer and this installation that start-up looks up once: whether the
// inventory database is installed here, the asset database the program works with, and the
// installation's own id, and the computer's own addresses.

#include "export/InventoryLocator.h"
#include "core/StepSequence.h"

#include <QString>

class ActivityLogger;
class SystemHandles;
struct ProgramState;

namespace StartupFacts {

// Looks for the inventory (Spiceworks) database in the given places (a configured path, the usual
// data folders, a running process); fills the Spiceworks fields of the state, so the File-menu item
// and the toolbar button appear when it is present.
void FindSpiceworks(ProgramState& state, const InventoryLocatorRoots& roots);
// The same in this computer's usual places, with the path the settings store names
// ("Export/InventoryDatabasePath").
void FindSpiceworks(ProgramState& state);

// Takes the guard against a second copy. A copy that finds the guard held, or cannot have one
// (no lock folder of the user's own, an unusable lock file), says which and ends: without the
// guard it could not keep a second copy off the files it shares.
StepStatus TakeInstanceGuard(SystemHandles& system);

// Opens the asset database `database` with the window's own connection and checks it has room to
// work. `path` takes it when it is usable, and also when start-up goes on without it (a
// lock held by another program, a full disk); any finding is logged and told in a message, and
// one start-up cannot go on with ends the program.
StepStatus FindAssetDatabase(SystemHandles& system, ActivityLogger& log, const QString& database, QString& path);
// Prepares the found database for the window's use; without a connection there is nothing to do.
StepStatus OpenAssetDatabase(SystemHandles& system);

// This computer's own addresses, from its interfaces: the first is the local address. False, after
// a warning, when it has none.
bool FindLocalAddresses(ProgramState& state);

// The installation id, 32 hexadecimal digits: the one kept in the user's settings store, or a new
// one that is kept there from now on.
QString ReadInstallationId();

} // namespace StartupFacts
