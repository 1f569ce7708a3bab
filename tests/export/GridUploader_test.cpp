// The grid upload against a loopback server: the request as sent, the two attempts with their
// pause, and the outcome the user is told.

#include "export/GridUploader.h"

#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace {

using Answer = LoopbackHttpServer::Answer;

// Upload moment, 15 December 2026 at 08:30:05. It appears in the file name as "..26_083005".
const QDateTime When(QDate(2026, 12, 15), QTime(8, 30, 5));
// The names hold "&", "#" and spaces, so the request line on the wire shows how the query is
// encoded.
const GridUploadRequest::Identity Who{QStringLiteral("Ann & Co"), QStringLiteral("Acme #1")};
// CSV with quotes and a CRLF. It must arrive in the multipart body unchanged.
const QByteArray Csv("\"IP\"\r\n\"10.0.0.1\"");

// Points at the local server over plain http, which the address rule allows for 127.x. The short
// attempt wait and pause keep the retry tests fast.
GridUploadSettings Settings(const LoopbackHttpServer& server)
{
    GridUploadSettings s;
    s.Address = QStringLiteral("http://127.0.0.1:%1/uploader.php").arg(server.Port);
    s.AttemptWaitMs = 400;
    s.PauseMs = 150;
    return s;
}

struct Outcome {
    QString Message;
    bool Success = false;
};

// Every Finished the uploader emits.
struct FinishedLog {
    // Logs every Finished the uploader emits, not just the first, so a test can catch a second
    // signal.
    explicit FinishedLog(GridUploader& uploader)
    {
        QObject::connect(&uploader, &GridUploader::Finished,
                         [this](const QString& message, bool success) { Seen.append({message, success}); });
    }
    QList<Outcome> Seen;
};

// Starts one upload and runs events until a Finished arrives. If none comes, value(0) gives a
// default Outcome: an empty message and no success.
Outcome Upload(GridUploader& uploader, const GridUploadSettings& settings)
{
    FinishedLog finished(uploader);
    EXPECT_TRUE(uploader.Upload(settings, Who, QStringLiteral("a note"), Csv, When, QStringLiteral("1.0.0")));
    EXPECT_TRUE(RunEventsUntil([&] { return !finished.Seen.isEmpty(); }));
    return finished.Seen.value(0);
}

