#pragma once
// The pane that shows the news page and the forum in the main window. It is a plain HTML view fed
// by the program's own HTTP layer: no scripts, no plug-ins, nothing loaded from the disk or from
// other hosts, and links open in the desktop's web browser. A page that does not arrive in time is
// reported and the pane closes; the program goes on.

#include <QString>
#include <QTextBrowser>
#include <QTimer>

class HttpFetch;

class BrowserPane final : public QTextBrowser {
    Q_OBJECT
public:
    // How long a page may take to arrive.
    static constexpr int DefaultLoadWindowMs = 3000;

    explicit BrowserPane(QWidget* parent = nullptr);
    ~BrowserPane() override;

    // Opens the page; or, when a page is showing and `force` is false, closes it instead. `note`
    // (may be empty) heads the message shown when the page cannot be visited.
    void NavigateBrowserPane(const QString& url, bool force, const QString& note);

    // Whether the pane holds a page (a blank one after a close counts, as the next unforced
    // call then closes again rather than opening).
    bool PageVisible() const { return PageShown; }
    bool Loading() const;
    void SetLoadWindowMs(int ms) { LoadWindowMs = ms; }

Q_SIGNALS:
    // The page could not be visited: the owner closes the pane.
    void PageFailed();

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void OnFetched(const QString& resultText, const QByteArray& body);
    void Fail();

    HttpFetch* Fetch = nullptr;
    QTimer Deadline;
    QString PendingUrl;
    QString PendingNote;
    bool PageShown = false;
    int LoadWindowMs = DefaultLoadWindowMs;
};
