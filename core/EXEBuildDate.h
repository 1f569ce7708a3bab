#pragma once
// When an executable was built, as local date and time.

#include "core/OleDate.h"

#include <QString>

namespace EXEBuildDate {

// The build time of the executable at `path` in local time, or the zero date when it is not known.
// ELF files carry no link time stamp, so only the program's own executable (the same file as the
// running one, by device and inode, under any name or link) has one: the build time compiled into
// the program. Any other file, or a path that cannot be read, gives the zero date.
OleDate GetLinkDate(const QString& path);

// The UTC date and time `utc` (whole seconds) as local time, with the offset in force at that
// date: a winter date gets the winter offset even when converted in summer.
OleDate UTCToLocalTime(OleDate utc);

} // namespace EXEBuildDate
