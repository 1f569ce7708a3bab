/*
 * Drives the download dialog from start to finish. Start builds a new InstallerDownload and wires
 * its stage, progress and end signals to the view. After the first bytes arrive, ProgressTimer
 * refreshes the time, rate and byte texts each second. OnFinished stops the timer and picks the
 * next step from the result status: close the dialog, ask to install, ask to retry, or offer the
 * browser. Every path except a successful installer hand-over ends in CloseDialog.
 */
#include "update/UpdateDownloadFlow.h"

#include "core/Shell.h"
#include "update/DownloadProgress.h"
#include "update/InstallerLauncher.h"

namespace {

// Two line breaks, which leave a blank line between the parts of a message.
const QString Twice = QStringLiteral("\r\n\r\n");

} // namespace

UpdateDownloadFlow::UpdateDownloadFlow(const DownloadSettings& settings, DownloadDialogView& view,
                                       InstallerLauncher& launcher, std::function<void()> shutdown, QObject* parent)
    : QObject(parent), Settings(settings), View(view), Launcher(launcher), Shutdown(std::move(shutdown))
{
    ProgressTimer.setInterval(ProgressIntervalMs);
    // The timer only starts on the first progress report, so no text is refreshed before any bytes
    // arrive.
    connect(&ProgressTimer, &QTimer::timeout, this, &UpdateDownloadFlow::ShowDownloadProgress);
}

UpdateDownloadFlow::~UpdateDownloadFlow() = default;

bool UpdateDownloadFlow::IsRunning() const
{
    // False before the first Start and after a download has finished.
    return Download && Download->IsRunning();
}

bool UpdateDownloadFlow::Start(const QUrl& url)
{
    if (IsRunning())
        return false;
    Url = url;
    // Clearing Received is what lets the progress handler spot the first report again on a retry.
    Announced = Received = ReceivedAtRefresh = 0;
    // A fresh download each time: a retry starts from nothing, and the last one's folder goes.
    Download = std::make_unique<InstallerDownload>(Settings);
    // Replacing Download destroys the previous InstallerDownload, which also ends that object's
    // connections, so only the new one reaches the view.
    connect(Download.get(), &InstallerDownload::StageChanged, this, [this](const QString& text) { View.SetStage(text); });
    connect(Download.get(), &InstallerDownload::Progress, this, [this](std::int64_t announced, std::int64_t received) {
        const bool first = Received == 0;
        Announced = announced;
        Received = received;
        View.SetProgress(Announced, Received);
        // The first report refreshes at once rather than waiting a full second for the timer.
        if (first) {
            ShowDownloadProgress();
            ProgressTimer.start();
        }
    });
    connect(Download.get(), &InstallerDownload::Finished, this, &UpdateDownloadFlow::OnFinished);
    View.SetCancelEnabled(true);
    SinceStart.start();
    SinceRefresh.start();
    // Success follows the download's own Start; the view has already been set up either way.
    return Download->Start(url);
}

void UpdateDownloadFlow::ShowDownloadProgress()
{
    DownloadProgress::Reading reading;
    reading.AnnouncedBytes = Announced;
    reading.ReceivedBytes = Received;
    reading.SecondsSinceStart = double(SinceStart.elapsed()) / 1000.0;
    // The rate covers only the bytes since the last refresh: 300000 received against 200000 at the
    // last refresh over 1.0 s gives 100000 bytes in that second.
    reading.BytesSinceLastRefresh = Received - ReceivedAtRefresh;
    reading.SecondsSinceLastRefresh = double(SinceRefresh.elapsed()) / 1000.0;
    View.SetProgressTexts(DownloadProgress::TimeText(reading), DownloadProgress::RateText(reading),
                          DownloadProgress::BytesText(reading, QLocale::system()));
    SinceRefresh.restart();
    ReceivedAtRefresh = Received;
}

