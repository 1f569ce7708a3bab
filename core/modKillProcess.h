#pragma once
// The hard end of the program's own process, the last step of shutdown.

namespace modKillProcess {

// Flushes the C and C++ standard streams, then ends the process at once with `exitCode`. No
// destructor, atexit handler or static object teardown runs afterwards, so everything that must
// reach a disk (settings, logs, the database) has to be flushed and closed before this call.
[[noreturn]] void KillOwnProcess(int exitCode = 0);

} // namespace modKillProcess
