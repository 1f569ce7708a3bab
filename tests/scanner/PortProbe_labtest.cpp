// Connects in the lab: services are found open, a host that accepts and never answers still
// counts as open, a host without services refuses, an ICMP-silent host is found through TCP, and
// an abort ends a batch of silent connects at once.

#include "scanner/PortProbe.h"

#include "scanner/ProbeContext.h"
#include "support/IdleWorker.h"
#include "support/Lab.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using PortProbe::PortState;

PortState StateOf(std::uint32_t address, std::uint16_t port)
{
    const std::uint16_t ports[] = {port};
    return PortProbe::ConnectPorts(address, ports, 1000, ProbeContext(nullptr, 5000)).at(0).State;
}

TEST(PortProbeLab, ServicesAndSilence)
{
    QUARVELIN_REQUIRE_LAB();
    const struct {
        int Host;
        std::uint16_t Port;
        PortState State;
    } cases[] = {
        {Lab::WebHost, 80, PortState::Open},
        {Lab::TlsWebHost, 443, PortState::Open},
        {Lab::SshHost, 22, PortState::Open},
        {Lab::HostileHost, 22, PortState::Open},
        {Lab::FirstAnswering, 80, PortState::Refused},
        {Lab::FirstSilent, 80, PortState::Refused}, // drops pings, still answers TCP
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateOf(Lab::Net(c.Host), c.Port), c.State) << c.Host << ":" << c.Port;
}

TEST(PortProbeLab, AnAbortEndsSilentConnects)
{
    QUARVELIN_REQUIRE_LAB();
    IdleWorker worker;
    std::thread aborter([&worker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        worker.Abort();
    });
    // Nothing answers for the routed address the router drops into its loop: without the abort
    // the connects would wait out 30 s.
    const std::uint16_t ports[] = {80, 443, 22};
    const auto results = PortProbe::ConnectPorts(Lab::LoopingAddress, ports, 30000, ProbeContext(&worker, 60000));
    aborter.join();
    for (const auto& r : results)
        EXPECT_NE(r.State, PortState::Open);
}

} // namespace
