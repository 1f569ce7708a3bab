#pragma once
// The open and save file dialogs, asked for with the filter text the program's callers use:
// display names and patterns separated by "|", as in "CSV File (*.csv)|*.csv|All Files (*.*)|*.*".

#include <QString>
#include <QStringList>

class QObject;

namespace modFileDialog {

// Shows the open dialog (`isOpen`; the file must exist) or the save dialog (asks before replacing
// a file) with the filter entry at the 1-based `filterIndex` selected; one file only. `owner` is
// the window the dialog belongs to, nullptr for the main window. The chosen path, or "" when the
// user cancels.
QString ShowFileDialog(const QString& initialFile, const QString& filter, int filterIndex, const QString& title,
                       bool isOpen, QObject* owner = nullptr);

// The "|"-separated filter text as the dialog's name filters, one "Name (patterns)" entry per
// pair: patterns separated by ";" become blank-separated, "*.*" (any name) becomes "*", and a name
// that shows its patterns in parentheses already keeps them once. An empty name or pattern ends the
// list; a name without its pattern at the very end is left out.
QStringList ToNameFilters(const QString& filter);

// The text before its first NUL character; the whole text when it has none.
QString TrimAtNull(const QString& text);

} // namespace modFileDialog
