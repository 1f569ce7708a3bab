#pragma once
// Waits, without an event loop, until a condition another thread brings about holds: it looks every
// millisecond. The limit only keeps a broken test from hanging, so it is long enough for the
// busiest machine; a test never expects what another thread did by a time, only that it happened.

#include <chrono>
#include <functional>
#include <thread>

inline constexpr int PollLimitMs = 60000;

inline bool PollUntil(const std::function<bool()>& done, int limitMs = PollLimitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
