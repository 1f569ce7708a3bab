/*
 * Chooses the clock in use and implements the system clock. Current returns the clock a test
 * installed, or else the steady-clock one, and an install affects every later caller.
 */
#include "core/Clock.h"

#include <chrono>
#include <thread>

namespace {
SystemClock TheSystemClock;
Clock* InstalledClock = nullptr;
} // namespace

Clock& Clock::Current()
{
    return InstalledClock ? *InstalledClock : TheSystemClock;
}

void Clock::Install(Clock* clock)
{
    InstalledClock = clock;
}

std::int64_t SystemClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(std::int64_t ms)
{
    // A zero or negative wait returns at once without sleeping.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
