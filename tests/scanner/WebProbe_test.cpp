// The web probe: when an answer has been read far enough, the one-line summary of what it said,
// and GETs on loopback against servers of the test's own: pages that keep the connection open,
// redirects and login prompts, a body that never comes, and answers without end that only the
// limits stop.

#include "scanner/WebProbe.h"

#include "scanner/ProbeContext.h"

#include "support/CoreWait.h"
#include "support/OneShotServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

TEST(WebProbe, AnswerStateSaysWhenTheAnswerIsReadFarEnough)
{
    // The body has no "<title>", so it is complete only when it reaches exactly TitleScanBytes;
    // the last case, one byte short, stays Incomplete.
    const QByteArray untitledScan(HttpHead::TitleScanBytes, 'x');
    const struct {
        const char* Name;
        QByteArray Bytes;
        ReadState State;
    } cases[] = {
        {"head still coming", "HTTP/1.1 200 OK\r\nServer: x\r\n", ReadState::Incomplete},
        {"not a web server", "SSH-2.0-OpenSSH_9.2\r\n", ReadState::Malformed},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", ReadState::Complete},
        {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n", ReadState::Complete},
        {"interim", "HTTP/1.1 101 Switching Protocols\r\n\r\n", ReadState::Complete},
        {"title not yet closed", "HTTP/1.1 200 OK\r\n\r\n<html><title>Rou", ReadState::Incomplete},
        {"title read", "HTTP/1.1 200 OK\r\n\r\n<html><title>Router</title>", ReadState::Complete},
        {"body as long as announced", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 5\r\n\r\nhello", ReadState::Complete},
        {"body shorter than announced", "HTTP/1.1 200 OK\r\ncontent-length:  5 \r\n\r\nhell", ReadState::Incomplete},
        {"empty body announced", "HTTP/1.1 302 Found\r\nLocation: /login\r\nContent-Length: 0\r\n\r\n",
         ReadState::Complete},
        {"length beside a transfer coding",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\nhello", ReadState::Incomplete},
        {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 9\r\n\r\nhello",
         ReadState::Incomplete},
        {"the same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello",
         ReadState::Complete},
        {"length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", ReadState::Incomplete},
        {"length of too many digits", "HTTP/1.1 200 OK\r\nContent-Length: 0000000000000000\r\n\r\n",
         ReadState::Incomplete},
        {"length inside a folded line", "HTTP/1.1 200 OK\r\nX-Note: a\r\n Content-Length: 0\r\n\r\n",
         ReadState::Incomplete},
        {"untitled body of the scan's size", "HTTP/1.1 200 OK\r\n\r\n" + untitledScan, ReadState::Complete},
        {"untitled body short of it", "HTTP/1.1 200 OK\r\n\r\n" + untitledScan.first(untitledScan.size() - 1),
         ReadState::Incomplete},
    };
    // Each case's name is printed on failure, so a single failing row can be told apart from the
    // others in the loop.
    for (const auto& c : cases)
        EXPECT_EQ(WebProbe::AnswerState(c.Bytes), c.State) << c.Name;
}

TEST(WebProbe, SummaryJoinsServerTitleAndRealm)
{
    // StatusCode is 200 only when the answer was read, so the unanswered case differs only in
    // Answered while still carrying stale text.
    const auto facts = [](bool answered, const char* server, const char* title, const char* realm) {
        WebFacts web;
        web.Answered = answered;
        web.StatusCode = answered ? 200 : 0;
        web.Server = QString::fromUtf8(server);
        web.Title = QString::fromUtf8(title);
        web.Realm = QString::fromUtf8(realm);
        web.Location = QStringLiteral("/elsewhere"); // never in the summary
        return web;
    };
    // The summary joins the non-empty parts among Server, Title and Realm in that order with " -
    // ", so an empty Title leaves "GoAhead-Webs - Printer"; an unanswered probe gives "" whatever
    // its fields hold.
    const struct {
        WebFacts Web;
        const char* Summary;
    } cases[] = {
        {facts(true, "lighttpd/1.4.59", "Router Login", "Admin"), "lighttpd/1.4.59 - Router Login - Admin"},
        {facts(true, "lighttpd/1.4.59", "Router Login", ""), "lighttpd/1.4.59 - Router Login"},
        {facts(true, "", "Router Login", ""), "Router Login"},
        {facts(true, "GoAhead-Webs", "", "Printer"), "GoAhead-Webs - Printer"},
        {facts(true, "", "", ""), ""},
        {facts(false, "stale", "stale", "stale"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebProbe::Summary(c.Web), QString::fromUtf8(c.Summary)) << c.Summary;
}

// A one-connection server that reads the request's head into Request before `answer` gets the
// connection.
class OneShotWebServer {
public:
    // The server thread fills Request and then calls answer; Request is declared before Server, so
    // it already exists when the thread starts, and Port is declared after Server, so Server.Port
    // is set by the time Port is initialised.
    explicit OneShotWebServer(std::function<void(int)> answer)
        : Server([this, answer = std::move(answer)](int fd) {
              char buffer[1024];
              // Stops at the blank line that ends the head, or when recv returns 0 (the client
              // closed) or -1; bytes received past the head stay in Request.
              while (!Request.contains("\r\n\r\n")) {
                  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                  if (n <= 0)
                      break;
                  Request.append(buffer, n);
              }
              answer(fd);
          }),
          Port(Server.Port)
    {
    }
    // Waits for the server to finish; Request is then safe to read.
    void Join() { Server.Join(); }

    QByteArray Request;

private:
    OneShotServer Server;

public:
    // Port must stay declared after Server, because members are initialised in declaration order
    // and Port copies Server.Port.
    std::uint16_t Port;
};

// MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of raising SIGPIPE
// in the test process; the result is ignored.
void SendText(int fd, QByteArrayView text)
{
    ::send(fd, text.data(), std::size_t(text.size()), MSG_NOSIGNAL);
}

// Holds the connection open until the client goes (or a minute passes).
void StayOpen(int fd)
{
    char byte = 0;
    // With a 60 s receive time-out, recv returns -1 if the client never goes, so the server thread
    // cannot block forever; any bytes the client sends are discarded.
    timeval wait{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
}

struct Timed {
    WebFacts Web;
    std::int64_t Ms = 0; // the probe's own time, less its waits for a core on a busy machine
};

Timed Get(std::uint16_t port, int timeoutMs)
{
    // The clock starts before Run and is read right after it, so only the probe itself is timed.
    const OwnTime took;
    Timed timed;
    timed.Web = WebProbe::Run(INADDR_LOOPBACK, port, HttpHead::Scheme::Http, timeoutMs, ProbeContext(nullptr, 60000));
    timed.Ms = took.ElapsedMs();
    return timed;
}

TEST(WebProbe, SendsAPlainGetForTheAddress)
{
    // The 204 answer is complete as soon as its head is read, so the probe ends without waiting on
    // the connection.
    OneShotWebServer server([](int fd) { SendText(fd, "HTTP/1.1 204 No Content\r\n\r\n"); });
    const std::uint16_t port = server.Port;
    EXPECT_TRUE(Get(port, 2000).Web.Answered);
    // Joining first is what makes Request safe to read, since the server thread writes it.
    server.Join();
    const QByteArray& request = server.Request;
    EXPECT_TRUE(request.startsWith("GET / HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n")) << request.constData();
    for (const char* secret : {"Cookie", "Authorization"})
        EXPECT_FALSE(request.contains(secret)) << request.constData();
}

// An answer read far enough ends the reading at once: there the time-out is long, and the reading
// takes well under half of it however busy the machine. A head whose body never comes is read
// until a shorter time-out, still long enough for a busy machine's server to send the head, and
// not for long after it.
TEST(WebProbe, ReportsWhatTheServerSaysAndStopsWhenItHasIt)
{
    constexpr int LongTimeoutMs = 30000;
    constexpr int TimeoutMs = 10000;
    const struct {
        const char* Name;
        std::function<void(int)> Answer;
        int StatusCode;
        const char* Server;
        const char* Title;
        const char* Realm;
        const char* Location;
        bool Quick;
    } cases[] = {
        {"page in pieces, connection kept open",
         [](int fd) {
             // The announced 200-byte body never arrives in full, but the closed title in the
             // second piece completes the answer, so the probe stops while StayOpen still holds
             // the connection; "&amp;" must come back as "&".
             SendText(fd, "HTTP/1.1 200 OK\r\nServer: lighttpd/1.4.59\r\nContent-Length: 200\r\n\r\n<html><head><ti");
             std::this_thread::sleep_for(std::chrono::milliseconds(30));
             SendText(fd, "tle>Router &amp; AP</title>");
             StayOpen(fd);
         },
         200, "lighttpd/1.4.59", "Router & AP", "", "", true},
        {"redirect, reported and not followed",
         [](int fd) {
             // With Content-Length 0 the answer is complete at once; the Location is only
             // reported, because the server accepts a single connection.
             SendText(fd, "HTTP/1.1 302 Found\r\nLocation: https://192.0.2.1/login\r\nContent-Length: 0\r\n\r\n");
             StayOpen(fd);
         },
         302, "", "", "", "https://192.0.2.1/login", true},
        {"login prompt, closed after its body",
         [](int fd) {
             // The HTTP/1.0 answer gives no length and the server closes after "no entry", so the
             // answer ends when the connection closes; the realm comes from WWW-Authenticate.
             SendText(fd, "HTTP/1.0 401 Unauthorized\r\nServer: GoAhead-Webs\r\n"
                          "WWW-Authenticate: Basic realm=\"Printer\"\r\n\r\nno entry");
         },
         401, "GoAhead-Webs", "", "Printer", "", true},
        {"head whose body never comes",
         [](int fd) {
             // There is no length and no title, and the connection stays open, so the answer stays
             // Incomplete and only the shorter time-out ends the reading; the head's facts are
             // still reported.
             SendText(fd, "HTTP/1.1 200 OK\r\nServer: slow\r\n\r\n");
             StayOpen(fd);
         },
         200, "slow", "", "", "", false},
        {"body without a title and without end",
         [](int fd) {
             SendText(fd, "HTTP/1.1 200 OK\r\nServer: chatty\r\n\r\n");
             // Once TitleScanBytes of untitled body have arrived, the answer counts as complete;
             // the send loop then breaks when the probe's closed connection makes send fail.
             const QByteArray chunk(4096, 'x');
             for (int i = 0; i < 1000; ++i)
                 if (::send(fd, chunk.constData(), std::size_t(chunk.size()), MSG_NOSIGNAL) < 0)
                     break;
         },
         200, "chatty", "", "", "", true},
    };
    for (const auto& c : cases) {
        OneShotWebServer server(c.Answer);
        const Timed got = Get(server.Port, c.Quick ? LongTimeoutMs : TimeoutMs);
        EXPECT_TRUE(got.Web.Answered) << c.Name;
        EXPECT_EQ(got.Web.StatusCode, c.StatusCode) << c.Name;
        EXPECT_EQ(got.Web.Server, QString::fromUtf8(c.Server)) << c.Name;
        EXPECT_EQ(got.Web.Title, QString::fromUtf8(c.Title)) << c.Name;
        EXPECT_EQ(got.Web.Realm, QString::fromUtf8(c.Realm)) << c.Name;
        EXPECT_EQ(got.Web.Location, QString::fromUtf8(c.Location)) << c.Name;
        if (c.Quick) {
            // A quick case must end within half of the 30000 ms time-out, that is under 15000 ms.
            EXPECT_LT(got.Ms, LongTimeoutMs / 2) << c.Name;
        } else {
            // The slow case may take its 10000 ms time-out plus 10000 ms of slack, which is still
            // far less than StayOpen's minute.
            EXPECT_LT(got.Ms, TimeoutMs + 10000) << c.Name << ": the server holds on for a minute";
        }
    }
}

TEST(WebProbe, NoAnswerFromWhatIsNotAWellFormedHead)
{
    constexpr int TimeoutMs = 30000;
    const struct {
        const char* Name;
        std::function<void(int)> Answer;
    } cases[] = {
        {"another protocol", [](int fd) { SendText(fd, "SSH-2.0-OpenSSH_9.2\r\n"); }},
        {"nothing, then the end", [](int) {}},
        // Long header lines without end: only the read limit stops them, long before the time-out.
        {"headers without end",
         [](int fd) {
             SendText(fd, "HTTP/1.1 200 OK\r\n");
             // Each line is 10 + (MaxLineBytes − 20) + 2 = MaxLineBytes − 8 bytes long, so no
             // single line breaks the line limit and only the total read limit can end the
             // reading.
             const QByteArray line = "X-Filler: " + QByteArray(HttpHead::MaxLineBytes - 20, 'f') + "\r\n";
             for (int i = 0; i < 1000; ++i)
                 if (::send(fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL) < 0)
                     break;
         }},
    };
    for (const auto& c : cases) {
        OneShotWebServer server(c.Answer);
        const Timed got = Get(server.Port, TimeoutMs);
        EXPECT_FALSE(got.Web.Answered) << c.Name;
        // A head that was never well formed leaves nothing for the summary to report.
        EXPECT_EQ(WebProbe::Summary(got.Web), QString()) << c.Name;
        // Another protocol, an early close and endless headers must each end well before the 30000
        // ms time-out.
        EXPECT_LT(got.Ms, TimeoutMs / 2) << c.Name;
    }
}

} // namespace
