/*
 * Each call through the Shell interface is appended to a public list (Messages, Dialogs,
 * InputBoxes, OpenedLinks) before it is answered, so a test can check afterwards what the program
 * asked and in what order. Answers come from the front of three separate queues that the test
 * fills beforehand. Each call consumes one answer, and an empty queue gives a fixed default.
 * Clipboard writes land in plain fields that ClipboardText hands back. ClipboardRefusals makes the
 * next writes fail first.
 */
#pragma once
// A Shell that records every message and file dialog and answers from a script. Installs itself
// while alive.

#include "core/Shell.h"

#include <QList>
#include <QStringList>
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
    // Copying is deleted because a copy's destructor would also call Install(nullptr) and
    // uninstall the live object.
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;

    MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons) override
    {
        Messages.push_back({text, icon, buttons});
        // With nothing scripted, a Yes/No or Yes/No/Cancel box gets Yes and any other box gets Ok.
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
        // Nothing scripted gives an empty QString.
        if (DialogAnswers.empty())
            return QString();
        const QString a = DialogAnswers.front();
        DialogAnswers.pop_front();
        return a;
    }

    std::optional<QString> ShowInputBox(const InputBoxRequest& request) override
    {
        InputBoxes.push_back(request);
        // Nothing scripted gives nullopt, the same answer as a scripted cancel.
        if (InputAnswers.empty())
            return std::nullopt;
        const std::optional<QString> a = InputAnswers.front();
        InputAnswers.pop_front();
        return a;
    }

    bool SetClipboardText(const QString& text) override
    {
        // For example, with ClipboardRefusals at 2, the first two writes return false and leave
        // Clipboard unchanged, and the third write succeeds.
        if (ClipboardRefusals > 0) {
            --ClipboardRefusals;
            return false;
        }
        Clipboard = text;
        return true;
    }
    QString ClipboardText() override { return Clipboard; }
    // The texts of the messages shown so far, in order.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const Message& m : Messages)
            texts << m.Text;
        return texts;
    }
    bool SetClipboardImage(const QImage& image) override
    {
        // The image is stored even when null, but a null image reports failure.
        ClipboardImage = image;
        return !image.isNull();
    }

    std::deque<MessageAnswer> Answers;
    std::deque<QString> DialogAnswers;
    std::deque<std::optional<QString>> InputAnswers; // nullopt: the box is cancelled
    QList<InputBoxRequest> InputBoxes;
    QList<Message> Messages;
    QList<FileDialogRequest> Dialogs;
    QString Clipboard;
    QImage ClipboardImage;
    int ClipboardRefusals = 0; // the next this many clipboard writes fail
    QList<QUrl> OpenedLinks;

protected:
    // The URL is only recorded and reported as opened; nothing is launched.
    bool OpenCheckedLink(const QUrl& url) override
    {
        OpenedLinks.push_back(url);
        return true;
    }
};
