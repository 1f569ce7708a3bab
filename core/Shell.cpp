#include "core/Shell.h"

#include <cstdio>

namespace {

class HeadlessShell final : public Shell {
public:
    MessageAnswer ShowMessage(const QString& text, MessageIcon, MessageButtons buttons) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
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
