#pragma once
// Where an installed program keeps its files. A package puts the program under /usr and its
// read-only data (icon lists, the asset database's template with the vendor table) under
// /usr/share/quarvelin; the files the program writes (settings, asset database, log) then live in
// the user's data folder, made on first start from those installed copies. A build run from its
// own tree has no such data folder beside it and keeps everything beside the executable.

#include <QString>
#include <QStringList>

namespace InstalledLayout {

// The read-only data of an installation, relative to the executable's folder: <prefix>/bin and
// <prefix>/lib/quarvelin both lead to <prefix>/share/quarvelin.
QString DataFolderFor(const QString& executableFolder);

struct Facts {
    QString HomeVariable;     // QUARVELIN_HOME
    QString ExecutableFolder;
    QString InstalledData;    // DataFolderFor(ExecutableFolder) when it exists, else ""
    QString XdgDataHome;      // XDG_DATA_HOME
    QString UserHome;         // HOME
};

// QUARVELIN_HOME when set; for an installed program the user's data folder
// ($XDG_DATA_HOME/quarvelin, or ~/.local/share/quarvelin when that is unset or not absolute);
// else the executable's folder. Without a slash at the end.
QString ProgramFolder(const Facts& facts);

// The running executable's folder, and the installation's read-only data beside it ("" when the
// program runs from its build tree).
QString ExecutableFolder();
QString InstalledDataFolder();

// The files an installation ships for the program folder.
QStringList SeededFiles();

// Copies each shipped file that the program folder lacks from the installed data, owner-only
// (mode 0600 in a folder of mode 0700). A file already there is the user's and is kept. False,
// with the reason, when the folder or a copy could not be made.
bool SeedProgramFolder(const QString& folder, const QString& installedData, QString* error);

// At start: an installed program's data folder is seeded; a build tree or QUARVELIN_HOME is left
// as it is. False, with the reason, when seeding failed.
bool PrepareProgramFolder(QString* error);

} // namespace InstalledLayout
