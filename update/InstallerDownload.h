#pragma once
// The download of an offered package: its signature file first, checked against the maker's
// pinned key, then the package itself into a private folder (mode 0700, the file created new, never
// an existing one), its size held to the size the server announces and the size the maker signed,
// and its digest to the signed one. Only a package that passes every check is handed on; a
// package of another size or digest than the signed ones is refused, like one signed by another
// key. Each transfer has a deadline for the whole of it. Runs on timers; the window never waits
// for it.

#include "update/UpdateTransfer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>

struct DownloadSettings {
    QByteArray PublicKeyPem;              // the maker's key unless a test gives its own
    QString CertificateAuthorityFile;     // "" for the system's authorities
    bool PlainHttpOnLoopback = false;
    QString TemporaryRoot;                // where the private folder is made; "" for the system's
    QString Agent;                        // the user agent: the installed version
    int TimeoutMs = 30000;                // connection set-up, and the longest wait for more data
    // The slowest link a package download is given time for, as an average over the whole
    // download: 8000 bytes a second is a 64 kbit/s line, about the slowest a package of a few
    // megabytes is still fetched over (ten minutes for 5 MB). A server that only trickles is cut
    // at that pace; a slow but live link is not.
    std::int64_t SlowestRateBytesPerSecond = 8000;

    DownloadSettings();

    // How long the whole transfer of the signature file may take: the time-out once for the
    // set-up and once for the answer (the file is a few hundred bytes).
    int SignatureDeadlineMs() const;
    // How long the whole transfer of a package of signedBytes may take: as for the signature
    // file, plus the package at the slowest rate.
    int PackageDeadlineMs(std::int64_t signedBytes) const;
};

// Failed: the transfer did not finish (a cut connection, an error status, no announced size);
// trying again may mend it. Refused: the signature, or the package measured against it, is not
// the maker's; neither trying again nor fetching the same package another way can mend that.
// SeriousError: no answer came at all, or the download could not be stored; the link may still
// be fetched with the web browser.
enum class DownloadStatus { Verified, Failed, Refused, SeriousError, Cancelled };

struct DownloadResult {
    DownloadStatus Status = DownloadStatus::Failed;
    QString PackagePath; // Verified: the checked package, inside the private folder
    // Failed, Refused, SeriousError: what went wrong, in words for the user. Empty for a
    // serious error that has no words of its own: no connection or no answer.
    QString Reason;
};

class InstallerDownload : public QObject {
    Q_OBJECT
public:
    // The package's base name gets these while it downloads and once it is checked.
    static constexpr char PartialSuffix[] = ".part";
    static constexpr char PackageSuffix[] = ".deb";

    explicit InstallerDownload(const DownloadSettings& settings, QObject* parent = nullptr);
    ~InstallerDownload() override;

    // Starts a download. False, and nothing happens, while one runs.
    bool Start(const QUrl& url);
    // Ends a running download; its partial file goes with its folder. Finished(Cancelled) follows.
    void Cancel();
    bool IsRunning() const { return Running; }

    // Keeps the private folder after this object is gone (the installer still has to read the
    // package); otherwise it is removed with everything in it.
    void KeepPackage();
    QString FolderPath() const;

signals:
    void StageChanged(const QString& text);
    // The size the server announced (0 when none) and the bytes received so far.
    void Progress(std::int64_t announcedBytes, std::int64_t receivedBytes);
    void Finished(const DownloadResult& result);

private:
    TransferRequest RequestFor(const QUrl& url, std::int64_t maxBytes, int deadlineMs) const;
    void OnSignatureFetched(const TransferResult& result);
    void StartPackage();
    void OnPackageHeaders(long httpStatus);
    void OnPackageFetched(const TransferResult& result);
    void Fail(const QString& reason);
    void Refuse(const QString& reason);
    void SeriousError(const QString& description);
    void End(const DownloadResult& result);

    DownloadSettings Settings;
    UpdateTransfer Transfer;
    QUrl Url;
    QString BaseName;
    bool Running = false;
    int Phase = 0; // 1: the signature file; 2: the package
    QByteArray SignatureFile;
    std::int64_t SignedSize = 0;
    QByteArray SignedSha256;
    std::unique_ptr<QTemporaryDir> Folder;
    std::unique_ptr<QFile> Package;
    std::unique_ptr<QCryptographicHash> Digest;
    std::int64_t Written = 0;
    QString WriteError; // why the last write to the package file failed
    bool SizeShown = false;    // the package's headers have come
    bool BytesArrived = false; // the package's first bytes have come
};
