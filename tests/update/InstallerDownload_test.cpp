/*
 * Exercises the update download path against a loopback test server whose first URL path segment
 * picks how it answers (plain, nolength, cut, nosig, extra, gzipped, encoded, drip, slow).
 * UpdateTransfer tests fetch single files and look at the transfer result and its per-step
 * progress. InstallerDownload tests run a whole signed-package download through DownloadRig, which
 * writes the package and its .sig into the served folder and points the settings at a TestPki key
 * and certificate. UpdateDownloadFlow tests add a recording dialog, a recording launcher and a
 * ScriptedShell to follow what the user is shown. Every wait runs the Qt event loop through
 * RunEventsUntil with a deadline.
 */
#include "support/LoopbackUpdateServer.h"

#include "support/EventLoopWait.h"
#include "support/ScriptedShell.h"

#include "update/InstallerDownload.h"
#include "update/InstallerLauncher.h"
#include "update/UpdateDownloadFlow.h"
#include "update/UpdateTransfer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>

namespace {

const QString PackageName = QStringLiteral("quarvelin_2.1.36_amd64.deb");

// The fixed seed makes every call of the same size return the same bytes. A signature made over a
// fresh RandomBytes(200000) therefore matches a rig's Content, which the signature cases rely on.
// char() keeps the low eight bits of each draw.
QByteArray RandomBytes(qsizetype size)
{
    std::mt19937 random(24);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(random());
    return bytes;
}

// Members are built in declaration order, so Content, Pki and Served exist before Server is built
// from them. The constructor body runs after all of them, which puts the package and its signature
// into the folder after the server has been given its path.
struct DownloadRig {
    explicit DownloadRig(const QByteArray& signature = {})
    {
        Served.setAutoRemove(true);
        TestPki::WriteAll(Served.filePath(PackageName), Content);
        // An empty signature argument means a correct one is made from Pki. Any non-empty bytes
        // are written as they are.
        TestPki::WriteAll(Served.filePath(PackageName + QStringLiteral(".sig")),
                          signature.isEmpty() ? Pki.SignatureFile(Content) : signature);
        Settings.PublicKeyPem = Pki.PublicKey();
        Settings.CertificateAuthorityFile = Pki.Certificate();
        Settings.TemporaryRoot = Temporary.path();
        // A short time-out for the connection set-up and the answer; the package deadline is
        // derived from it and from the signed size.
        Settings.TimeoutMs = 5000;
    }

    QUrl Url(const char* mode) const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/%2/%3").arg(Server.Port).arg(QString::fromLatin1(mode), PackageName));
    }

