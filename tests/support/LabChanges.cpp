#include "support/LabChanges.h"

#include <cstdio>
#include <iostream>
#include <sys/wait.h>
#include <utility>

namespace Lab {

namespace {

// Runs `ip` through the shell, every argument quoted; what it prints on stdout goes to `output`.
int RunIp(const std::vector<std::string>& arguments, std::string* output)
{
    std::string command = "ip";
    for (const std::string& argument : arguments) {
        command += " '";
        for (char c : argument)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += '\'';
    }
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output)
            output->append(buffer, read);
    }
    const int status = ::pclose(pipe);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `ip -batch -` with these command lines (their words need no quoting); its exit status, or -1
// when it did not run. One `ip` for many changes: starting one per change takes seconds.
int IpBatch(const std::vector<std::string>& lines)
{
    FILE* pipe = ::popen("ip -batch -", "w");
    if (!pipe)
        return -1;
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), pipe);
        std::fputc('\n', pipe);
    }
    const int status = ::pclose(pipe);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WithPrefix(const OwnAddress& own)
{
    return std::string(own.Address) + '/' + std::to_string(own.PrefixLength);
}

// One fact about the scanner's side of the lab: it holds when `ip Show` prints something (or prints
// nothing, for a fact that something is absent); `ip Repair` makes it hold again.
struct Fact {
    std::string What;
    std::vector<std::string> Show;
    bool HoldsWhenShown;
    std::vector<std::string> Repair;
};

// In the order they must be put back: the default route needs the address its gateway lies on.
std::vector<Fact> ScannerFacts()
{
    std::vector<Fact> facts;
    for (const OwnAddress& own : ScannerAddresses) {
        facts.push_back({"the scanner's address " + WithPrefix(own) + " on " + ScannerLink,
                         {"-4", "-o", "addr", "show", "dev", ScannerLink, "to", std::string(own.Address) + "/32"},
                         true,
                         {"addr", "add", WithPrefix(own), "dev", ScannerLink}});
    }
    const std::string router = Address(int(Router & 0xFF));
    facts.push_back({"the default route via " + router,
                     {"-4", "route", "show", "exact", "0.0.0.0/0", "via", router},
                     true,
                     {"route", "replace", "default", "via", router, "dev", ScannerLink}});
    facts.push_back({std::string("no permanent neighbour entry on ") + ScannerLink,
                     {"-4", "neigh", "show", "dev", ScannerLink, "nud", "permanent"},
                     false,
                     {"neigh", "flush", "dev", ScannerLink, "nud", "permanent"}});
    return facts;
}

bool Holds(const Fact& fact)
{
    std::string shown;
    if (RunIp(fact.Show, &shown) != 0)
        return false;
    return shown.find_first_not_of(" \t\n") != std::string::npos ? fact.HoldsWhenShown : !fact.HoldsWhenShown;
}

} // namespace

int Ip(const std::vector<std::string>& arguments)
{
    return RunIp(arguments, nullptr);
}

Change::Change(std::vector<std::string> make, std::vector<std::string> undo)
    : Undo(std::move(undo)), MadeStatus(Ip(make))
{
}

Change::~Change()
{
    if (Made())
        Ip(Undo);
}

Change TakeOffOwnAddress(const std::string& addressWithPrefix)
{
    return Change({"addr", "del", addressWithPrefix, "dev", ScannerLink},
                  {"addr", "add", addressWithPrefix, "dev", ScannerLink});
}

Change PermanentNeighbour(const std::string& address, const std::string& hardwareAddress)
{
    return Change({"neigh", "replace", address, "lladdr", hardwareAddress, "dev", ScannerLink, "nud", "permanent"},
                  {"neigh", "del", address, "dev", ScannerLink});
}

LeftoverNeighbours::LeftoverNeighbours(const std::string& prefix, int first, int last, const std::string& nud,
                                       const std::string& hardwareAddress)
{
    std::vector<std::string> make;
    for (int host = first; host <= last; ++host) {
        const std::string entry = prefix + std::to_string(host) + " dev " + ScannerLink;
        make.push_back("neigh replace " + entry + " nud " + nud
                       + (hardwareAddress.empty() ? std::string() : " lladdr " + hardwareAddress));
        Undo.push_back("neigh del " + entry);
    }
    MadeStatus = IpBatch(make);
}

LeftoverNeighbours::~LeftoverNeighbours()
{
    if (Made())
        IpBatch(Undo);
}

std::string MendScanner()
{
    if (!Entered())
        return {};
    std::string wrong;
    for (const Fact& fact : ScannerFacts()) {
        if (Holds(fact))
            continue;
        Ip(fact.Repair);
        if (Holds(fact)) {
            std::cerr << "lab: an earlier test left the lab changed; put back " << fact.What << '\n';
        } else {
            wrong += wrong.empty() ? "the lab is not as built: missing " : ", ";
            wrong += fact.What;
        }
    }
    return wrong;
}

} // namespace Lab
