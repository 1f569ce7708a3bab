#pragma once
// The program's one source of elapsed time: a 64-bit monotonic millisecond tick that never wraps.
// Sleeps go through it as well, so tests install a fake and never wait for real time.

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() const = 0;
    virtual void SleepMs(std::int64_t ms) = 0;

    // The clock in use; the system clock unless a test installed another. Passing nullptr puts
    // the system clock back.
    static Clock& Current();
    static void Install(Clock* clock);
};

class SystemClock final : public Clock {
public:
    std::int64_t NowMs() const override;
    void SleepMs(std::int64_t ms) override;
};
