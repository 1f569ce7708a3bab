// The cooperative abort every worker method relies on: the flag, the wait and the wake descriptor
// move together, and only the engine's own message sets them.

#include "platform/worker/WorkerObject.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>

namespace {

// Its Call does nothing, so only the base class's abort machinery is exercised.
class PlainWorker final : public WorkerObject {
public:
    WorkerCallResult Call(const QString&, WorkerArgs&) override { return {}; }
};

// True only if poll reports the one entry ready with POLLIN. A timeout of 0 checks without
// blocking.
bool Readable(int fd, int timeoutMs = 0)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLIN);
}

TEST(WorkerObject, OnlyTheEngineAbortMessageRequestsAbort)
{
    struct Case {
        unsigned Message;
        std::intptr_t LParam;
        bool Aborts;
    };
    // The abort counts only when both the message and the parameter match; each near miss must
    // leave the worker untouched.
    const Case cases[] = {
        {WorkerObject::EngineThreadMessage, WorkerObject::AbortParam, true},
        {WorkerObject::EngineThreadMessage, WorkerObject::AbortParam + 1, false},
        {WorkerObject::EngineThreadMessage + 1, WorkerObject::AbortParam, false},
    };
    for (const Case& c : cases) {
        // A fresh worker per case keeps an abort from carrying into the next case.
        PlainWorker worker;
        ASSERT_GE(worker.WakeFd(), 0);
        worker.ThreadMessage(c.Message, 0, c.LParam);
        EXPECT_EQ(worker.AbortRequested(), c.Aborts) << c.Message << "/" << c.LParam;
        EXPECT_EQ(worker.WaitForAbort(0), c.Aborts) << c.Message << "/" << c.LParam;
        EXPECT_EQ(Readable(worker.WakeFd()), c.Aborts) << c.Message << "/" << c.LParam;
    }
}

TEST(WorkerObject, ClearAbortResetsTheFlagAndDrainsTheDescriptor)
{
    PlainWorker worker;
    // Two requests then one clear: the clear must drain everything either request left readable.
    worker.ThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam);
    worker.ThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam);
    worker.ClearAbort();
    EXPECT_FALSE(worker.AbortRequested());
    EXPECT_FALSE(Readable(worker.WakeFd())) << "two requests, one clear: nothing may stay readable";

    worker.ThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam);
    EXPECT_TRUE(Readable(worker.WakeFd())) << "a request after a clear counts again";
}

TEST(WorkerObject, AbortWakesAWaitAndAPollOnOtherThreads)
{
    PlainWorker worker;
    // Generous bounds: a broken wake shows as a bound reached, not as a hang.
    bool waited = false;
    bool polled = false;
    // Both threads block before the message is sent, so each must be woken by it rather than find
    // it already set.
    std::thread waiter([&] { waited = worker.WaitForAbort(10000); });
    std::thread poller([&] { polled = Readable(worker.WakeFd(), 10000); });
    worker.ThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam);
    // Joining before the checks makes both threads' writes to the flags visible here.
    waiter.join();
    poller.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(polled);
}

} // namespace
