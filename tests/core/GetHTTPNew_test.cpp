/*
 * Tests the direct FetchURL call and the event-driven HttpFetch against small HTTP servers that
 * run on threads on loopback. TinyHttpServer answers each connection with a reply built by Answer,
 * or holds the connection silent. TricklingServer sends a body too slowly ever to finish. FetchURL
 * returns an empty string on success and fills the byte array; on failure it returns an error text
 * and leaves the array as it was, which the Earlier bytes check. HttpFetch reports its result and
 * body later through Finished, which Reports records while ProcessEventsUntil runs the event loop.
 */
#include "core/GetHTTPNew.h"
#include "core/HttpFetch.h"

#include "support/CoreWait.h"
#include "support/FakeClock.h"
#include "support/OneShotServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

using GetHTTPNew::FetchURL;

namespace {

// Requests to loopback must not be handed to a proxy from the environment.
const bool ProxiesCleared = [] {
    // Each spelling is unset on its own, lower and upper case alike; unsetting a name that is not
    // set does nothing.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    // Returning a value lets the lambda run as this constant's initialiser at start-up, before any
    // test runs.
    return true;
}();

// An HTTP server on 127.0.0.1 that answers each connection with what Respond returns for the
// request; an empty answer keeps the connection open and silent until the server stops.
class TinyHttpServer {
public:
    // The constructor sets up a listening socket on loopback and starts the worker. Only Url,
    // LastRequest, Port and Requests are for the tests to use.
    explicit TinyHttpServer(std::function<QByteArray(const QByteArray& request)> respond) : Respond(std::move(respond))
    {
        Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // sin_port is still zero from the value-initialised address, so the system picks a free
        // port.
        bind(Listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
        // A backlog of 8: connections that arrive while Run is serving another one wait here.
        listen(Listener, 8);
        socklen_t length = sizeof at;
        getsockname(Listener, reinterpret_cast<sockaddr*>(&at), &length);
        Port = ntohs(at.sin_port);
        // The worker starts last, once Listener and Port are set, because Run polls Listener from
        // its first moment.
        Worker = std::thread([this] { Run(); });
    }
    ~TinyHttpServer()
    {
        // Stop is set before join because Run only returns once it sees Stop. The listener is
        // closed after join so the worker never polls a closed descriptor.
        Stop = true;
        Worker.join();
        close(Listener);
    }

    // path is appended right after the port, so it carries its own leading slash.
    QString Url(const char* path = "/feed") const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port).arg(QLatin1String(path)); }
    // Returns a copy of the request head from the most recent connection. It is taken under Lock
    // because the worker thread writes it.
    QByteArray LastRequest() const
    {
        std::lock_guard lock(Lock);
        return Request;
    }
    // The port in host byte order, set once in the constructor before the worker starts.
    quint16 Port = 0;
    // Counts the connections whose request was read. It is incremented only after Request is
    // stored, so a test that sees it above zero can already read LastRequest.
    std::atomic<int> Requests{0};

private:
    // Polls in 10 ms slices so that a set Stop is noticed within about 10 ms. Returns true as soon
    // as fd is readable, and false only once Stop is set.
    bool WaitReadable(int fd)
    {
        while (!Stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10) > 0)
                return true;
        }
        return false;
    }

    void Run()
    {
        // Serves one connection at a time: the next accept waits until this answer is sent or, for
        // a silent answer, until Stop is set.
        while (WaitReadable(Listener)) {
            const int connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept is skipped and the loop goes back to waiting.
            if (connection < 0)
                continue;
            QByteArray request;
            char buffer[4096];
            // Reads only up to the blank line that ends the header block. The loop also stops if
            // the peer closes, recv fails or Stop is set; the possibly partial request is still
            // stored and answered.
            while (!request.contains("\r\n\r\n") && WaitReadable(connection)) {
                const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, int(n));
            }
            {
                std::lock_guard lock(Lock);
                Request = request;
            }
            ++Requests;
            // Respond runs on the worker thread. Lambdas that capture test locals by reference
            // depend on the destructor's join finishing before those locals go.
            const QByteArray answer = Respond(request);
            if (answer.isEmpty()) {
                // A silent answer keeps the connection open without sending a byte until the
                // destructor sets Stop. This gives the time-out and abort tests a server that
                // never replies.
                while (!Stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else {
                // MSG_NOSIGNAL stops a client that has already hung up from raising SIGPIPE in the
                // test process.
                send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
            // Closing right after the send ends the response, which matches the Connection: close
            // header that Answer writes.
            close(connection);
        }
    }

    // Called once per connection, on the worker thread, with the raw request head.
    std::function<QByteArray(const QByteArray&)> Respond;
    int Listener = -1;
    // Written by the destructor and read by the worker thread, hence atomic.
    std::atomic<bool> Stop{false};
    std::thread Worker;
    // Guards Request. It is mutable so that the const LastRequest can lock it.
    mutable std::mutex Lock;
    QByteArray Request;
};

QByteArray Answer(const char* statusLine, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return QByteArray(statusLine) + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Builds each byte from its own index, so a test can compare a received body with one built the
// same way. For i = 0, 1, 2 the bytes are 0, 7, 14; the char conversion wraps larger values into a
// byte.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// Loaded into the output array before a fetch, so a test can show that a failing fetch leaves the
// array as it was.
const QByteArray Earlier("earlier content");

TEST(FetchURL, ABodyArrivesWholeWithRefererAndAgentSent)
{
    const QByteArray body = Pattern(10000);
    TinyHttpServer server([&](const QByteArray&) { return Answer("HTTP/1.1 200 OK", body); });
    QByteArray bytes = Earlier;
    // The 10000-byte body must come back byte for byte, and the query string must reach the
    // request line unchanged.
    EXPECT_EQ(FetchURL(server.Url("/feed?v=1"), bytes, QStringLiteral("referrer"), QStringLiteral("Quarvelin/1.0"), 5000),
              QString());
    EXPECT_EQ(bytes, body);
    const QByteArray request = server.LastRequest();
    EXPECT_TRUE(request.startsWith("GET /feed?v=1 HTTP/1.1\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nReferer: referrer\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Quarvelin/1.0\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nCache-Control: no-cache\r\n")) << request.toStdString();
    EXPECT_FALSE(request.contains("Cookie")) << request.toStdString();
}

TEST(FetchURL, NoRefererHeaderWithoutAReferrer)
{
    TinyHttpServer server([](const QByteArray&) { return Answer("HTTP/1.1 200 OK", "x"); });
    QByteArray bytes;
    // An empty referrer leaves the Referer header out altogether instead of sending it empty.
    EXPECT_EQ(FetchURL(server.Url(), bytes, QString(), QStringLiteral("A"), 5000), QString());
    EXPECT_FALSE(server.LastRequest().contains("Referer")) << server.LastRequest().toStdString();
}

TEST(FetchURL, FailuresGiveTheirTextsAndKeepTheEarlierBytes)
{
    TinyHttpServer notFound([](const QByteArray&) { return Answer("HTTP/1.1 404 Not Found", Pattern(500)); });
    TinyHttpServer empty([](const QByteArray&) { return Answer("HTTP/1.1 200 OK", QByteArray()); });
    TinyHttpServer cutShort([](const QByteArray&) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nConnection: close\r\n\r\n") + Pattern(4000);
    });
    TinyHttpServer toFile([](const QByteArray&) {
        return Answer("HTTP/1.1 302 Found", QByteArray(), "Location: file:///etc/passwd\r\n");
    });
    // A port nobody listens on: bound, then closed again.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 makes the system pick a free port, which is read back below. The socket is
    // closed without ever listening, so connections to that port are refused.
    bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length);
    close(probe);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/feed").arg(ntohs(at.sin_port));

    // An empty URL fails before any request is made. A 404 reports its status and reason even
    // though a body came with it. A 200 with an empty body counts as unreachable. A body cut off
    // at 4000 of its announced 10000 bytes gives the ReadFile text. Non-HTTP schemes are refused
    // whether they are asked for directly or reached through a redirect.
    struct Case {
        QString Url;
        QString Result;
    } const cases[] = {
        {QString(), QStringLiteral("ERROR: No input URL")},
        {notFound.Url(), QStringLiteral("ERROR opening URL %1: 404 (Not Found)").arg(notFound.Url())},
        {empty.Url(), QStringLiteral("Couldn't reach: ") + empty.Url()},
        {cutShort.Url(), QStringLiteral("ReadFile error: 18")},
        {refused, QStringLiteral("ERROR opening URL %1: 7 (Couldn't connect to server)").arg(refused)},
        {QStringLiteral("file:///etc/passwd"),
         QStringLiteral("ERROR opening URL file:///etc/passwd: 1 (Unsupported protocol)")},
        {QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("ERROR opening URL ftp://127.0.0.1/x: 1 (Unsupported protocol)")},
        {toFile.Url(), QStringLiteral("ERROR opening URL %1: 1 (Unsupported protocol)").arg(toFile.Url())},
    };
    for (const Case& c : cases) {
        // Each case starts again from the Earlier bytes, so any case that wrote into the array
        // would show.
        QByteArray bytes = Earlier;
        EXPECT_EQ(FetchURL(c.Url, bytes, QString(), QStringLiteral("A"), 5000), c.Result);
        EXPECT_EQ(bytes, Earlier) << c.Url.toStdString();
    }
}

