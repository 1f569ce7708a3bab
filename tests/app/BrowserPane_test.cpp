/*
 * Tests BrowserPane, which fetches a page and shows its bytes as plain text, against a local
 * PageServer. ScriptedShell collects the messages the pane would show the user, and RunEventsUntil
 * runs the event loop until a condition holds. The cases cover an unforced call closing a shown
 * page, failures reported once with an optional note before the message, a server that never
 * answers, and the cut at PageTextLimitBytes followed by PageCutNote.
 */
#include "app/BrowserPane.h"
#include "support/EventLoopWait.h"
#include "support/ScriptedShell.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Answers every request with one page, or never when `silent` is set.
class PageServer : public QTcpServer {
public:
    // Listens on loopback at a port the system picks; Url builds the address from that port.
    explicit PageServer(QByteArray page, bool silent = false) : Page(std::move(page)), Silent(silent)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Replies only once a read holds the blank line that ends the request headers;
                    // a silent server never replies, so the client is left waiting.
                    if (Silent || !s->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length and Connection: close tell the client exactly where the page
                    // ends.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             QByteArray::number(Page.size()) + "\r\nConnection: close\r\n\r\n" + Page);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString Url() const { return u"http://127.0.0.1:%1/news"_qs.arg(serverPort()); }

private:
    QByteArray Page;
    bool Silent;
};

} // namespace

TEST(BrowserPane, ShowsThePageAndClosesOnTheNextUnforcedCall)
{
    ScriptedShell shell;
    PageServer server("<html><body><h1>News</h1><img src=\"file:///etc/hostname\"></body></html>");
    BrowserPane pane;
    QList<bool> shown; // what the window hears: open or close the pane's slot
    QObject::connect(&pane, &BrowserPane::PageShownChanged, [&](bool s) { shown << s; });
    // The second argument false makes this an unforced call, which toggles the pane rather than
    // always loading.
    pane.NavigateBrowserPane(server.Url(), false, QString());
    ASSERT_TRUE(RunEventsUntil([&] { return pane.PageVisible(); }));
    EXPECT_TRUE(pane.toPlainText().contains(u"News"_qs));
    EXPECT_TRUE(shell.Messages.isEmpty());

    // An unforced call while the page is shown closes the pane to a blank page at once, with no
    // load in progress.
    pane.NavigateBrowserPane(server.Url(), false, QString());
    EXPECT_TRUE(pane.toPlainText().isEmpty()); // closed to a blank page
    EXPECT_FALSE(pane.Loading());
    EXPECT_FALSE(pane.PageVisible());
    // The next press opens it again rather than closing a blank pane.
    pane.NavigateBrowserPane(server.Url(), false, QString());
    ASSERT_TRUE(RunEventsUntil([&] { return pane.PageVisible(); }));
    // The signal heard open, then close, then open again, one signal for each of the three calls.
    EXPECT_EQ(shown, (QList<bool>{true, false, true}));
}

TEST(BrowserPane, APageThatCannotBeVisitedIsReportedAndTheProgramGoesOn)
{
    struct Case {
        QString Url;
        QString Note;
        QString Message;
    };
    const QString note = u"Error accessing News and Known Issues info"_qs;
    // With no note the message is only "Couldn't visit" and the URL; with a note, the note comes
    // first, followed by a blank line. Nothing listens on port 1 of loopback.
    const Case cases[] = {
        {u"file:///etc/passwd"_qs, QString(), u"Couldn't visit file:///etc/passwd"_qs},
        {u"http://127.0.0.1:1/"_qs, note, note + u"\r\n\r\nCouldn't visit http://127.0.0.1:1/"_qs},
    };
    for (const Case& c : cases) {
        ScriptedShell shell;
        BrowserPane pane;
        int failed = 0;
        QObject::connect(&pane, &BrowserPane::PageFailed, [&] { ++failed; });
        pane.NavigateBrowserPane(c.Url, true, c.Note);
        ASSERT_TRUE(RunEventsUntil([&] { return failed > 0; })) << c.Url.toStdString();
        ASSERT_EQ(shell.Messages.size(), 1);
        EXPECT_EQ(shell.Messages[0].Text, c.Message);
        EXPECT_FALSE(pane.PageVisible());
    }
}

TEST(BrowserPane, AServerThatNeverAnswersRunsOutOfTime)
{
    ScriptedShell shell;
    PageServer server("x", true);
    BrowserPane pane;
    // A 200 ms load window keeps the test short while the silent server holds the connection open.
    pane.SetLoadWindowMs(200);
    int failed = 0;
    QObject::connect(&pane, &BrowserPane::PageFailed, [&] { ++failed; });
    pane.NavigateBrowserPane(server.Url(), true, QString());
    ASSERT_TRUE(RunEventsUntil([&] { return failed > 0; }));
    // Exactly one failure and one message, even though the connection is still open when time runs
    // out.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(shell.Messages.size(), 1);
}

TEST(BrowserPane, ShowsAPageAsPlainTextUpToItsLimit)
{
    constexpr qsizetype limit = BrowserPane::PageTextLimitBytes;
    // Lines of 63 letters and a line break, as long as asked.
    const auto lines = [](qsizetype bytes) {
        QByteArray text;
        while (text.size() < bytes)
            text += QByteArray(63, char('a' + text.size() / 64 % 26)) + '\n';
        return text.first(bytes);
    };
    const QByteArray markup =
        "<html><body><h1>News</h1><script>alert(1)</script><a href=\"http://x/\">x</a></body></html>";
    const QByteArray straddling = lines(limit - 1) + "\xc3\xa9" + "tail"; // "é" would be split by the limit
    struct Case {
        const char* Name;
        QByteArray Page;
        QString Shown;
    };
    // A page over the limit shows its first limit bytes, a line break and PageCutNote. A two-byte
    // character that starts at byte limit-1 is dropped whole, so only limit-1 bytes are shown
    // before the note.
    const Case cases[] = {
        {"markup is shown as written", markup, QString::fromUtf8(markup)},
        {"a page of exactly the limit", lines(limit), QString::fromUtf8(lines(limit))},
        {"one byte over", lines(limit + 1), QString::fromUtf8(lines(limit)) + u'\n' + BrowserPane::PageCutNote},
        {"a large page", lines(3 * limit), QString::fromUtf8(lines(limit)) + u'\n' + BrowserPane::PageCutNote},
        {"a character across the limit", straddling,
         QString::fromUtf8(lines(limit - 1)) + u'\n' + BrowserPane::PageCutNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedShell shell;
        PageServer server(c.Page);
        BrowserPane pane;
        pane.NavigateBrowserPane(server.Url(), true, QString());
        ASSERT_TRUE(RunEventsUntil([&] { return pane.PageVisible(); }));
        const QString shown = pane.toPlainText();
        EXPECT_EQ(shown.size(), c.Shown.size());
        // On a mismatch the last 80 characters are printed, which is where the cut and the note
        // appear.
        EXPECT_TRUE(shown == c.Shown) << shown.right(80).toStdString();
        EXPECT_TRUE(shell.Messages.isEmpty());
    }
}
