/*
 * Drives one HttpTransfer at a time from a QTimer on the owning thread, emitting Finished once
 * when the transfer reports done.
 */
#include "core/HttpFetch.h"

#include "core/HttpTransfer.h"

HttpFetch::HttpFetch(QObject* parent) : QObject(parent)
{
    StepTimer.setInterval(StepIntervalMs);
    connect(&StepTimer, &QTimer::timeout, this, &HttpFetch::OnStep);
}

HttpFetch::~HttpFetch() = default;

void HttpFetch::Start(const QString& url, const QString& referrer, const QString& agent, int timeoutMs)
{
    StepTimer.stop();
    // Replacing the pointer destroys any transfer still running, which is why it never gets a
    // Finished.
    Transfer = std::make_unique<HttpTransfer>();
    Transfer->Start(url, referrer, agent, timeoutMs);
    // Even a transfer that could not start reports from the event loop, so callers see one order.
    StepTimer.start(Transfer->Done() ? 0 : StepIntervalMs);
}

void HttpFetch::Abort()
{
    if (Transfer)
        Transfer->Abort();
}

bool HttpFetch::IsRunning() const
{
    return Transfer && !Transfer->Done();
}

void HttpFetch::OnStep()
{
    // Step(0) only polls, so a tick never blocks the event loop.
    if (!Transfer || !Transfer->Step(0))
        return;
    StepTimer.stop();
    // Moved out first, so IsRunning is false during the signal and a slot may call Start without
    // destroying the transfer being reported.
    const std::unique_ptr<HttpTransfer> done = std::move(Transfer);
    emit Finished(done->ResultText(), done->ResultText().isEmpty() ? done->Body() : QByteArray());
}
