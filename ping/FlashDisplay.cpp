/*
 * Keeps one first-in-first-out queue of pending flashes, cells and lamps alike. QueueHost and
 * LightLamp append to it, and each timer tick pops one entry: a lamp goes back to rest here, while
 * a host number is handed to the caller to paint. Queued keeps each host in the queue at most
 * once.
 */
#include "ping/FlashDisplay.h"

#include <cstdlib>

bool FlashDisplay::QueueHost(int hostNumber)
{
    if (hostNumber < FirstHost || hostNumber > LastHost || Queued[hostNumber])
        return false;
    Queued[hostNumber] = true;
    Entries.push_back({false, hostNumber});
    return true;
}

void FlashDisplay::LightLamp(Lamp lamp, const QColor& colour)
{
    if (lamp < 0 || lamp >= LampCount)
        return;
    Lamps[lamp] = colour;
    Entries.push_back({true, lamp});
}

void FlashDisplay::SetLamp(Lamp lamp, const QColor& colour)
{
    if (lamp >= 0 && lamp < LampCount)
        Lamps[lamp] = colour;
}

bool FlashDisplay::HoldsHost(int hostNumber) const
{
    return hostNumber >= FirstHost && hostNumber <= LastHost && Queued[hostNumber];
}

FlashDisplay::Tick FlashDisplay::PingFlashyTmr_Timer(std::int64_t now)
{
    // 1. Nothing waiting: the interval stays as it is.
    Tick tick;
    if (Entries.empty())
        return tick;

    // 2. and 3.
    const Entry front = Entries.front();
    Entries.pop_front();
    if (front.IsLamp) {
        Lamps[front.Number] = LampRestColour;
    } else {
        Queued[front.Number] = false;
        tick.Cell = front.Number;
    }

    // 4. The gap is measured to the previous tick that found an entry, either way round.
    tick.NewInterval = std::abs(now - LastFlash) > LateTickMs ? SlowIntervalMs : IntervalMs;
    LastFlash = now;
    return tick;
}

QColor FlashDisplay::LampColour(Lamp lamp) const
{
    return lamp >= 0 && lamp < LampCount ? Lamps[lamp] : QColor();
}
