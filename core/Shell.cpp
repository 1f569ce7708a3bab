/*
 * Supplies the headless fallback shell and decides which Shell answers: Current returns the
 * installed one, or a static headless instance while none is installed. OpenLink passes each link
 * through IsOpenableLink before the subclass's OpenCheckedLink sees it.
 */
#include "core/Shell.h"

#include <cstdio>

namespace {

class HeadlessShell final : public Shell {
public:
    MessageAnswer ShowMessage(const QString& text, MessageIcon, MessageButtons buttons) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        // Ok and OkCancel answer Ok; YesNo and YesNoCancel leave the switch and answer Yes.
        switch (buttons) {
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            break;
        }
        return MessageAnswer::Yes;
    }
    QString ShowFileDialog(const FileDialogRequest&) override { return QString(); }
    bool SetClipboardText(const QString& text) override
    {
        Clipboard = text;
        return true;
    }
    QString ClipboardText() override { return Clipboard; }
    bool SetClipboardImage(const QImage&) override { return false; }

protected:
    bool OpenCheckedLink(const QUrl&) override { return false; }

private:
    QString Clipboard;
};

HeadlessShell TheHeadlessShell;
Shell* InstalledShell = nullptr;

} // namespace

Shell& Shell::Current()
{
    return InstalledShell ? *InstalledShell : TheHeadlessShell;
}

void Shell::Install(Shell* shell)
{
    InstalledShell = shell;
}

bool Shell::IsOpenableLink(const QUrl& url)
{
    // A link with no host or with user info (user@host) is refused before its scheme is looked at;
    // the scheme is lowered first, so "HTTPS" passes.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"smb";
}

bool Shell::OpenLink(const QUrl& url)
{
    return IsOpenableLink(url) && OpenCheckedLink(url);
}
