// A hostile host for the lab: answers what a scanner asks with replies built to break a careless
// reader, so the probes can be checked against them.
//
//   hostile_responder [--bind ADDRESS]
//
//   UDP 137   every node-status request gets two answers: first a malformed one (its name count and
//             data length run past the end of the datagram), then an oversized one (the largest
//             IPv4 UDP datagram, 255 names, some of them control and high bytes; the first unique
//             name is HostName, the first group name GroupName)
//   UDP 5353  every query gets two DNS answers echoing its id: one whose names are compression
//             pointer loops, one with a name past 255 bytes, a 127-byte label and a record running
//             past the end
//   UDP 161   every datagram gets two SNMP-looking answers whose BER lengths overflow: one with a
//             length of nearly 4 GiB, one with a nine-byte length and lengths past the end
//   TCP 80    sends an HTTP status line, then one more header line every half second, never the
//             empty line that ends the headers
//   TCP 22    accepts and never sends a byte
//
// Bounded on purpose: at most MaxConnections connections per TCP port (a new one pushes the oldest
// out), each closed after ConnectionLifetime at the latest, input read into one fixed buffer and
// dropped, replies built per datagram received, and one poll() with a time-out as the only wait.
// Runs until SIGINT or SIGTERM. Standalone, like netbios_responder: nothing but the C++ library.

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <initializer_list>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char HostName[] = "HOSTILE27";
constexpr char GroupName[] = "LABGROUP";

constexpr std::uint16_t NetBIOSPort = 137;
constexpr std::uint16_t MulticastDnsPort = 5353;
constexpr std::uint16_t SnmpPort = 161;
constexpr std::uint16_t HttpPort = 80;
constexpr std::uint16_t SshPort = 22;

constexpr std::size_t MaxConnections = 16;
constexpr auto ConnectionLifetime = std::chrono::seconds(300);
constexpr auto HeaderInterval = std::chrono::milliseconds(500);
constexpr std::size_t LargestDatagram = 65507; // 65535 less the IPv4 and UDP headers
constexpr std::size_t NameTextSize = 15;
constexpr std::size_t NetBIOSRequestSize = 50;
constexpr std::size_t DnsHeaderSize = 12;

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

volatile std::sig_atomic_t Stop = 0;

void OnSignal(int)
{
    Stop = 1;
}

void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value & 0xFF));
}

// Appends bytes one by one: GCC's optimiser misreads a vector insert of a list as out of bounds.
void Append(Bytes& out, std::initializer_list<unsigned char> bytes)
{
    for (const unsigned char b : bytes)
        out.push_back(b);
}

void PutText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// A node-status answer up to its name count: the request's id and name echoed.
Bytes NodeStatusHead(const unsigned char* request, std::uint16_t dataLength, unsigned char count)
{
    Bytes out;
    out.push_back(request[0]);
    out.push_back(request[1]);
    Put16(out, 0x8400); // response, authoritative
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 0);
    out.insert(out.end(), request + 12, request + 46);
    Put16(out, 0x0021); // NBSTAT
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, dataLength);
    out.push_back(count);
    return out;
}

void PutNetBIOSName(Bytes& out, std::string name, unsigned char suffix, unsigned char flags)
{
    name.resize(NameTextSize, ' ');
    PutText(out, name);
    out.push_back(suffix);
    out.push_back(flags);
    out.push_back(0);
}

// Says 200 names and 65535 bytes of data follow; the datagram ends inside the second name.
Bytes MalformedNodeStatus(const unsigned char* request)
{
    Bytes out = NodeStatusHead(request, 0xFFFF, 200);
    PutNetBIOSName(out, HostName, 0x00, 0x04);
    PutText(out, "TRUNCA");
    return out;
}

Bytes OversizedNodeStatus(const unsigned char* request)
{
    const std::size_t headSize = 57; // header, name, type, class, time to live, length, count
    Bytes out = NodeStatusHead(request, static_cast<std::uint16_t>(LargestDatagram - headSize + 1), 255);
    PutNetBIOSName(out, HostName, 0x00, 0x04);
    PutNetBIOSName(out, GroupName, 0x00, 0x84);
    PutNetBIOSName(out, std::string("\x01\x02\x1b[2J\x7f\t\r\n", 9), 0x20, 0x04);
    PutNetBIOSName(out, std::string("\xff\xfe\xc3\x28\xe2\x82", 6), 0x03, 0x04);
    for (int i = 4; i < 255; ++i) {
        char name[NameTextSize + 1];
        std::snprintf(name, sizeof name, "FILLER%03d", i);
        PutNetBIOSName(out, name, 0x03, 0x04);
    }
    const unsigned char unitId[6] = {0x02, 0x00, 0x00, 0xBA, 0xD0, 0x27};
    out.insert(out.end(), unitId, unitId + 6);
    out.resize(LargestDatagram, 0xEE); // statistics, stretched to the datagram's limit
    return out;
}

