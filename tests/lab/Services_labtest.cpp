// The lab's real services, asked from the scanner's namespace the way a scan asks them: nmbd's node
// status, the name server's answers, sshd's banner, snmpd's sysName; and the hostile host, whose
// broken replies our readers must pass over and whose connections stay open without a word.

#include "core/DNSLookupAPI.h"
#include "core/NodeStatusQuery.h"
#include "core/modWinsockAPI.h"

#include "support/Lab.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::string;
using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint16_t SnmpPort = 161;
constexpr std::uint16_t SshPort = 22;
constexpr std::uint16_t HttpPort = 80;
constexpr std::uint16_t MulticastDnsPort = 5353;

class Socket {
public:
    explicit Socket(int type) : Fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects (blocking at most timeout); false when refused or timed out.
    bool Connect(int host, std::uint16_t port, Ms timeout)
    {
        const sockaddr_in to = At(host, port);
        ::fcntl(Fd, F_SETFL, O_NONBLOCK);
        if (::connect(Fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
            return true;
        if (errno != EINPROGRESS || !Wait(POLLOUT, timeout))
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &length);
        return error == 0;
    }

    bool SendTo(int host, std::uint16_t port, const Bytes& bytes)
    {
        const sockaddr_in to = At(host, port);
        return ::sendto(Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               ssize_t(bytes.size());
    }

    // The datagrams that arrive within window, up to `most`.
    std::vector<Bytes> Datagrams(Ms window, std::size_t most = 16)
    {
        std::vector<Bytes> got;
        const auto end = SteadyClock::now() + window;
        while (got.size() < most && Wait(POLLIN, std::chrono::duration_cast<Ms>(end - SteadyClock::now()))) {
            Bytes buffer(65536, '\0');
            const ssize_t n = ::recv(Fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n >= 0)
                got.push_back(buffer.substr(0, std::size_t(n)));
        }
        return got;
    }

    // What a stream sends within window, until it closes or `until` shows up.
    Bytes Read(Ms window, const Bytes& until = {})
    {
        Bytes got;
        const auto end = SteadyClock::now() + window;
        while (Wait(POLLIN, std::chrono::duration_cast<Ms>(end - SteadyClock::now()))) {
            char buffer[4096];
            const ssize_t n = ::recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            got.append(buffer, std::size_t(n));
            if (!until.empty() && got.find(until) != Bytes::npos)
                break;
        }
        return got;
    }

    // True while the peer keeps the connection open.
    bool Open()
    {
        char byte;
        const ssize_t n = ::recv(Fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    const int Fd;

private:
    static sockaddr_in At(int host, std::uint16_t port)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(Lab::Net(host));
        return at;
    }

    bool Wait(short events, Ms timeout)
    {
        if (timeout.count() <= 0)
            return false;
        pollfd p{Fd, events, 0};
        return ::poll(&p, 1, int(timeout.count())) > 0;
    }
};

// A BER element with a short-form length (under 128 bytes, all this file builds).
Bytes Tlv(unsigned char tag, const Bytes& content)
{
    return Bytes{char(tag), char(content.size())} + content;
}

// An SNMPv2c GetRequest for sysDescr.0, sysContact.0, sysName.0 and sysLocation.0
// (1.3.6.1.2.1.1.n.0).
Bytes SystemRequest(const std::string& community)
{
    Bytes varBinds;
    for (char n : {1, 4, 5, 6}) {
        const Bytes oid = Bytes("\x2b\x06\x01\x02\x01\x01", 6) + n + '\0';
        varBinds += Tlv(0x30, Tlv(0x06, oid) + Bytes("\x05\x00", 2));
    }
    const Bytes pdu = Tlv(0xA0, Tlv(0x02, Bytes("\x12\x34\x56\x78", 4)) + Tlv(0x02, Bytes(1, '\0')) +
                                    Tlv(0x02, Bytes(1, '\0')) + Tlv(0x30, varBinds));
    return Tlv(0x30, Tlv(0x02, Bytes(1, '\x01')) + Tlv(0x04, community) + pdu);
}

// A standard query for the PTR record of 10.100.51.198.in-addr.arpa, as a unicast mDNS probe sends.
Bytes PtrQuery()
{
    Bytes query("\xab\xcd\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    for (const char* label : {"10", "100", "51", "198", "in-addr", "arpa"})
        query += Bytes(1, char(std::strlen(label))) + label;
    return query + Bytes("\x00\x00\x0c\x00\x01", 5);
}

NodeStatusQuery::Result NodeStatus(int host)
{
    int udp = modWinsockAPI::OpenSocket(modWinsockAPI::SocketModeUdp);
    EXPECT_GT(udp, 0);
    const NodeStatusQuery::Result result =
        NodeStatusQuery::QueryLocalNodeStatus(udp, QString::fromStdString(Lab::Address(host)), 0);
    modWinsockAPI::CloseSocket(udp);
    return result;
}

TEST(LabServices, NmbdTellsItsComputerNameAndWorkgroup)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Nmbd);
    const NodeStatusQuery::Result r = NodeStatus(Lab::NmbdHost);
    ASSERT_TRUE(r.Answered) << "no node status from nmbd on " << Lab::Address(Lab::NmbdHost);
    EXPECT_EQ(r.Computer.toStdString(), Lab::NmbdName);
    EXPECT_EQ(r.Group.toStdString(), Lab::Workgroup);
}

struct ReverseLookup {
    int Status = -1;
    std::string Name;
    long TookMs = 0;
};

ReverseLookup Reverse(int host)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(Lab::Net(host));
    char name[NI_MAXHOST] = {};
    const auto start = SteadyClock::now();
    ReverseLookup lookup;
    lookup.Status = ::getnameinfo(reinterpret_cast<const sockaddr*>(&at), sizeof at, name, sizeof name, nullptr, 0,
                                  NI_NAMEREQD);
    lookup.TookMs = long(std::chrono::duration_cast<Ms>(SteadyClock::now() - start).count());
    lookup.Name = name;
    return lookup;
}

TEST(LabServices, TheNameServerAnswersForNamedAndUnnamedHostsAtOnce)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Dnsmasq);
    ASSERT_EQ(Lab::ResolverMissing(), "");

    // On a thread of its own, as the scanner's probes ask: every thread shares the lab's resolver.
    ReverseLookup named;
    std::thread([&named] { named = Reverse(Lab::FirstAnswering); }).join();
    EXPECT_EQ(named.Status, 0) << gai_strerror(named.Status);
    EXPECT_EQ(named.Name, Lab::HostName(Lab::FirstAnswering));
    EXPECT_LT(named.TookMs, 1000);

    const ReverseLookup unnamed = Reverse(Lab::FirstUnnamed);
    EXPECT_EQ(unnamed.Status, EAI_NONAME) << gai_strerror(unnamed.Status);
    EXPECT_LT(unnamed.TookMs, 1000);

    // Forward, asked of the lab's server directly, as a scan with its own resolver list asks.
    EXPECT_EQ(DNSLookupAPI::ResolveARecords(QString::fromStdString(Lab::HostName(Lab::SnmpHost)),
                                            QString::fromStdString(Lab::Address(Lab::DnsHost)))
                  .toStdString(),
              Lab::Address(Lab::SnmpHost));
}

