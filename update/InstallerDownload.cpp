/*
 * Downloads an offered package in two phases driven by one UpdateTransfer: first the signature
 * file, which PackageSignature::Verify checks, then the package itself into a fresh private
 * folder, hashed as it is written. Phase routes every signal of the transfer to the handler of the
 * running step, and End sets it back to 0 so that late signals are ignored. Each end, whether
 * verified, failed, refused, a serious error or cancelled, passes through End, which removes any
 * unverified package file and emits Finished once. The folder outlives End, so FolderPath and
 * KeepPackage still work after Finished.
 */
#include "update/InstallerDownload.h"

#include "update/DownloadName.h"
#include "update/PackageSignature.h"
#include "update/ProgramVersion.h"
#include "update/UpdateEndpoints.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

DownloadSettings::DownloadSettings()
    : PublicKeyPem(PackageSignature::MakerPublicKeyPem), Agent(ProgramVersion::Installed().ToText())
{
}

int DownloadSettings::SignatureDeadlineMs() const
{
    // With the default TimeoutMs of 30000 this gives 60000 ms.
    return 2 * TimeoutMs;
}

int DownloadSettings::PackageDeadlineMs(std::int64_t signedBytes) const
{
    // Example: a 5,000,000-byte package at 8000 bytes a second needs 625,000 ms, plus the 60,000
    // ms of the signature deadline, so 685,000 ms. A negative size counts as 0, a rate below 1
    // counts as 1 so there is no division by zero, and the sum is capped at the largest int.
    const std::int64_t atSlowestRate = std::max<std::int64_t>(0, signedBytes) * 1000 / std::max<std::int64_t>(1, SlowestRateBytesPerSecond);
    return int(std::min<std::int64_t>(std::numeric_limits<int>::max(), std::int64_t(SignatureDeadlineMs()) + atSlowestRate));
}

InstallerDownload::InstallerDownload(const DownloadSettings& settings, QObject* parent)
    : QObject(parent), Settings(settings)
{
    // Phase 0 (idle or ended) matches neither branch, so a Finished that arrives after End changes
    // nothing.
    connect(&Transfer, &UpdateTransfer::Finished, this, [this](const TransferResult& result) {
        if (Phase == 1)
            OnSignatureFetched(result);
        else if (Phase == 2)
            OnPackageFetched(result);
    });
    connect(&Transfer, &UpdateTransfer::HeadersArrived, this, [this](long httpStatus) {
        if (Phase == 2)
            OnPackageHeaders(httpStatus);
    });
    connect(&Transfer, &UpdateTransfer::Progress, this, [this](std::int64_t received) {
        if (Phase != 2)
            return;
        emit Progress(Transfer.AnnouncedBytes().value_or(0), received);
        // The first bytes are shown first, then the stage, which the progress texts overwrite
        // at their next refresh.
        if (Phase == 2 && !BytesArrived) {
            BytesArrived = true;
            emit StageChanged(QStringLiteral("Downloading..."));
        }
    });
}

InstallerDownload::~InstallerDownload()
{
    // Transfer is declared before Package and Digest, so it would be destroyed after them;
    // aborting it first keeps the write callback from reaching a file or hash that is already
    // gone.
    Transfer.Abort();
    Package.reset();
}

QString InstallerDownload::FolderPath() const
{
    return Folder ? Folder->path() : QString();
}

void InstallerDownload::KeepPackage()
{
    if (Folder)
        Folder->setAutoRemove(false);
}

bool InstallerDownload::Start(const QUrl& url)
{
    if (Running)
        return false;
    // Running is set before the queued failure is posted, so a second Start returns false until
    // that failure reaches End.
    Running = true;
    Url = url;
    BaseName = DownloadName::FileNameFromUrl(url);
    SignatureFile.clear();
    Written = 0;
    WriteError.clear();
    BytesArrived = SizeShown = false;
    Package.reset();
    Folder.reset();
    if (!UpdateUrls::IsAcceptedUrl(url, Settings.PlainHttpOnLoopback)) {
        // Reported from the event loop like every other end.
        QMetaObject::invokeMethod(this, [this] { Fail(QStringLiteral("The download address is not a secure web address.")); },
                                  Qt::QueuedConnection);
        // True even for a rejected address: the refusal arrives as Finished(Failed) from the event
        // loop, just as every other end does.
        return true;
    }
    emit StageChanged(QStringLiteral("Opening connection..."));
    Phase = 1;
    QUrl signatureUrl = url;
    // The query and host are kept and only the path grows; for example /pkg/app.deb becomes
    // /pkg/app.deb.sig.
    signatureUrl.setPath(url.path() + QStringLiteral(".sig"));
    Transfer.Start(RequestFor(signatureUrl, PackageSignature::MaxFileBytes, Settings.SignatureDeadlineMs()),
                   [this](const char* data, qsizetype size) {
                       // The data is only gathered here, because Verify needs the whole file;
                       // MaxBytes keeps it within PackageSignature::MaxFileBytes.
                       SignatureFile.append(data, size);
                       return true;
                   });
    return true;
}

