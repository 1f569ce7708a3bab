#pragma once
// Who the program is and where its files live.

#include <QString>

namespace ProgramInfo {

// The title every message box carries.
QString Title();

// "Quarvelin Network Discovery v1.0.0": the main window's caption.
QString Caption();

// The folder of the program's own files ("Quarvelin.cfg", "ErrorLog.txt", the icon lists, the
// asset database): the environment variable QUARVELIN_HOME when set, else the folder of the
// executable. Always ends without a slash.
QString ProgramFolder();

// The maker's web site, opened from the logo.
QString WebSite();

// Where problem reports go.
QString SupportAddress();

// A file in the program folder.
QString ProgramFile(const QString& name);

} // namespace ProgramInfo
