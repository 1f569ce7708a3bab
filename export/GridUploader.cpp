/*
 * Runs one upload as a chain of timer callbacks on the owning thread. Upload prepares the name,
 * address and body, and StartAttempt creates a MultipartPost. OnStep polls that post every 10 ms,
 * and OnAttemptTimeout aborts it after AttemptWaitMs. EndAttempt then either finishes or starts
 * PauseTimer, whose timeout calls StartAttempt again. Post is set only while an attempt is live,
 * which is how the handlers tell whether work remains.
 */
#include "export/GridUploader.h"

#include "core/ProgramInfo.h"

#include <QSettings>
#include <QUrl>

QString GridUploadSettings::DefaultAddress()
{
    return ProgramInfo::WebSite() + QStringLiteral("uploader.php");
}

GridUploadSettings GridUploadSettings::FromStore()
{
    GridUploadSettings settings;
    const QSettings store(QStringLiteral("Quarvelin"), QStringLiteral("Quarvelin"));
    // A missing or blank stored value keeps the default address; spaces around a stored one are
    // trimmed off.
    const QString address = store.value(QString::fromUtf16(AddressKey)).toString().trimmed();
    if (!address.isEmpty())
        settings.Address = address;
    return settings;
}

GridUploader::GridUploader(QObject* parent) : QObject(parent)
{
    // StepTimer repeats for as long as an attempt runs; AttemptTimer and PauseTimer each fire once
    // per start.
    StepTimer.setInterval(StepIntervalMs);
    AttemptTimer.setSingleShot(true);
    PauseTimer.setSingleShot(true);
    connect(&StepTimer, &QTimer::timeout, this, &GridUploader::OnStep);
    connect(&AttemptTimer, &QTimer::timeout, this, &GridUploader::OnAttemptTimeout);
    connect(&PauseTimer, &QTimer::timeout, this, &GridUploader::StartAttempt);
}

GridUploader::~GridUploader() = default;

bool GridUploader::Upload(const GridUploadSettings& settings, const GridUploadRequest::Identity& identity,
                          const QString& note, const QByteArray& csv, const QDateTime& when, const QString& version)
{
    if (Running)
        return false;
    Running = true;
    Settings = settings;
    const GridUploadRequest::Identity who = GridUploadRequest::Effective(identity);
    // The name is made before the address check, so FileName reports it even when the address is
    // refused.
    UploadName = GridUploadRequest::UploadFileName(who, when, version, note);
    CsvBytes = csv.size();
    Attempt = 0;
    QString why;
    if (!GridUploadRequest::IsAllowedAddress(QUrl(settings.Address), &why)) {
        // Reported from the event loop like every other outcome.
        QTimer::singleShot(0, this, [this, why] { Finish(GridUploadRequest::RefusedAddressText(why), false); });
        // True because an upload did begin and Finished will follow.
        return true;
    }
    Url = GridUploadRequest::RequestAddress(settings.Address, who);
    Body = GridUploadRequest::MultipartBody(UploadName, csv);
    StartAttempt();
    return true;
}

void GridUploader::StartAttempt()
{
    ++Attempt;
    Post = std::make_unique<MultipartPost>();
    // The library's own limit is a backstop behind the attempt's timer.
    if (!Post->Start(Url, GridUploadRequest::ContentType(), Body, Settings.AttemptWaitMs + 1000, Settings.CaFile)) {
        // A transfer that cannot start counts as an attempt with no status, so it is retried after
        // the pause just like a timeout.
        EndAttempt(MultipartPost::NoStatus, QString(), QByteArray());
        return;
    }
    AttemptTimer.start(Settings.AttemptWaitMs);
    StepTimer.start();
}

void GridUploader::OnStep()
{
    if (Post && Post->Step())
        EndAttempt(Post->Status(), Post->StatusText(), Post->Reply());
}

void GridUploader::OnAttemptTimeout()
{
    // If the transfer has already finished, the next step reports it, so the timeout leaves it
    // alone.
    if (!Post || Post->Done())
        return;
    Post->Abort();
    EndAttempt(MultipartPost::NoStatus, QString(), QByteArray());
}

void GridUploader::EndAttempt(int status, const QString& statusText, const QByteArray& reply)
{
    // Stopping both timers first keeps a stale tick or timeout from reaching an attempt that is
    // being judged.
    StepTimer.stop();
    AttemptTimer.stop();
    // The arguments may be the ended transfer's own fields: it lives until this attempt is judged.
    const std::unique_ptr<MultipartPost> ended = std::move(Post);
    if (status == 200) {
        const QString text = QString::fromUtf8(reply);
        if (text.contains(QLatin1String(GridUploadRequest::SuccessMarker), Qt::CaseInsensitive))
            Finish(GridUploadRequest::SuccessText(UploadName, CsvBytes), true);
        else
            Finish(GridUploadRequest::UnexpectedReplyText(status, statusText, text), false);
        return;
    }
    Message = status == MultipartPost::NoStatus ? GridUploadRequest::NoStatusText()
                                                : GridUploadRequest::StatusText(status, statusText);
    // With the defaults: attempt 1 fails, PauseTimer waits 500 ms, attempt 2 runs, and if it also
    // fails its own message is reported.
    if (Attempt >= Settings.Attempts) {
        Finish(Message, false);
        return;
    }
    PauseTimer.start(Settings.PauseMs);
}

void GridUploader::Finish(const QString& message, bool success)
{
    // Running is cleared before the signal, so a handler of Finished may start the next upload.
    Running = false;
    emit Finished(message, success);
}
