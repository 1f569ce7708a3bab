#pragma once
// The values a device row shows that are worked out from a finished record rather than copied:
// the combined system line, the device type and its display text, the hop estimate, the age hint
// from the MAC date, the web marks of the address cell, the discovery method, the address list and
// the unpingable mark of the status text. Pure rules over texts and numbers; DeviceRowSteps writes
// what they give into the row.

#include "core/OleDate.h"
#include "core/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace DerivedValues {

// The long system name, then " " + edition, " SP" + service pack (when not 0) and " (" + bits +
// "-bit)" (when not 0): "Windows 7 Professional SP1 (64-bit)".
QString OSCombinedText(const QString& longOS, const QString& edition, std::int32_t servicePack, std::int32_t bits);

// A record whose long system name is exactly "Windows" only guesses the family; once a row has a
// system line it keeps it against such a guess.
bool IsGenericWindows(const QString& longOS);

// The long system name names Windows: the word "Windows" on its own, in any letter case. "Darwin"
// or "Winbond" do not.
bool NamesWindows(const QString& longOS);

// The type the browser shows for a device. Only "Windows PC", "Laptop", "Linux PC" and "Unknown"
// are refined: a virtual machine takes the name of its system ("Windows VM", "<long OS> VM", or
// "Unknown VM"); a Windows machine that is no VM becomes "Windows PC" ("Windows Laptop" for a
// laptop). Every other type stays as the scanner said.
QString RefinedDeviceType(const QString& type, const QString& vmType, const QString& longOS, bool isWinPC);

// The type with its accuracy (" (80%)", unless the type is "Unknown" or the accuracy 0 or 100) and
// " VM" for a virtual machine whose type does not already say so.
QString DeviceTypeDisplay(const QString& type, std::int32_t accuracy, const QString& vmType);

// Routers between us and the device, counting the device itself: initial TTL - TTL + 1, so a
// reply from the local network counts 1.
std::optional<std::int32_t> EstimatedHops(std::int32_t ttl);

// What the MAC date says of the device's age: the extra icon of the date cell, the date cell's
// value, and the accuracy word to write (nullopt: the accuracy cell keeps what it has).
struct AgeHint {
    QString IconKey;
    Value MacDate;
    std::optional<QString> Accuracy;
};
// Dates after the last day of 2000 show their year; an older date says "Made after" 2000; no date
// says "Unknown". An accuracy word outside "OK", "Probably", "Maybe", "Made after" and "Unknown"
// shows the unknown-age icon.
AgeHint AgeHintOf(OleDate macDate, const QString& accuracy);
// The last day of 2000, 00:00: dates after it are believed to the year.
inline constexpr double AgeHintLimitDay = 36891;

// The web services the open ports text shows. The text is a list of entries such as "80-HTTP" and
// "443-HTTPS" separated by commas, semicolons or blanks; an entry ending in "[...]" was seen but
// is no web interface to open.
struct WebMarks {
    bool MentionsHttp = false; // "HTTP" anywhere, any case: the row needs the web-mark slot
    bool Http = false;         // an entry exactly "80-HTTP"
    bool Https = false;        // an entry exactly "443-HTTPS"
};
WebMarks WebMarksOf(const QString& openPorts);
// The 9 x 17 picture for the marks: "HTTPHTTPS9x17", "HTTP9x17", "HTTPS9x17", or "" for neither.
QString WebIconKey(const WebMarks& marks);

// "Ping (3 ms)" for a device first found by ping, else the method as it is.
QString DiscoveryMethodText(const QString& firstFoundBy, const QString& pingMs);
// A device first seen in the neighbour table shows the offline user; every other method the
// online one.
QString DiscoveryMethodIconKey(const QString& firstFoundBy);

// The device's addresses joined with ", ", empty elements left out.
QString IPListText(const QStringList& addresses);
QStringList NonEmpty(const QStringList& addresses);

// The status text with the " Unpingable?" mark following the row's state: added once when the
// device does not answer pings (unless the text mentions "unpingable" in any case already),
// removed, every copy, when it does.
QString WithUnpingableMark(const QString& status, bool unpingable);

} // namespace DerivedValues
