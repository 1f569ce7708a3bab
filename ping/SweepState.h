#pragma once
// The one record of the local sweep: what outlives a single routine of it. The controller sets the
// per-sweep values at every start; the ticks of the last new host and the deferred neighbour read
// are never reset. A sweep ends only once every echo it sent has completed, so the count of echoes
// in flight is 0 at each start, and a completion of an earlier sweep that still turns up is a
// surplus one: it counts for nothing.

#include "ping/EchoPayloads.h"
#include "ping/ReplyStatistics.h"
#include "ping/SweepSpeed.h"
#include "ping/SweepStatistics.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>

struct SweepState {
    static constexpr int DefaultPassCount = 4;
    static constexpr int DefaultInFlightLimit = 128;
    static constexpr std::int64_t StartTimeoutMs = 1500;
    static inline const QColor StartSendingColour{54, 128, 175};

    QString SweepPrefix = QStringLiteral("192.168.1.");
    // The local sweep runs (the scanner's own sweep is flagged by the engine).
    bool SweepRunning = false;
    bool SweepAborted = false;
    bool SweepPaused = false;
    bool FirstPassRunning = false;
    int FirstPassSent = 0;
    int CurrentPass = 0;
    int PassCount = DefaultPassCount;
    int InFlightLimit = DefaultInFlightLimit;
    // Echoes of this sweep sent whose completion is still to come.
    int InFlightCount = 0;
    std::int64_t InitialTimeoutMs = 0;
    // Reply-time extremes of the sweep and the time-out of every send (ReplyStatistics).
    ReplyStatistics::SweepReplyTimes Times{0, 0, 0, 0};
    std::int64_t SpeedValue = 0;
    std::int64_t SweepStartTick = 0;
    std::int64_t PendingARPReadTick = 0;
    std::int64_t LastNewHostTick = 0;
    int RePingPayloadSize = EchoPayloads::FirstPassSize;
    std::int64_t SendsTotal = 0;
    SweepStatistics::RateBook Rate;
    int ProgressCount = 0;
    int ProgressMax = 0;
    QColor SendingColour;
    bool RealtimeFirstPass = true;
    bool AutoSpeedOn = true;
    bool InReplyRoutine = false;
    QByteArray FirstPassPayload = EchoPayloads::FirstPassPayload();

    // Every sweep gets a number of its own; an echo carries it, so a completion of an earlier sweep
    // is told apart from one of the running sweep's host with the same number.
    std::uint32_t Generation = 0;
    // The finish ran for this sweep: it runs at most once.
    bool Finished = false;
    // The sweep handed at least one host over to the device list.
    bool HandedOverAny = false;
};
