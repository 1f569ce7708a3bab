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
// Whether handing a found host over counts it among its group's swept hosts (its counter and the
// sources tree's): the local sweep counts each host as it hands it over; the scanner's sweep counts
// its hosts as its replies arrive, and a host the user names was never swept.
enum class SweptTally { Add, None };