// The server's reply holds the marker in lower case inside other text, and that still counts as
// success.
TEST(GridUploader, SendsTheBodyAndQueryAndSucceedsOnTheMarkerInAnyCase)
{
    LoopbackHttpServer server({Answer{200, "OK", "thanks: upok", false}});
    GridUploader uploader;
    const Outcome outcome = Upload(uploader, Settings(server));
    // The month's name is the user's (GridUploadRequest's tests hold it in several languages).
    const QString name = GridUploadRequest::UploadFileName(GridUploadRequest::Effective(Who), When,
                                                           QStringLiteral("1.0.0"), QStringLiteral("a note"));
    // "Acme #1" shortens to "Acme1", followed by the day "15". Only the start and end are checked,
    // because the month between them depends on the default locale.
    EXPECT_TRUE(name.startsWith(QStringLiteral("Acme115"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("26_083005_1.0.0_ANote.csv"))) << name.toStdString();
    EXPECT_TRUE(outcome.Success);
    // The success text repeats the file name and the CSV size in bytes.
    EXPECT_EQ(outcome.Message, GridUploadRequest::SuccessText(name, Csv.size()));
    const QList<LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    // On the wire, spaces are %20, "&" is %26 and "#" is %23, followed by the check code.
    EXPECT_EQ(requests[0].RequestLine,
              "POST /uploader.php?name=Ann%20%26%20Co&comp=Acme%20%231&code="
                  + GridUploadRequest::CheckCode(Who).toLatin1() + " HTTP/1.1");
    EXPECT_TRUE(requests[0].Headers.contains("Content-Type: multipart/form-data; boundary=3fbd04f5-b1ed-4060-99b9-fca7ff59c113\r\n"));
    EXPECT_EQ(requests[0].Body, GridUploadRequest::MultipartBody(name, Csv));
    // Once Finished has come, the uploader no longer counts as running.
    EXPECT_FALSE(uploader.IsRunning());
}

TEST(GridUploader, OkWithoutTheMarkerEndsAfterOneAttempt)
{
    // A second answer is scripted but never used: a 200 without the marker ends the upload after
    // one request.
    LoopbackHttpServer server({Answer{200, "OK", "<html>maintenance</html>", false}, Answer{200, "OK", "UPOK", false}});
    GridUploader uploader;
    const Outcome outcome = Upload(uploader, Settings(server));
    EXPECT_FALSE(outcome.Success);
    EXPECT_EQ(outcome.Message.toStdString(), GridUploadRequest::UnexpectedReplyText(200, QStringLiteral("OK"), QStringLiteral("<html>maintenance</html>")).toStdString());
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST(GridUploader, ServerErrorIsTriedAgainAfterThePause)
{
    // A 500 on the first attempt leads to a second attempt, which gets the marker and succeeds.
    LoopbackHttpServer server({Answer{500, "Internal Server Error", "", false}, Answer{200, "OK", "UPOK", false}});
    GridUploader uploader;
    const GridUploadSettings settings = Settings(server);
    const Outcome outcome = Upload(uploader, settings);
    EXPECT_TRUE(outcome.Success);
    const QList<LoopbackHttpServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    // Arrival times are taken by the server, so this proves the uploader waited at least PauseMs
    // before the second request. The body is also sent again unchanged.
    EXPECT_GE(requests[1].ArrivedMs - requests[0].ArrivedMs, settings.PauseMs);
    EXPECT_EQ(requests[0].Body, requests[1].Body);
}

// There are only ever two attempts, and the message is about the second one. An error followed by
// no answer is reported as no status, not as the earlier 503.
TEST(GridUploader, TwoFailuresReportTheSecond)
{
    struct Case {
        const char* Name;
        std::deque<Answer> Script;
        QString Message;
    } cases[] = {
        {"no answer twice", {Answer{0, "", "", true}, Answer{0, "", "", true}}, GridUploadRequest::NoStatusText()},
        {"error then no answer", {Answer{503, "Busy", "", false}, Answer{0, "", "", true}}, GridUploadRequest::NoStatusText()},
        {"two errors", {Answer{500, "Down", "", false}, Answer{503, "Busy", "", false}},
         GridUploadRequest::StatusText(503, QStringLiteral("Busy"))},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server(c.Script);
        GridUploader uploader;
        const Outcome outcome = Upload(uploader, Settings(server));
        EXPECT_FALSE(outcome.Success) << c.Name;
        EXPECT_EQ(outcome.Message, c.Message) << c.Name;
        EXPECT_EQ(server.Requests().size(), 2) << c.Name;
    }
}

TEST(GridUploader, NoServerAtAllIsNoStatus)
{
    // The server lives only inside this block, so its port is closed by the time the upload dials
    // it.
    quint16 port = 0;
    {
        LoopbackHttpServer closed({});
        port = closed.Port;
    }
    GridUploadSettings settings;
    settings.Address = QStringLiteral("http://127.0.0.1:%1/uploader.php").arg(port);
    settings.AttemptWaitMs = 400;
    settings.PauseMs = 50;
    GridUploader uploader;
    EXPECT_EQ(Upload(uploader, settings).Message, GridUploadRequest::NoStatusText());
}

// The rule refuses the address before anything is sent, so the invalid host is never looked up.
// The message names the https-only rule.
TEST(GridUploader, PlainHttpToAnotherHostIsRefusedWithoutSending)
{
    GridUploadSettings settings;
    settings.Address = QStringLiteral("http://upload.invalid/uploader.php");
    GridUploader uploader;
    const Outcome outcome = Upload(uploader, settings);
    EXPECT_FALSE(outcome.Success);
    EXPECT_TRUE(outcome.Message.contains(QStringLiteral("https only"))) << outcome.Message.toStdString();
}

TEST(GridUploader, SecondUploadWhileOneRunsIsRefused)
{
    LoopbackHttpServer server({Answer{200, "OK", "UPOK", false}});
    GridUploader uploader;
    FinishedLog finished(uploader);
    ASSERT_TRUE(uploader.Upload(Settings(server), Who, QString(), Csv, When, QStringLiteral("1.0.0")));
    // A second Upload while the first is still running returns false and starts nothing.
    EXPECT_FALSE(uploader.Upload(Settings(server), Who, QString(), Csv, When, QStringLiteral("1.0.0")));
    ASSERT_TRUE(RunEventsUntil([&] { return !finished.Seen.isEmpty(); }));
    // The condition is always false, so this just runs events for 300 ms. That gives a stray
    // second Finished or request time to show up.
    RunEventsUntil([] { return false; }, 300);
    EXPECT_EQ(finished.Seen.size(), 1);
    EXPECT_EQ(server.Requests().size(), 1);
}

// The built-in address must itself pass the same rule that user-set addresses face.
TEST(GridUploader, DefaultAddressIsHttps)
{
    EXPECT_TRUE(GridUploadSettings::DefaultAddress().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(GridUploadRequest::IsAllowedAddress(QUrl(GridUploadSettings::DefaultAddress())));
}

} // namespace
