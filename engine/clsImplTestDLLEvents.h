#pragma once
// The receiver of the scanner's six events, on the UI thread. The result handlers implement it;
// until they exist the program binds this base, whose handlers do nothing.

#include "platform/worker/ScannerEvents.h"

class clsImplTestDLLEvents {
public:
    virtual ~clsImplTestDLLEvents() = default;
    virtual void Sender(const SenderEvent&) {}
    virtual void IPSend(const IPSendEvent&) {}
    virtual void ChangeVariable(const ChangeVariableEvent&) {}
    virtual void WSend(const WSendEvent&) {}
    virtual void NewSend(const WSendEvent&) {}
    virtual void ScanStatEnv(const ScanStatEnvEvent&) {}
};
