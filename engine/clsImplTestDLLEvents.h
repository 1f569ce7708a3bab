#pragma once
// The receiver of the scanner's events, on the UI thread. The result handlers implement it; an
// engine that was never bound one (a test's, a benchmark's) hands the events to this base, whose
// handlers do nothing.

#include "platform/worker/ScannerEvents.h"

// The receiver of the workers' scanner events (the result handlers implement it).
class clsImplTestDLLEvents {
public:
    virtual ~clsImplTestDLLEvents() = default;
    virtual void WSend(const WSendEvent&) {}
    virtual void NewSend(const WSendEvent&) {}
    virtual void ScanStatEnv(const ScanStatEnvEvent&) {}
};
