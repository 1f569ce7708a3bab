#pragma once
// The run control's values: the limits in force, the run's switches and counts, and the tick's
// time stamps, with their starting values. Ticks are the Clock's 64-bit milliseconds. They are the
// run control's own: the dispatcher and others reach them through its typed calls.

#include <QString>
#include <cstdint>

struct EngineState {
    // Most probe tasks running at once; never outside 1..MaxWorkers.
    int GlobalThreadLimit = 256;
    int LiveScanLimit = 32;
    // The presence limit in force; the tick adapts it and returns to UserPresenceLimit.
    int PresenceScanLimit = 100;
    int UserPresenceLimit = 100;
    bool PresenceScansOn = true;

    bool AbortRequested = false;
    bool EngineOK = true;
    bool EngineFatal = false;
    bool ScanRunning = false;
    // The run being ended was stopped by the fatal state: its end says so. (An abort ends its run
    // itself, at once.)
    bool RunAborted = false;
    bool FirstProbe = false;
    bool HiResTimerNeeded = false;
    bool SpiceworksPresent = false;

    QString CurrentGroupPrefix;
    QString LastStartedGroup;

    int QueuedLive = 0;
    int QueuedPresence = 0;
    int QueuedTotal = 0;
    int RunningLive = 0;
    int RunningPresence = 0;
    int RunningTotal = 0;
    int ScanGroupCount = 0;
    int GroupCursor = 0;

    int TotalIPsQueued = 0;
    int TotalIPsSwept = 0;
    int TotalTasksQueued = 0;
    int TotalTasksDone = 0;
    int TotalTasksFailed = 0;
    // The run the task counts above belong to: the open run, or the next one before it starts.
    // Each end of a run moves on to the next number.
    int RunNumber = 1;
    int AvgPresenceSecs = 0;
    int HeaderRowCount = 3;
    int DeviceCount = 0;

    std::int64_t LastDiscoveryTick = 0;
    std::int64_t LastReclaimTick = 0;
    std::int64_t EventWindowStart = 0;
    std::int64_t LastAutowidthTick = 0;
    std::int64_t LastThreadCheckTick = 0;
    std::int64_t LastStatsTick = 0;
    std::int64_t TickStart = 0;
    std::int64_t TickEnd = 0;
    double TrueInterval = 0;
    int MasterInterval = 0;

    float TimerResolutionMs = 0;
    float BaseSleepMs = 0;
};
