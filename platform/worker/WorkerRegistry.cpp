#include "platform/worker/WorkerRegistry.h"

#include <QHash>

#include <mutex>

namespace WorkerRegistry {
namespace {

struct Table {
    std::mutex Mutex;
    QHash<QString, Factory> Factories;
};

// ProgIDs, like the names of methods, do not depend on case.
QString Folded(const QString& progId)
{
    return progId.toCaseFolded();
}

Table& Registry()
{
    static Table table;
    return table;
}

} // namespace

void Register(const QString& progId, Factory factory)
{
    Table& table = Registry();
    std::lock_guard lock(table.Mutex);
    if (factory)
        table.Factories.insert(Folded(progId), std::move(factory));
    else
        table.Factories.remove(Folded(progId));
}

bool IsRegistered(const QString& progId)
{
    Table& table = Registry();
    std::lock_guard lock(table.Mutex);
    return table.Factories.contains(Folded(progId));
}

std::unique_ptr<WorkerObject> Create(const QString& progId)
{
    Factory factory;
    {
        Table& table = Registry();
        std::lock_guard lock(table.Mutex);
        factory = table.Factories.value(Folded(progId));
    }
    // Called outside the lock: a factory may itself look at the registry.
    if (!factory)
        return nullptr;
    try {
        return factory();
    } catch (...) {
        // A factory that throws made no object; the caller reports that as a failed creation.
        return nullptr;
    }
}

} // namespace WorkerRegistry
