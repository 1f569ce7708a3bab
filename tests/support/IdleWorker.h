#pragma once
// A worker object that runs nothing, for code that only watches a worker's abort request; Abort()
// posts the engine's abort message to it as the Abort command does.

#include "platform/worker/WorkerObject.h"

class IdleWorker final : public WorkerObject {
public:
    WorkerCallResult Call(const QString&, WorkerArgs&) override { return {}; }
    void Abort() { ThreadMessage(EngineThreadMessage, 0, AbortParam); }
};
