#pragma once
// The grid upload as a state machine on timers: up to two attempts, each waiting a bounded time for
// the reply, with a pause between them; the UI thread runs its events throughout and nothing waits
// in a loop of its own. The outcome is one message for the user: success once a reply with status
// 200 holds the success marker; a 200 without it ends at once; no status, or any other status,
// tries once more after the pause. Every attempt starts with no status, so a second attempt that
// gets none never reports the first one's.

#include "export/GridUploadRequest.h"
#include "export/MultipartPost.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

struct GridUploadSettings {
    // The one setting that names where uploads go (key in the program's settings store); tests
    // point it at a loopback server.
    static constexpr char16_t AddressKey[] = u"Export/GridUploadAddress";
    static QString DefaultAddress();
    // The address from the settings store, else the default.
    static GridUploadSettings FromStore();

    QString Address = DefaultAddress();
    int AttemptWaitMs = 30000;
    int PauseMs = 500;
    int Attempts = 2;
    QString CaFile; // certificates to trust instead of the system's; "" for the system's
};

class GridUploader : public QObject {
    Q_OBJECT
public:
    // How often a running attempt is moved on.
    static constexpr int StepIntervalMs = 10;

    explicit GridUploader(QObject* parent = nullptr);
    ~GridUploader() override;

    // Uploads the CSV under the name the identity, time, version and note make. False (and no
    // Finished) while an upload runs; a refused address finishes at once with its message.
    bool Upload(const GridUploadSettings& settings, const GridUploadRequest::Identity& identity, const QString& note,
                const QByteArray& csv, const QDateTime& when, const QString& version);
    bool IsRunning() const { return Running; }
    // The file name of the running or last upload.
    const QString& FileName() const { return UploadName; }

signals:
    void Finished(const QString& message, bool success);

private:
    void StartAttempt();
    void OnStep();
    void OnAttemptTimeout();
    void EndAttempt(int status, const QString& statusText, const QByteArray& reply);
    void Finish(const QString& message, bool success);

    GridUploadSettings Settings;
    QString Url;
    QString UploadName;
    QByteArray Body;
    qint64 CsvBytes = 0;
    int Attempt = 0;
    bool Running = false;
    QString Message;
    std::unique_ptr<MultipartPost> Post;
    QTimer StepTimer;
    QTimer AttemptTimer;
    QTimer PauseTimer;
};
