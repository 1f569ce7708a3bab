#pragma once
// What the program carries inside itself: the built-in icon lists of the main window and the
// schema of the asset database.

#include "platform/imagelist/KeyedImageList.h"

#include <QString>

namespace ProgramResources {

// The resource path of a built-in icon list by its name ("vbaIL17" -> ":/quarvelin/icons/vbaIL17.il").
QString ImageListPath(const QString& listName);

// Fills `list` with the built-in pictures of `listName`; false (list unchanged) when the program
// carries no such list or the list's picture size differs.
bool LoadImageList(KeyedImageList& list, const QString& listName);

// The statements that create the asset database's tables when they are missing.
QString AssetSchemaSql();

} // namespace ProgramResources
