// Waits of a probe: an abort ends them at once, the deadline bounds them, and the scanner's shared
// limits (named semaphores, the pause mutex) hold work back only as long as they should.

#include "scanner/ProbeContext.h"

#include "platform/kernelobj/modMainAppMutex.h"

#include "support/IdleWorker.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A pair of connected sockets: nothing is ever written, so reading never becomes ready.
struct QuietSocket {
    int Fds[2] = {-1, -1};
    QuietSocket() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, Fds), 0); }
    ~QuietSocket()
    {
        ::close(Fds[0]);
        ::close(Fds[1]);
    }
};

class ProbeContextTest : public ::testing::Test {
protected:
    void SetUp() override { modMainAppMutex::SetObjectNamePrefix(QStringLiteral("qvprobe%1").arg(::getpid())); }
    void TearDown() override
    {
        modMainAppMutex::RemoveNamedObject(QStringLiteral("UDPSema"));
        modMainAppMutex::RemoveNamedObject(QString::fromLatin1(modMainAppMutex::AppMutexName));
        modMainAppMutex::SetObjectNamePrefix(QString());
    }
};

TEST_F(ProbeContextTest, AnAbortEndsAWaitThatWouldOtherwiseRunForSeconds)
{
    IdleWorker worker;
    const ProbeContext context(&worker, 60000);
    QuietSocket socket;
    std::thread aborter([&worker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker.Abort();
    });
    EXPECT_EQ(context.WaitFd(socket.Fds[0], POLLIN, 30000), ProbeContext::WaitResult::Aborted);
    aborter.join();
    EXPECT_TRUE(context.Stopped());
    EXPECT_FALSE(context.Sleep(30000));
}

// The engine's running-task table shows whether a worker is blocked on the network: the flag is
// up for exactly as long as a probe waits on a socket, and a pause or a semaphore wait is no I/O.
TEST_F(ProbeContextTest, AWaitOnASocketShowsAsIOPendingForAsLongAsItLasts)
{
    IdleWorker worker;
    const ProbeContext context(&worker, 60000);
    QuietSocket socket;
    std::atomic<bool> waiting = false;
    std::thread waiter([&] {
        waiting = true;
        EXPECT_EQ(context.WaitFd(socket.Fds[0], POLLIN, 30000), ProbeContext::WaitResult::Ready);
    });
    const bool seen = PollUntil([&] { return waiting && worker.IOPendingFlag(); });
    ASSERT_EQ(::write(socket.Fds[1], "x", 1), 1);
    waiter.join();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(worker.IOPendingFlag());

    std::thread sleeper([&] { context.Sleep(200); });
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(worker.IOPendingFlag());
    }
    sleeper.join();

    // An abort ends the wait and takes the flag down with it.
    std::thread aborter([&worker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        worker.Abort();
    });
    QuietSocket quiet;
    EXPECT_EQ(context.WaitFd(quiet.Fds[0], POLLIN, 30000), ProbeContext::WaitResult::Aborted);
    aborter.join();
    EXPECT_FALSE(worker.IOPendingFlag());
}

TEST_F(ProbeContextTest, TheDeadlineBoundsEveryWait)
{
    const ProbeContext context(nullptr, 30);
    QuietSocket socket;
    EXPECT_EQ(context.WaitFd(socket.Fds[0], POLLIN, 30000), ProbeContext::WaitResult::TimedOut);
    EXPECT_LE(context.Bounded(30000), 30);
    ASSERT_EQ(::write(socket.Fds[1], "x", 1), 1);
    const ProbeContext fresh(nullptr, 60000);
    EXPECT_EQ(fresh.WaitFd(socket.Fds[0], POLLIN, 60000), ProbeContext::WaitResult::Ready);
}

TEST_F(ProbeContextTest, ASemaphoreHoldsWorkBackWhileEveryCountIsTakenAndLetsItGoAfter)
{
    const ProbeContext context(nullptr, 60000);
    const QString name = QStringLiteral("UDPSema");
    const int counts = modMainAppMutex::SemaphoreMaximum(name);
    std::vector<std::unique_ptr<SemaphoreSlot>> held;
    for (int i = 0; i < counts; ++i) {
        held.push_back(std::make_unique<SemaphoreSlot>(name, context, 100));
        ASSERT_TRUE(held.back()->Held());
    }
    {
        const SemaphoreSlot late(name, context, 30);
        EXPECT_FALSE(late.MayProceed());
    }
    held.pop_back();
    const SemaphoreSlot next(name, context, 30);
    EXPECT_TRUE(next.Held());
    // A name the scanner does not share limits nothing.
    EXPECT_TRUE(SemaphoreSlot(QStringLiteral("NoSuchSema"), context, 30).MayProceed());
}

TEST_F(ProbeContextTest, AProbeWaitsWhileAnotherHolderHasTheMutexAndStopsOnAbort)
{
    const QString mutexName = QString::fromLatin1(modMainAppMutex::AppMutexName);
    EXPECT_TRUE(WaitWhilePaused(ProbeContext(nullptr, 1000)));

    modMainAppMutex::KernelHandle held = 0;
    std::atomic<bool> taken = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        taken = modMainAppMutex::AcquireNamedMutex(held, mutexName, 1000, false);
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        modMainAppMutex::ReleaseNamedMutex(held);
    });
    while (!taken)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    IdleWorker worker;
    std::thread aborter([&worker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        worker.Abort();
    });
    EXPECT_FALSE(WaitWhilePaused(ProbeContext(&worker, 60000)));
    aborter.join();
    release = true;
    holder.join();
    EXPECT_TRUE(WaitWhilePaused(ProbeContext(nullptr, 1000)));
}

} // namespace
