/*
 * Binds a relay to one worker's three scanner signals, dropping the previous worker's connections
 * first and keeping the new ones so the next SetMyEvent or the destructor can undo them.
 */
#include "engine/clsTestDLLWrapper.h"

#include "engine/clsImplTestDLLEvents.h"
#include "platform/worker/AsyncControl.h"

void clsTestDLLWrapper::SetMyEvent(AsyncControl* worker)
{
    for (const QMetaObject::Connection& c : Connections)
        QObject::disconnect(c);
    Connections.clear();
    Source = worker;
    if (!worker)
        return;
    // The receiver is read at delivery, so setting it later (or clearing it) takes effect at once.
    const auto forward = [this](auto handler) {
        // The handler is a member pointer, called on whatever receiver is set when the event
        // arrives.
        return [this, handler](const auto& event) {
            if (Receiver)
                (Receiver->*handler)(event);
        };
    };
    // The worker is also the context object, so Qt drops these connections when the worker is
    // destroyed.
    Connections.push_back(
        QObject::connect(worker, &AsyncControl::WSend, worker, forward(&clsImplTestDLLEvents::WSend)));
    Connections.push_back(
        QObject::connect(worker, &AsyncControl::NewSend, worker, forward(&clsImplTestDLLEvents::NewSend)));
    Connections.push_back(QObject::connect(worker, &AsyncControl::ScanStatEnv, worker,
                                           forward(&clsImplTestDLLEvents::ScanStatEnv)));
}
