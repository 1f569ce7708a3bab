#pragma once
// What the update tests need of the outside world, made at test time on loopback: a certificate
// for the test hosts (trusted through a file of its own), a throwaway signing key pair standing in
// for the maker's, signature files made with the openssl tool, and the loopback servers of
// tests/update/update_server.py (the update tests define where it and the interpreter are).
// No private key lives anywhere but in the test's temporary folder.

#include "support/EventLoopWait.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

class TestPki {
public:
    TestPki()
    {
        Ok = Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=update test"),
                  QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=DNS:www.quarvelin.invalid,DNS:dl.quarvelin.invalid,IP:127.0.0.1"),
                  QStringLiteral("-keyout"), Path("tls.key"), QStringLiteral("-out"), Path("tls.pem")})
            && MakeSigningKey(QStringLiteral("maker")) && MakeSigningKey(QStringLiteral("stranger"));
    }

    bool Ok = false;
    QString Path(const char* name) const { return Folder.filePath(QString::fromLatin1(name)); }
    QString Path(const QString& name) const { return Folder.filePath(name); }
    QString Certificate() const { return Path("tls.pem"); }
    QString CertificateKey() const { return Path("tls.key"); }
    QByteArray PublicKey(const QString& who = QStringLiteral("maker")) const { return ReadAll(Path(who + QStringLiteral(".pub"))); }

    // The signature file of content, signed by who, claiming size and digest (the content's own
    // unless given).
    QByteArray SignatureFile(const QByteArray& content, const QString& who = QStringLiteral("maker"),
                             std::int64_t claimedSize = -1) const
    {
        const QByteArray facts = QByteArray("quarvelin-package-signature 1\nsize ")
            + QByteArray::number(claimedSize < 0 ? content.size() : claimedSize) + "\nsha256 "
            + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + "\n";
        WriteAll(Path("facts"), facts);
        if (!Run({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"), QStringLiteral("-inkey"),
                  Path(who + QStringLiteral(".key")), QStringLiteral("-in"), Path("facts"), QStringLiteral("-out"),
                  Path("facts.sig")}))
            return {};
        return facts + "signature " + ReadAll(Path("facts.sig")).toBase64() + "\n";
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteAll(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

private:
    bool MakeSigningKey(const QString& who)
    {
        return Run({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"), QStringLiteral("-out"),
                    Path(who + QStringLiteral(".key"))})
            && Run({QStringLiteral("pkey"), QStringLiteral("-in"), Path(who + QStringLiteral(".key")), QStringLiteral("-pubout"),
                    QStringLiteral("-out"), Path(who + QStringLiteral(".pub"))});
    }

    bool Run(const QStringList& arguments) const
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    }

    QTemporaryDir Folder;
};

// One of update_server.py's servers, running while this object lives.
class LoopbackServer {
public:
    explicit LoopbackServer(const QStringList& arguments)
    {
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.start(QStringLiteral(QUARVELIN_PYTHON), QStringList{QStringLiteral(QUARVELIN_UPDATE_SERVER)} + arguments);
        if (Process.waitForReadyRead(15000 * SanitizerSlowdown)) {
            const QByteArray line = Process.readLine().trimmed();
            if (line.startsWith("PORT "))
                Port = line.mid(5).toUShort();
        }
    }
    ~LoopbackServer()
    {
        Process.kill();
        Process.waitForFinished(5000);
    }

    std::uint16_t Port = 0;

private:
    QProcess Process;
};
