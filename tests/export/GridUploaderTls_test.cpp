// The grid upload over HTTPS to a loopback server with a throwaway certificate: accepted when the
// certificate is the one trusted, refused (no status) when it is not.

#include "export/GridUploader.h"

#include "support/EventLoopWait.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An HTTPS server on 127.0.0.1 that answers every POST with 200 and the success marker.
constexpr char ServerScript[] = R"(
import http.server, ssl, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', '0')))
        body = b'UPOK'
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

class GridUploaderTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "needs openssl and python3";
        // Certificate and key live in the temporary directory, which is removed together with the
        // fixture.
        Cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), Cert});
        // Generating an RSA key can be slow, so the wait is allowed up to a minute before the
        // setup fails.
        ASSERT_TRUE(openssl.waitForFinished(60000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

        // The script is run with -c. The certificate and key paths become sys.argv[1] and
        // sys.argv[2] for load_cert_chain.
        Server.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(ServerScript), Cert, key});
        ASSERT_TRUE(Server.waitForStarted(10000));
        // The server binds port 0, so the system picks a free port, and the server prints that
        // port as its first line. That line comes only after the socket is bound and wrapped, so
        // once it is read, connections can be made.
        ASSERT_TRUE(RunEventsUntil([this] { return Server.canReadLine(); }, 30000));
        Port = Server.readLine().trimmed().toInt();
        ASSERT_GT(Port, 0);
    }
    void TearDown() override
    {
        // The server is killed only if it runs, because a skipped or failed setup may never have
        // started it.
        if (Server.state() != QProcess::NotRunning) {
            Server.kill();
            Server.waitForFinished(5000);
        }
    }

    struct Outcome {
        QString Message;
        bool Success = false;
    };
    // Runs one upload against the local server and waits for Finished. caFile is the certificate
    // to trust. The untrusted test passes an empty caFile and expects a refusal.
    Outcome Upload(const QString& caFile)
    {
        GridUploadSettings settings;
        settings.Address = QStringLiteral("https://127.0.0.1:%1/uploader.php").arg(Port);
        settings.CaFile = caFile;
        // Each attempt waits up to 5 s. The 50 ms pause keeps the refused case, which makes two
        // attempts, quick.
        settings.AttemptWaitMs = 5000;
        settings.PauseMs = 50;
        GridUploader uploader;
        Outcome outcome;
        bool done = false;
        // The lambda holds locals by reference. This is sound only because the event loop runs
        // inside this function until done is set, before the locals go away.
        QObject::connect(&uploader, &GridUploader::Finished, [&](const QString& message, bool success) {
            outcome = {message, success};
            done = true;
        });
        EXPECT_TRUE(uploader.Upload(settings, {QStringLiteral("ann"), QStringLiteral("Org")}, QString(), "\"a\"\r\n",
                                    QDateTime::currentDateTime(), QStringLiteral("1.0.0")));
        EXPECT_TRUE(RunEventsUntil([&] { return done; }, 30000));
        return outcome;
    }

    QTemporaryDir dir;
    QString Cert;
    QProcess Server;
    int Port = 0;
};

TEST_F(GridUploaderTls, TrustedCertificateIsAccepted)
{
    EXPECT_TRUE(Upload(Cert).Success);
}

TEST_F(GridUploaderTls, UntrustedCertificateIsRefused)
{
    // A handshake that fails never reaches an HTTP status, so the user is shown the no-status
    // message.
    const Outcome outcome = Upload(QString());
    EXPECT_FALSE(outcome.Success);
    EXPECT_EQ(outcome.Message, GridUploadRequest::NoStatusText());
}

} // namespace
