/*
 * Tests the shared worker registry: a factory registered under a ProgID is what Create calls,
 * IsRegistered reports the entry, and registering an empty function removes it. A factory that
 * returns null or throws makes Create return null instead of propagating the failure. The registry
 * is static and shared by both tests, so each uses its own ProgID and removes it before ending.
 */
#include "platform/worker/WorkerRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A worker whose Call returns a default result; only whether Create builds one matters here.
class PlainWorker final : public WorkerObject {
public:
    WorkerCallResult Call(const QString&, WorkerArgs&) override { return {}; }
};

TEST(WorkerRegistry, CreatesOnlyWhatARegisteredFactoryMakes)
{
    const QString progId = QStringLiteral("Registry_Test.clsPlain");
    WorkerRegistry::Register(progId, [] { return std::make_unique<PlainWorker>(); });
    EXPECT_TRUE(WorkerRegistry::IsRegistered(progId));
    EXPECT_NE(WorkerRegistry::Create(progId), nullptr);
    EXPECT_NE(WorkerRegistry::Create(QStringLiteral("registry_test.CLSPLAIN")), nullptr) << "ProgIDs ignore case";
    EXPECT_EQ(WorkerRegistry::Create(QStringLiteral("Registry_Test.clsOther")), nullptr);

    // An empty function removes the entry, as the next two checks show, rather than storing a
    // factory that cannot be called.
    WorkerRegistry::Register(progId, {});
    EXPECT_FALSE(WorkerRegistry::IsRegistered(progId));
    EXPECT_EQ(WorkerRegistry::Create(progId), nullptr);
}

TEST(WorkerRegistry, AFactoryThatMakesNothingOrThrowsCreatesNothing)
{
    const QString progId = QStringLiteral("Registry_Test.clsBroken");
    WorkerRegistry::Register(progId, [] { return std::unique_ptr<WorkerObject>(); });
    EXPECT_EQ(WorkerRegistry::Create(progId), nullptr);
    // Create has to catch this exception itself, or the test would abort here instead of reaching
    // the null check.
    WorkerRegistry::Register(progId, []() -> std::unique_ptr<WorkerObject> { throw std::runtime_error("no memory"); });
    EXPECT_EQ(WorkerRegistry::Create(progId), nullptr);
    WorkerRegistry::Register(progId, {});
}

} // namespace
