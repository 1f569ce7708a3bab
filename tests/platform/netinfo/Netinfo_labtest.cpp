// The neighbour table, adapters and default gateway, read inside the lab's scanner namespace.

#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/GetMACFromARPTable.h"
#include "platform/netinfo/GetNICInfo.h"
#include "platform/netinfo/NeighbourTable.h"
#include "platform/netinfo/NetworkAdapters.h"

#include "support/EventLoopWait.h"
#include "support/Lab.h"
#include "support/LabChanges.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace {

// Keeps the kernel entries whose first three address bytes equal network's, keyed by address, so
// for a network ending in .0 every x.y.z.N with the same x.y.z stays. A failed read is recorded as
// a test failure, but whatever was gathered is still returned.
std::map<std::uint32_t, NeighbourTable::Entry> TableOf(std::uint32_t network)
{
    std::vector<NeighbourTable::Entry> entries;
    EXPECT_TRUE(NeighbourTable::Read(entries));
    std::map<std::uint32_t, NeighbourTable::Entry> byAddress;
    for (auto& entry : entries) {
        if ((entry.Address & 0xFFFFFF00u) == network)
            byAddress[entry.Address] = entry;
    }
    return byAddress;
}

// Pings each address once and waits for every completion.
void PingAll(const std::vector<std::uint32_t>& targets, int timeoutMs)
{
    IcmpService service;
    ASSERT_TRUE(service.IsValid());
    std::size_t done = 0;
    QObject::connect(&service, &IcmpService::EchoCompleted, [&](const IcmpEchoReply&) { ++done; });
    for (auto target : targets)
        service.SendEcho(target, QByteArray(32, '\0'), timeoutMs, target);
    // Every completion counts, reply or not, so hosts that never answer and the empty address
    // still bring done up to the target count. The wait allows timeoutMs plus five seconds of
    // slack.
    ASSERT_TRUE(RunEventsUntil([&] { return done == targets.size(); }, timeoutMs + 5000));
}

// Every answering host, then every silent one. These are the addresses expected to hold complete
// entries after pinging.
std::vector<std::uint32_t> LabHosts()
{
    std::vector<std::uint32_t> hosts;
    for (int host = Lab::FirstAnswering; host <= Lab::LastAnswering; ++host)
        hosts.push_back(Lab::Net(host));
    for (int host = Lab::FirstSilent; host <= Lab::LastSilent; ++host)
        hosts.push_back(Lab::Net(host));
    return hosts;
}

class NeighbourLab : public Lab::LabTest<> {
protected:
    void SetUp() override
    {
        Lab::LabTest<>::SetUp();
        // There is nothing to clear when the base fixture skipped the test or failed to set the
        // lab up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each test starts with no learned entries in either lab network, so the entries seen
        // afterwards come from that test's own pings.
        NeighbourTable::DeleteNetwork(Lab::Net(0));
        NeighbourTable::DeleteNetwork(Lab::Empty(0));
    }
};

TEST_F(NeighbourLab, EntriesAppearAfterPingingAlsoForHostsThatIgnorePings)
{
    auto targets = LabHosts();
    targets.push_back(Lab::Net(77)); // nobody there
    PingAll(targets, 300);

    const auto table = TableOf(Lab::Net(0));
    // Hosts that ignore pings still answer address resolution, so every lab host, answering or
    // silent, must hold a dynamic entry with a full MAC.
    for (const auto address : LabHosts()) {
        const auto entry = table.find(address);
        ASSERT_NE(entry, table.end()) << NeighbourTable::Ipv4Text(address).toStdString();
        EXPECT_EQ(entry->second.Type, NeighbourTable::TypeDynamic);
        const QString mac = entry->second.HardwareAddressText();
        // Six two-digit groups and five separators make 17 characters.
        EXPECT_EQ(mac.size(), 17);
        // The lab gives every host a MAC ending in its own last octet.
        EXPECT_TRUE(mac.endsWith(QString::asprintf("-%02X", address & 0xFF))) << mac.toStdString();
        // GetMACFromARP, given the address as text, must return the same MAC text as the table
        // entry.
        EXPECT_EQ(GetMACFromARPTable::GetMACFromARP(entry->second.AddressText()), mac);
    }
    // ARP for the empty address has not given up yet (three tries, a second apart).
    const auto absent = table.find(Lab::Net(77));
    ASSERT_NE(absent, table.end());
    EXPECT_EQ(absent->second.Type, NeighbourTable::TypeInvalid);
    EXPECT_TRUE(absent->second.HardwareAddress.empty());
    EXPECT_EQ(GetMACFromARPTable::GetMACFromARP("198.51.100.77"), "");
}

