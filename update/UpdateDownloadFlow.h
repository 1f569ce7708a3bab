#pragma once
// The download dialog's work without its widgets: runs the download, refreshes the progress texts
// every second, asks the questions at its end (install now, try again, download by hand after a
// transfer that did not finish or a serious error; nothing after a refused package) and hands
// a checked package to the installer before the program shuts down. The dialog implements the
// view; tests record it.

#include "update/InstallerDownload.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class InstallerLauncher;

class DownloadDialogView {
public:
    virtual ~DownloadDialogView() = default;
    // The stage text under the notes and in the status bar.
    virtual void SetStage(const QString& text) = 0;
    virtual void SetProgressTexts(const QString& time, const QString& rate, const QString& bytes) = 0;
    virtual void SetProgress(std::int64_t maximum, std::int64_t value) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void CloseDialog() = 0;
};

class UpdateDownloadFlow : public QObject {
    Q_OBJECT
public:
    static constexpr int ProgressIntervalMs = 1000;

    UpdateDownloadFlow(const DownloadSettings& settings, DownloadDialogView& view, InstallerLauncher& launcher,
                       std::function<void()> shutdown, QObject* parent = nullptr);
    ~UpdateDownloadFlow() override;

    // Downloads url (already checked by the update check). False while a download runs.
    bool Start(const QUrl& url);
    // The cancel button: asks first; a confirmed cancel ends the download and closes the dialog.
    void RequestCancel();
    bool IsRunning() const;

private:
    void OnFinished(const DownloadResult& result);
    void ShowDownloadProgress();
    void AskToInstall(const QString& packagePath);
    void AskToRetry(const QString& reason);
    void OfferBrowserAfterSeriousError(const QString& description);
    // Asks whether to fetch the link with the web browser (lead, when not empty, heads the
    // question), opens it on Yes, and closes the dialog.
    void OfferBrowser(const QString& lead);

    DownloadSettings Settings;
    DownloadDialogView& View;
    InstallerLauncher& Launcher;
    std::function<void()> Shutdown;
    std::unique_ptr<InstallerDownload> Download;
    QUrl Url;
    QTimer ProgressTimer;
    QElapsedTimer SinceStart;
    QElapsedTimer SinceRefresh;
    std::int64_t Announced = 0;
    std::int64_t Received = 0;
    std::int64_t ReceivedAtRefresh = 0;
};
