#pragma once
// The download of an offered package: its signature file first, checked against the maker's
// pinned key, then the package itself into a private folder (mode 0700, the file created new, never
// an existing one), its size held to the size the server announces and the size the maker signed,
// and its digest to the signed one. Only a package that passes every check is handed on; any
// failure, a cut connection or a failed write included, ends the download as failed. Runs on
// timers; the window never waits for it.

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

    DownloadSettings();
};

// Refused: the signature or the package is not the maker's. Unlike a failed transfer, trying
// again or fetching the same package another way cannot mend that.
enum class DownloadStatus { Verified, Failed, Refused, Cancelled };

struct DownloadResult {
    DownloadStatus Status = DownloadStatus::Failed;
    QString PackagePath; // Verified: the checked package, inside the private folder
    QString Reason;      // Failed, Refused: what went wrong, in words for the user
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
    TransferRequest RequestFor(const QUrl& url, std::int64_t maxBytes) const;
    void OnSignatureFetched(const TransferResult& result);
    void StartPackage();
    void OnPackageFetched(const TransferResult& result);
    void Fail(const QString& reason);
    void Refuse(const QString& reason);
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
};
