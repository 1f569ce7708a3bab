/*
 * Turns the IEEE registry listings into MacVendor rows. CountriesFromText maps each assignment to
 * a country from the text listing, and ReadAssignments looks there first, falling back to
 * CountryFromAddress on the CSV's fourth field. SplitCsvLine and PrefixKey normalize each CSV row.
 * Rows keep file order, and a repeated prefix is dropped after its first row.
 */
#include "tools/MacVendorRegistry.h"

#include <QRegularExpression>
#include <QSet>

namespace MacVendorRegistry {

namespace {

// Only two ASCII capitals pass, so "us" or a three-letter word is not taken as a country.
bool IsCountryCode(QStringView word)
{
    return word.size() == 2 && word[0] >= QLatin1Char('A') && word[0] <= QLatin1Char('Z') && word[1] >= QLatin1Char('A')
        && word[1] <= QLatin1Char('Z');
}

// The listings come with CR LF line ends; split on LF and drop the CR.
QStringList LinesOf(QByteArrayView bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace

QStringList SplitCsvLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // A quote opens quoted mode anywhere in a field, and a doubled quote inside it yields one
    // quote: `a,"b,""c"""` gives "a" and `b,"c"`.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always appended, so "a," gives two fields and an empty line gives one
    // empty field.
    fields.append(field);
    return fields;
}

QString PrefixKey(QStringView hex)
{
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixHex.match(hex).hasMatch())
        return {};
    const QString upper = hex.toString().toUpper();
    return upper.mid(0, 2) + QLatin1Char('-') + upper.mid(2, 2) + QLatin1Char('-') + upper.mid(4, 2);
}

QHash<QString, QString> CountriesFromText(QByteArrayView text)
{
    QHash<QString, QString> countries;
    const QStringList lines = LinesOf(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QLatin1String("(base 16)")))
            continue;
        // The assignment is the text before the first space, e.g. "00000C     (base 16)" gives
        // "00000C".
        const QString assignment = lines[i].section(QLatin1Char(' '), 0, 0).trimmed().toUpper();
        // The address follows on lines indented by tabs; the country is its last non-blank line.
        QString last;
        qsizetype j = i + 1;
        for (; j < lines.size() && lines[j].startsWith(QLatin1Char('\t')); ++j)
            if (!lines[j].trimmed().isEmpty())
                last = lines[j].trimmed();
        // The first entry wins even when its last line is no country code, since an empty string
        // is then stored and blocks later entries.
        if (!countries.contains(assignment))
            countries.insert(assignment, IsCountryCode(last) ? last : QString());
        // Skips past the address block; the loop's ++i lands on line j.
        i = j - 1;
    }
    return countries;
}

QString CountryFromAddress(QStringView address)
{
    const QList<QStringView> words = address.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Scanning from the end picks the last qualifying word: "San Jose CA US 95134" gives "US".
    for (qsizetype i = words.size() - 1; i >= 0; --i)
        if (IsCountryCode(words[i]))
            return words[i].toString();
    return {};
}

QList<MacVendor> ReadAssignments(QByteArrayView csv, const QHash<QString, QString>& countries)
{
    QList<MacVendor> vendors;
    QSet<QString> seen;
    const QStringList lines = LinesOf(csv);
    for (const QString& line : lines) {
        const QStringList fields = SplitCsvLine(line);
        // The header and rows of other registries fail this test and are skipped.
        if (fields.size() < 3 || fields[0] != QLatin1String("MA-L"))
            continue;
        const QString assignment = fields[1].trimmed().toUpper();
        const QString prefix = PrefixKey(assignment);
        const QString brand = fields[2].simplified();
        if (prefix.isEmpty() || brand.isEmpty() || seen.contains(prefix))
            continue;
        seen.insert(prefix);
        QString country = countries.value(assignment);
        // An assignment missing from the map, or stored there with an empty country, falls back to
        // the CSV address.
        if (country.isEmpty() && fields.size() > 3)
            country = CountryFromAddress(fields[3]);
        vendors.append({prefix, brand, country});
    }
    return vendors;
}

} // namespace MacVendorRegistry
