#include "export/CsvText.h"

namespace CsvText {

QString QuoteField(const QString& text)
{
    QString quoted = text;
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

} // namespace CsvText