Bytes DnsHead(const unsigned char* query, std::uint16_t questions, std::uint16_t answers)
{
    Bytes out;
    out.push_back(query[0]);
    out.push_back(query[1]);
    Put16(out, 0x8400); // response, authoritative, no error
    Put16(out, questions);
    Put16(out, answers);
    Put16(out, 0);
    Put16(out, 0);
    return out;
}

// The question's name points at itself; the answer's name points at the question's; the answer's
// data is two pointers that point at each other.
Bytes PointerLoopAnswer(const unsigned char* query)
{
    Bytes out = DnsHead(query, 1, 1);
    Append(out, {0xC0, 0x0C});               // offset 12: a pointer to offset 12
    Put16(out, 12);                                    // PTR
    Put16(out, 1);                                     // IN
    Append(out, {0xC0, 0x0C});               // offset 18
    Put16(out, 12);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 120);
    Put16(out, 4);
    Append(out, {0xC0, 0x20, 0xC0, 0x1E}); // offsets 30 and 32, each a pointer to the other
    return out;
}

// A question name of five 63-byte labels (past the 255-byte limit of a name), then an answer whose
// name starts with a 127-byte label and whose data length runs past the end of the message.
Bytes OversizedLabelAnswer(const unsigned char* query)
{
    Bytes out = DnsHead(query, 1, 1);
    for (int i = 0; i < 5; ++i) {
        out.push_back(63);
        out.insert(out.end(), 63, static_cast<unsigned char>('a' + i));
    }
    out.push_back(0);
    Put16(out, 12);
    Put16(out, 1);
    out.push_back(127);
    out.insert(out.end(), 127, 'x');
    out.push_back(0);
    Put16(out, 12);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 120);
    Put16(out, 0x0400);
    Append(out, {3, 'b', 'a', 'd'});
    return out;
}

// SEQUENCE of length 0xFFFFFFF0 holding far less.
Bytes HugeLengthSnmp()
{
    Bytes out = {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xF0, 0x02, 0x01, 0x01, 0x04, 0x06};
    PutText(out, "public");
    Append(out, {0xA2, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x02, 0x04, 0x00, 0x00, 0x00, 0x01});
    return out;
}

