#include "LoopbackUpdateServer.h"

#include "support/EventLoopWait.h"

#include "update/InstallerDownload.h"
#include "update/UpdateTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <random>

namespace {

const QString PackageName = QStringLiteral("quarvelin_2.1.36_amd64.deb");

QByteArray RandomBytes(qsizetype size)
{
    std::mt19937 random(24);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

struct DownloadRig {
    explicit DownloadRig(const QByteArray& signature = {})
    {
        Served.setAutoRemove(true);
        TestPki::WriteAll(Served.filePath(PackageName), Content);
        TestPki::WriteAll(Served.filePath(PackageName + QStringLiteral(".sig")),
                          signature.isEmpty() ? Pki.SignatureFile(Content) : signature);
        Settings.PublicKeyPem = Pki.PublicKey();
        Settings.CertificateAuthorityFile = Pki.Certificate();
        Settings.TemporaryRoot = Temporary.path();
        Settings.TimeoutMs = 5000;
    }

    QUrl Url(const char* mode) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2/%3").arg(Server.Port).arg(QString::fromLatin1(mode), PackageName));
    }

    DownloadResult Run(const QUrl& url)
    {
        InstallerDownload download(Settings);
        std::optional<DownloadResult> result;
        QObject::connect(&download, &InstallerDownload::Finished, [&](const DownloadResult& r) { result = r; });
        QObject::connect(&download, &InstallerDownload::Progress,
                         [&](std::int64_t, std::int64_t received) { LastReceived = received; });
        EXPECT_TRUE(download.Start(url));
        EXPECT_FALSE(download.Start(url)); // one download at a time
        EXPECT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 20000));
        Folder = download.FolderPath();
        if (result && result->Status == DownloadStatus::Verified) {
            Kept = TestPki::ReadAll(result->PackagePath);
            struct stat status {};
            FolderMode = ::stat(QFile::encodeName(Folder).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
            FilesLeft = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
        } else if (!Folder.isEmpty()) {
            FilesLeft = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
        }
        return result.value_or(DownloadResult{});
    }

    QByteArray Content = RandomBytes(200000);
    TestPki Pki;
    QTemporaryDir Served;
    QTemporaryDir Temporary;
    LoopbackServer Server{{QStringLiteral("http"), Served.path(), Pki.Certificate(), Pki.CertificateKey()}};
    DownloadSettings Settings;
    QString Folder;
    QByteArray Kept;
    int FolderMode = -1;
    QStringList FilesLeft;
    std::int64_t LastReceived = 0;
};

TEST(InstallerDownload, KeepsOnlyAPackageThatPassesEveryCheck)
{
    DownloadRig rig;
    ASSERT_TRUE(rig.Pki.Ok);
    ASSERT_NE(rig.Server.Port, 0);
    const DownloadResult result = rig.Run(rig.Url("plain"));
    ASSERT_EQ(result.Status, DownloadStatus::Verified) << result.Reason.toStdString();
    EXPECT_EQ(rig.Kept, rig.Content);
    EXPECT_EQ(rig.LastReceived, rig.Content.size());
    EXPECT_EQ(QFileInfo(result.PackagePath).absolutePath(), rig.Folder);
    EXPECT_EQ(QFileInfo(result.PackagePath).fileName(), PackageName);
    EXPECT_TRUE(rig.Folder.startsWith(rig.Temporary.path() + u'/'));
    EXPECT_EQ(rig.FolderMode, 0700);
    EXPECT_EQ(rig.FilesLeft, QStringList{PackageName});
}

TEST(InstallerDownload, EndsAsFailedOnEveryBrokenTransfer)
{
    struct Case {
        const char* Mode;
        const char* Reason;
    };
    const Case cases[] = {
        {"nolength", "did not announce"},
        {"extra", "Download did not finish"},
        {"cut", "Download did not finish"},
        {"nosig", "signature could not be fetched"},
    };
    for (const Case& c : cases) {
        DownloadRig rig;
        const DownloadResult result = rig.Run(rig.Url(c.Mode));
        EXPECT_EQ(result.Status, DownloadStatus::Failed) << c.Mode;
        EXPECT_TRUE(result.Reason.contains(QString::fromLatin1(c.Reason))) << c.Mode << ": " << result.Reason.toStdString();
        EXPECT_TRUE(rig.FilesLeft.isEmpty()) << c.Mode;
    }
}

