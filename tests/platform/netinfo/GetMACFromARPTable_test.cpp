/*
 * Tests that GetMACFromARPTable::MACFromEntries turns a dotted IPv4 string into an uppercase,
 * dash-separated MAC taken from neighbour-table entries. When no usable entry matches, it is
 * expected to return an empty string. A helper builds the entries and a table of cases drives the
 * checks.
 */
#include "platform/netinfo/GetMACFromARPTable.h"

#include <gtest/gtest.h>

namespace {

// Fixes the interface index at 2 so that only the address, MAC and type differ between entries.
NeighbourTable::Entry MakeEntry(std::uint32_t address, std::vector<std::uint8_t> mac, int type)
{
    NeighbourTable::Entry entry;
    entry.InterfaceIndex = 2;
    entry.Address = address;
    entry.HardwareAddress = std::move(mac);
    entry.Type = type;
    return entry;
}

TEST(GetMACFromARPTable, FindsTheLearnedAddressOfAHost)
{
    // Dynamic and static hits sit beside invalid entries with empty or all-zero MACs, and a
    // dynamic entry repeats the static entry's MAC.
    const std::vector<NeighbourTable::Entry> entries = {
        MakeEntry(0xC0A80101, {0x00, 0x1B, 0x21, 0x00, 0x00, 0x01}, NeighbourTable::TypeDynamic),
        MakeEntry(0xC0A80102, {}, NeighbourTable::TypeInvalid),
        MakeEntry(0xC0A80103, {0x00, 0x1B, 0x21, 0x00, 0x00, 0x03}, NeighbourTable::TypeStatic),
        MakeEntry(0xC0A80104, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, NeighbourTable::TypeInvalid),
        MakeEntry(0xC0A80105, {0x00, 0x1B, 0x21, 0x00, 0x00, 0x03}, NeighbourTable::TypeDynamic),
    };
    // An empty Mac means no result is expected.
    struct Case {
        const char* Ip;
        const char* Mac;
    };
    const Case cases[] = {
        {"192.168.1.1", "00-1B-21-00-00-01"},
        {"192.168.1.2", ""}, // still resolving: no address, and never a zero one
        {"192.168.1.3", "00-1B-21-00-00-03"},
        {"192.168.1.4", ""}, // failed entry with a zero address
        {"192.168.1.5", ""}, // same address as the entry before it
        {"192.168.1.6", ""}, // not in the table
        {"192.168.1.10", ""},
    };
    // Streaming c.Ip names the failing address in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(GetMACFromARPTable::MACFromEntries(entries, c.Ip), c.Mac) << c.Ip;
    // An empty table is expected to yield an empty string.
    EXPECT_EQ(GetMACFromARPTable::MACFromEntries({}, "192.168.1.1"), "");
}

} // namespace