    // Runs one InstallerDownload to its end and records what it left behind. The download object
    // lives only for this call, so its folder and files are inspected before it goes out of scope.
    // If Finished never comes within two minutes, a default DownloadResult is returned.
    DownloadResult Run(const QUrl& url)
    {
        InstallerDownload download(Settings);
        std::optional<DownloadResult> result;
        QObject::connect(&download, &InstallerDownload::Finished, [&](const DownloadResult& r) { result = r; });
        QObject::connect(&download, &InstallerDownload::Progress,
                         [&](std::int64_t, std::int64_t received) { LastReceived = received; });
        // The second Start while the first is running must be refused.
        EXPECT_TRUE(download.Start(url));
        EXPECT_FALSE(download.Start(url)); // one download at a time
        // Every download here ends by the server's doing or the transfer's own time-outs.
        EXPECT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 120000));
        // Read even on failure, so the tests can check that a failed download leaves no files in
        // its folder.
        Folder = download.FolderPath();
        if (result && result->Status == DownloadStatus::Verified) {
            Kept = TestPki::ReadAll(result->PackagePath);
            struct stat status {};
            // stat gives the permission bits directly; masking with 07777 keeps the setuid, setgid
            // and sticky bits as well as rwx, so 0700 means exactly owner-only. A failed stat
            // leaves -1.
            FolderMode = ::stat(QFile::encodeName(Folder).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
            // Hidden files are listed too, so a leftover dot-file would show up in the check.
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
    // The received count of the last Progress signal, compared with the package size or with a
    // bound.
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
    // The final Progress reports every byte of the package.
    EXPECT_EQ(rig.LastReceived, rig.Content.size());
    EXPECT_EQ(QFileInfo(result.PackagePath).absolutePath(), rig.Folder);
    EXPECT_EQ(QFileInfo(result.PackagePath).fileName(), PackageName);
    // The private folder lies directly under TemporaryRoot.
    EXPECT_TRUE(rig.Folder.startsWith(rig.Temporary.path() + u'/'));
    EXPECT_EQ(rig.FolderMode, 0700);
    // Only the package remains: the signature file and any partial files are gone.
    EXPECT_EQ(rig.FilesLeft, QStringList{PackageName});
}

TEST(InstallerDownload, EndsAsFailedOnEveryBrokenTransfer)
{
    struct Case {
        const char* Mode;
        const char* Reason;
    };
    // nolength gives no Content-Length, cut ends the body early, and nosig has no signature to
    // fetch.
    const Case cases[] = {
        {"nolength", "did not announce"},
        {"cut", "Download did not finish"},
        {"nosig", "signature could not be fetched"},
    };
    for (const Case& c : cases) {
        DownloadRig rig;
        const DownloadResult result = rig.Run(rig.Url(c.Mode));
        EXPECT_EQ(result.Status, DownloadStatus::Failed) << c.Mode;
        EXPECT_TRUE(result.Reason.contains(QString::fromLatin1(c.Reason))) << c.Mode << ": " << result.Reason.toStdString();
        // Nothing is left in the download's folder after any failure.
        EXPECT_TRUE(rig.FilesLeft.isEmpty()) << c.Mode;
    }
}

TEST(InstallerDownload, RefusesAPackageTheMakerDidNotSign)
{
    struct Case {
        const char* Name;
        std::function<QByteArray(const TestPki&, const QByteArray&)> Signature;
        DownloadStatus Expected;
    };
    const auto refused = DownloadStatus::Refused;
    // Each row makes the signature file from the case's own TestPki, whose public key then
    // replaces the rig's for checking, while the rig's certificate still serves TLS. The "no
    // signature" row's single newline is non-empty, so it is written as it stands instead of being
    // replaced by a valid signature.
    const Case cases[] = {
        {"signed by another key", [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c, QStringLiteral("stranger")); },
         refused},
        {"signed for other bytes", [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c + "x"); }, refused},
        {"signed for a larger size",
         [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c, QStringLiteral("maker"), c.size() + 1); },
         refused},
        // The server announces more than the maker signed: the transfer stops at the headers.
        {"signed for a smaller size",
         [](const TestPki& pki, const QByteArray& c) { return pki.SignatureFile(c, QStringLiteral("maker"), c.size() - 1); },
         refused},
        {"no signature", [](const TestPki&, const QByteArray&) { return QByteArray("\n"); }, refused},
    };
    for (const Case& c : cases) {
        TestPki pki;
        // Equal to the rig's Content thanks to the fixed seed, so only the key, the bytes or the
        // size named in the signature differ.
        DownloadRig rig(c.Signature(pki, RandomBytes(200000)));
        rig.Settings.PublicKeyPem = pki.PublicKey();
        const DownloadResult result = rig.Run(rig.Url("plain"));
        EXPECT_EQ(result.Status, c.Expected) << c.Name;
        EXPECT_TRUE(rig.FilesLeft.isEmpty()) << c.Name;
    }
}

TEST(InstallerDownload, RefusesAnyPackageLargerThanTheMakerSigned)
{
    struct Case {
        const char* Mode;
        // With 0 the server's "extra" mode sends more than the file, so the package is still
        // larger than signed.
        std::int64_t SignedLess; // bytes the signature claims fewer than the package has
        const char* Reason;
    };
    const Case cases[] = {
        {"extra", 0, "more than the 200000 bytes"},     // sent and announced larger
        {"plain", 1, "more than the 199999 bytes"},     // announced larger than signed
        {"nolength", 1, "more than the 199999 bytes"},  // sent larger, never announced
    };
    for (const Case& c : cases) {
        DownloadRig rig;
        TestPki::WriteAll(rig.Served.filePath(PackageName + QStringLiteral(".sig")),
                          rig.Pki.SignatureFile(rig.Content, QStringLiteral("maker"), rig.Content.size() - c.SignedLess));
        const DownloadResult result = rig.Run(rig.Url(c.Mode));
        EXPECT_EQ(result.Status, DownloadStatus::Refused) << c.Mode;
        EXPECT_TRUE(result.Reason.contains(QString::fromLatin1(c.Reason))) << c.Mode << ": " << result.Reason.toStdString();
        EXPECT_TRUE(rig.FilesLeft.isEmpty()) << c.Mode;
    }
}

