#include "support/Lab.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace Lab {

namespace {
bool InLab = false;
std::string Reason = "the lab's scanner namespace was not entered";
} // namespace

bool EnterScannerNamespace()
{
    const std::string path = std::string("/run/netns/") + ScannerNamespace;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Reason = "the network lab is not up (" + path + ": " + std::strerror(errno) +
                 "); run tests/lab/lab up as root, or let ctest run the lab fixture";
        return false;
    }
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    const int error = errno;
    ::close(fd);
    if (!entered) {
        Reason = std::string("cannot enter the lab's scanner namespace: ") + std::strerror(error);
        return false;
    }
    InLab = true;
    Reason.clear();
    return true;
}

bool Entered()
{
    return InLab;
}

const std::string& SkipReason()
{
    return Reason;
}

} // namespace Lab
