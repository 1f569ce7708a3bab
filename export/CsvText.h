#pragma once
// CSV fields as RFC 4180 writes them. Every field is quoted and a double quote inside it is
// doubled, so a device name that arrived from another machine holding quotes, commas or line breaks
// stays one field of one line for any CSV reader.

#include <QString>
#include <QStringList>

namespace CsvText {

// The field in double quotes, each double quote inside doubled.
QString QuoteField(const QString& text);

// The fields, each quoted, joined by ","; an empty list gives an empty line.
QString QuotedLine(const QStringList& fields);

// The text a spreadsheet shows as text: one that starts with "=", "+", "-", "@", a tab or a CR
// would be run as a formula there, so it gets a leading apostrophe (which spreadsheets take as
// "text follows"), unless it is a plain number such as "-12" or "+3.5". Files meant for another
// program's import keep their values and do not use this.
QString SpreadsheetText(const QString& text);

// QuotedLine of the fields' SpreadsheetText.
QString QuotedSpreadsheetLine(const QStringList& fields);

} // namespace CsvText
