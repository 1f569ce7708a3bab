/*
 * Implements the Shell dialogs and clipboard with Qt widgets. Each dialog is built on the stack,
 * run modally with exec(), and its result translated into the Shell's types. Dialogs are parented
 * to the given owner when that is a widget, and otherwise to the window set by SetMainWindow. The
 * clipboard methods go through QGuiApplication's clipboard and report false when it or the image
 * is missing.
 */
#include "platform/shell/QtShell.h"

#include "core/ProgramInfo.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

QWidget* QtShell::OwnerOf(QObject* owner) const
{
    if (auto* w = qobject_cast<QWidget*>(owner))
        return w;
    // MainWindow is a QPointer, so it is null once the window is destroyed and the dialog then has
    // no parent.
    return MainWindow.data();
}

MessageAnswer QtShell::ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(MainWindow.data());
    box.setWindowTitle(ProgramInfo::Title());
    // Plain text format stops a message that happens to contain tags from being shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Every result other than Yes, No and Cancel, including Ok itself, maps to MessageAnswer::Ok.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        return MessageAnswer::Ok;
    }
}

QString QtShell::ShowFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(OwnerOf(request.Owner), request.Title);
    dialog.setAcceptMode(request.Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening accepts only a file that already exists; saving accepts any name.
    dialog.setFileMode(request.Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Only one file can be chosen; saving asks before replacing an existing file (Qt's default).
    dialog.setNameFilters(request.Filters);
    // An out-of-range filter index is ignored and Qt's own first filter stays selected.
    if (request.SelectedFilter >= 0 && request.SelectedFilter < request.Filters.size())
        dialog.selectNameFilter(request.Filters.at(request.SelectedFilter));
    if (!request.InitialFile.isEmpty())
        dialog.selectFile(request.InitialFile);
    // Qt appends this suffix when the chosen name has none; an empty suffix adds nothing.
    dialog.setDefaultSuffix(request.DefaultSuffix);
    // Cancelling gives an empty string, which callers cannot tell apart from an empty selection.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

std::optional<QString> QtShell::ShowInputBox(const InputBoxRequest& request)
{
    // With no owner given, OwnerOf falls back to the main window.
    QInputDialog box(OwnerOf(nullptr));
    box.setWindowTitle(request.Title.isEmpty() ? ProgramInfo::Title() : request.Title);
    box.setLabelText(request.Prompt);
    box.setTextValue(request.Default);
    box.setInputMode(QInputDialog::TextInput);
    // nullopt for a cancelled box, so an accepted empty text stays distinguishable from it.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

bool QtShell::SetClipboardText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // False only when Qt has no clipboard; the write itself is not checked.
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

QString QtShell::ClipboardText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

bool QtShell::SetClipboardImage(const QImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A null image is refused and the clipboard is left unchanged.
    if (!clipboard || image.isNull())
        return false;
    clipboard->setImage(image);
    return true;
}

bool QtShell::OpenCheckedLink(const QUrl& url)
{
    // The URL is passed on as given, and the result is whatever Qt reports for opening it.
    return QDesktopServices::openUrl(url);
}