TEST(InstallerDownload, RefusesAPackageTheMakerDidNotSign)
{
    struct Case {
        const char* Name;
        std::function<QByteArray(const TestPki&, const QByteArray&)> Signature;
    };
    const Case cases[] = {
        {"signed by another key", [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c, QStringLiteral("stranger")); }},
        {"signed for other bytes", [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c + "x"); }},
        {"signed for a larger size",
         [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c, QStringLiteral("maker"), c.size() + 1); }},
        {"signed for a smaller size",
         [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c, QStringLiteral("maker"), c.size() - 1); }},
        {"no signature", [](const TestPki&, const QByteArray&) { return QByteArray("\n"); }},
    };
    for (const Case& c : cases) {
        TestPki pki;
        DownloadRig rig(c.Signature(pki, RandomBytes(200000)));
        rig.Settings.PublicKeyPem = pki.PublicKey();
        const DownloadResult result = rig.Run(rig.Url("plain"));
        EXPECT_EQ(result.Status, DownloadStatus::Failed) << c.Name;
        EXPECT_TRUE(rig.FilesLeft.isEmpty()) << c.Name;
    }
}

TEST(InstallerDownload, RefusesAddressesAndCertificatesItCannotTrust)
{
    DownloadRig rig;
    // Plain http to anything but loopback, other schemes: refused before any connection.
    for (const char* url : {"http://dl.quarvelin.invalid/q.deb", "file:///etc/passwd", "ftp://127.0.0.1/q.deb"}) {
        const DownloadResult result = rig.Run(QUrl(QString::fromLatin1(url)));
        EXPECT_EQ(result.Status, DownloadStatus::Failed) << url;
        EXPECT_TRUE(result.Reason.contains(QStringLiteral("not a secure web address"))) << url;
    }
    // The server's certificate from an authority the program does not trust.
    rig.Settings.CertificateAuthorityFile.clear();
    EXPECT_EQ(rig.Run(rig.Url("plain")).Status, DownloadStatus::Failed);
}

TEST(UpdateTransfer, PinsTheAddressAndStillChecksTheHostName)
{
    TestPki pki;
    QTemporaryDir served;
    TestPki::WriteAll(served.filePath(QStringLiteral("feed.dat")), "feed bytes");
    LoopbackServer server({QStringLiteral("http"), served.path(), pki.Certificate(), pki.CertificateKey()});
    ASSERT_NE(server.Port, 0);
    struct Case {
        const char* Host;
        const char* Pin;
        bool Ok;
    };
    const Case cases[] = {
        {"www.quarvelin.invalid", "127.0.0.1", true},
        {"other.quarvelin.invalid", "127.0.0.1", false}, // the certificate does not name it
        {"www.quarvelin.invalid", "127.0.0.1 ", false},  // no valid address to pin
    };
    for (const Case& c : cases) {
        UpdateTransfer transfer;
        std::optional<TransferResult> result;
        QObject::connect(&transfer, &UpdateTransfer::Finished, [&](const TransferResult& r) { result = r; });
        QByteArray body;
        TransferRequest request;
        request.Url = QUrl(QStringLiteral("https://%1:%2/plain/feed.dat").arg(QString::fromLatin1(c.Host)).arg(server.Port));
        request.PinnedAddress = QString::fromLatin1(c.Pin);
        request.CertificateAuthorityFile = pki.Certificate();
        transfer.Start(request, [&](const char* data, qsizetype size) {
            body.append(data, size);
            return true;
        });
        ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->Ok, c.Ok) << c.Host << " " << result->ErrorText.toStdString();
        if (c.Ok) {
            EXPECT_EQ(body, QByteArray("feed bytes"));
        }
    }
}

TEST(UpdateTransfer, OpensPlainHttpOnlyOnLoopbackWhenAllowed)
{
    QTemporaryDir served;
    TestPki::WriteAll(served.filePath(QStringLiteral("feed.dat")), "feed bytes");
    LoopbackServer server({QStringLiteral("http"), served.path(), QStringLiteral("-"), QStringLiteral("-")});
    ASSERT_NE(server.Port, 0);
    for (const bool allowed : {true, false}) {
        UpdateTransfer transfer;
        std::optional<TransferResult> result;
        QObject::connect(&transfer, &UpdateTransfer::Finished, [&](const TransferResult& r) { result = r; });
        TransferRequest request;
        request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/plain/feed.dat").arg(server.Port));
        request.PlainHttpOnLoopback = allowed;
        transfer.Start(request, [](const char*, qsizetype) { return true; });
        ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->Ok, allowed);
        EXPECT_EQ(result->ReceivedBytes, allowed ? 10 : 0);
    }
}

} // namespace
