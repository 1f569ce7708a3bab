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

} // namespace CsvText
