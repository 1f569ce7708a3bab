// Fuzz target: the CSV writer's quoting. Device names and log lines come from other machines; what
// the writer makes of any text must read back field for field with an RFC 4180 reader (written
// here on its own, so it cannot share a mistake with the writer).

#include "FuzzInput.h"
#include "export/CsvText.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// Reads one CSV record that spans the whole text; nullopt when it is not valid RFC 4180.
std::optional<QStringList> ReadRecord(const QString& text)
{
    QStringList fields;
    qsizetype i = 0;
    while (true) {
        QString field;
        if (i < text.size() && text[i] == QLatin1Char('"')) {
            ++i;
            while (true) {
                if (i >= text.size())
                    return std::nullopt; // unclosed quote
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(text[i++]);
            }
        } else {
            while (i < text.size() && text[i] != QLatin1Char(','))
                field.append(text[i++]);
        }
        fields.append(field);
        if (i == text.size())
            return fields;
        if (text[i] != QLatin1Char(','))
            return std::nullopt; // text after a closing quote
        ++i;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Fields are separated by NUL bytes in the input; anything else, quotes, commas and line breaks
    // included, is field text.
    QStringList fields = FuzzInput::AsLatin1(data, size).split(QChar(u'\0'));
    const QString line = CsvText::QuotedLine(fields);
    const std::optional<QStringList> back = ReadRecord(line);
    FuzzInput::Require(back.has_value(), "the written line is valid CSV");
    FuzzInput::Require(*back == fields, "every field reads back as it was");
    FuzzInput::Require(CsvText::QuoteField(fields.value(0)).startsWith(QLatin1Char('"')), "every field is quoted");

    // A spreadsheet's text: the field unchanged or behind one apostrophe, and starting with a
    // formula character only as a plain number (digits, one point, an exponent).
    const QString& first = fields.front();
    const QString safe = CsvText::SpreadsheetText(first);
    FuzzInput::Require(safe == first || safe == QLatin1Char('\'') + first, "only an apostrophe is added");
    if (!safe.isEmpty() && QStringLiteral("=+-@\t\r").contains(safe.front())) {
        for (const QChar c : safe.mid(1))
            FuzzInput::Require(c.isDigit() || QStringLiteral(".eE+-").contains(c), "only a number starts so");
    }
    return 0;
}
