/*
 * Checks NeighbourTable's pure helpers, which map kernel neighbour states to entry types and write
 * hardware and IPv4 addresses as text, then reads the live kernel table once.
 */
#include "platform/netinfo/NeighbourTable.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>

namespace {

TEST(NeighbourTable, MapsNeighbourStatesToEntryTypes)
{
    struct Case {
        std::uint16_t State;
        int Type;
    };
    const Case cases[] = {
        {NUD_INCOMPLETE, NeighbourTable::TypeInvalid}, {NUD_FAILED, NeighbourTable::TypeInvalid},
        {NUD_REACHABLE, NeighbourTable::TypeDynamic},  {NUD_STALE, NeighbourTable::TypeDynamic},
        {NUD_DELAY, NeighbourTable::TypeDynamic},      {NUD_PROBE, NeighbourTable::TypeDynamic},
        {NUD_PERMANENT, NeighbourTable::TypeStatic},   {NUD_NOARP, NeighbourTable::TypeStatic},
        {NUD_NONE, NeighbourTable::TypeOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeighbourTable::TypeOfState(c.State), c.Type) << c.State;
}

TEST(NeighbourTable, WritesAddressesAsText)
{
    // Each byte comes out as two upper-case hex digits joined by hyphens, whatever case the
    // literal used; a shorter span gives fewer groups and an empty span gives empty text.
    const std::uint8_t mac[] = {0x00, 0x0A, 0xFF, 0x1b, 0x21, 0x05};
    EXPECT_EQ(NeighbourTable::HardwareText(mac), "00-0A-FF-1B-21-05");
    EXPECT_EQ(NeighbourTable::HardwareText(std::span(mac, 3)), "00-0A-FF");
    EXPECT_EQ(NeighbourTable::HardwareText({}), "");
    // Ipv4Text takes the address as a host-order integer and writes its most significant byte
    // first; the two extremes show that no byte is dropped or signed.
    EXPECT_EQ(NeighbourTable::Ipv4Text(0xC633640Au), "198.51.100.10");
    EXPECT_EQ(NeighbourTable::Ipv4Text(0), "0.0.0.0");
    EXPECT_EQ(NeighbourTable::Ipv4Text(0xFFFFFFFFu), "255.255.255.255");
}

TEST(NeighbourTable, ReadsTheKernelTable)
{
    // Readable without privileges; in a fresh namespace it may well be empty.
    std::vector<NeighbourTable::Entry> entries;
    EXPECT_TRUE(NeighbourTable::Read(entries));
    // The entries must come back in ascending address order; an empty table counts as sorted.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.Address < b.Address; }));
}

} // namespace
