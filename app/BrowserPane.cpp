#include "app/BrowserPane.h"

#include "core/HttpFetch.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"

#include <QUrl>

namespace {

// The longest UTF-8 sequence less its lead byte.
constexpr int MaxContinuationBytes = 3;

// The page as text, at most the pane's limit of it: cut before a character the limit would split,
// and ended with a note that says so.
QString PageText(const QByteArray& body)
{
    if (body.size() <= BrowserPane::PageTextLimitBytes)
        return QString::fromUtf8(body);
    qsizetype end = BrowserPane::PageTextLimitBytes;
    for (int i = 0; i < MaxContinuationBytes && (uchar(body[end]) & 0xC0) == 0x80; ++i)
        --end;
    return QString::fromUtf8(body.first(end)) + u'\n' + BrowserPane::PageCutNote;
}

} // namespace

BrowserPane::BrowserPane(QWidget* parent) : QTextBrowser(parent), Fetch(new HttpFetch(this))
{
    setObjectName(QStringLiteral("WebBrowser1"));
    // Plain text has no links; should one ever be clicked, the pane does not follow it itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(Fetch, &HttpFetch::Finished, this, &BrowserPane::OnFetched);
    Deadline.setSingleShot(true);
    connect(&Deadline, &QTimer::timeout, this, [this] {
        Fetch->Abort();
        Fail();
    });
}

BrowserPane::~BrowserPane() = default;

bool BrowserPane::Loading() const
{
    return Deadline.isActive();
}

void BrowserPane::NavigateBrowserPane(const QString& url, bool force, const QString& note)
{
    if (PageShown && !force) {
        Deadline.stop();
        Fetch->Abort();
        clear();
        PageShown = false;
        Q_EMIT PageShownChanged(false);
        return;
    }
    PendingUrl = url;
    PendingNote = note;
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        Fail();
        return;
    }
    Deadline.start(LoadWindowMs);
    Fetch->Start(url, QString(), ProgramInfo::Caption(), LoadWindowMs);
}

void BrowserPane::OnFetched(const QString& resultText, const QByteArray& body)
{
    if (!Deadline.isActive())
        return; // a page given up on, or a fetch that was replaced
    Deadline.stop();
    if (!resultText.isEmpty()) {
        Fail();
        return;
    }
    setPlainText(PageText(body));
    PageShown = true;
    Q_EMIT PageShownChanged(true);
}

void BrowserPane::Fail()
{
    Deadline.stop();
    QString text;
    if (!PendingNote.isEmpty())
        text = PendingNote + QStringLiteral("\r\n\r\n");
    text += QStringLiteral("Couldn't visit ") + PendingUrl;
    Shell::Current().ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok);
    clear();
    PageShown = false;
    Q_EMIT PageFailed();
}

QVariant BrowserPane::loadResource(int, const QUrl&)
{
    // Pictures, style sheets and frames of a page are never fetched: the pane shows text only.
    return QVariant();
}