TransferRequest InstallerDownload::RequestFor(const QUrl& url, std::int64_t maxBytes, int deadlineMs) const
{
    TransferRequest request;
    request.Url = url;
    request.Agent = Settings.Agent;
    // One time-out serves both as the limit for connection set-up and as the longest pause in the
    // data.
    request.ConnectTimeoutMs = request.IdleTimeoutMs = Settings.TimeoutMs;
    request.DeadlineMs = deadlineMs;
    request.CertificateAuthorityFile = Settings.CertificateAuthorityFile;
    request.PlainHttpOnLoopback = Settings.PlainHttpOnLoopback;
    request.MaxBytes = maxBytes;
    return request;
}

void InstallerDownload::OnSignatureFetched(const TransferResult& result)
{
    // Status 0 is tested first: with no answer, neither the size nor the error text has anything
    // to say.
    if (result.HttpStatus == 0) {
        // No server answered: there is nothing to describe but the failure itself.
        SeriousError(QString());
        return;
    }
    // TooLarge is tested before Ok, so an oversized signature file is refused rather than reported
    // as an ordinary failure.
    if (result.TooLarge) {
        Refuse(QStringLiteral("The signature file is too large."));
        return;
    }
    if (!result.Ok) {
        Fail(QStringLiteral("The download's signature could not be fetched: ") + result.ErrorText);
        return;
    }
    QString why;
    const auto facts = PackageSignature::Verify(SignatureFile, Settings.PublicKeyPem, &why);
    if (!facts) {
        Refuse(why);
        return;
    }
    // The signed size and digest stay in the object; they bound the package request and are
    // checked again in OnPackageFetched.
    SignedSize = facts->Size;
    SignedSha256 = facts->Sha256;
    StartPackage();
}

