#pragma once
// A Shell that records every message and file dialog and answers from a script. Installs itself
// while alive.

#include "core/Shell.h"

#include <QList>
#include <deque>

class ScriptedShell final : public Shell {
public:
    struct Message {
        QString Text;
        MessageIcon Icon;
        MessageButtons Buttons;
    };

    ScriptedShell() { Shell::Install(this); }
    ~ScriptedShell() override { Shell::Install(nullptr); }
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;

    MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons) override
    {
        Messages.push_back({text, icon, buttons});
        if (Answers.empty())
            return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? MessageAnswer::Yes
                                                                                              : MessageAnswer::Ok;
        const MessageAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }

    QString ShowFileDialog(const FileDialogRequest& request) override
    {
        Dialogs.push_back(request);
        if (DialogAnswers.empty())
            return QString();
        const QString a = DialogAnswers.front();
        DialogAnswers.pop_front();
        return a;
    }

    std::deque<MessageAnswer> Answers;
    std::deque<QString> DialogAnswers;
    QList<Message> Messages;
    QList<FileDialogRequest> Dialogs;
};
