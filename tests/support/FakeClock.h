#pragma once
// A clock that moves only when told to; sleeping advances it at once. Installs itself while alive.

#include "core/Clock.h"

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t startMs = 1'000'000) : Now(startMs) { Clock::Install(this); }
    ~FakeClock() override { Clock::Install(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t NowMs() const override { return Now; }
    void SleepMs(std::int64_t ms) override
    {
        if (ms > 0) {
            Now += ms;
            Slept += ms;
        }
    }
    void Advance(std::int64_t ms) { Now += ms; }

    std::int64_t Slept = 0;

private:
    std::int64_t Now;
};