// A version with a nine-byte length (past any 64-bit count), a community and a response PDU whose
// lengths run past the end, inside an outer length that is right.
Bytes OverflowingLengthsSnmp()
{
    Bytes body = {0x02, 0x89, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
    Append(body, {0x04, 0x82, 0xFF, 0xF0});
    PutText(body, "labcommunity");
    Append(body, {0xA2, 0x83, 0x10, 0x00, 0x00, 0x30, 0x82, 0x7F, 0xFF, 0x06, 0xFF});
    Bytes out = {0x30, static_cast<unsigned char>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

int OpenSocket(int type, const in_addr& address, std::uint16_t port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr = address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        std::fprintf(stderr, "hostile_responder: cannot listen on port %u: %s\n", port, std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

struct Connection {
    int Fd = -1;
    Clock::time_point Opened;
    Clock::time_point NextLine; // slow HTTP only
    unsigned Lines = 0;
};

// The accepted connections of one TCP port; Talks says whether it sends the endless headers.
struct Listener {
    int Fd = -1;
    bool Talks = false;
    std::deque<Connection> Open;

    void Accept(Clock::time_point now)
    {
        const int fd = accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (Open.size() >= MaxConnections) {
            close(Open.front().Fd);
            Open.pop_front();
        }
        Connection c{fd, now, now, 0};
        if (Talks)
            Send(c, "HTTP/1.1 200 OK\r\n");
        Open.push_back(c);
    }

    // False when the peer is gone.
    static bool Send(Connection& c, const std::string& text)
    {
        const ssize_t n = send(c.Fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        // A peer that does not read only fills its window; nothing is queued on our side.
        return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }

    void Tick(Clock::time_point now)
    {
        for (auto it = Open.begin(); it != Open.end();) {
            bool keep = now - it->Opened < ConnectionLifetime;
            if (keep && Talks && now >= it->NextLine) {
                char line[128];
                std::snprintf(line, sizeof line, "X-Lab-Filler-%u: %s\r\n", it->Lines++,
                              "the headers of this answer never end");
                keep = Send(*it, line);
                it->NextLine = now + HeaderInterval;
            }
            if (!keep) {
                close(it->Fd);
                it = Open.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Reads and drops what a connection sends; closes it at its end or on an error.
    void Drain(int fd)
    {
        unsigned char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
            return;
        for (auto it = Open.begin(); it != Open.end(); ++it) {
            if (it->Fd == fd) {
                close(fd);
                Open.erase(it);
                return;
            }
        }
    }
};

void SendTo(int fd, const Bytes& bytes, const sockaddr_in& to)
{
    sendto(fd, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void AnswerDatagram(int fd, std::uint16_t port)
{
    static unsigned char buffer[LargestDatagram];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    if (n <= 0 || length != sizeof from)
        return;
    const std::size_t size = std::size_t(n);
    if (port == NetBIOSPort && size >= NetBIOSRequestSize && (buffer[2] & 0x80) == 0) {
        SendTo(fd, MalformedNodeStatus(buffer), from);
        SendTo(fd, OversizedNodeStatus(buffer), from);
    } else if (port == MulticastDnsPort && size >= DnsHeaderSize && (buffer[2] & 0x80) == 0) {
        SendTo(fd, PointerLoopAnswer(buffer), from);
        SendTo(fd, OversizedLabelAnswer(buffer), from);
    } else if (port == SnmpPort) {
        SendTo(fd, HugeLengthSnmp(), from);
        SendTo(fd, OverflowingLengthsSnmp(), from);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string bind = "0.0.0.0";
    if (argc == 3 && std::strcmp(argv[1], "--bind") == 0) {
        bind = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--bind ADDRESS]\n", argv[0]);
        return 2;
    }
    in_addr address{};
    if (inet_pton(AF_INET, bind.c_str(), &address) != 1) {
        std::fprintf(stderr, "hostile_responder: not an IPv4 address: %s\n", bind.c_str());
        return 2;
    }

    struct Datagrams {
        std::uint16_t Port;
        int Fd;
    };
    std::vector<Datagrams> udp;
    for (std::uint16_t port : {NetBIOSPort, MulticastDnsPort, SnmpPort})
        udp.push_back({port, OpenSocket(SOCK_DGRAM, address, port)});
    Listener http{OpenSocket(SOCK_STREAM, address, HttpPort), true, {}};
    Listener ssh{OpenSocket(SOCK_STREAM, address, SshPort), false, {}};
    for (const Datagrams& d : udp)
        if (d.Fd < 0)
            return 1;
    if (http.Fd < 0 || ssh.Fd < 0)
        return 1;

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::printf("hostile_responder: on %s, UDP 137 5353 161, TCP 80 22\n", bind.c_str());
    std::fflush(stdout);

    while (!Stop) {
        std::vector<pollfd> watched;
        for (const Datagrams& d : udp)
            watched.push_back({d.Fd, POLLIN, 0});
        for (Listener* l : {&http, &ssh}) {
            watched.push_back({l->Fd, POLLIN, 0});
            for (const Connection& c : l->Open)
                watched.push_back({c.Fd, POLLIN, 0});
        }
        const int timeoutMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(HeaderInterval).count()) / 2;
        if (poll(watched.data(), watched.size(), timeoutMs) < 0 && errno != EINTR)
            break;
        const Clock::time_point now = Clock::now();
        std::size_t at = 0;
        for (const Datagrams& d : udp)
            if (watched[at++].revents & POLLIN)
                AnswerDatagram(d.Fd, d.Port);
        for (Listener* l : {&http, &ssh}) {
            const bool incoming = watched[at++].revents & POLLIN;
            std::vector<int> readable;
            for (std::size_t i = 0; i < l->Open.size(); ++i, ++at)
                if (watched[at].revents & (POLLIN | POLLHUP | POLLERR))
                    readable.push_back(watched[at].fd);
            for (int fd : readable)
                l->Drain(fd);
            if (incoming)
                l->Accept(now);
            l->Tick(now);
        }
    }
    for (Listener* l : {&http, &ssh})
        for (const Connection& c : l->Open)
            close(c.Fd);
    return 0;
}
