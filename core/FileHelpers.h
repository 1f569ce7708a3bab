#pragma once
// Whole-file reading and writing and the small path helpers the program's own files go through.
// Text files are in the system encoding (UTF-8 on Linux); the files the program writes are private
// to its user (mode 0600 when created).

#include <QByteArray>
#include <QString>

namespace FileHelpers {

// The whole file as text. "" without a message when the path is not a file (missing, or a folder).
// When opening or reading fails, the user sees "ERROR loading file: <path>" and the system's
// description of the error, and the text read up to then is returned ("" when the open failed).
QString LoadTextFile(const QString& path);

// Writes the text followed by CR LF, replacing the file or, with `append`, adding to its end.
// A missing file is created with mode 0600. Failures are ignored: callers write best-effort files
// (the welcome text, the error log) where a failure must not stop them.
void WriteTextFile(const QString& path, const QString& text, bool append);

// Fills `bytes` with the file's L bytes followed by one 0 byte (L + 1 bytes in all). When the file
// cannot be opened `bytes` is left as it was; a failing read leaves it sized, with what was read.
void LoadBinaryFile(const QString& path, QByteArray& bytes);

// True when the path names an existing file; False for a folder, a missing path or any failure.
bool FileExists(const QString& path);

// Deletes the file; True on success. False for a missing file, a folder or no right to delete.
bool KillFile(const QString& path);

// The text after the last "/" or "\"; the whole text when it has neither.
QString FileNameOfPath(const QString& path);

// The text up to and including the last "\"; "\" when the text has none. Only "\" separates here,
// so this is for backslash paths; the program's own paths are split with QFileInfo.
QString FolderOfPath(const QString& path);

} // namespace FileHelpers