TEST(LabServices, SshdGreetsWithItsBanner)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Sshd);
    Socket tcp(SOCK_STREAM);
    ASSERT_TRUE(tcp.Connect(Lab::SshHost, SshPort, Ms(20000)));
    const Bytes banner = tcp.Read(Ms(20000), "\n");
    EXPECT_EQ(banner.rfind("SSH-2.0-OpenSSH", 0), 0u) << banner;
}

TEST(LabServices, SnmpdAnswersItsCommunityAndNoOther)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Snmpd);
    Socket udp(SOCK_DGRAM);
    ASSERT_TRUE(udp.SendTo(Lab::SnmpHost, SnmpPort, SystemRequest(Lab::SnmpCommunity)));
    const std::vector<Bytes> answers = udp.Datagrams(Ms(20000), 1);
    ASSERT_EQ(answers.size(), 1u);
    for (const char* value : {Lab::SnmpSysDescrStart, Lab::SnmpSysContact, Lab::SnmpSysName, Lab::SnmpSysLocation})
        EXPECT_NE(answers[0].find(value), Bytes::npos) << value;

    ASSERT_TRUE(udp.SendTo(Lab::SnmpHost, SnmpPort, SystemRequest("public")));
    EXPECT_TRUE(udp.Datagrams(Ms(1000)).empty());
}

TEST(LabServices, OurReadersPassOverTheHostileHostsBrokenReplies)
{
    QUARVELIN_REQUIRE_LAB();
    // The malformed node status comes first and is passed over; the oversized one, cut to our
    // receive size, still names the computer.
    const NodeStatusQuery::Result status = NodeStatus(Lab::HostileHost);
    ASSERT_TRUE(status.Answered);
    EXPECT_EQ(status.Computer.toStdString(), Lab::HostileName);
    EXPECT_EQ(status.Group.toStdString(), Lab::Workgroup);

    Socket udp(SOCK_DGRAM);
    ASSERT_TRUE(udp.SendTo(Lab::HostileHost, MulticastDnsPort, PtrQuery()));
    const std::vector<Bytes> answers = udp.Datagrams(Ms(20000), 2);
    ASSERT_EQ(answers.size(), 2u);
    for (const Bytes& answer : answers) {
        const auto addresses = DNSLookupAPI::ParseARecords(QByteArrayView(answer.data(), qsizetype(answer.size())));
        EXPECT_TRUE(addresses.value_or(QStringList()).isEmpty());
    }
}

TEST(LabServices, TheHostileHostHoldsConnectionsWithoutEndingThem)
{
    QUARVELIN_REQUIRE_LAB();
    Socket ssh(SOCK_STREAM);
    ASSERT_TRUE(ssh.Connect(Lab::HostileHost, SshPort, Ms(20000)));
    EXPECT_EQ(ssh.Read(Ms(1000)), Bytes());
    EXPECT_TRUE(ssh.Open());

    Socket http(SOCK_STREAM);
    ASSERT_TRUE(http.Connect(Lab::HostileHost, HttpPort, Ms(20000)));
    // Read up to its second line, which comes half a second on.
    const Bytes headers = http.Read(Ms(20000), "X-Lab-Filler-1:");
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("X-Lab-Filler-1:"), Bytes::npos) << headers;
    EXPECT_EQ(headers.find("\r\n\r\n"), Bytes::npos);
    EXPECT_TRUE(http.Open());
}

} // namespace
