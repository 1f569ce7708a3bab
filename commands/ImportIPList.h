#pragma once
// Importing a list of addresses: a text file with one address per line, lines ending in CR LF. The
// /24 network of every private address in it becomes a scan source labelled "Imported"; nothing is
// scanned until the user asks. Lines are taken as they are (no trimming, no comments, no header),
// and a line that is not a plain private dotted quad is passed over without a word.

#include <QString>
#include <QStringList>
#include <functional>

namespace ImportIPList {

inline const QString ImportedStatus = QStringLiteral("Imported");

// The lines of `text` that name a private address, in file order (duplicates kept: a second
// address of a known /24 adds nothing at the scan sources).
QStringList ImportableAddresses(const QString& text);

// Reads the file (a file that cannot be read is reported by the reader and imports nothing) and
// hands each importable address to `addScanSource` with the status "Imported". Returns how many it
// handed over.
int Import(const QString& path, const std::function<void(const QString& address, const QString& status)>& addScanSource);

} // namespace ImportIPList
