#pragma once
// The engine's task queues as its callers name them; which header row of the task tables each one
// is stays the engine's own business.

enum class ScanQueue {
    // Work the user asked for, and the scanner's sweeps of groups: handed out before the others.
    HighPri,
    // Probes of addresses known to answer.
    LiveScans,
    // Presence checks of addresses that did not answer the sweep.
    StealthCheck,
};

// Which settings a queued task carries: the program's task settings (copied when it starts) or none.
enum class TaskSettingsUse { None, Program };
// Who asks for a task: the scan itself (its sweeps and their results), or the user by a command.
// An abort refuses the scan's new tasks; a user's waits and starts once the abort is over.
enum class TaskOrigin { Scan, User };
