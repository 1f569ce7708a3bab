#pragma once
// The pane that shows the news page and the forum in the main window. It is a plain-text view fed
// by the program's own HTTP layer: a page is shown as the text it is, markup included, so nothing
// of it is interpreted (no scripts, no pictures, nothing loaded from the disk or from other hosts).
// Only the first PageTextLimitBytes of a page are shown, with a note where it was cut. A page that
// does not arrive in time is reported and the pane closes; the program goes on.

#include <QString>
#include <QTextBrowser>
#include <QTimer>

class HttpFetch;

class BrowserPane final : public QTextBrowser {
    Q_OBJECT
public:
    // How long a page may take to arrive.
    static constexpr int DefaultLoadWindowMs = 3000;
    // The most of a page the pane lays out; a news page is a few kilobytes.
    static constexpr qsizetype PageTextLimitBytes = 256 * 1024;
    static inline const QString PageCutNote = QStringLiteral("[page cut at 256 KiB]");

    explicit BrowserPane(QWidget* parent = nullptr);
    ~BrowserPane() override;

    // Opens the page; or, when a page is showing and `force` is false, closes it instead. `note`
    // (may be empty) heads the message shown when the page cannot be visited.
    void NavigateBrowserPane(const QString& url, bool force, const QString& note);

    // Whether the pane shows a page; after a close it does not, so the next call opens again.
    bool PageVisible() const { return PageShown; }
    bool Loading() const;
    void SetLoadWindowMs(int ms) { LoadWindowMs = ms; }

Q_SIGNALS:
    // The page could not be visited: the owner closes the pane.
    void PageFailed();
    // A page arrived (true), or the pane was closed (false): the owner opens or closes its slot.
    void PageShownChanged(bool shown);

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
