#pragma once
// Runs the Qt event loop until a condition holds or a limit passes. For tests whose events come from
// real sockets (loopback, the lab); the limit only keeps a broken test from hanging, so it is long
// enough for the busiest machine. The loop runs at least once, however late the thread got a core.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// ThreadSanitizer runs every step of ours many times slower, a helper process's start included: in
// that build a wait for something outside the test's control is stretched by this much.
#if defined(__SANITIZE_THREAD__)
inline constexpr int SanitizerSlowdown = 4;
#else
inline constexpr int SanitizerSlowdown = 1;
#endif

inline bool RunEventsUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    if (done())
        return true;
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    while (!done() && timer.elapsed() < limitMs);
    return done();
}
