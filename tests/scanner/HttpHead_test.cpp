// The HTTP probe: the request it sends, and what it reads from the bytes a server sent so far.

#include "scanner/HttpHead.h"

#include <gtest/gtest.h>

namespace {

using HttpHead::Method;
using HttpHead::Scheme;

// A login prompt in the shape lighttpd sends it.
const QByteArray LoginHead = "HTTP/1.1 401 Unauthorized\r\n"
                             "WWW-Authenticate: Basic realm=\"Lab Router\", charset=\"UTF-8\"\r\n"
                             "Content-Type: text/html\r\n"
                             "Content-Length: 345\r\n"
                             "Date: Tue, 04 Jun 2024 10:00:00 GMT\r\n"
                             "Server: lighttpd/1.4.69\r\n"
                             "\r\n";
// The body that follows LoginHead: its title is "401 Unauthorized", so a full read shows that the
// title is taken from the body while HeadBytes still counts only the head.
const QByteArray LoginBody = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\n"
                             "         \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                             "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\n"
                             " <head>\n"
                             "  <title>401 Unauthorized</title>\n"
                             " </head>\n"
                             " <body>\n"
                             "  <h1>401 Unauthorized</h1>\n"
                             " </body>\n"
                             "</html>\n";

// BuildRequest either gives the exact request bytes or no value at all. The cases show that the
// port joins the Host header only when it is not the scheme's usual one: 80 for Http and 443 for
// Https, so HEAD over Https to port 80 gets ":80". Refused are: port 0, an empty host, blanks,
// colons, control bytes, a label that starts or ends with '-', an empty label, a trailing dot,
// short or zero-padded or out-of-range dotted numbers, non-ASCII names, and paths that do not
// start with '/' or that hold blanks or line breaks.
TEST(HttpHead, RequestsNameACheckedHost)
{
    struct Case {
        Method M;
        Scheme S;
        const char* Host;
        std::uint16_t Port;
        const char* Path;
        // nullptr means BuildRequest must give no value, which is checked with EXPECT_FALSE below.
        const char* Request; // nullptr: refused
    } const cases[] = {
        {Method::Head, Scheme::Http, "198.51.100.23", 80, "/",
         "HEAD / HTTP/1.1\r\nHost: 198.51.100.23\r\nConnection: close\r\n\r\n"},
        {Method::Get, Scheme::Http, "198.51.100.23", 8080, "/",
         "GET / HTTP/1.1\r\nHost: 198.51.100.23:8080\r\nConnection: close\r\n\r\n"},
        {Method::Get, Scheme::Https, "printer.lab.example", 443, "/index.html",
         "GET /index.html HTTP/1.1\r\nHost: printer.lab.example\r\nConnection: close\r\n\r\n"},
        {Method::Head, Scheme::Https, "NAS_1", 80, "/",
         "HEAD / HTTP/1.1\r\nHost: NAS_1:80\r\nConnection: close\r\n\r\n"},
        {Method::Head, Scheme::Http, "198.51.100.23", 0, "/", nullptr},
        {Method::Head, Scheme::Http, "", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host\r\nX-Injected: 1", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host name", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host:81", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "-host.example", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host-.example", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host..example", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host.example.", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "10.1", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "198.51.100.023", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "198.51.100.256", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "b\xc3\xbcro.example", 80, "/", nullptr},
        {Method::Head, Scheme::Http, "host", 80, "", nullptr},
        {Method::Head, Scheme::Http, "host", 80, "index.html", nullptr},
        {Method::Head, Scheme::Http, "host", 80, "/a b", nullptr},
        {Method::Head, Scheme::Http, "host", 80, "/\r\nX: 1", nullptr},
    };
    for (const Case& c : cases) {
        // The host goes through QString::fromUtf8, so the non-ASCII case reaches BuildRequest as a
        // real non-ASCII character and not as two Latin-1 ones.
        const auto request = HttpHead::BuildRequest(c.M, c.S, QString::fromUtf8(c.Host), c.Port, c.Path);
        // The host (and, for refusals, the path) is streamed into each failure so the message
        // names the case that broke.
        if (c.Request)
            EXPECT_EQ(request, QByteArray(c.Request)) << c.Host;
        else
            EXPECT_FALSE(request) << c.Host << " " << c.Path;
    }
    // Length limits of names: 63 per label, 253 in all.
    const QString label63(63, QLatin1Char('a'));
    // The calls below leave out the path, so they use BuildRequest's default. A 63-character label
    // is accepted and a 64-character one is refused.
    EXPECT_TRUE(HttpHead::BuildRequest(Method::Head, Scheme::Http, label63, 80));
    EXPECT_FALSE(HttpHead::BuildRequest(Method::Head, Scheme::Http, label63 + QLatin1Char('a'), 80));
    const QChar dot = QLatin1Char('.');
    // Three labels of 63 characters, three dots and 61 characters make 189 + 3 + 61 = 253. No
    // label passes 63, so accepting this name and refusing the 254-character one tests the total
    // limit apart from the per-label limit.
    const QString name253 = label63 + dot + label63 + dot + label63 + dot + QString(61, QLatin1Char('b'));
    ASSERT_EQ(name253.size(), 253);
    EXPECT_TRUE(HttpHead::BuildRequest(Method::Head, Scheme::Http, name253, 80));
    EXPECT_FALSE(HttpHead::BuildRequest(Method::Head, Scheme::Http, name253 + QLatin1Char('b'), 80));
}

// The response is read whole. Location stays empty because no Location header is sent, and
// HeadBytes equals LoginHead's size: it counts through the blank line that ends the head, but no
// body byte.
TEST(HttpHead, ReadsALoginPrompt)
{
    const auto response = HttpHead::ReadResponse(LoginHead + LoginBody);
    EXPECT_EQ(response.State, ReadState::Complete);
    EXPECT_EQ(response.Version, QStringLiteral("1.1"));
    EXPECT_EQ(response.StatusCode, 401);
    EXPECT_EQ(response.Reason, QStringLiteral("Unauthorized"));
    EXPECT_EQ(response.Server, QStringLiteral("lighttpd/1.4.69"));
    EXPECT_EQ(response.Realm, QStringLiteral("Lab Router"));
    EXPECT_EQ(response.Location, QString());
    EXPECT_EQ(response.Title, QStringLiteral("401 Unauthorized"));
    EXPECT_EQ(response.HeadBytes, LoginHead.size());
}

// Every prefix of the login response is read, from 0 bytes to all of it. Until the blank line that
// ends the head has come in, the state is Incomplete and StatusCode stays 0, even when the whole
// status line is already there. From then on the state is Complete with the realm known, and the
// title shows up only once its end tag has come in.
TEST(HttpHead, BytesCutAnywhereAreIncompleteUntilTheHeadEnds)
{
    const QByteArray all = LoginHead + LoginBody;
    // Adding 7, the length of "</title", makes titleEnd the first prefix length that holds all of
    // "</title". The title is expected from there on, so the closing '>' is not needed before it
    // is read.
    const qsizetype titleEnd = all.indexOf("</title") + 7;
    for (qsizetype length = 0; length <= all.size(); ++length) {
        const auto response = HttpHead::ReadResponse(all.left(length));
        // Shorter prefixes include ones whose status line and headers are complete but whose blank
        // line is still missing.
        if (length < LoginHead.size()) {
            EXPECT_EQ(response.State, ReadState::Incomplete) << length;
            EXPECT_EQ(response.StatusCode, 0) << length;
            continue;
        }
        EXPECT_EQ(response.State, ReadState::Complete) << length;
        EXPECT_EQ(response.Realm, QStringLiteral("Lab Router")) << length;
        EXPECT_EQ(response.Title.isEmpty(), length < titleEnd) << length;
    }
}

// A start that could still become a valid head is Incomplete. Anything that no longer can is
// Malformed at once, with no status code. The cases show these rules: "HTTP/" in that case and at
// the very first byte, digits on both sides of the version's dot, exactly one blank before a
// three-digit code from 100 to 599, an optional reason, bare LF accepted as a line end, non-empty
// header names with no blank before the colon, no NUL or lone CR, and no folded line before the
// first header.
TEST(HttpHead, StatesOfOddStarts)
{
    struct Case {
        const char* What;
        QByteArray Bytes;
        ReadState State;
    } const cases[] = {
        {"nothing yet", "", ReadState::Incomplete},
        {"the name begun", "HTT", ReadState::Incomplete},
        {"status line without its end", "HTTP/1.1 200 OK", ReadState::Incomplete},
        {"bare LF line ends", "HTTP/1.0 200 OK\nServer: x\n\n", ReadState::Complete},
        {"no reason", "HTTP/1.1 204\r\n\r\n", ReadState::Complete},
        {"an SSH server", "SSH-2.0-OpenSSH_9.2p1\r\n", ReadState::Malformed},
        {"a lower-case name", "http/1.1 200 OK\r\n\r\n", ReadState::Malformed},
        {"binary", QByteArray("\x16\x03\x01\x00", 4), ReadState::Malformed},
        {"a body without head", "<html>", ReadState::Malformed},
        {"blank before the name", " HTTP/1.1 200 OK\r\n\r\n", ReadState::Malformed},
        {"two-digit code", "HTTP/1.1 20 OK\r\n\r\n", ReadState::Malformed},
        {"code 600", "HTTP/1.1 600 X\r\n\r\n", ReadState::Malformed},
        {"code 099", "HTTP/1.1 099 X\r\n\r\n", ReadState::Malformed},
        {"four-digit code", "HTTP/1.1 2000 OK\r\n\r\n", ReadState::Malformed},
        {"version without a dot", "HTTP/11 200 OK\r\n\r\n", ReadState::Malformed},
        {"no version", "HTTP/ 200 OK\r\n\r\n", ReadState::Malformed},
        {"two blanks before the code", "HTTP/1.1  200 OK\r\n\r\n", ReadState::Malformed},
        {"header without a colon", "HTTP/1.1 200 OK\r\nServer\r\n\r\n", ReadState::Malformed},
        {"blank before the colon", "HTTP/1.1 200 OK\r\nServer : x\r\n\r\n", ReadState::Malformed},
        {"empty header name", "HTTP/1.1 200 OK\r\n: x\r\n\r\n", ReadState::Malformed},
        {"NUL in a header", QByteArray("HTTP/1.1 200 OK\r\nServer: a") + '\0' + "b\r\n\r\n", ReadState::Malformed},
        {"CR inside a header", "HTTP/1.1 200 OK\r\nServer: a\rb\r\n\r\n", ReadState::Malformed},
        {"continuation before any header", "HTTP/1.1 200 OK\r\n x\r\n\r\n", ReadState::Malformed},
        {"headers without their blank line", "HTTP/1.1 200 OK\r\nServer: x\r\n", ReadState::Incomplete},
    };
    for (const Case& c : cases) {
        const auto response = HttpHead::ReadResponse(c.Bytes);
        EXPECT_EQ(response.State, c.State) << c.What;
        // A Malformed reading never keeps a status code it had partly read.
        if (c.State == ReadState::Malformed) {
            EXPECT_EQ(response.StatusCode, 0) << c.What;
        }
    }
}

// Limits on the head. At most MaxHeaderLines lines may follow the status line, and a folded line
// counts toward that limit. A line may hold at most MaxLineBytes bytes, not counting its line end.
TEST(HttpHead, LineAndHeaderLimits)
{
    const QByteArray status = "HTTP/1.1 200 OK\r\n";
    QByteArray hundred = status;
    for (int i = 0; i < HttpHead::MaxHeaderLines; ++i)
        hundred += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
    EXPECT_EQ(HttpHead::ReadResponse(hundred + "\r\n").State, ReadState::Complete);
    EXPECT_EQ(HttpHead::ReadResponse(hundred + "X-One-More: x\r\n\r\n").State, ReadState::Malformed);
    // Folded lines count as lines.
    EXPECT_EQ(HttpHead::ReadResponse(hundred + " folded\r\n\r\n").State, ReadState::Malformed);

    const QByteArray name = "Server: ";
    // The line "Server: " plus filler is exactly MaxLineBytes bytes long. One byte more is
    // Malformed whether the line then ends in CR LF or in a bare LF.
    const QByteArray longest = name + QByteArray(HttpHead::MaxLineBytes - name.size(), 'x');
    EXPECT_EQ(HttpHead::ReadResponse(status + longest + "\r\n\r\n").State, ReadState::Complete);
    EXPECT_EQ(HttpHead::ReadResponse(status + longest + "x\r\n\r\n").State, ReadState::Malformed);
    EXPECT_EQ(HttpHead::ReadResponse(status + longest + "x\n\r\n").State, ReadState::Malformed);
    // Without its end: worth waiting for while it could still fit, not once it cannot.
    EXPECT_EQ(HttpHead::ReadResponse(status + longest + "\r").State, ReadState::Incomplete);
    // Without a line end, a lone CR at the limit could still be followed by LF, so the line is
    // waited for. Bytes past the limit that are not a line end make the reader give up before the
    // line ends.
    EXPECT_EQ(HttpHead::ReadResponse(status + longest + "xx").State, ReadState::Malformed);
    // Values are cut for showing.
    EXPECT_EQ(HttpHead::ReadResponse(status + longest + "\r\n\r\n").Server.size(), HttpHead::MaxFieldChars);
}

// Only Server and Location are kept. Their names match in any case, and the first one of a name
// wins even when its value is empty. Folded lines that start with blanks or a tab join the value
// with one space, and a fold after an unkept header does not reach Server. Blanks and tabs around
// a value are trimmed, ESC and DEL become U+FFFD, and bytes that are not UTF-8 are read as
// Latin-1.
TEST(HttpHead, HeadersKeptAndHowTheyRead)
{
    struct Case {
        const char* What;
        QByteArray Headers;
        const char* Server;
        const char* Location;
    } const cases[] = {
        {"names in any case", "server: A\r\nLOCATION: /login\r\n", "A", "/login"},
        {"the first of two", "Server: first\r\nServer: second\r\n", "first", ""},
        {"an empty first one still wins", "Server:\r\nServer: second\r\n", "", ""},
        {"folded value", "Server: Embedded\r\n  Web Server\r\n\tv2\r\n", "Embedded Web Server v2", ""},
        {"fold of an unkept header", "X-Other: a\r\n folded\r\nServer: s\r\n", "s", ""},
        {"blanks and tabs around values", "Server: \t Boa/0.94 \t\r\n", "Boa/0.94", ""},
        {"control characters", "Server: a\x1b[31mb\x7f\r\n", "a\xef\xbf\xbd[31mb\xef\xbf\xbd", ""},
        {"Latin-1 text", "Server: Caf\xe9\r\n", "Caf\xc3\xa9", ""},
        {"absolute redirect", "Location: https://198.51.100.23/cgi-bin/login.cgi?x=1\r\n", "",
         "https://198.51.100.23/cgi-bin/login.cgi?x=1"},
    };
    for (const Case& c : cases) {
        // Each case's headers sit between a status line and the blank line that ends the head, so
        // a Complete state is asserted before the fields are compared.
        const auto response = HttpHead::ReadResponse("HTTP/1.1 302 Found\r\n" + c.Headers + "\r\n");
        ASSERT_EQ(response.State, ReadState::Complete) << c.What;
        EXPECT_EQ(response.Server, QString::fromUtf8(c.Server)) << c.What;
        EXPECT_EQ(response.Location, QString::fromUtf8(c.Location)) << c.What;
    }
}

// Realm comes from the first WWW-Authenticate challenge that has a parameter named exactly
// "realm", in any case. Blanks are allowed around '=', and a value may be a token or a quoted
// string with its backslash escapes undone. "realm=" inside another parameter's quoted value does
// not count. A token68 of another scheme is stepped over, a later header is used when an earlier
// one has no realm, an unterminated quote gives the rest of the line, and other headers are never
// searched.
TEST(HttpHead, RealmOfTheFirstChallengeThatHasOne)
{
    struct Case {
        const char* Headers;
        const char* Realm;
    } const cases[] = {
        {"WWW-Authenticate: Basic realm=\"NETGEAR R7000\"\r\n", "NETGEAR R7000"},
        {"WWW-Authenticate: Basic realm=router\r\n", "router"},
        {"WWW-Authenticate: Digest qop=\"auth\",Realm=\"Cam\", nonce=\"abc\"\r\n", "Cam"},
        {"WWW-Authenticate: Digest nonce=\"realm=fake\", realm=\"real\"\r\n", "real"},
        {"WWW-Authenticate: Basic realm = \"spaced\"\r\n", "spaced"},
        {"WWW-Authenticate: Basic realm=\"a \\\"quoted\\\" \\\\ word\"\r\n", "a \"quoted\" \\ word"},
        {"WWW-Authenticate: Negotiate abc==, Basic realm=\"after a token68\"\r\n", "after a token68"},
        {"WWW-Authenticate: Negotiate\r\nWWW-Authenticate: Basic realm=\"second header\"\r\n", "second header"},
        {"WWW-Authenticate: Basic realm=\"unterminated\r\n", "unterminated"},
        {"WWW-Authenticate: Basic realms=\"no\", myrealm=\"no\"\r\n", ""},
        {"WWW-Authenticate: Bearer\r\n", ""},
        {"WWW-Authenticate: ===,,, \"\r\n", ""},
        {"X-Realm: realm=\"no\"\r\n", ""},
    };
    for (const Case& c : cases) {
        const auto response = HttpHead::ReadResponse(QByteArray("HTTP/1.1 401 Unauthorized\r\n") + c.Headers + "\r\n");
        ASSERT_EQ(response.State, ReadState::Complete) << c.Headers;
        EXPECT_EQ(response.Realm, QString::fromUtf8(c.Realm)) << c.Headers;
    }
}

// The title comes from the first "<title" tag, in any case and with or without attributes, up to
// "</title" in any case, which may have a blank before its '>'. Runs of white space, a no-break
// space among them, collapse to one space and are trimmed. Five named entities and decimal or
// hexadecimal references are decoded. References to NUL, a surrogate, anything past U+10FFFF or a
// control character become U+FFFD, while malformed references stay as written. Longer tag names
// are not titles, and a bidirectional override is replaced.
TEST(HttpHead, TitlesOfTheBody)
{
    struct Case {
        const char* What;
        QByteArray Body;
        const char* Title;
    } const cases[] = {
        {"plain", "<html><head><title>Printer Status</title></head>", "Printer Status"},
        {"tags in upper case", "<HTML><TITLE>NAS</TITLE>", "NAS"},
        {"mixed case and attributes", "<Title id=\"t\" lang=en>Cam 4</tItLe >", "Cam 4"},
        {"white space collapsed", "<title>\n   Web\t\tConfig \r\n  Page  </title>", "Web Config Page"},
        {"entities", "<title>R&amp;D &lt;lab&gt; &quot;one&quot; &apos;two&apos;&nbsp;x</title>",
         "R&D <lab> \"one\" 'two' x"}, // a no-break space is white space too
        {"numeric references", "<title>&#65;&#x42;&#X43;&#8364;&#x1F5A8;</title>", "ABC\xe2\x82\xac\xf0\x9f\x96\xa8"},
        {"references naming no character", "<title>a&#0;b&#xD800;c&#1114112;d</title>",
         "a\xef\xbf\xbd" "b\xef\xbf\xbd" "c\xef\xbf\xbd" "d"},
        {"not references", "<title>AT&T &unknown; &#; &#x; &#12a; & ;</title>", "AT&T &unknown; &#; &#x; &#12a; & ;"},
        {"reference to a control character", "<title>a&#27;b</title>", "a\xef\xbf\xbd" "b"},
        {"empty", "<title></title>", ""},
        {"not a title tag", "<titles>x</titles><title-bar>y</title-bar>", ""},
        {"the first of two", "<title>one</title><title>two</title>", "one"},
        {"no end tag", "<title>cut off", ""},
        {"no body", "", ""},
        {"Latin-1 body", "<title>Caf\xe9</title>", "Caf\xc3\xa9"},
        {"UTF-8 body", "<title>B\xc3\xbcro</title>", "B\xc3\xbcro"},
        {"bidirectional override", "<title>abc\xe2\x80\xae" "def</title>", "abc\xef\xbf\xbd" "def"},
    };
    for (const Case& c : cases) {
        const auto response = HttpHead::ReadResponse("HTTP/1.1 200 OK\r\n\r\n" + c.Body);
        ASSERT_EQ(response.State, ReadState::Complete) << c.What;
        EXPECT_EQ(response.Title, QString::fromUtf8(c.Title)) << c.What;
    }

    // With 300 'x' characters, more than MaxTitleChars, the title is cut to exactly MaxTitleChars.
    // In the emoji case, each emoji is a surrogate pair after one 'x', so whole pairs end at odd
    // lengths. The cut stops one short of MaxTitleChars rather than keep a lone high surrogate.
    const QByteArray head = "HTTP/1.1 200 OK\r\n\r\n";
    // Long titles are cut, never in the middle of a surrogate pair.
    const QString cut = HttpHead::ReadResponse(head + "<title>" + QByteArray(300, 'x') + "</title>").Title;
    EXPECT_EQ(cut, QString(HttpHead::MaxTitleChars, QLatin1Char('x')));
    const QString emoji =
        HttpHead::ReadResponse(head + "<title>x" + QByteArray("\xf0\x9f\x96\xa8").repeated(200) + "</title>").Title;
    EXPECT_EQ(emoji.size(), HttpHead::MaxTitleChars - 1);
    EXPECT_FALSE(emoji.back().isHighSurrogate());
    // Only the start of the body is searched.
    const QByteArray filler(HttpHead::TitleScanBytes - 20, ' ');
    EXPECT_EQ(HttpHead::ReadResponse(head + filler + "<title>x</title>").Title, QStringLiteral("x"));
    EXPECT_EQ(HttpHead::ReadResponse(head + filler + "<title>late title</title>").Title, QString());
}

} // namespace
