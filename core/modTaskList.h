#pragma once
// A search of the running processes by the name of their executable file.

#include <QString>

namespace modTaskList {

// True when some running process's executable file name contains `name`, ignoring case ("quarv"
// finds "Quarvelin" and "quarvelin-helper"). An empty name gives True. A call made while another
// search runs gives False at once.
//
// The executable name is the file name of the process's executable when it can be read, else of
// the first word of its command line, else the kernel's short process name (threads of the
// kernel have only that). `yieldEach` asks for pending events to be handled between processes;
// reading /proc takes milliseconds, so nothing else runs during the search and the flag changes
// nothing.
bool IsProcessRunning(const QString& name, bool yieldEach);

// The same search over a process folder tree laid out like /proc (one folder per process id with
// "exe", "cmdline" and "comm" in it), so the search can be checked against a prepared tree.
bool IsProcessRunning(const QString& name, bool yieldEach, const QString& procRoot);

} // namespace modTaskList