TEST(FetchURL, RedirectsToHttpAreFollowed)
{
    TinyHttpServer server([](const QByteArray& request) {
        return request.startsWith("GET /final ") ? Answer("HTTP/1.1 200 OK", "final body")
                                                 : Answer("HTTP/1.1 302 Found", "moved", "Location: /final\r\n");
    });
    QByteArray bytes;
    // The relative Location /final is resolved against the first URL on the same server. Only the
    // final body comes back, not the 302's own "moved" body. An empty agent is accepted as well.
    EXPECT_EQ(FetchURL(server.Url(), bytes, QString(), QString(), 5000), QString());
    EXPECT_EQ(bytes, QByteArray("final body"));
}

TEST(FetchURL, ASilentServerTimesOut)
{
    TinyHttpServer server([](const QByteArray&) { return QByteArray(); });
    QByteArray bytes = Earlier;
    const OwnTime took;
    // The server accepts the connection and stays silent. With a 150 ms time-out the fetch must
    // fail with the time-out text well inside 2000 ms.
    EXPECT_EQ(FetchURL(server.Url(), bytes, QString(), QString(), 150),
              QStringLiteral("ERROR opening URL %1: 28 (Timeout was reached)").arg(server.Url()));
    EXPECT_LT(took.ElapsedMs(), 2000);
    EXPECT_EQ(bytes, Earlier);
}

