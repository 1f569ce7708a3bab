#pragma once
// One event relay: it listens to the scanner events of one worker (`MyEvent`) and hands each, in
// the order raised, to its receiver (`Callback`); with no receiver an event is dropped. Changing the
// worker drops the subscription to the previous one.

#include <QMetaObject>
#include <vector>

class AsyncControl;
class clsImplTestDLLEvents;

// The workers' event relay: passes one worker's scanner events on to the window's receiver.
class clsTestDLLWrapper {
public:
    clsTestDLLWrapper() = default;
    clsTestDLLWrapper(const clsTestDLLWrapper&) = delete;
    clsTestDLLWrapper& operator=(const clsTestDLLWrapper&) = delete;
    ~clsTestDLLWrapper() { SetMyEvent(nullptr); }

    // The worker whose events are relayed.
    void SetMyEvent(AsyncControl* worker);
    AsyncControl* MyEvent() const { return Source; }
    // The receiver the events go to.
    void SetCallback(clsImplTestDLLEvents* receiver) { Receiver = receiver; }
    clsImplTestDLLEvents* Callback() const { return Receiver; }

private:
    AsyncControl* Source = nullptr;
    clsImplTestDLLEvents* Receiver = nullptr;
    std::vector<QMetaObject::Connection> Connections;
};
