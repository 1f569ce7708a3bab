#pragma once
// Text that a device sent, made safe to show: the probes put names, banners and titles from the
// network into grids and tooltips, so no control character, bidirectional override or endless text
// reaches a view.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace PrintableText {

// The bytes as UTF-8 when they are valid UTF-8, otherwise as Latin-1 (older devices send their
// local 8-bit text unmarked; reading it as Latin-1 keeps its letters apart instead of turning each
// into a replacement character).
QString FromDeviceBytes(QByteArrayView bytes);

// The text with every line break, tab or other white-space control character turned into a blank,
// every other control or format character (NUL, ESC, C1 controls, bidirectional overrides,
// zero-width characters) into U+FFFD, and cut to at most maxChars characters without splitting a
// surrogate pair. Trailing NULs, which C-string devices often send, are dropped first.
QString Printable(QStringView text, qsizetype maxChars);

// Printable(), with every run of white space collapsed into one blank and none at either end.
QString Collapsed(QStringView text, qsizetype maxChars);

// The text whole when it has at most maxChars UTF-16 units; otherwise its start, cut where one
// character (a letter with its accents, a pair of surrogates) ends, followed by an ellipsis, in
// at most maxChars units all told.
QString Shortened(QStringView text, qsizetype maxChars);

} // namespace PrintableText
