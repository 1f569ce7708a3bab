#pragma once
// The classes a worker can host, by ProgID ("Quarvelin_DLL.clsScanner"). Everything is linked
// into the program: a ProgID that nobody registered cannot be created, and nothing is ever loaded
// from a file. Registration and creation may happen on any thread. ProgIDs ignore case.

#include "platform/worker/WorkerObject.h"

#include <QString>
#include <functional>
#include <memory>

namespace WorkerRegistry {

using Factory = std::function<std::unique_ptr<WorkerObject>()>;

// Registers (or replaces) the factory of a ProgID; an empty factory removes it.
void Register(const QString& progId, Factory factory);
bool IsRegistered(const QString& progId);
// A new object, or nullptr when the ProgID is unknown or its factory made none.
std::unique_ptr<WorkerObject> Create(const QString& progId);

} // namespace WorkerRegistry