void UpdateDownloadFlow::RequestCancel()
{
    if (!IsRunning())
        return;
    if (Shell::Current().ShowMessage(QStringLiteral("Are you sure?"), MessageIcon::Question, MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    // The timer stops before Cancel, so no refresh runs after the user confirms; the outcome comes
    // through OnFinished.
    ProgressTimer.stop();
    Download->Cancel();
}

void UpdateDownloadFlow::OnFinished(const DownloadResult& result)
{
    // Each status ends the progress refreshes, including Verified, which then makes one final
    // refresh itself.
    ProgressTimer.stop();
    switch (result.Status) {
    case DownloadStatus::Cancelled:
        Shell::Current().ShowMessage(QStringLiteral("Update was cancelled by user.") + Twice
                                         + QStringLiteral("You can check for updates later with the \"Check for Updates\" buttons."),
                                     MessageIcon::Information, MessageButtons::Ok);
        View.CloseDialog();
        return;
    case DownloadStatus::Verified:
        // One last refresh, so the texts show the complete byte count.
        ShowDownloadProgress();
        View.SetCaption(QStringLiteral("Download complete..."));
        View.SetStage(QStringLiteral("Download complete..."));
        AskToInstall(result.PackagePath);
        return;
    case DownloadStatus::Failed:
        AskToRetry(result.Reason);
        return;
    case DownloadStatus::Refused:
        // No retry and no download with the browser: either would bring the same package, and the
        // browser would skip the check that refused it.
        Shell::Current().ShowMessage(QStringLiteral("The update was refused: it is not the package the maker signed, so it "
                                                    "was deleted and nothing was installed.")
                                         + Twice + result.Reason,
                                     MessageIcon::Warning, MessageButtons::Ok);
        View.CloseDialog();
        return;
    case DownloadStatus::SeriousError:
        OfferBrowserAfterSeriousError(result.Reason);
        return;
    }
}

void UpdateDownloadFlow::AskToInstall(const QString& packagePath)
{
    // Cancelling is no longer possible once the package is verified.
    View.SetCancelEnabled(false);
    const MessageAnswer answer = Shell::Current().ShowMessage(
        QStringLiteral("Download finished and verified to have the maker's digital signature.") + Twice
            + QStringLiteral("Would you like to install it now?"),
        MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes) {
        Download->KeepPackage();
        // If the installer does not start, or the user answers No, control falls through and the
        // dialog closes.
        if (InstallerHandOver::StartAndShutDown(Launcher, packagePath, Shutdown))
            return;
    }
    View.CloseDialog();
}

void UpdateDownloadFlow::AskToRetry(const QString& reason)
{
    const MessageAnswer retry = Shell::Current().ShowMessage(
        QStringLiteral("Warning: Download did not finish.") + Twice + reason + Twice + QStringLiteral("Would you like to try again?"),
        MessageIcon::Warning, MessageButtons::YesNo);
    if (retry == MessageAnswer::Yes) {
        // From the event loop: the finished download is still reporting its end just now.
        QTimer::singleShot(0, this, [this] { Start(Url); });
        return;
    }
    // An empty lead opens the question itself with the browser offer.
    OfferBrowser(QString());
}

void UpdateDownloadFlow::OfferBrowserAfterSeriousError(const QString& description)
{
    // The description is upper-cased and framed by blank lines; the trailing blank line separates
    // it from the question OfferBrowser appends.
    OfferBrowser(QStringLiteral("We're sorry, but there was a serious error downloading the file: ") + Twice
                 + description.toUpper() + Twice);
}

void UpdateDownloadFlow::OfferBrowser(const QString& lead)
{
    // The link follows the question on its own line, so the user can see the address that will be
    // opened.
    const MessageAnswer manual = Shell::Current().ShowMessage(
        lead + QStringLiteral("Would you like to try downloading this file manually using your web browser?") + Twice + Url.toString(),
        MessageIcon::Question, MessageButtons::YesNo);
    if (manual == MessageAnswer::Yes)
        Shell::Current().OpenLink(Url);
    View.CloseDialog();
}