TEST(InstallerDownload, FailsAPackageInATransferCodingDecodingNoFurtherThanItsBound)
{
    // The server sends a gigabyte of zeros in gzip, unasked, for a package signed small or as large.
    for (const std::int64_t signedSize : {std::int64_t(200000), std::int64_t(1) << 30}) {
        // Labels any failure with the signed size being tried.
        SCOPED_TRACE(signedSize);
        DownloadRig rig;
        TestPki::WriteAll(rig.Served.filePath(PackageName + QStringLiteral(".sig")),
                          rig.Pki.SignatureFile(rig.Content, QStringLiteral("maker"), signedSize));
        const DownloadResult result = rig.Run(rig.Url("gzipped"));
        EXPECT_EQ(result.Status, DownloadStatus::Failed);
        EXPECT_TRUE(result.Reason.contains(QStringLiteral("transfer coding that was not asked for"))) << result.Reason.toStdString();
        // Progress counts decoded bytes, and they never exceed the coded-body bound whatever the
        // signature allows.
        EXPECT_LE(rig.LastReceived, UpdateTransfer::MaxCodedBodyBytes);
        EXPECT_TRUE(rig.FilesLeft.isEmpty());
    }
}

TEST(InstallerDownload, GivesTheWholeTransferTimeByTheSignedSize)
{
    DownloadSettings settings;
    // The set-up and the answer get the time-out once each; the package its size at the slowest rate.
    EXPECT_EQ(settings.SignatureDeadlineMs(), 60000);
    EXPECT_EQ(settings.PackageDeadlineMs(0), 60000);
    EXPECT_EQ(settings.PackageDeadlineMs(50 * 1000 * 1000), 60000 + 6250 * 1000);
    // 2^50 bytes would overflow an int of milliseconds, so the deadline saturates at INT_MAX.
    EXPECT_EQ(settings.PackageDeadlineMs(std::int64_t(1) << 50), std::numeric_limits<int>::max());

    // A link slower than the download's time allows is cut; a slow one within it is not.
    struct Case {
        const char* Mode;
        int TimeoutMs;
        std::int64_t SlowestRate;
        DownloadStatus Expected;
    };
    // Deadline = 2 × TimeoutMs + size × 1000 / rate: drip 2 × 2000 + 200000 × 1000 / 1,000,000 =
    // 4200 ms; slow 2 × 30000 + 200000 × 1000 / 10000 = 80000 ms.
    const Case cases[] = {
        // A byte every 0.1 s, never silent for long: 4.2 s allowed for 200000 bytes at a million
        // bytes a second, where the whole would take more than five hours.
        {"drip", 2000, 1000 * 1000, DownloadStatus::Failed},
        // 200000 bytes in 2 s: 80 s allowed for them at 10000 bytes a second. The server's pauses
        // are 0.1 s; a busy machine may starve it for seconds, which half a minute of silence allows.
        {"slow", 30000, 10 * 1000, DownloadStatus::Verified},
    };
    for (const Case& c : cases) {
        DownloadRig rig;
        // Changed after the rig is built; the download reads Settings when Run creates it.
        rig.Settings.TimeoutMs = c.TimeoutMs;
        rig.Settings.SlowestRateBytesPerSecond = c.SlowestRate;
        QElapsedTimer clock;
        clock.start();
        const DownloadResult result = rig.Run(rig.Url(c.Mode));
        EXPECT_EQ(result.Status, c.Expected) << c.Mode << ": " << result.Reason.toStdString();
        if (c.Expected == DownloadStatus::Failed) {
            // Cut by its deadline: a minute is far short of the whole drip, and any busy machine's delay.
            EXPECT_LT(clock.elapsed(), 60000) << c.Mode;
            // The transfer's own time-out error text is passed through into the reason.
            EXPECT_TRUE(result.Reason.contains(QStringLiteral("28 (Timeout was reached)"))) << result.Reason.toStdString();
            EXPECT_TRUE(rig.FilesLeft.isEmpty());
        }
    }
}

TEST(InstallerDownload, RefusesAddressesAndCertificatesItCannotTrust)
{
    DownloadRig rig;
    // Plain http to anything but loopback, other schemes: refused before any connection.
    for (const char* url : {"http://dl.quarvelin.invalid/q.deb", "file:///etc/passwd", "ftp://127.0.0.1/q.deb"}) {
        // The same rig serves several Runs; each Run builds a new InstallerDownload from the
        // current Settings.
        const DownloadResult result = rig.Run(QUrl(QString::fromLatin1(url)));
        EXPECT_EQ(result.Status, DownloadStatus::Failed) << url;
        EXPECT_TRUE(result.Reason.contains(QStringLiteral("not a secure web address"))) << url;
    }
    // The server's certificate from an authority the program does not trust: no answer is taken
    // from it, which is the serious error (the web browser checks the server on its own).
    rig.Settings.CertificateAuthorityFile.clear();
    EXPECT_EQ(rig.Run(rig.Url("plain")).Status, DownloadStatus::SeriousError);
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
    // Names under .invalid never resolve, so the server is reached only through the pinned
    // address, while the certificate is still checked against the host name in the URL. A pin with
    // a trailing space is not an address, so that request fails.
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
        // The sink keeps every chunk and returns true each time.
        transfer.Start(request, [&](const char* data, qsizetype size) {
            body.append(data, size);
            return true;
        });
        // Uses RunEventsUntil's default deadline.
        ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->Ok, c.Ok) << c.Host << " " << result->ErrorText.toStdString();
        if (c.Ok) {
            EXPECT_EQ(body, QByteArray("feed bytes"));
        }
    }
}

