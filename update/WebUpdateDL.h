#pragma once
// The download dialog: the installed and the offered version, the release notes, the progress of a
// download and its buttons. The main window stays disabled while it is open. Its work is
// UpdateDownloadFlow's; this is only the window.

#include "update/UpdateCheckHost.h"
#include "update/UpdateDownloadFlow.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

class WebUpdateDL final : public QDialog, public DownloadDialogView {
    Q_OBJECT
public:
    WebUpdateDL(const UpdateOffer& offer, const DownloadSettings& settings, InstallerLauncher& launcher,
                std::function<void()> shutdown, QWidget* mainWindow);
    ~WebUpdateDL() override;

    // DownloadDialogView
    void SetStage(const QString& text) override;
    void SetProgressTexts(const QString& time, const QString& rate, const QString& bytes) override;
    void SetProgress(std::int64_t maximum, std::int64_t value) override;
    void SetCancelEnabled(bool enabled) override;
    void SetCaption(const QString& caption) override;
    void CloseDialog() override;

    // Esc closes the dialog only while its Close button works.
    void reject() override;

    QPushButton* CopyBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QLabel* VersionInstalled = nullptr;
    QLabel* VersionAvailable = nullptr;
    QPlainTextEdit* UpdateTB = nullptr;
    QLabel* lblCBytes = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblRate = nullptr;
    QProgressBar* DownloadNewPB = nullptr;
    QStatusBar* StatusBar1 = nullptr;

private:
    void CopyLink();
    void StartDownload();

    QUrl Link;
    UpdateDownloadFlow Flow;
};
