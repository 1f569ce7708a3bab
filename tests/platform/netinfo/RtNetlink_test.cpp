#include "platform/netinfo/RtNetlink.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Messages as the kernel sends them on x86-64 (little-endian header fields, addresses in network order).

// RTM_NEWNEIGH (28): interface 3, NUD_REACHABLE, 198.51.100.10 at 00-1B-21-51-00-0A.
const Bytes Neighbour = {
    0x30, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // nlmsghdr, 48 bytes
    0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01,                         // ndmsg: AF_INET, if 3, state 2, type unicast
    0x08, 0x00, 0x01, 0x00, 0xC6, 0x33, 0x64, 0x0A,                                                 // NDA_DST
    0x0A, 0x00, 0x02, 0x00, 0x00, 0x1B, 0x21, 0x51, 0x00, 0x0A, 0x00, 0x00};                        // NDA_LLADDR + padding

// RTM_NEWADDR (20): 198.51.100.1/24 on interface 3.
const Bytes Address = {
    0x28, 0x00, 0x00, 0x00, 0x14, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x18, 0x80, 0x00, 0x03, 0x00, 0x00, 0x00,                                                 // ifaddrmsg: AF_INET, /24
    0x08, 0x00, 0x01, 0x00, 0xC6, 0x33, 0x64, 0x01,                                                 // IFA_ADDRESS
    0x08, 0x00, 0x02, 0x00, 0xC6, 0x33, 0x64, 0x01};                                                // IFA_LOCAL

// RTM_NEWLINK (16): interface 3 "lab0", up and running.
const Bytes Link = {
    0x2C, 0x00, 0x00, 0x00, 0x10, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x43, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // ifinfomsg
    0x09, 0x00, 0x03, 0x00, 'l',  'a',  'b',  '0',  0x00, 0x00, 0x00, 0x00};                        // IFLA_IFNAME

// RTM_NEWROUTE (24): default via 198.51.100.254 dev 3, main table, metric 100.
const Bytes DefaultRoute = {
    0x3C, 0x00, 0x00, 0x00, 0x18, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0xFE, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,                         // rtmsg: dst_len 0, main, unicast
    0x08, 0x00, 0x0F, 0x00, 0xFE, 0x00, 0x00, 0x00,                                                 // RTA_TABLE 254
    0x08, 0x00, 0x06, 0x00, 0x64, 0x00, 0x00, 0x00,                                                 // RTA_PRIORITY 100
    0x08, 0x00, 0x05, 0x00, 0xC6, 0x33, 0x64, 0xFE,                                                 // RTA_GATEWAY
    0x08, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00};                                                // RTA_OIF 3

// A multipath default route: via 10.0.0.1 dev 2 and via 10.0.1.1 dev 4.
const Bytes MultipathRoute = {
    0x40, 0x00, 0x00, 0x00, 0x18, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0xFE, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x24, 0x00, 0x09, 0x00,                                                                         // RTA_MULTIPATH, 36 bytes
    0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x00, 0x01, // hop: dev 2, RTA_GATEWAY
    0x10, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x08, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x01, 0x01};

TEST(RtNetlink, ReadsANeighbourEntry)
{
    const auto entry = RtNetlink::ParseNeighbour(Neighbour);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->InterfaceIndex, 3);
    EXPECT_EQ(entry->State, NUD_REACHABLE);
    EXPECT_EQ(entry->Address, 0xC633640Au);
    EXPECT_EQ(entry->HardwareAddress, (Bytes{0x00, 0x1B, 0x21, 0x51, 0x00, 0x0A}));
}

TEST(RtNetlink, ReadsAnEntryStillResolvingWithoutHardwareAddress)
{
    Bytes incomplete(Neighbour.begin(), Neighbour.begin() + 36);
    incomplete[0] = 36;
    incomplete[24] = NUD_INCOMPLETE;
    const auto entry = RtNetlink::ParseNeighbour(incomplete);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->State, NUD_INCOMPLETE);
    EXPECT_TRUE(entry->HardwareAddress.empty());
}

