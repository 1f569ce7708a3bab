#pragma once
// Whole-file reading and writing and the small path helpers the program's own files go through.
// Text files are in the system encoding (UTF-8 on Linux); the files the program writes are private
// to its user (mode 0600 when created). Reading, writing and deleting go through SafeFile: a link,
// a FIFO or a device where a file should be is refused, never followed or waited on.

#include "core/SafeFile.h"

#include <QByteArray>
#include <QString>

class ActivityLogger;

namespace FileHelpers {

// The whole file as text. "" without a message when the path is not a file (missing, or a folder).
// When it is not a regular file (a link, a FIFO, a device), is larger than `maxBytes`, or opening
// or reading fails, the user sees "ERROR loading file: <path>" and why, and the text read up to
// then is returned ("" when nothing was read).
QString LoadTextFile(const QString& path, qint64 maxBytes = SafeFile::TextFileLimit);

// A text file the user chose, read as LoadTextFile reads it except that a link is followed: the
// user may well have picked the file through one, and reading it is safe as long as what it leads
// to is a regular file. Since the user named it, a missing file, a folder, a link to nothing and
// links that lead round in a loop are reported too. `Read` tells an empty file (read, no text)
// from one that could not be read at all.
struct ChosenText {
    bool Read = false;
    QString Text;
};
ChosenText LoadChosenTextFile(const QString& path, qint64 maxBytes);

// Writes the text followed by CR LF, replacing the file or, with `append`, adding to its end.
// A missing file is created with mode 0600. Failures are ignored: callers write best-effort files
// (the welcome text) where a failure must not stop them. A refusal (a link or something else that
// is no file in its place) is reported to the activity log.
void WriteTextFile(const QString& path, const QString& text, bool append);

// Fills `bytes` with the file's L bytes followed by one 0 byte (L + 1 bytes in all). When the file
// cannot be opened `bytes` is left as it was; a failing read leaves it sized, with what was read.
void LoadBinaryFile(const QString& path, QByteArray& bytes);

// True when the path names an existing file; False for a folder, a missing path or any failure.
bool FileExists(const QString& path);

// Deletes the file; True on success. False for a missing file, a folder or no right to delete.
// A link, a folder or another kind of non-file of that name is left in place, and reported.
bool KillFile(const QString& path);

// Where refusals of the program's own files are reported: "<path> not <done>: <reason>." The
// activity log installs itself while it exists and gets the previous log back to put back when it
// goes; without one the line goes to standard error. User-interface thread only.
ActivityLogger* InstallRefusalLog(ActivityLogger* log);
// `done` says what did not happen: "read", "written", "deleted".
void ReportRefusal(const QString& path, const QString& done, const QString& reason);

// The text after the last "/" or "\"; the whole text when it has neither.
QString FileNameOfPath(const QString& path);

// The text up to and including the last "\"; "\" when the text has none. Only "\" separates here,
// so this is for backslash paths; the program's own paths are split with QFileInfo.
QString FolderOfPath(const QString& path);

} // namespace FileHelpers
