#pragma once
// The program folder as its files are opened: reached from "/" as the lock places are, so that no
// other user decides where it is, and used under its real path from then on.
//
// A home on another disk is often reached through a link of root's (/home/x -> /srv/home/x), and
// users link their own folders about. Such links are followed, as a link of the user's own or of
// the system's in a folder nobody else may change; a link of another user's, or one in a folder
// others may write (where they could swap it), is not, and the program then uses no file there at
// all. Plain folders are entered as opening by the path enters them, whoever may write the folder
// they are in: a folder a group shares stays usable. In a folder everyone may write, such as /tmp,
// where anyone may make a name before the user does (or again after the folder was cleaned), only
// a folder of the user's own or root's is entered.
//
// Every file is then opened under the real path, which holds no link: SQLite, asked to refuse links,
// refuses one anywhere in the path, and the checks on each file (the database, its -wal, -shm and
// -journal files, the settings, the error log, the icon lists) still refuse a link at the file.

#include "core/StepSequence.h"

#include <QString>

namespace ProgramFolderCheck {

struct Finding {
    // The folder the files are opened in; "" when the folder is refused. A folder that is missing
    // (or a missing level on the way) is no refusal: this is the real path of the last level found
    // with the missing names after it, and whatever looks for a file there reports its absence.
    QString Real;
    // Why the folder is refused, naming the level: "<path> belongs to another user".
    QString Problem;
};

// Walks the folder named `named` (an absolute path).
Finding Walk(const QString& named);

// Start-up's first step, before any file of the program folder is opened: walks the folder named
// now, has ProgramInfo use its real path (or no folder at all), and makes an installed program's
// folder there. A refused folder is told in a message and ends the program.
StepStatus TakeProgramFolder();

} // namespace ProgramFolderCheck
