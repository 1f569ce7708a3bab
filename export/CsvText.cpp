/*
 * Quotes CSV fields and guards spreadsheet cells; QuotedSpreadsheetLine applies SpreadsheetText
 * before quoting, so the added apostrophe sits inside the quotes.
 */
#include "export/CsvText.h"

#include <QRegularExpression>

namespace CsvText {

QString QuoteField(const QString& text)
{
    QString quoted = text;
    // For example a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString QuotedLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(QuoteField(field));
    return quoted.join(QLatin1Char(','));
}

QString SpreadsheetText(const QString& text)
{
    // Empty text stays empty, and front() below needs at least one character.
    if (text.isEmpty())
        return text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!formulaStarts.contains(text.front()))
        return text;
    // Anchored, so the whole text must be the number: "-1.5e3" is kept, "-12abc" and "=SUM(A1)"
    // get the apostrophe.
    static const QRegularExpression plainNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?")));
    if (plainNumber.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

QString QuotedSpreadsheetLine(const QStringList& fields)
{
    QStringList safe;
    safe.reserve(fields.size());
    for (const QString& field : fields)
        safe.append(SpreadsheetText(field));
    return QuotedLine(safe);
}

} // namespace CsvText