TEST(UpdateTransfer, EndsAtItsDeadlineWhateverTheServerStillSends)
{
    QTemporaryDir served;
    TestPki::WriteAll(served.filePath(QStringLiteral("feed.dat")), QByteArray(3000, 'f'));
    // The "-" pair gives the server no certificate; it is reached over plain http on loopback.
    LoopbackServer server({QStringLiteral("http"), served.path(), QStringLiteral("-"), QStringLiteral("-")});
    ASSERT_NE(server.Port, 0);
    UpdateTransfer transfer;
    std::optional<TransferResult> result;
    QObject::connect(&transfer, &UpdateTransfer::Finished, [&](const TransferResult& r) { result = r; });
    TransferRequest request;
    request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/drip/feed.dat").arg(server.Port));
    // Without this, plain http is refused before connecting.
    request.PlainHttpOnLoopback = true;
    // Long enough for a busy machine's server to answer and start the body, far shorter than the
    // five minutes the body takes at a byte every 0.1 s.
    request.DeadlineMs = 10000;
    QElapsedTimer clock;
    clock.start();
    transfer.Start(request, [](const char*, qsizetype) { return true; });
    ASSERT_TRUE(RunEventsUntil([&] { return result.has_value(); }, 120000));
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_FALSE(result->Ok);
    // The status line came (HttpStatus 200) but the body did not finish, so the answer does not
    // count as given.
    EXPECT_FALSE(result->Answered);
    EXPECT_EQ(result->HttpStatus, 200);
    EXPECT_EQ(result->ErrorText, QStringLiteral("28 (Timeout was reached)"));
    // Some of the 3000 bytes arrived before the deadline, but not all of them.
    EXPECT_GT(result->ReceivedBytes, 0);
    EXPECT_LT(result->ReceivedBytes, 3000);
}

// update_server.py serving one folder over http and https, and one transfer from it at a time.
struct TransferRig {
    struct Outcome {
        std::optional<TransferResult> Result;
        std::int64_t LargestStep = 0; // the most of the body one step took
    };

    // Fetches one file from the plain or the TLS server by scheme and returns the result with the
    // largest body share any single progress step took. Each call builds its own UpdateTransfer,
    // and a missing Finished within 20 s fails the test and returns an empty Result.
    Outcome Fetch(const char* scheme, const char* mode, const char* name, UpdateTransfer::Sink sink)
    {
        UpdateTransfer transfer;
        Outcome outcome;
        QObject::connect(&transfer, &UpdateTransfer::Finished, [&](const TransferResult& r) { outcome.Result = r; });
        // Progress comes once for each step that took bytes.
        std::int64_t last = 0;
        QObject::connect(&transfer, &UpdateTransfer::Progress, [&](std::int64_t received) {
            // Progress carries the running total, so the difference from the previous total is one
            // step's share.
            outcome.LargestStep = std::max(outcome.LargestStep, received - last);
            last = received;
        });
        // The scheme picks the server: http goes to Plain, anything else to Tls.
        const bool plain = QByteArray(scheme) == "http";
        TransferRequest request;
        request.Url = QUrl(QStringLiteral("%1://127.0.0.1:%2/%3/%4")
                               .arg(QString::fromLatin1(scheme))
                               .arg(plain ? Plain.Port : Tls.Port)
                               .arg(QString::fromLatin1(mode), QString::fromLatin1(name)));
        request.PlainHttpOnLoopback = true;
        request.CertificateAuthorityFile = Pki.Certificate();
        transfer.Start(request, std::move(sink));
        EXPECT_TRUE(RunEventsUntil([&] { return outcome.Result.has_value(); }, 20000));
        return outcome;
    }

    TestPki Pki;
    QTemporaryDir Served;
    // Both servers serve the same folder, one without a certificate and one with the TestPki
    // certificate.
    LoopbackServer Plain{{QStringLiteral("http"), Served.path(), QStringLiteral("-"), QStringLiteral("-")}};
    LoopbackServer Tls{{QStringLiteral("http"), Served.path(), Pki.Certificate(), Pki.CertificateKey()}};
};

