#pragma once
// The engine's tables and state for its tests and benchmarks only: they set up a state directly
// and look at cells the program reaches only through the engine's operations. Program code never
// includes this header.

#include "engine/ScanEngine.h"

class EngineTestAccess {
public:
    // The scan groups' typed counts and marks; their table only to read what it shows.
    static ScanGroupTable& ScanGroups(ScanEngine& e) { return e.GroupTable; }
    static const Grid& ScanGroupQGrid(const ScanEngine& e) { return e.GroupTable.Table(); }
    static Grid& TQGrid(ScanEngine& e) { return e.Tasks.WaitingTasks; }
    static Grid& TWGrid(ScanEngine& e) { return e.Tasks.RunningTasks; }
    static Grid& DarkBarStatsGrid(ScanEngine& e) { return e.Run.DarkBarStatsGrid; }
    static TaskQueue::KeySet& cTIGridColRep(ScanEngine& e) { return e.Tasks.RunningTaskKeys; }
    static FreeWorkerSet& cTFGridColRep(ScanEngine& e) { return e.Pool.Free(); }
    static EngineState& State(ScanEngine& e) { return e.Run.Values; }
    // Whether a dispatch is under way (a handler inside it must not start another).
    static bool& InStartThread(ScanEngine& e) { return e.Dispatcher.InStartThread; }
    static const TaskQueue& Tasks(const ScanEngine& e) { return e.Tasks; }
    static const Grid& TQGrid(const ScanEngine& e) { return e.Tasks.WaitingTasks; }
    static const Grid& TWGrid(const ScanEngine& e) { return e.Tasks.RunningTasks; }
    static const Grid& DarkBarStatsGrid(const ScanEngine& e) { return e.Run.DarkBarStatsGrid; }
    static const TaskQueue::KeySet& cTIGridColRep(const ScanEngine& e) { return e.Tasks.RunningTaskKeys; }
    static const FreeWorkerSet& cTFGridColRep(const ScanEngine& e) { return e.Pool.Free(); }
    static const EngineState& State(const ScanEngine& e) { return e.Run.Values; }
};
