#include "core/modFileDialog.h"

#include "core/Shell.h"

#include <QRegularExpression>

namespace modFileDialog {

namespace {

// The patterns of one entry in the dialog's form: "*.*" means any name, which the dialog writes "*"
// (its "*.*" would only match names that hold a dot).
QStringList DialogPatterns(const QString& patterns)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QStringList result;
    for (const QString& pattern : patterns.split(separators, Qt::SkipEmptyParts))
        result.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    return result;
}

bool SamePatterns(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QString NameFilter(QString name, const QStringList& patterns)
{
    name = name.trimmed();
    const QString shown = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    // "CSV File (*.csv)" already names its patterns; the dialog reads the last parenthesised group,
    // so that group is rewritten in the dialog's form instead of a second one being added.
    static const QRegularExpression trailingGroup(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"));
    const QRegularExpressionMatch match = trailingGroup.match(name);
    if (match.hasMatch() && SamePatterns(DialogPatterns(match.captured(2)), patterns)) {
        const QString label = match.captured(1);
        return label.isEmpty() ? shown : label + QLatin1Char(' ') + shown;
    }
    return name.isEmpty() ? shown : name + QLatin1Char(' ') + shown;
}

} // namespace

QStringList ToNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = DialogPatterns(parts.at(i + 1));
        // An empty part ("||") ends the list, as it ends the filter text the callers were written for.
        if (parts.at(i).isEmpty() || patterns.isEmpty())
            break;
        result.append(NameFilter(parts.at(i), patterns));
    }
    return result;
}

QString ShowFileDialog(const QString& initialFile, const QString& filter, int filterIndex, const QString& title,
                       bool isOpen, QObject* owner)
{
    FileDialogRequest request;
    request.InitialFile = TrimAtNull(initialFile);
    request.Filters = ToNameFilters(filter);
    // An index outside the list selects the first entry, as index 0 does.
    request.SelectedFilter = filterIndex >= 1 && filterIndex <= request.Filters.size() ? filterIndex - 1 : 0;
    request.Title = title;
    request.Open = isOpen;
    request.Owner = owner;
    return TrimAtNull(Shell::Current().ShowFileDialog(request));
}

QString TrimAtNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace modFileDialog