TEST(UpdateTransfer, TakesALargeAnswerABoundedShareAtEachStep)
{
    TransferRig rig;
    ASSERT_NE(rig.Plain.Port, 0);
    ASSERT_NE(rig.Tls.Port, 0);
    // One MiB, large enough to take many steps at the per-step bound.
    const QByteArray content = RandomBytes(1024 * 1024);
    TestPki::WriteAll(rig.Served.filePath(QStringLiteral("big.bin")), content);
    struct Case {
        const char* Scheme;
        const char* Mode; // announced length, or the end of the connection
    };
    // Both framings, with an announced length and until the connection closes, over both schemes.
    const Case cases[] = {{"http", "plain"}, {"http", "nolength"}, {"https", "plain"}, {"https", "nolength"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Scheme) + " " + c.Mode);
        QByteArray body;
        const TransferRig::Outcome outcome = rig.Fetch(c.Scheme, c.Mode, "big.bin", [&](const char* data, qsizetype size) {
            body.append(data, size);
            return true;
        });
        ASSERT_TRUE(outcome.Result.has_value());
        EXPECT_TRUE(outcome.Result->Ok) << outcome.Result->ErrorText.toStdString();
        // Compared with == instead of EXPECT_EQ so a failure prints only the size, not a megabyte
        // of bytes.
        EXPECT_TRUE(body == content) << body.size();
        EXPECT_GT(outcome.LargestStep, 0);
        EXPECT_LE(outcome.LargestStep, UpdateTransfer::MaxBytesPerStep);
    }
}

TEST(UpdateTransfer, DecodesAnUnaskedTransferCodingOnlyToItsBoundAndHandsAContentCodingOverAsItCame)
{
    TransferRig rig;
    ASSERT_NE(rig.Plain.Port, 0);
    ASSERT_NE(rig.Tls.Port, 0);
    TestPki::WriteAll(rig.Served.filePath(QStringLiteral("feed.dat")), "feed bytes");
    struct Case {
        const char* Scheme;
        const char* Mode; // a gigabyte of zeros in gzip, as a transfer coding or as a content coding
    };
    // gzipped sends gzip as a transfer coding, encoded as a content coding; each over both
    // schemes.
    const Case cases[] = {{"http", "gzipped"}, {"https", "gzipped"}, {"http", "encoded"}, {"https", "encoded"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Scheme) + " " + c.Mode);
        // No cap of its own: whatever bounds the body is the transfer's.
        QByteArray start;
        const TransferRig::Outcome outcome = rig.Fetch(c.Scheme, c.Mode, "feed.dat", [&](const char* data, qsizetype size) {
            // Keeps only the first two bytes: once start holds two, the count is 0 and later
            // chunks append nothing.
            start.append(data, std::min(size, 2 - start.size()));
            return true;
        });
        ASSERT_TRUE(outcome.Result.has_value());
        const TransferResult& result = *outcome.Result;
        if (QByteArray(c.Mode) == "gzipped") {
            // Decoded as it came, and ended once past the bound instead of decoded to its gigabyte.
            EXPECT_FALSE(result.Ok);
            EXPECT_TRUE(result.Coded);
            EXPECT_TRUE(result.TooLarge);
            EXPECT_EQ(result.ErrorText, QStringLiteral("The answer came in a transfer coding that was not asked for."));
            EXPECT_GT(result.ReceivedBytes, 0);
            EXPECT_LE(result.ReceivedBytes, UpdateTransfer::MaxCodedBodyBytes);
            // Decoded zeros reach the sink.
            EXPECT_EQ(start, QByteArray(2, '\0'));
            // Not held back at a step's share: the library would go on decoding what it had read
            // into memory of its own. A few hundred bytes of gzip decode past the bound at once.
            EXPECT_GT(outcome.LargestStep, UpdateTransfer::MaxBytesPerStep);
        } else {
            // Nothing was asked to be decoded: the gzip stream itself, a step's share at a time.
            EXPECT_TRUE(result.Ok) << result.ErrorText.toStdString();
            EXPECT_FALSE(result.Coded);
            // A gigabyte of zeros compresses to roughly a megabyte in gzip, which is the size of
            // the raw stream handed over.
            EXPECT_GT(result.ReceivedBytes, 1000 * 1000);
            EXPECT_LT(result.ReceivedBytes, 2 * 1000 * 1000);
            // The first two bytes are the gzip header's magic bytes, showing the stream was passed
            // on undecoded.
            EXPECT_EQ(start, QByteArray("\x1f\x8b"));
            EXPECT_LE(outcome.LargestStep, UpdateTransfer::MaxBytesPerStep);
        }
    }
}

