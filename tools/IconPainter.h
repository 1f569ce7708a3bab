#pragma once
// The pictures the program draws itself: progress bars, busy frames, status marks, address marks,
// system badges, and neutral pictures for keys that name makers or web sites (a plain label with
// initials, never a maker's mark). Square pictures are drawn on a 16-unit grid scaled to the list
// size, so the 16, 20, 32 and 128 px lists get crisp pictures of the same design.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace IconPainter {

// Draws `recipe` with its arguments into a new transparent picture of `size`. A null image, with
// `error` set, for an unknown recipe or arguments it cannot use.
QImage Draw(const QString& recipe, const QStringList& arguments, QSize size, QString* error = nullptr);

// The recipes Draw knows, for the manifest checks.
QStringList Recipes();

} // namespace IconPainter
