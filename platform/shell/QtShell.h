#pragma once
// The desktop side of Shell: Qt message boxes and file dialogs, owned by the main window.

#include "core/Shell.h"

#include <QPointer>
#include <QWidget>

class QtShell final : public Shell {
public:
    void SetMainWindow(QWidget* window) { MainWindow = window; }

    MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons) override;
    QString ShowFileDialog(const FileDialogRequest& request) override;
    std::optional<QString> ShowInputBox(const InputBoxRequest& request) override;
    bool SetClipboardText(const QString& text) override;
    QString ClipboardText() override;
    bool SetClipboardImage(const QImage& image) override;

protected:
    bool OpenCheckedLink(const QUrl& url) override;

private:
    QWidget* OwnerOf(QObject* owner) const;
    QPointer<QWidget> MainWindow;
};