TEST(RtNetlink, ReadsAddressLinkAndDefaultRoute)
{
    const auto address = RtNetlink::ParseAddress(Address);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->InterfaceIndex, 3);
    EXPECT_EQ(address->PrefixLength, 24);
    EXPECT_EQ(address->Address, 0xC6336401u);

    const auto link = RtNetlink::ParseLink(Link);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->InterfaceIndex, 3);
    EXPECT_TRUE(link->Flags & IFF_UP);
    EXPECT_FALSE(link->Flags & IFF_LOOPBACK);
    EXPECT_EQ(std::string(link->Name.begin(), link->Name.end()), "lab0");

    const auto gateways = RtNetlink::ParseDefaultRoute(DefaultRoute);
    ASSERT_EQ(gateways.size(), 1u);
    EXPECT_EQ(gateways[0].InterfaceIndex, 3);
    EXPECT_EQ(gateways[0].Gateway, 0xC63364FEu);
    EXPECT_EQ(gateways[0].Metric, 100u);

    const auto hops = RtNetlink::ParseDefaultRoute(MultipathRoute);
    ASSERT_EQ(hops.size(), 2u);
    EXPECT_EQ(hops[0].InterfaceIndex, 2);
    EXPECT_EQ(hops[0].Gateway, 0x0A000001u);
    EXPECT_EQ(hops[1].InterfaceIndex, 4);
    EXPECT_EQ(hops[1].Gateway, 0x0A000101u);
}

TEST(RtNetlink, PassesOverOtherMessagesAndCutOnes)
{
    auto with = [](Bytes bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    auto cut = [](const Bytes& bytes, std::size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); };

    EXPECT_FALSE(RtNetlink::ParseNeighbour({}));
    EXPECT_FALSE(RtNetlink::ParseNeighbour(cut(Neighbour, 20))) << "shorter than its header says";
    EXPECT_FALSE(RtNetlink::ParseNeighbour(with(Neighbour, 16, 10))) << "IPv6 entry";
    EXPECT_FALSE(RtNetlink::ParseNeighbour(with(Neighbour, 4, RTM_DELNEIGH))) << "not a new entry";
    EXPECT_FALSE(RtNetlink::ParseNeighbour(with(with(Neighbour, 0, 28), 28, 0))) << "no destination address";
    EXPECT_FALSE(RtNetlink::ParseNeighbour(with(Neighbour, 28, 0x40))) << "attribute longer than the message";
    EXPECT_FALSE(RtNetlink::ParseAddress(Neighbour));
    EXPECT_FALSE(RtNetlink::ParseLink(Address));

    EXPECT_TRUE(RtNetlink::ParseDefaultRoute(with(DefaultRoute, 17, 24)).empty()) << "not a default route";
    EXPECT_TRUE(RtNetlink::ParseDefaultRoute(with(DefaultRoute, 32, 100)).empty()) << "another table";
    EXPECT_TRUE(RtNetlink::ParseDefaultRoute(with(DefaultRoute, 23, RTN_UNREACHABLE)).empty()) << "unreachable route";
    EXPECT_TRUE(RtNetlink::ParseDefaultRoute(with(MultipathRoute, 32, 0xFF)).size() < 2) << "hop longer than its list";
}

// Every attribute must end within the message's own length: the kernel pads a message to four bytes,
// but whatever lies in that padding, or after the message in the same buffer, belongs to no attribute.
// Each case shortens a message so that its last attribute runs one to three bytes past its length.
TEST(RtNetlink, ReadsNoAttributeThatRunsPastTheMessage)
{
    auto shortened = [](Bytes bytes, std::uint8_t length) {
        bytes[0] = length;
        return bytes;
    };
    // A link message whose name attribute runs one byte past the message's length of 41 (from a fuzzer).
    const Bytes fuzzedLink = {
        0x29, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x43, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x0A, 0x00, 0x03, 0x00, 0x76, 0x65, 0x74, 0xB3, 0x01, 0x48, 0x48, 0xB3, 0xB3, 0xB3};
    const struct {
        const char* What;
        Bytes Message;
        bool (*Reads)(const Bytes&);
    } cases[] = {
        {"link name", fuzzedLink, [](const Bytes& m) { return RtNetlink::ParseLink(m).has_value(); }},
        {"neighbour hardware address", shortened(Neighbour, 45),
         [](const Bytes& m) { return RtNetlink::ParseNeighbour(m).has_value(); }},
        {"interface address", shortened(Address, 38),
         [](const Bytes& m) { return RtNetlink::ParseAddress(m).has_value(); }},
        {"route's outgoing interface", shortened(DefaultRoute, 57),
         [](const Bytes& m) { return !RtNetlink::ParseDefaultRoute(m).empty(); }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.Reads(c.Message)) << c.What;
}

} // namespace
