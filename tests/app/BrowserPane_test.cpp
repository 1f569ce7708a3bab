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
    explicit PageServer(QByteArray page, bool silent = false) : Page(std::move(page)), Silent(silent)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (Silent || !s->readAll().contains("\r\n\r\n"))
                        return;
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
    pane.NavigateBrowserPane(server.Url(), false, QString());
    ASSERT_TRUE(RunEventsUntil([&] { return pane.PageVisible(); }));
    EXPECT_TRUE(pane.toPlainText().contains(u"News"_qs));
    EXPECT_TRUE(shell.Messages.isEmpty());

    pane.NavigateBrowserPane(server.Url(), false, QString());
    EXPECT_TRUE(pane.toPlainText().isEmpty()); // closed to a blank page
    EXPECT_FALSE(pane.Loading());
}

TEST(BrowserPane, APageThatCannotBeVisitedIsReportedAndTheProgramGoesOn)
{
    struct Case {
        QString Url;
        QString Note;
        QString Message;
    };
    const QString note = u"Error accessing News and Known Issues info"_qs;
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
    pane.SetLoadWindowMs(200);
    int failed = 0;
    QObject::connect(&pane, &BrowserPane::PageFailed, [&] { ++failed; });
    pane.NavigateBrowserPane(server.Url(), true, QString());
    ASSERT_TRUE(RunEventsUntil([&] { return failed > 0; }));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(shell.Messages.size(), 1);
}
