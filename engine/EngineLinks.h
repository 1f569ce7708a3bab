#pragma once
// What the engine's parts are given from outside: the window's tables and host, the program's
// state and log, and the sweep and intake the engine is bound to.

class ActivityLogger;
class DiscoveryIntakeLink;
class EngineHost;
class NetBrowser;
class PingSweepLink;
class ScanGroupTable;
class ScanSources;
class TaskQueue;
class WorkerPool;
struct ProgramState;

struct EngineLinks {
    // The sources tree, behind its owner.
    ScanSources& Sources;
    NetBrowser& Browser;
    // The user's limits and switches, the task settings (a task gets a copy of them when it
    // starts), this computer's addresses and developer mode.
    ProgramState& Program;
    ActivityLogger& Log;
    EngineHost& Host;
};

// The ping sweep and the intake of the scanner's sweep in force: inert ones until the program
// binds its own. The engine rebinds them; its parts only read them.
struct EnginePeers {
    PingSweepLink* Sweep = nullptr;
    DiscoveryIntakeLink* Intake = nullptr;
};

// The engine's shared parts, as its run control and its task dispatcher are given them.
struct EngineParts {
    const EngineLinks& Link;
    const EnginePeers& Peers;
    WorkerPool& Pool;
    ScanGroupTable& Groups;
    TaskQueue& Tasks;
};
