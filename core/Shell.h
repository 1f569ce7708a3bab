#pragma once
// What the program asks of the desktop: message boxes, file dialogs, the clipboard and opening
// links. The logic calls this interface; the widget implementation lives in platform/shell, and
// tests install scripted answers. Until something is installed, messages go to standard error and
// are answered with their default button, file dialogs are cancelled, the clipboard is a private
// text and no link is opened.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    QString InitialFile;
    QStringList Filters;    // "Name (*.a *.b)" entries
    int SelectedFilter = 0; // 0-based index into Filters
    QString Title;
    bool Open = true;        // open an existing file, or save (asking before replacing one)
    // Added to a name typed without an extension before the dialog checks it, so saving asks
    // before replacing the file that will really be written.
    QString DefaultSuffix;
    QObject* Owner = nullptr; // nullptr: the main window
};

struct InputBoxRequest {
    QString Prompt;
    QString Title;   // empty: the program's title
    QString Default; // the text the box starts with
};

class Shell {
public:
    virtual ~Shell() = default;
    // Every message box carries the program's title.
    virtual MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons) = 0;
    // The chosen path, or "" when the user cancels.
    virtual QString ShowFileDialog(const FileDialogRequest& request) = 0;
    // The text the user confirmed (maybe empty), or nullopt when the box was cancelled. Where no
    // desktop answers, every box is cancelled.
    virtual std::optional<QString> ShowInputBox(const InputBoxRequest&) { return std::nullopt; }

    // Plain text on the clipboard, and reading it back; a picture on the clipboard. False when
    // the clipboard could not be written.
    virtual bool SetClipboardText(const QString& text) = 0;
    virtual QString ClipboardText() = 0;
    virtual bool SetClipboardImage(const QImage& image) = 0;

    // Hands a link to the desktop (web browser, file manager for shares). Only http, https and
    // smb links with a host are passed on; anything else is refused and gives false.
    bool OpenLink(const QUrl& url);
    static bool IsOpenableLink(const QUrl& url);

    static Shell& Current();
    static void Install(Shell* shell); // nullptr puts the headless default back

protected:
    // Called by OpenLink with a link that passed its checks.
    virtual bool OpenCheckedLink(const QUrl& url) = 0;
};