TEST(UpdateTransfer, OpensPlainHttpOnlyOnLoopbackWhenAllowed)
{
    QTemporaryDir served;
    TestPki::WriteAll(served.filePath(QStringLiteral("feed.dat")), "feed bytes");
    LoopbackServer server({QStringLiteral("http"), served.path(), QStringLiteral("-"), QStringLiteral("-")});
    ASSERT_NE(server.Port, 0);
    // The same request is made with the loopback allowance on and off; off, it must fail without
    // receiving anything.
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
        // 10 is the length of "feed bytes".
        EXPECT_EQ(result->ReceivedBytes, allowed ? 10 : 0);
    }
}

// Records every call the flow makes on its dialog, so the tests can check stages, texts, progress,
// the cancel button, the caption and whether it was closed.
class RecordingDialog final : public DownloadDialogView {
public:
    void SetStage(const QString& text) override { Stages << text; }
    // Joins the three texts with '|' so one entry holds a whole update.
    void SetProgressTexts(const QString& time, const QString& rate, const QString& bytes) override { Texts << time + u'|' + rate + u'|' + bytes; }
    void SetProgress(std::int64_t, std::int64_t value) override { LastValue = value; }
    void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
    void SetCaption(const QString& caption) override { Caption = caption; }
    void CloseDialog() override { Closed = true; }

    QStringList Stages, Texts;
    std::int64_t LastValue = 0;
    bool CancelEnabled = false;
    QString Caption;
    bool Closed = false;
};

// Records each launch in the shared Events list and reads the package at launch time, so the test
// sees the bytes as they stood when the installer would have started. Launch always reports
// success.
class RecordingLauncher final : public InstallerLauncher {
public:
    explicit RecordingLauncher(QStringList& events) : Events(events) {}
    bool Launch(const QString& packagePath, QString*) override
    {
        Events << QStringLiteral("launch ") + QFileInfo(packagePath).fileName();
        Package = TestPki::ReadAll(packagePath);
        return true;
    }
    QByteArray Package;

private:
    QStringList& Events;
};

// Extends DownloadRig with a full UpdateDownloadFlow. Flow is declared last, so the settings,
// dialog, launcher and Events it is given are built before it; its shutdown callback appends
// "shutdown" to Events. Shell is declared before Flow and lives as long as the rig.
struct FlowRig : DownloadRig {
    FlowRig() : Flow(Settings, Dialog, Launcher, [this] { Events << QStringLiteral("shutdown"); }) {}

    // The flow ends either by closing its dialog or by asking for shutdown after a launch; either
    // one stops the wait, which gives up after 30 s.
    bool RunUntilDone()
    {
        return RunEventsUntil([this] { return Dialog.Closed || Events.contains(QStringLiteral("shutdown")); }, 30000);
    }

    ScriptedShell Shell;
    RecordingDialog Dialog;
    QStringList Events;
    RecordingLauncher Launcher{Events};
    UpdateDownloadFlow Flow;
};

TEST(UpdateDownloadFlow, InstallsACheckedPackageThenShutsDown)
{
    FlowRig rig;
    ASSERT_TRUE(rig.Flow.Start(rig.Url("plain")));
    EXPECT_FALSE(rig.Flow.Start(rig.Url("plain"))); // one download at a time
    ASSERT_TRUE(rig.RunUntilDone());
    // The launch comes before shutdown and nothing else happens, because the shell's default
    // answer is taken for the install question.
    EXPECT_EQ(rig.Events, (QStringList{QStringLiteral("launch ") + PackageName, QStringLiteral("shutdown")}));
    EXPECT_EQ(rig.Launcher.Package, rig.Content);
    // After a launch the dialog is left open for the shutdown instead of being closed.
    EXPECT_FALSE(rig.Dialog.Closed);
    EXPECT_FALSE(rig.Dialog.CancelEnabled);
    EXPECT_EQ(rig.Dialog.Caption, QStringLiteral("Download complete..."));
    EXPECT_EQ(rig.Dialog.LastValue, rig.Content.size());
    ASSERT_FALSE(rig.Dialog.Texts.isEmpty());
    // The last progress text ends with the size shown in KB.
    EXPECT_TRUE(rig.Dialog.Texts.last().endsWith(QStringLiteral("KB) ...")));
    ASSERT_EQ(rig.Shell.Messages.size(), 1);
    EXPECT_TRUE(rig.Shell.Messages[0].Text.startsWith(QStringLiteral("Download finished and verified")));
}

TEST(UpdateDownloadFlow, DecliningTheInstallClosesWithoutStartingAnything)
{
    FlowRig rig;
    // No to the install question, the only question asked after a verified download.
    rig.Shell.Answers = {MessageAnswer::No};
    ASSERT_TRUE(rig.Flow.Start(rig.Url("plain")));
    ASSERT_TRUE(rig.RunUntilDone());
    EXPECT_TRUE(rig.Dialog.Closed);
    // Neither a launch nor a shutdown happened.
    EXPECT_TRUE(rig.Events.isEmpty());
}

