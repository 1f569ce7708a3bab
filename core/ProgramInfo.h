#pragma once
// Who the program is and where its files live.

#include <QString>

namespace ProgramInfo {

// The title every message box carries.
QString Title();

// "Quarvelin Network Discovery v1.0.0": the main window's caption.
QString Caption();

// The folder of the program's own files ("Quarvelin.cfg", "ErrorLog.txt", the icon lists, the
// asset database) as it is named: the environment variable QUARVELIN_HOME when set, else the
// folder of the executable (InstalledLayout tells). Links on the way are not resolved.
QString NamedProgramFolder();

// The folder the program's files are opened in: the real path start-up found for the named folder
// (UseProgramFolder), "" when start-up refused it, or the named folder itself when start-up has not
// looked at the folder named now. Always ends without a slash.
QString ProgramFolder();

// From now on the folder named `named` is taken to be `real`: the folder its links lead to, with
// no link left on the way, so SQLite (which refuses a link anywhere in a path) and the checks on
// each file see only the last name; or "" when the folder may not be used at all. Start-up decides
// this once, before it opens any file there.
void UseProgramFolder(const QString& named, const QString& real);

// The maker's web site, opened from the logo.
QString WebSite();

// Where problem reports go.
QString SupportAddress();

// A file in the program folder; "" when there is no program folder to use.
QString ProgramFile(const QString& name);

} // namespace ProgramInfo