void InstallerDownload::StartPackage()
{
    const QString root = Settings.TemporaryRoot.isEmpty() ? QDir::tempPath() : Settings.TemporaryRoot;
    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder with its
    // contents unless KeepPackage was called.
    Folder = std::make_unique<QTemporaryDir>(root + QStringLiteral("/quarvelin-update-XXXXXX"));
    // The folder is made with mkdtemp (mode 0700); the mode is set again in case a umask or a
    // platform difference left more.
    if (!Folder->isValid()
        || !QFile::setPermissions(Folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        SeriousError(QStringLiteral("No private folder could be made for the download: ") + Folder->errorString());
        return;
    }
    // NewOnly makes the open fail if a file of that name already exists, so no earlier file is
    // written into.
    Package = std::make_unique<QFile>(DownloadName::PathInFolder(Folder->path(), BaseName, QString::fromLatin1(PartialSuffix)));
    if (!Package->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        SeriousError(QStringLiteral("The download file could not be made: ") + Package->errorString());
        return;
    }
    // A fresh hash for each package, so bytes from an earlier run never enter the digest.
    Digest = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    emit StageChanged(QStringLiteral("Gathering file information..."));
    // Phase changes before Transfer.Start so that every signal of the new request goes to the
    // package handlers.
    Phase = 2;
    // More than the maker signed is never the maker's package.
    Transfer.Start(RequestFor(Url, SignedSize, Settings.PackageDeadlineMs(SignedSize)), [this](const char* data, qsizetype size) {
        // A short write is recorded in WriteError and reported to the transfer as false;
        // OnPackageFetched looks at WriteError before anything else.
        if (Package->write(data, size) != size) {
            WriteError = Package->errorString();
            return false;
        }
        // Only bytes that were written go into the digest and into Written, so the digest covers
        // exactly what the file holds.
        Digest->addData(QByteArrayView(data, size));
        Written += size;
        return true;
    });
}

void InstallerDownload::OnPackageHeaders(long httpStatus)
{
    // A redirect's headers come before the package's; trailers after its body.
    if (httpStatus < 200 || httpStatus > 299 || SizeShown)
        return;
    // SizeShown lets only the first successful header set change the stage.
    SizeShown = true;
    emit StageChanged(QStringLiteral("Gathering file size information..."));
    if (Phase == 2)
        emit StageChanged(QStringLiteral("Waiting for download to start..."));
}

void InstallerDownload::OnPackageFetched(const TransferResult& result)
{
    // flush runs before close so that an error in buffered data still shows up here.
    const bool flushed = Package->flush();
    Package->close();
    // The checks that follow run in a fixed order: storage first, then no answer, error status,
    // transfer coding, excess bytes, announced size, transfer failure, byte count, a missing
    // announced size, and finally the digest. Each one ends the download with its own status.
    const bool errorStatus = result.HttpStatus < 200 || result.HttpStatus > 299;
    if (!WriteError.isEmpty() || !flushed) {
        SeriousError(QStringLiteral("The download could not be saved: ")
                     + (WriteError.isEmpty() ? Package->errorString() : WriteError));
        return;
    }
    if (result.HttpStatus == 0) {
        SeriousError(QString());
        return;
    }
    // An error page is no package: the server may serve the package again later.
    if (errorStatus) {
        Fail(QStringLiteral("Download did not finish: ") + result.ErrorText);
        return;
    }
    // A package coded for the transfer is taken only as far as the transfer's bound for such a
    // body, and has no announced size to hold it to; the server may send it plainly another
    // time, or to the web browser.
    if (result.Coded) {
        Fail(QStringLiteral("Download did not finish: the server sent the package in a transfer coding that was not asked for."));
        return;
    }
    // A package of another size than the maker signed, sent or only announced, is not the maker's.
    if (result.TooLarge) {
        Refuse(QStringLiteral("The server sends more than the %1 bytes the maker signed.").arg(SignedSize));
        return;
    }
    // Example: an announced size of 5,000,001 against a signed 5,000,000 is refused, even before
    // any excess byte has arrived.
    if (result.AnnouncedBytes && *result.AnnouncedBytes != SignedSize) {
        Refuse(QStringLiteral("The server announces %1 bytes where the maker signed %2.").arg(*result.AnnouncedBytes).arg(SignedSize));
        return;
    }
    if (!result.Ok) {
        Fail(QStringLiteral("Download did not finish: ") + result.ErrorText);
        return;
    }
    // A mismatch here means received bytes that never reached the file, so it is a storage error
    // and not a refusal.
    if (Written != result.ReceivedBytes) {
        SeriousError(QStringLiteral("The download could not be saved."));
        return;
    }
    if (!result.AnnouncedBytes) {
        Fail(QStringLiteral("Download did not finish: the server did not announce the size it sent."));
        return;
    }
    // Both the size and the SHA-256 have to equal the signed values; either one differing means
    // the package is not the maker's.
    if (Written != SignedSize || Digest->result() != SignedSha256) {
        Refuse(QStringLiteral("The download does not match the maker's signature."));
        return;
    }
    // The checked file keeps its base name in the same private folder, with .part changed to .deb.
    const QString checked = DownloadName::PathInFolder(Folder->path(), BaseName, QString::fromLatin1(PackageSuffix));
    // QFile::rename does not replace an existing file, so this check gives a clearer reason for
    // the same failure.
    if (QFileInfo::exists(checked)) {
        SeriousError(QStringLiteral("The downloaded file could not be renamed: ") + checked + QStringLiteral(" exists."));
        return;
    }
    if (!Package->rename(checked)) {
        SeriousError(QStringLiteral("The downloaded file could not be renamed: ") + Package->errorString());
        return;
    }
    End({DownloadStatus::Verified, checked, QString()});
}

void InstallerDownload::Cancel()
{
    // Does nothing when no download is running, so Finished(Cancelled) is never emitted twice.
    if (!Running)
        return;
    Transfer.Abort();
    End({DownloadStatus::Cancelled, QString(), QString()});
}

void InstallerDownload::Fail(const QString& reason)
{
    End({DownloadStatus::Failed, QString(), reason});
}

void InstallerDownload::Refuse(const QString& reason)
{
    End({DownloadStatus::Refused, QString(), reason});
}

void InstallerDownload::SeriousError(const QString& description)
{
    End({DownloadStatus::SeriousError, QString(), description});
}

void InstallerDownload::End(const DownloadResult& result)
{
    // Phase and Running are reset before Finished is emitted, so a receiver can call Start again
    // straight away.
    Phase = 0;
    Running = false;
    if (Package) {
        Package->close();
        // Only a verified package survives; every other end deletes the partial or unchecked file.
        if (result.Status != DownloadStatus::Verified)
            Package->remove();
    }
    Package.reset();
    emit Finished(result);
}