TEST(UpdateDownloadFlow, AFailedDownloadOffersARetryThenTheBrowser)
{
    FlowRig rig;
    // Try again: yes; then no; then open the browser: yes.
    rig.Shell.Answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes};
    const QUrl url = rig.Url("cut");
    ASSERT_TRUE(rig.Flow.Start(url));
    ASSERT_TRUE(rig.RunUntilDone());
    EXPECT_TRUE(rig.Dialog.Closed);
    EXPECT_TRUE(rig.Events.isEmpty());
    ASSERT_EQ(rig.Shell.Messages.size(), 3);
    EXPECT_TRUE(rig.Shell.Messages[0].Text.startsWith(QStringLiteral("Warning: Download did not finish.")));
    EXPECT_TRUE(rig.Shell.Messages[1].Text.startsWith(QStringLiteral("Warning: Download did not finish.")));
    // The browser offer ends with the download's URL.
    EXPECT_TRUE(rig.Shell.Messages[2].Text.endsWith(url.toString()));
    EXPECT_EQ(rig.Shell.OpenedLinks, QList<QUrl>{url});
}

TEST(UpdateDownloadFlow, APackageTheMakerDidNotSignIsRefusedWithoutARetryOrTheBrowser)
{
    FlowRig rig;
    TestPki::WriteAll(rig.Served.filePath(PackageName + QStringLiteral(".sig")),
                      rig.Pki.SignatureFile(rig.Content, QStringLiteral("stranger")));
    // Were a retry or the browser offered, these answers would take them.
    rig.Shell.Answers = {MessageAnswer::No, MessageAnswer::Yes};
    ASSERT_TRUE(rig.Flow.Start(rig.Url("plain")));
    ASSERT_TRUE(rig.RunUntilDone());
    EXPECT_TRUE(rig.Dialog.Closed);
    EXPECT_TRUE(rig.Events.isEmpty());
    EXPECT_TRUE(rig.Shell.OpenedLinks.isEmpty());
    ASSERT_EQ(rig.Shell.Messages.size(), 1);
    EXPECT_TRUE(rig.Shell.Messages[0].Text.startsWith(QStringLiteral("The update was refused")))
        << rig.Shell.Messages[0].Text.toStdString();
    EXPECT_TRUE(rig.Shell.Messages[0].Text.contains(QStringLiteral("The signature is not the maker's.")));
    // Only OK: a refused package offers neither a retry nor the browser.
    EXPECT_EQ(rig.Shell.Messages[0].Buttons, MessageButtons::Ok);
}

TEST(UpdateDownloadFlow, ShowsEachStageOfTheDownloadInOrder)
{
    FlowRig rig;
    ASSERT_TRUE(rig.Flow.Start(rig.Url("plain")));
    ASSERT_TRUE(rig.RunUntilDone());
    // Six stages, from opening the connection to completion, each set once.
    EXPECT_EQ(rig.Dialog.Stages,
              (QStringList{QStringLiteral("Opening connection..."), QStringLiteral("Gathering file information..."),
                           QStringLiteral("Gathering file size information..."), QStringLiteral("Waiting for download to start..."),
                           QStringLiteral("Downloading..."), QStringLiteral("Download complete...")}));
}

TEST(UpdateDownloadFlow, APackageLargerThanSignedIsRefusedWithoutARetryOrTheBrowser)
{
    for (const char* mode : {"extra", "plain"}) {
        FlowRig rig;
        // extra signs the real size and sends more; plain signs one byte less than it sends.
        const std::int64_t signedSize = rig.Content.size() - (QByteArray(mode) == "plain" ? 1 : 0);
        TestPki::WriteAll(rig.Served.filePath(PackageName + QStringLiteral(".sig")),
                          rig.Pki.SignatureFile(rig.Content, QStringLiteral("maker"), signedSize));
        // Were a retry or the browser offered, these answers would take them.
        rig.Shell.Answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes};
        ASSERT_TRUE(rig.Flow.Start(rig.Url(mode)));
        ASSERT_TRUE(rig.RunUntilDone());
        EXPECT_TRUE(rig.Dialog.Closed) << mode;
        EXPECT_TRUE(rig.Events.isEmpty()) << mode;
        EXPECT_TRUE(rig.Shell.OpenedLinks.isEmpty()) << mode;
        // On failure, every message text is printed joined by '|'.
        ASSERT_EQ(rig.Shell.Messages.size(), 1) << mode << ": " << rig.Shell.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(rig.Shell.Messages[0].Text.startsWith(QStringLiteral("The update was refused"))) << mode;
        EXPECT_EQ(rig.Shell.Messages[0].Buttons, MessageButtons::Ok) << mode;
    }
}

