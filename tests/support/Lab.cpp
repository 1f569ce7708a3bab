/*
 * Holds the lab's shared state and answers for lab tests: the dotted address and name of a lab
 * host, whether a lab daemon's program is installed, and entry into the scanner namespace.
 * EnterScannerNamespace is the only writer of the three file-level strings and flag. Entered,
 * SkipReason and ResolverMissing only read them, so they report the outcome of the latest entry
 * attempt, or "not entered" before any.
 */
#include "support/Lab.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace Lab {

namespace {

// Before EnterScannerNamespace runs, both reasons say the namespace was not entered, so a test
// that skips without trying still gives a cause.
bool InLab = false;
std::string Reason = "the lab's scanner namespace was not entered";
std::string NoResolver = "the lab's scanner namespace was not entered";

// Written by tests/lab/lab while the lab's name server runs; "ip netns exec qv-scan" mounts it over
// /etc/resolv.conf.
constexpr const char* ScannerResolvConf = "/etc/netns/qv-scan/resolv.conf";
constexpr const char* ResolvConf = "/etc/resolv.conf";

std::string Failure(const char* what)
{
    // Reads errno when called, so it must come straight after the failing call.
    return std::string(what) + ": " + std::strerror(errno);
}

// setns() moves the network only; glibc still reads the machine's resolv.conf. The mount namespace
// is the process's own (a slave of the one it came from), so the bind mount is seen by nobody else
// and goes with the process.
std::string UseLabResolver()
{
    // Checking the file first means a lab without a name server leaves the process's mount
    // namespace untouched.
    if (::access(ScannerResolvConf, R_OK) != 0)
        return "the lab runs no name server (" + Failure(ScannerResolvConf) + ")";
    if (::unshare(CLONE_NEWNS) != 0)
        return "cannot make a mount namespace for the lab's resolver: " + Failure("unshare");
    if (::mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0)
        return "cannot keep the lab's resolver to this process: " + Failure("mount");
    if (::mount(ScannerResolvConf, ResolvConf, nullptr, MS_BIND, nullptr) != 0)
        return std::string("cannot put the lab's resolver over ") + ResolvConf + ": " + Failure("mount");
    return {};
}

const char* ProgramOf(Service service)
{
    switch (service) {
    case Service::Nmbd:
        return "nmbd";
    case Service::Snmpd:
        return "snmpd";
    case Service::Sshd:
        return "sshd";
    case Service::Dnsmasq:
        return "dnsmasq";
    }
    // An out-of-range enum value gets an empty name.
    return "";
}

const char* PackageOf(Service service)
{
    switch (service) {
    case Service::Nmbd:
        return "samba";
    case Service::Snmpd:
        return "snmpd";
    case Service::Sshd:
        return "openssh-server";
    case Service::Dnsmasq:
        return "dnsmasq-base";
    }
    return "";
}

// Where tests/lab/lab finds a daemon: the search path, then the system folders for daemons.
bool Installed(const std::string& program)
{
    std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
    // An unset PATH leaves just ":/usr/sbin:/sbin"; the empty folder before its first colon is
    // skipped below.
    path += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    // The <= keeps the folder after the last colon; e.g. for "/bin:/sbin", end clamps to 10 and
    // start becomes 11, ending the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

std::string Address(int host)
{
    // The same host as Net(host), written as dotted text.
    return "198.51.100." + std::to_string(host);
}

std::string HostName(int host)
{
    std::string name = "h";
    name += std::to_string(host);
    name += '.';
    name += Domain;
    return name;
}

std::string MissingService(Service service)
{
    // An empty string means installed, so QUARVELIN_REQUIRE_LAB_SERVICE lets the test run.
    if (Installed(ProgramOf(service)))
        return {};
    return std::string(ProgramOf(service)) + " is not installed (Debian package " + PackageOf(service) +
           ", see scripts/install-deps); the lab runs without it";
}

bool EnterScannerNamespace()
{
    const std::string path = std::string("/run/netns/") + ScannerNamespace;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Reason = "the network lab is not up (" + path + ": " + std::strerror(errno) +
                 "); run tests/lab/lab up as root, or let ctest run the lab fixture";
        // Copied so ResolverMissing is also non-empty whenever entry failed.
        NoResolver = Reason;
        return false;
    }
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!entered) {
        Reason = std::string("cannot enter the lab's scanner namespace: ") + std::strerror(error);
        NoResolver = Reason;
        return false;
    }
    InLab = true;
    Reason.clear();
    // Entry counts as success even if the resolver cannot be set up; only ResolverMissing then
    // reports why.
    NoResolver = UseLabResolver();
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

const std::string& ResolverMissing()
{
    return NoResolver;
}

} // namespace Lab