// The time-out of the trickling tests. A wait for data never comes near it: only a server
// thread kept from a core for most of a second could make one.
constexpr int TrickleTimeoutMs = 1000;

// One connection that announces 100000 bytes and sends one every 50 ms until the client hangs up
// (or a minute passes): no wait for data is ever long, but the body would take more than an hour.
class TricklingServer {
public:
    // OneShotServer runs this lambda with fd for its one connection. The lambda reads up to the
    // end of the request head, returning if the peer closes first, then sends a head that
    // announces 100000 bytes.
    TricklingServer()
        : Server([](int fd) {
              char buffer[4096];
              QByteArray request;
              while (!request.contains("\r\n\r\n")) {
                  const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                  if (n <= 0)
                      return;
                  request.append(buffer, int(n));
              }
              const QByteArray head("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
              // If the head cannot be sent whole, the connection is abandoned.
              if (send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) != head.size())
                  return;
              // 1200 bytes sent 50 ms apart make the one-minute cap; at that pace the full 100000
              // bytes would take 5000 s. A failed send, as after the client hangs up, ends the
              // loop.
              for (int i = 0; i < 1200; ++i) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  if (send(fd, "x", 1, MSG_NOSIGNAL) != 1)
                      return;
              }
          })
    {
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/feed").arg(Server.Port); }

private:
    OneShotServer Server;
};

// Cut at twice the time-out, not before; and soon after, counted in the fetch's own time.
TEST(FetchURL, AServerThatTricklesIsCutAtTwiceTheTimeOut)
{
    TricklingServer server;
    QByteArray bytes = Earlier;
    QElapsedTimer timer;
    timer.start();
    const OwnTime took;
    // Each wait for data lasts only 50 ms, so the cut has to come from the total time, and it is
    // reported with the ReadFile text.
    EXPECT_EQ(FetchURL(server.Url(), bytes, QString(), QString(), TrickleTimeoutMs), QStringLiteral("ReadFile error: 28"));
    // The wall clock must show at least 2 × 1000 - 50 = 1950 ms.
    EXPECT_GE(timer.elapsed(), 2 * TrickleTimeoutMs - 50);
    // The upper bound is 2 × 1000 + 1400 = 3400 ms of OwnTime.
    EXPECT_LT(took.ElapsedMs(), 2 * TrickleTimeoutMs + 1400);
    EXPECT_EQ(bytes, Earlier);
}

