// A NetBIOS node-status responder for the lab: answers node-status requests (RFC 1002) on UDP
// port 137 with a fixed name table, as a file-sharing host of the lab would.
//
//   netbios_responder [--bind ADDRESS] [--name NAME] [--group GROUP] [--user USER] [--interface IF]
//
// Defaults: every address, name LABHOST20, workgroup LABGROUP, no user. The unit id is the
// hardware address of --interface, or else of the interface that holds the bound address, or else
// of the first interface that has one. Runs until SIGINT or SIGTERM. Standalone on purpose: the
// lab starts it inside a host namespace, with nothing but the C++ library.

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint16_t NamePort = 137;
constexpr std::uint16_t TypeNbstat = 0x0021;
constexpr std::size_t NameLength = 15;
constexpr std::size_t RequestSize = 50;      // header, 34-byte encoded name, type, class
constexpr std::size_t StatisticsSize = 40;   // after the unit id; zeros
constexpr std::uint8_t FlagGroup = 0x80;
constexpr std::uint8_t FlagActive = 0x04;

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int)
{
    Stop = 1;
}

struct Name {
    std::string Text;
    std::uint8_t Suffix;
    std::uint8_t Flags;
};

struct Options {
    std::string Bind = "0.0.0.0";
    std::string Host = "LABHOST20";
    std::string Group = "LABGROUP";
    std::string User;
    std::string Interface;
};

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text.substr(0, NameLength);
}

// The first-level encoding of a 16-byte NetBIOS name (each half byte plus 'A').
std::string EncodedName(const std::string& name, std::uint8_t suffix, char pad)
{
    std::string padded = name.substr(0, NameLength);
    padded.resize(NameLength, pad);
    padded.push_back(char(suffix));
    std::string encoded;
    for (unsigned char c : padded) {
        encoded.push_back(char('A' + (c >> 4)));
        encoded.push_back(char('A' + (c & 0x0F)));
    }
    return encoded;
}

bool HardwareAddress(const Options& options, unsigned char mac[6])
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    std::string wanted = options.Interface;
    in_addr bound{};
    inet_pton(AF_INET, options.Bind.c_str(), &bound);
    if (wanted.empty() && bound.s_addr != htonl(INADDR_ANY)) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET
                && reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == bound.s_addr)
                wanted = a->ifa_name;
        }
    }
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        if (!wanted.empty() && wanted != a->ifa_name)
            continue;
        const auto* link = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
        if (link->sll_halen != 6)
            continue;
        std::memcpy(mac, link->sll_addr, 6);
        found = true;
    }
    freeifaddrs(list);
    return found;
}

void Put16(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

std::vector<unsigned char> Reply(const unsigned char* request, const std::vector<Name>& names, const unsigned char mac[6])
{
    std::vector<unsigned char> out;
    out.push_back(request[0]); // transaction id, echoed
    out.push_back(request[1]);
    Put16(out, 0x8400); // response, authoritative answer
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 0);
    out.insert(out.end(), request + 12, request + 46); // the name asked for
    Put16(out, TypeNbstat);
    Put16(out, 1); // class IN
    Put16(out, 0); // time to live
    Put16(out, 0);
    Put16(out, static_cast<std::uint16_t>(1 + 18 * names.size() + 6 + StatisticsSize));
    out.push_back(static_cast<unsigned char>(names.size()));
    for (const Name& n : names) {
        std::string padded = n.Text.substr(0, NameLength);
        padded.resize(NameLength, ' ');
        out.insert(out.end(), padded.begin(), padded.end());
        out.push_back(n.Suffix);
        out.push_back(n.Flags);
        out.push_back(0);
    }
    out.insert(out.end(), mac, mac + 6);
    out.insert(out.end(), StatisticsSize, 0);
    return out;
}

// A node-status query (not a response, opcode 0) for the wildcard name or one of ours.
bool IsNodeStatusRequest(const unsigned char* bytes, std::size_t size, const std::vector<std::string>& accepted)
{
    if (size < RequestSize || (bytes[2] & 0xF8) != 0 || bytes[12] != 0x20 || bytes[45] != 0)
        return false;
    if (((bytes[46] << 8) | bytes[47]) != TypeNbstat)
        return false;
    const std::string asked(reinterpret_cast<const char*>(bytes + 13), 32);
    for (const std::string& name : accepted)
        if (asked == name)
            return true;
    return false;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (arg == "--bind")
            options.Bind = value;
        else if (arg == "--name")
            options.Host = Upper(value);
        else if (arg == "--group")
            options.Group = Upper(value);
        else if (arg == "--user")
            options.User = Upper(value);
        else if (arg == "--interface")
            options.Interface = value;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--bind ADDRESS] [--name NAME] [--group GROUP] [--user USER] [--interface IF]\n",
                     argv[0]);
        return 2;
    }

    std::vector<Name> names = {
        {options.Host, 0x00, FlagActive},
        {options.Group, 0x00, FlagGroup | FlagActive},
        {options.Host, 0x20, FlagActive},
        {options.Host, 0x03, FlagActive},
        {options.Group, 0x1E, FlagGroup | FlagActive},
    };
    if (!options.User.empty())
        names.push_back({options.User, 0x03, FlagActive});
    const std::vector<std::string> accepted = {EncodedName("*", 0, '\0'), EncodedName(options.Host, 0x00, ' '),
                                               EncodedName(options.Host, 0x20, ' ')};

    unsigned char mac[6] = {};
    if (!HardwareAddress(options, mac))
        std::fprintf(stderr, "netbios_responder: no hardware address found, answering with 00-00-00-00-00-00\n");

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(NamePort);
    if (fd < 0 || inet_pton(AF_INET, options.Bind.c_str(), &at.sin_addr) != 1
        || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::fprintf(stderr, "netbios_responder: cannot bind %s:%u: %s\n", options.Bind.c_str(), NamePort,
                     std::strerror(errno));
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("netbios_responder: answering as %s in %s on %s:%u, unit id %02X-%02X-%02X-%02X-%02X-%02X\n",
                options.Host.c_str(), options.Group.c_str(), options.Bind.c_str(), NamePort, mac[0], mac[1], mac[2],
                mac[3], mac[4], mac[5]);
    std::fflush(stdout);

    unsigned char buffer[1500];
    while (!Stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0 || !IsNodeStatusRequest(buffer, std::size_t(n), accepted))
            continue;
        const std::vector<unsigned char> reply = Reply(buffer, names, mac);
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
    close(fd);
    return 0;
}
