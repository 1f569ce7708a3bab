#pragma once
// Reads the IEEE registry lists (Debian's ieee-data) into rows of the MAC vendor table: the MA-L
// assignments, whose three-byte prefixes are what the table is keyed by.

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct MacVendor {
    QString Prefix;  // "00-00-0C"
    QString Brand;   // "Cisco Systems, Inc"
    QString Country; // "US", or empty when the registry gives no country
};

namespace MacVendorRegistry {

// One CSV line split into fields; quoted fields may hold commas and doubled quotes.
QStringList SplitCsvLine(QStringView line);

// "00000c" -> "00-00-0C"; empty for anything but six hex digits.
QString PrefixKey(QStringView hex);

// The countries of the text listing (oui.txt): assignment (six upper-case hex digits) -> the
// two-letter code on the last line of its address. The first entry of an assignment wins.
QHash<QString, QString> CountriesFromText(QByteArrayView text);

// The country in a one-line address of the CSV listing: its last word of two capital letters.
QString CountryFromAddress(QStringView address);

// The MA-L rows of the CSV listing (oui.csv), in file order, one per prefix (the first wins),
// with the country from `countries` when it has the assignment, else from the CSV address.
QList<MacVendor> ReadAssignments(QByteArrayView csv, const QHash<QString, QString>& countries);

} // namespace MacVendorRegistry
