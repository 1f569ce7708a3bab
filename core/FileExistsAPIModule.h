#pragma once
// Existence tests for files and folders that the start-up checks use.

#include <QString>

namespace FileExistsAPIModule {

// True when a file or folder matches the path. "*" (any run of characters) and "?" (one character)
// are the only wildcards; every other character, "[" and "]" included, stands for itself, so a
// name such as "report [1].txt" is found as written. A path without wildcards is a plain lookup.
bool FileExistsByFind(const QString& path);

// True when the file or folder exists. On False, `errorCode` receives the system's error number
// (ENOENT 2 for a missing path, ENOTDIR 20 when a part of the path is not a folder).
bool PathExistsByShortName(const QString& path, int& errorCode);

} // namespace FileExistsAPIModule
