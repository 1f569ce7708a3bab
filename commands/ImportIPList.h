#pragma once
// Importing a list of addresses: a text file with one address per line. Lines may end in CR LF, LF
// or CR alone (lists come from Windows, from Linux tools and from old Mac editors alike). The /24
// network of every private address in it becomes a scan source labelled "Imported"; nothing is
// scanned until the user asks. Blanks (spaces, tabs) around a line go, as editors and spreadsheets
// leave them; otherwise a line is taken as it is (no comments, no header), and a line that is not a
// plain private dotted quad is passed over and counted, so the user learns how much of the file
// was used. The list may be chosen through a link; an empty file is a list of no lines.

#include <QString>
#include <QStringList>
#include <functional>

namespace ImportIPList {

inline const QString ImportedStatus = QStringLiteral("Imported");

// A list the user chose may be long: 16 MiB holds over a million lines.
inline constexpr qint64 FileLimit = 16 * 1024 * 1024;

// The text's lines, split at CR LF, LF and CR; a line end at the very end adds no empty line.
QStringList SplitLines(const QString& text);

struct ListLines {
    QStringList Addresses; // the lines naming a private address, blanks trimmed, in file order, duplicates kept
    int NotPrivate = 0;    // the other lines, empty (or blank) ones left out
};

// What the lines of `text` hold.
ListLines ReadList(const QString& text);

// The lines of `text` that name a private address, in file order (duplicates kept: a second
// address of a known /24 adds nothing at the scan sources).
QStringList ImportableAddresses(const QString& text);

struct Outcome {
    bool Read = false;  // false: no such file, or one the reader refused (and reported)
    int Added = 0;      // networks that became scan sources
    int Known = 0;      // networks of the list that already were scan sources
    int NotPrivate = 0; // lines that were not private addresses
};

// Makes the address's /24 a scan source with `status`; true when the network was new.
using AddScanSource = std::function<bool(const QString& address, const QString& status)>;

// Reads the file (one that cannot be read is reported by the reader and imports nothing) and hands
// one address of each /24 it names to `addScanSource` with the status "Imported".
Outcome Import(const QString& path, const AddScanSource& addScanSource);

// The message that ends an import: networks added (and already known), lines passed over.
QString SummaryText(const Outcome& outcome);

} // namespace ImportIPList