// What a fetch reported, in order.
struct Reports {
    // Stores each Finished emission as a (result, body) pair, so a test can check both their order
    // and how many reports one Start produced.
    explicit Reports(HttpFetch& fetch)
    {
        QObject::connect(&fetch, &HttpFetch::Finished,
                         [this](const QString& result, const QByteArray& body) { List.push_back({result, body}); });
    }
    int count() const { return int(List.size()); }
    std::vector<std::pair<QString, QByteArray>> List;
};

// Runs the event loop until done() holds; the limit only keeps a broken test from hanging.
template <typename Done>
bool ProcessEventsUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    // Runs pending events in slices of up to 5 ms and checks done() between them. After 60 s it
    // returns done() one last time, so a success that arrives late still counts.
    while (!done() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(HttpFetch, DeliversTheBodyFromTheEventLoop)
{
    const QByteArray body = Pattern(100000);
    TinyHttpServer server([&](const QByteArray&) { return Answer("HTTP/1.1 200 OK", body); });
    HttpFetch fetch;
    Reports finished(fetch);
    fetch.Start(server.Url(), QStringLiteral("r"), QStringLiteral("a"), 5000);
    // Start returns with the fetch already running.
    EXPECT_TRUE(fetch.IsRunning());
    EXPECT_EQ(finished.count(), 0); // nothing is reported before the event loop runs
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.List[0].first, QString());
    EXPECT_EQ(finished.List[0].second, body);
    // Once Finished has fired, the fetch no longer counts as running.
    EXPECT_FALSE(fetch.IsRunning());
}

TEST(HttpFetch, TimesOutByTheProgramClock)
{
    FakeClock clock;
    TinyHttpServer server([](const QByteArray&) { return QByteArray(); });
    HttpFetch fetch;
    Reports finished(fetch);
    fetch.Start(server.Url(), QString(), QString(), 60000);
    // Waits until the server holds the request, then runs 20 ms more of events to show that
    // nothing fires before the clock moves.
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.Requests > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(finished.count(), 0);
    // Moving the program clock one millisecond past the 60000 ms limit must end the fetch with the
    // time-out text, without 60 s of real time passing.
    clock.Advance(60001);
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.List[0].first, QStringLiteral("ERROR opening URL %1: 28 (Timeout was reached)").arg(server.Url()));
    // A failed fetch reports an empty body.
    EXPECT_EQ(finished.List[0].second, QByteArray());
}

TEST(HttpFetch, AServerThatTricklesIsCutAtTwiceTheTimeOut)
{
    TricklingServer server;
    HttpFetch fetch;
    Reports finished(fetch);
    QElapsedTimer timer;
    timer.start();
    const OwnTime took;
    fetch.Start(server.Url(), QString(), QString(), TrickleTimeoutMs);
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished.count() > 0; }));
    // The same bounds as the FetchURL trickle test: at least 1950 ms of wall time and under 3400
    // ms of OwnTime.
    EXPECT_GE(timer.elapsed(), 2 * TrickleTimeoutMs - 50);
    EXPECT_LT(took.ElapsedMs(), 2 * TrickleTimeoutMs + 1400);
    EXPECT_EQ(finished.List[0].first, QStringLiteral("ReadFile error: 28"));
    EXPECT_EQ(finished.List[0].second, QByteArray());
}

TEST(HttpFetch, ReportsAStartFailureLaterAndAnAbort)
{
    HttpFetch fetch;
    Reports finished(fetch);
    fetch.Start(QString(), QString(), QString(), 1000);
    // Even a failure that is known at Start, such as an empty URL, is reported through the event
    // loop and not from inside Start.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished.count() > 0; }));
    EXPECT_EQ(finished.List[0].first, QStringLiteral("ERROR: No input URL"));

    TinyHttpServer server([](const QByteArray&) { return QByteArray(); });
    // The same object is started again after its first report.
    fetch.Start(server.Url(), QString(), QString(), 60000);
    // Aborting straight after Start, against a server that never answers, gives a second Finished
    // with the unreachable text for that URL.
    fetch.Abort();
    ASSERT_TRUE(ProcessEventsUntil([&] { return finished.count() > 1; }));
    EXPECT_EQ(finished.List[1].first, QStringLiteral("Couldn't reach: ") + server.Url());
}

} // namespace
