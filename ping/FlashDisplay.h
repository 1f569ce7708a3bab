#pragma once
// The sweep progress panel's delayed flashes, as a model the panel's view draws: map cells of
// answering hosts and the activity lamps are lit at once by the sender and the reply routine, and
// given their final colour a moment later, one queued entry per tick of `PingFlashyTmr`. Spreading
// the repaints over ticks keeps a burst of replies from repainting the map hundreds of times in one
// go.

#include <QColor>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

class FlashDisplay {
public:
    // `LiveIPsInd` 0, 1 and 2.
    enum Lamp { ReplyLamp = 0, TimeoutLamp = 1, PingLamp = 2 };
    static constexpr int LampCount = 3;
    static constexpr int FirstHost = 1;
    static constexpr int LastHost = 254;

    static inline const QColor LampRestColour{50, 64, 80};
    static inline const QColor FlashedCellColour{255, 210, 125};
    static constexpr int IntervalMs = 32;
    static constexpr int SlowIntervalMs = 64;
    // A tick that comes later than this after the previous non-empty one slows the timer down.
    static constexpr std::int64_t LateTickMs = 100;

    // What one tick asks of the sweep map; the lamps it changes itself.
    struct Tick {
        std::optional<int> Cell;       // host number whose map cell takes FlashedCellColour
        std::optional<int> NewInterval;// the timer's interval from now on; nullopt keeps it
    };

    // Queues host n's cell, at most once while it waits (false when already queued or no host).
    bool QueueHost(int hostNumber);
    // Lights the lamp in `colour` and queues its return to rest ("L0", "L1", "L2").
    void LightLamp(Lamp lamp, const QColor& colour);
    // Paints a lamp without queueing anything (dimming lamps that another event lit).
    void SetLamp(Lamp lamp, const QColor& colour);
    // Whether host n still waits for its flash (its cell then keeps the first-reply colour).
    bool HoldsHost(int hostNumber) const;
    bool IsEmpty() const { return Entries.empty(); }
    int Size() const { return static_cast<int>(Entries.size()); }

    // One flash at `now` (ms): takes the front entry, if any, and says which cell to flash.
    Tick PingFlashyTmr_Timer(std::int64_t now);

    QColor LampColour(Lamp lamp) const;
    std::int64_t LastFlashTick() const { return LastFlash; }

private:
    struct Entry {
        bool IsLamp;
        int Number; // host number or lamp index
    };
    std::deque<Entry> Entries;
    std::array<bool, LastHost + 1> Queued{};
    std::array<QColor, LampCount> Lamps{LampRestColour, LampRestColour, LampRestColour};
    std::int64_t LastFlash = 0;
};
