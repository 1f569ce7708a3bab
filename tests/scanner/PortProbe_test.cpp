// Connects on loopback: a listening port is open, a closed one refuses, and the summary tells a
// firewall (answers and silence mixed) from a host that answers on every port it was asked.

#include "scanner/PortProbe.h"

#include "scanner/ProbeContext.h"
#include "support/IdleWorker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 and a port number nobody listens on.
struct Listener {
    int Fd = -1;
    std::uint16_t Port = 0;
    std::uint16_t ClosedPort = 0;
    Listener()
    {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(::listen(Fd, 8), 0);
        socklen_t length = sizeof at;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&at), &length);
        Port = ntohs(at.sin_port);
        // A port bound a moment ago and closed again has no listener.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in other = at;
        other.sin_port = 0;
        ::bind(probe, reinterpret_cast<sockaddr*>(&other), sizeof other);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&other), &length);
        ClosedPort = ntohs(other.sin_port);
        ::close(probe);
    }
    ~Listener() { ::close(Fd); }
};

TEST(PortProbe, ListeningPortsAreOpenAndClosedOnesRefuse)
{
    Listener l;
    const std::uint16_t ports[] = {l.Port, l.ClosedPort};
    const auto results = PortProbe::ConnectPorts(INADDR_LOOPBACK, ports, 1000, ProbeContext(nullptr, 5000));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].State, PortProbe::PortState::Open);
    EXPECT_EQ(results[1].State, PortProbe::PortState::Refused);
    const PortProbe::PortSummary summary = PortProbe::Summarise(results);
    EXPECT_EQ(summary.Open, QStringList{QStringLiteral("%1-TCP").arg(l.Port)});
    EXPECT_TRUE(summary.AnyAnswer);
    EXPECT_FALSE(summary.Firewalled);
}

TEST(PortProbe, SummaryAndNames)
{
    using PortProbe::PortState;
    const PortProbe::PortResult mixed[] = {{80, PortState::Open}, {22, PortState::Silent}, {23, PortState::Refused}};
    const auto s = PortProbe::Summarise(mixed);
    EXPECT_EQ(s.Open, QStringList{QStringLiteral("80-HTTP")});
    EXPECT_TRUE(s.Firewalled);
    const PortProbe::PortResult gone[] = {{80, PortState::Silent}, {443, PortState::Unreachable}};
    EXPECT_FALSE(PortProbe::Summarise(gone).AnyAnswer);
    EXPECT_FALSE(PortProbe::Summarise(gone).Firewalled);
    EXPECT_EQ(PortProbe::PortText(443), QStringLiteral("443-HTTPS"));
    EXPECT_EQ(PortProbe::PortText(8443), QStringLiteral("8443-TCP"));
}

TEST(PortProbe, AStoppedProbeConnectsNowhere)
{
    IdleWorker worker;
    worker.Abort();
    Listener l;
    const std::uint16_t ports[] = {l.Port};
    const auto results = PortProbe::ConnectPorts(INADDR_LOOPBACK, ports, 1000, ProbeContext(&worker, 5000));
    EXPECT_EQ(results[0].State, PortProbe::PortState::Silent);
}

} // namespace
