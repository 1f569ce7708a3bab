#include "core/modKillProcess.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace modKillProcess {

void KillOwnProcess(int exitCode)
{
    // _exit skips the flushing exit() would do, so buffered output is written out here first.
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

} // namespace modKillProcess
