// Names in the lab: the lab's name server (the scanner namespace's resolver) gives PTR names for
// named hosts and an empty answer for unnamed ones; a host without a multicast DNS responder
// refuses the question, and the hostile host's broken answers give no name.

#include "scanner/NameProbe.h"

#include "scanner/ProbeContext.h"
#include "support/Lab.h"

#include <gtest/gtest.h>

namespace {

TEST(NameProbeLab, TheLabNameServerNamesItsHosts)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Dnsmasq);
    const std::vector<std::uint32_t> servers = NameProbe::SystemNameServers();
    ASSERT_FALSE(servers.empty()) << Lab::ResolverMissing();
    EXPECT_EQ(servers.front(), Lab::Net(Lab::DnsHost));

    // Each answer ends its wait; the waits are long enough for a name server on a busy machine.
    const NameProbe::Lookup named = NameProbe::ReverseDns(Lab::Net(Lab::FirstAnswering), servers, 20000,
                                                          ProbeContext(nullptr, 60000));
    EXPECT_EQ(named.Kind, UdpExchange::Outcome::Answered);
    EXPECT_EQ(named.Names.Names, QStringList{QStringLiteral("h10.lab.test")});
    const NameProbe::Lookup unnamed = NameProbe::ReverseDns(Lab::Net(Lab::FirstUnnamed), servers, 20000,
                                                            ProbeContext(nullptr, 60000));
    EXPECT_EQ(unnamed.Kind, UdpExchange::Outcome::Answered);
    EXPECT_TRUE(unnamed.Names.Names.isEmpty());
}

TEST(NameProbeLab, MulticastNamesOnlyFromHostsThatGiveThem)
{
    QUARVELIN_REQUIRE_LAB();
    // The port unreachable comes as soon as the host's kernel gets to the question, which a busy
    // machine may put off for a while.
    EXPECT_EQ(NameProbe::MulticastName(Lab::Net(Lab::FirstAnswering), 20000, ProbeContext(nullptr, 60000)).Kind,
              UdpExchange::Outcome::Refused);
    const NameProbe::Lookup hostile = NameProbe::MulticastName(Lab::Net(Lab::HostileHost), 500, ProbeContext(nullptr, 5000));
    EXPECT_TRUE(hostile.Names.Names.isEmpty());
}

} // namespace
