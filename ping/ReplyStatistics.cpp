/*
 * Works out what one echo reply says about its host and about the sweep. TTLToOS maps the reply's
 * time to live to a system family. TakeSuccess runs once per successful reply: it updates the
 * caller's HostReplyCells in place and, from those cells, computes the jitter, the sum and the
 * Wi-Fi guess. TakeReplyTime separately keeps the sweep-wide extremes in a caller-owned
 * SweepReplyTimes, so both structs must outlive the sweep's replies.
 */
#include "ping/ReplyStatistics.h"

#include <algorithm>
#include <cstdlib>

namespace ReplyStatistics {

TTLGuess TTLToOS(std::int64_t ttl, const TTLGuess& previous)
{
    TTLGuess guess = previous;
    if (ttl > 0) {
        // The last family's UpTo is INT64_MAX, so any positive ttl finds a family and the iterator
        // is never end. For example, ttl 57 gives initial 64 and hops 7; ttl 120 gives initial 128
        // and hops 8.
        const auto family = std::find_if(TTLFamilies.begin(), TTLFamilies.end(),
                                         [ttl](const TTLFamily& f) { return ttl <= f.UpTo; });
        guess.InitialTTL = family->InitialTTL;
        guess.SystemText = QString::fromLatin1(family->SystemText);
        guess.IconKey = QString::fromLatin1(family->IconKey);
    }
    guess.Hops = guess.InitialTTL - ttl;
    return guess;
}

std::int64_t PingJitter(const Samples& ms)
{
    std::int64_t jitter = 0;
    // Unset cells count as 1 through llabs. Samples 10, 12, -1, -1 give 2 + 11 + 0 = 13.
    for (std::size_t i = 0; i + 1 < ms.size(); ++i)
        jitter += std::llabs(std::llabs(ms[i]) - std::llabs(ms[i + 1]));
    return jitter;
}

std::int64_t SampleTotal(const Samples& ms)
{
    std::int64_t total = 0;
    for (const std::int64_t sample : ms)
        total += sample;
    return total;
}

const std::array<WiFiSign, 4> WiFiSigns{{
    {"slow replies overall", [](const WiFiInputs& in) { return in.Total > 150; }, ScoreEffect::Set, 50},
    {"reply times jump", [](const WiFiInputs& in) { return in.Jitter > 150; }, ScoreEffect::Add, 50},
    {"a new highest reply above 100 ms", [](const WiFiInputs& in) { return in.NewHigh > 100; }, ScoreEffect::Add, 50},
    {"the later samples together below the first",
     [](const WiFiInputs& in) { return in.MS[1] + in.MS[2] + in.MS[3] < in.MS[0]; }, ScoreEffect::Add, 75},
}};

std::int64_t WiFiScore(const WiFiInputs& in)
{
    // 1. to 3. Quick, steady replies point to a wire.
    std::int64_t s = 0;
    // The two wired steps stack. Total 30 with jitter 5 gives -100, which equals FirmlyWired, so
    // the signs below are skipped.
    if (in.Total <= 40)
        s = -50;
    if (in.Total <= 60 && in.Jitter <= 60)
        s -= 50;

    // 4.
    if (s > FirmlyWired) {
        // The order matters: the Set sign comes first and replaces the score, then the Add signs
        // build on it. One 150 ms reply gives total 147 and jitter 149, so the score stays 0; then
        // +50 for the new high and +75 because -3 < 150, giving 125.
        for (const WiFiSign& sign : WiFiSigns) {
            if (!sign.Applies(in))
                continue;
            s = sign.Effect == ScoreEffect::Set ? sign.Amount : s + sign.Amount;
        }
    }

    // 5. Lost echoes make a wireless guess firmer and a wired one (on slower replies) weaker.
    const std::int64_t f = in.Failures;
    // For example, 100 with one failure becomes 200. A score of 0 with two failures becomes 20. A
    // score of -50 with total 55 and one failure becomes -50 / 3 = -16, truncated toward zero. A
    // negative score with total 50 or less stays as it is.
    if (f > 0) {
        if (s > 0)
            s *= f + 1;
        else if (s == 0)
            s = 10 * f;
        else if (in.Total > 50)
            s /= f + 2;
    }
    return s;
}

WiFiGuess GuessWiFi(const WiFiInputs& in)
{
    WiFiGuess guess;
    guess.Score = WiFiScore(in);
    const std::int64_t s = guess.Score;
    const auto percent = [](std::int64_t v) { return QStringLiteral(" (") + QString::number(v) + QStringLiteral("%)"); };
    // The question mark marks a weak score of magnitude 50 or less. For example, -100 gives
    // "Ethernet (100%)" and 125 gives "WiFi (125%)".
    if (s < 0) {
        guess.IconKey = QString::fromLatin1(EthernetIconKey);
        guess.Text = QStringLiteral("Ethernet") + (s >= -50 ? QStringLiteral("?") : QString()) + percent(-s);
    } else if (s > 0) {
        guess.IconKey = QString::fromLatin1(WiFiIconKey);
        guess.Text = QStringLiteral("WiFi") + (s <= 50 ? QStringLiteral("?") : QString()) + percent(s);
    } else {
        guess.IconKey = QString::fromLatin1(UnsureIconKey);
        guess.Text = QStringLiteral("Unsure");
    }
    return guess;
}

HostReplyStatistics TakeSuccess(HostReplyCells& cells, const Reply& reply, int successNumber,
                                std::int64_t failures, const TTLGuess& previousTTL)
{
    HostReplyStatistics stats;
    const std::int64_t ms = reply.RoundTripMs;
    // 1.
    stats.TTL = TTLToOS(reply.TTL, previousTTL);
    // 2. to 4.
    if (cells.HighMS < ms) {
        cells.HighMS = ms;
        stats.NewHigh = ms;
    }
    if (cells.LowMS > ms)
        cells.LowMS = ms;
    stats.Range = cells.HighMS - cells.LowMS;
    // 6.
    cells.BiggestSize = std::max(cells.BiggestSize, reply.DataSize);
    // 7.
    if (successNumber >= 1 && successNumber <= static_cast<int>(cells.MS.size()))
        cells.MS[static_cast<std::size_t>(successNumber - 1)] = ms;
    // 8. and 9.
    stats.Jitter = PingJitter(cells.MS);
    stats.Total = SampleTotal(cells.MS);
    // 10.
    stats.WiFi = GuessWiFi({stats.Total, stats.Jitter, stats.NewHigh, cells.MS, failures});
    return stats;
}

ReplyTimeChanges TakeReplyTime(SweepReplyTimes& times, std::int64_t replyMs, bool firstReplyOfHost, bool isLocal)
{
    ReplyTimeChanges changes;
    // Returning before any update keeps the host's own addresses out of the extremes and the
    // time-out.
    if (isLocal)
        return changes;
    if (firstReplyOfHost && replyMs < times.LowestFirstReplyTime)
        times.LowestFirstReplyTime = replyMs;
    if (replyMs < times.LowestReplyTime) {
        times.LowestReplyTime = replyMs;
        changes.Lowest = true;
    }
    if (replyMs > times.HighestReplyTime) {
        times.HighestReplyTime = replyMs;
        changes.Highest = true;
        // With a 1500 start, a highest of 900 raises the time-out to 1800, while a highest of 600
        // leaves it at 1500.
        times.EchoTimeoutMs = std::max(times.EchoTimeoutMs, 2 * times.HighestReplyTime);
    }
    return changes;
}

} // namespace ReplyStatistics