TEST_F(NeighbourLab, DeletingANetworkLeavesOtherNetworksAndStaticEntries)
{
    PingAll({Lab::Net(10), Lab::Net(11), Lab::Net(50), Lab::Empty(9)}, 300);
    const Lab::Change staticEntry = Lab::PermanentNeighbour("198.51.100.99", "02:00:00:00:00:63");
    ASSERT_TRUE(staticEntry.Made());

    // The three pinged lab hosts are removed, and other dynamic entries of the network may add to
    // the count. Passing Net(42) shows that the whole /24 around the address is meant.
    EXPECT_GE(NeighbourTable::DeleteNetwork(Lab::Net(42)), 3);

    const auto lan = TableOf(Lab::Net(0));
    EXPECT_FALSE(lan.contains(Lab::Net(10)));
    EXPECT_FALSE(lan.contains(Lab::Net(11)));
    EXPECT_FALSE(lan.contains(Lab::Net(50)));
    // The permanent entry and the other network's entry both survive, so only dynamic entries of
    // the given /24 go.
    ASSERT_TRUE(lan.contains(Lab::Net(99)));
    EXPECT_EQ(lan.at(Lab::Net(99)).Type, NeighbourTable::TypeStatic);
    EXPECT_TRUE(TableOf(Lab::Empty(0)).contains(Lab::Empty(9)));
}

TEST_F(NeighbourLab, DeletingWithoutTheRightFailsQuietly)
{
    PingAll({Lab::Net(12)}, 300);
    // The child gives up CAP_NET_ADMIN and tries; the kernel refuses and nothing changes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // This runs only in the child. capget fills both capability words, then CAP_NET_ADMIN's
        // bit is cleared from effective and permitted before capset.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        syscall(SYS_capget, &header, data);
        data[CAP_NET_ADMIN / 32].effective &= ~(1U << (CAP_NET_ADMIN % 32));
        data[CAP_NET_ADMIN / 32].permitted &= ~(1U << (CAP_NET_ADMIN % 32));
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(100);
        // The exit status carries the number of deleted entries, cut to its low eight bits, so the
        // parent expects 0.
        _exit(NeighbourTable::DeleteNetwork(Lab::Net(0)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "entries deleted without CAP_NET_ADMIN";
    EXPECT_TRUE(TableOf(Lab::Net(0)).contains(Lab::Net(12)));
}

TEST(AdapterLab, ReadsTheScannersAddressesAndDefaultGateway)
{
    QUARVELIN_REQUIRE_LAB();
    // Only the two lab interfaces' addresses appear, in this order, with loopback left out.
    EXPECT_EQ(NetworkAdapters::LocalIPv4Addresses(), (QStringList{"198.51.100.1", "203.0.113.1"}));

    std::vector<NetworkAdapters::Address> addresses;
    ASSERT_TRUE(NetworkAdapters::ReadAddresses(addresses));
    const auto lab0 = std::find_if(addresses.begin(), addresses.end(), [](const auto& a) { return a.Ip == Lab::Scanner; });
    ASSERT_NE(lab0, addresses.end());
    EXPECT_EQ(lab0->InterfaceName, "lab0");
    EXPECT_EQ(lab0->PrefixLength, 24);
    EXPECT_TRUE(lab0->Up);

    std::vector<NetworkAdapters::Gateway> gateways;
    ASSERT_TRUE(NetworkAdapters::ReadDefaultGateways(gateways));
    // There must be exactly one default gateway, on the same interface as the scanner's lab0
    // address.
    ASSERT_EQ(gateways.size(), 1u);
    EXPECT_EQ(gateways[0].Ip, Lab::Router);
    EXPECT_EQ(gateways[0].InterfaceIndex, lab0->InterfaceIndex);

    // The list is cleared first because LoadAdapterInfo adds to it; with one gateway the text is
    // that address followed by a comma.
    GetNICInfo::LocalIPList.clear();
    GetNICInfo::LoadAdapterInfo();
    EXPECT_EQ(GetNICInfo::LocalIPList, "198.51.100.254,");
}

} // namespace