TEST(UpdateDownloadFlow, ASeriousErrorOffersTheBrowserWithoutARetry)
{
    // A port nobody listens on: bound, then closed again.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length);
    ::close(probe);

    struct Case {
        const char* What;
        bool Unreachable;      // the link's server is not there
        bool NoPrivateFolder;  // the temporary folder cannot hold the download's folder
        QString Description;   // as the message shows it
    };
    // The "no folder" description is matched in the capitals the message uses.
    const Case cases[] = {
        // No answer at all: the failure has no words of its own.
        {"no server", true, false, QString()},
        {"no folder", false, true, QStringLiteral("NO PRIVATE FOLDER COULD BE MADE FOR THE DOWNLOAD")},
    };
    for (const Case& c : cases) {
        FlowRig rig;
        if (c.NoPrivateFolder)
            rig.Settings.TemporaryRoot = rig.Temporary.filePath(QStringLiteral("missing/folder"));
        // A flow built here after the settings change, with a shutdown that does nothing. It
        // shares rig's Dialog, so RunUntilDone ends when this flow closes that dialog.
        UpdateDownloadFlow flow(rig.Settings, rig.Dialog, rig.Launcher, [] {});
        const QUrl url = c.Unreachable ? QUrl(QStringLiteral("https://127.0.0.1:%1/plain/%2").arg(ntohs(at.sin_port)).arg(PackageName))
                                       : rig.Url("plain");
        // Yes to the browser offer, the only question a serious error asks.
        rig.Shell.Answers = {MessageAnswer::Yes};
        ASSERT_TRUE(flow.Start(url));
        ASSERT_TRUE(rig.RunUntilDone()) << c.What;
        EXPECT_TRUE(rig.Events.isEmpty()) << c.What;
        ASSERT_EQ(rig.Shell.Messages.size(), 1) << c.What << ": " << rig.Shell.MessageTexts().join(u'|').toStdString();
        const QString expectedStart = QStringLiteral("We're sorry, but there was a serious error downloading the file: \r\n\r\n")
            + c.Description;
        const QString expectedEnd = QStringLiteral("\r\n\r\nWould you like to try downloading this file manually using your web browser?\r\n\r\n")
            + url.toString();
        EXPECT_TRUE(rig.Shell.Messages[0].Text.startsWith(expectedStart)) << c.What << ": " << rig.Shell.Messages[0].Text.toStdString();
        EXPECT_TRUE(rig.Shell.Messages[0].Text.endsWith(expectedEnd)) << c.What << ": " << rig.Shell.Messages[0].Text.toStdString();
        EXPECT_EQ(rig.Shell.Messages[0].Icon, MessageIcon::Question) << c.What;
        EXPECT_EQ(rig.Shell.Messages[0].Buttons, MessageButtons::YesNo) << c.What;
        EXPECT_EQ(rig.Shell.OpenedLinks, QList<QUrl>{url}) << c.What;
        if (c.Unreachable) {
            // With no server at all the description is empty, so the message is exactly the start
            // followed by the end.
            EXPECT_EQ(rig.Shell.Messages[0].Text, expectedStart + expectedEnd) << c.What;
        }
    }
}

TEST(UpdateDownloadFlow, CancelAsksFirstAndNamesTheCheckButtons)
{
    {
        FlowRig rig;
        rig.Shell.Answers = {MessageAnswer::No};
        ASSERT_TRUE(rig.Flow.Start(rig.Url("plain")));
        // Called before any event runs, so the question comes while the download has barely begun.
        rig.Flow.RequestCancel(); // answered No: the download goes on
        ASSERT_TRUE(rig.RunUntilDone());
        // Both the launch and the shutdown happened.
        EXPECT_EQ(rig.Events.size(), 2);
    }
    // With no answer scripted the cancel goes through: the dialog closes and nothing is launched.
    FlowRig rig;
    ASSERT_TRUE(rig.Flow.Start(rig.Url("plain")));
    rig.Flow.RequestCancel();
    ASSERT_TRUE(rig.RunUntilDone());
    EXPECT_TRUE(rig.Dialog.Closed);
    EXPECT_TRUE(rig.Events.isEmpty());
    ASSERT_EQ(rig.Shell.Messages.size(), 2);
    EXPECT_EQ(rig.Shell.Messages[0].Text, QStringLiteral("Are you sure?"));
    // The second message points the user to the "Check for Updates" buttons for a later try.
    EXPECT_TRUE(rig.Shell.Messages[1].Text.contains(QStringLiteral("\"Check for Updates\" buttons")));
    EXPECT_FALSE(rig.Flow.IsRunning());
}

} // namespace
