#pragma once
// An HTTP GET run from the event loop: a timer moves the transfer on in steps that never wait
// for the network, so the thread that owns it (the UI thread) stays responsive throughout.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class HttpTransfer;

class HttpFetch : public QObject {
    Q_OBJECT
public:
    // How often the transfer is moved on while it runs.
    static constexpr int StepIntervalMs = 10;

    explicit HttpFetch(QObject* parent = nullptr);
    ~HttpFetch() override;

    // Starts the transfer (same arguments and rules as GetHTTPNew::FetchURL). Finished is always
    // emitted once, later from the event loop, even when the transfer cannot start. A fetch that is
    // still running is aborted first (without a Finished for it).
    void Start(const QString& url, const QString& referrer, const QString& agent, int timeoutMs);
    // Ends a running transfer; Finished follows with "Couldn't reach: <url>".
    void Abort();
    bool IsRunning() const;

signals:
    // resultText is "" on success, with body holding exactly the body; otherwise body is empty.
    void Finished(const QString& resultText, const QByteArray& body);

private:
    void OnStep();

    std::unique_ptr<HttpTransfer> Transfer;
    QTimer StepTimer;
};
