#pragma once
// What the program asks of the desktop: message boxes and file dialogs. The logic calls this
// interface; the widget implementation lives in platform/shell, and tests install scripted answers.
// Until something is installed, messages go to standard error and are answered with their default
// button, and file dialogs are cancelled.

#include <QObject>
#include <QString>
#include <QStringList>

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    QString InitialFile;
    QStringList Filters;    // "Name (*.a *.b)" entries
    int SelectedFilter = 0; // 0-based index into Filters
    QString Title;
    bool Open = true;        // open an existing file, or save (asking before replacing one)
    QObject* Owner = nullptr; // nullptr: the main window
};

class Shell {
public:
    virtual ~Shell() = default;
    // Every message box carries the program's title.
    virtual MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons) = 0;
    // The chosen path, or "" when the user cancels.
    virtual QString ShowFileDialog(const FileDialogRequest& request) = 0;

    static Shell& Current();
    static void Install(Shell* shell); // nullptr puts the headless default back
};
