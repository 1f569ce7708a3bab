#pragma once
// What one echo reply tells about its host and about the sweep: the system family guessed from the
// time to live, the reply-time samples with their jitter and sum, a Wi-Fi or Ethernet guess, and the
// sweep-wide reply-time extremes that also stretch the echo time-out.
//
// A host keeps four sample cells that start at -1 (UnsetSample) and only its first two successes
// fill them. The jitter, the sum and the guess are taken over the cells as they stand, unset ones
// included: one 10 ms reply gives jitter 9 and sum 7. The guess's thresholds are set for those
// numbers.

#include <QString>

#include <array>
#include <cstdint>

namespace ReplyStatistics {

// ---- Time to live -> system family ----
struct TTLFamily {
    std::int64_t UpTo;        // highest reply time to live of the family
    std::int64_t InitialTTL;  // the time to live the sender most likely started with
    const char* SystemText;
    const char* IconKey;      // in `PingImageList16`
};

inline constexpr std::array<TTLFamily, 5> TTLFamilies{{
    {32, 32, "Unknown", "Unknown16"},
    {64, 64, "Unix-Like", "Linux16"},
    {100, 100, "Unknown", "Unknown16"},
    {128, 128, "Windows", "Windows16"},
    {INT64_MAX, 255, "Unknown", "Unknown16"},
}};

struct TTLGuess {
    std::int64_t InitialTTL = 0;
    QString SystemText;
    QString IconKey;
    std::int64_t Hops = 0;
};

// `TTLToOS`. A time to live of 0 or less names no family: `previous`'s initial time to live, text
// and icon stay, and the hops are counted from that initial value.
TTLGuess TTLToOS(std::int64_t ttl, const TTLGuess& previous = {});

// ---- Reply-time samples ----
inline constexpr std::int64_t UnsetSample = -1;
using Samples = std::array<std::int64_t, 4>; // `MS1Col` .. `MS4Col`

// `PingJitter`: |a - b| + |b - c| + |c - d| over the absolute values of the samples.
std::int64_t PingJitter(const Samples& ms);
// `MSTotalCol`: the plain sum of the four cells.
std::int64_t SampleTotal(const Samples& ms);

// ---- Wi-Fi or Ethernet ----
struct WiFiInputs {
    std::int64_t Total = 0;
    std::int64_t Jitter = 0;
    std::int64_t NewHigh = 0;  // the reply time when it raised the host's highest, else 0
    Samples MS{UnsetSample, UnsetSample, UnsetSample, UnsetSample};
    std::int64_t Failures = 0; // `AttemptsBadCol` + `AttemptsJitCol`
};

// The signs of a wireless hop that add to (or set) the score, weighed only when the reply times
// were not already clearly wired (score above FirmlyWired).
enum class ScoreEffect { Set, Add };
struct WiFiSign {
    const char* Why;
    bool (*Applies)(const WiFiInputs&);
    ScoreEffect Effect;
    std::int64_t Amount;
};
extern const std::array<WiFiSign, 4> WiFiSigns;

inline constexpr std::int64_t FirmlyWired = -100;
inline constexpr const char* EthernetIconKey = "Ethernet16";
inline constexpr const char* WiFiIconKey = "wi-fi";
inline constexpr const char* UnsureIconKey = "Unknown16";

struct WiFiGuess {
    std::int64_t Score = 0; // below 0 wired, above 0 wireless, its size the confidence (may pass 100)
    QString Text;           // `IsWiFiCol`, e.g. "Ethernet (100%)", "WiFi? (25%)", "Unsure"
    QString IconKey;
};

std::int64_t WiFiScore(const WiFiInputs& in);
WiFiGuess GuessWiFi(const WiFiInputs& in);

// ---- One successful reply, in the host's row ----
// The cells of a host's row that its successes build on; a new row starts with these values.
struct HostReplyCells {
    std::int64_t HighMS = -1;
    std::int64_t LowMS = 99999;
    Samples MS{UnsetSample, UnsetSample, UnsetSample, UnsetSample};
    std::int64_t BiggestSize = 0;
};

struct Reply {
    std::int64_t TTL = 0;
    std::int64_t RoundTripMs = 0;
    std::int64_t DataSize = 0;
};

// Everything a success writes besides the cells themselves.
struct HostReplyStatistics {
    TTLGuess TTL;
    std::int64_t NewHigh = 0;
    std::int64_t Range = 0;
    std::int64_t Jitter = 0;
    std::int64_t Total = 0;
    WiFiGuess WiFi;
};

// The host's statistics after its `successNumber`-th success (1-based; samples past the fourth are
// not stored). `failures` = `AttemptsBadCol` + `AttemptsJitCol`; `previousTTL` is what the row's
// time-to-live cells held.
HostReplyStatistics TakeSuccess(HostReplyCells& cells, const Reply& reply, int successNumber,
                                std::int64_t failures, const TTLGuess& previousTTL = {});

// ---- Sweep-wide reply times ----
inline constexpr std::int64_t NoReplyTimeYet = 9999999;
struct SweepReplyTimes {
    std::int64_t LowestFirstReplyTime = NoReplyTimeYet;
    std::int64_t LowestReplyTime = NoReplyTimeYet;
    std::int64_t HighestReplyTime = 0;
    std::int64_t EchoTimeoutMs = 1500;
};
struct ReplyTimeChanges {
    bool Lowest = false;  // refresh "LowestReplyMs"
    bool Highest = false; // refresh "HighestReplyMs"
};
// Replies of this computer's own addresses say nothing about the network and change nothing. The
// echo time-out follows twice the highest reply time and never shrinks within a sweep.
ReplyTimeChanges TakeReplyTime(SweepReplyTimes& times, std::int64_t replyMs, bool firstReplyOfHost, bool isLocal);

} // namespace ReplyStatistics
